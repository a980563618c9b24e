// Runs the program TessaroStationary itself, headless, in temporary per-user folders: it
// starts to its start page and saves its settings in "Tessaro Stationary Dido", keeps
// the language and placement across a restart, takes the user-interface mode from
// "Tablet"/"UiMode" whatever its letter case, and opens the template editor from
// "CreateTemplate"; a close during a connection search ends it at once, and a download
// past a file-size limit fails in words without ending it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/collection_data.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using VexLib::CollectionRef;
using VexLib::Variant;

class StationaryRun : public ::testing::Test {
protected:
    std::string Settings() const {
        return folder.Path() + "/config/Tessaro Stationary Dido/AppSettings.conf";
    }

    void WriteSettings(CollectionRef root) {
        fs::create_directories(fs::path(Settings()).parent_path());
        root.SetValue("ProductVersion", Variant::R8(4.2));
        ASSERT_TRUE(root.SaveToFile(Settings()));
    }

    // Runs the program until it closes itself; its log lines (standard error) are kept.
    // fileSizeBlocks: the program's file-size limit as the shell's "ulimit -f" sets it
    // (SIGXFSZ left at its default action); empty for none.
    void Run(std::vector<std::string> environment, int closeAfterMs = 2500,
             const std::string& fileSizeBlocks = {}) {
        environment.push_back("HOME=" + folder.Path());
        environment.push_back("XDG_CONFIG_HOME=" + folder.Path() + "/config");
        environment.push_back("XDG_CACHE_HOME=" + folder.Path() + "/cache");
        environment.push_back("XDG_DATA_HOME=" + folder.Path() + "/data");
        environment.push_back("XDG_RUNTIME_DIR=" + folder.Path());
        environment.push_back("QT_QPA_PLATFORM=offscreen");
        environment.push_back("TESSARO_CLOSE_AFTER_MS=" + std::to_string(closeAfterMs));
        ChildProcess program;
        const std::string limit = fileSizeBlocks.empty() ? "" : "ulimit -f " + fileSizeBlocks + "; ";
        ASSERT_TRUE(program.Start(
            {"/bin/sh", "-c", limit + "exec \"$0\" 2>&1", TESSARO_STATIONARY_PROGRAM},
            environment));
        log.clear();
        std::string line;
        // It closes itself after closeAfterMs: its output ends then, or after 30 s at most.
        const auto until = ChildProcess::Clock::now() + std::chrono::seconds(30);
        while (program.ReadLine(line, until)) log += line + "\n";
        ASSERT_TRUE(program.WaitExit(std::chrono::seconds(20)))
            << "the program did not end within 30 s of its start and 20 s more\n"
            << log;
        ASSERT_TRUE(WIFEXITED(program.Status()) && WEXITSTATUS(program.Status()) == 0)
            << (WIFSIGNALED(program.Status()) ? "ended by signal " + std::to_string(WTERMSIG(program.Status()))
                                              : std::string("exit code ") + std::to_string(WEXITSTATUS(program.Status())))
            << "\n"
            << log;
    }

    CollectionRef Saved() const {
        CollectionRef root;
        EXPECT_TRUE(root.LoadFromFile(Settings())) << log;
        return root;
    }

    TempFolder folder;
    std::string log;
};

TEST_F(StationaryRun, StartsToItsStartPageAndKeepsLanguageAndPlacement) {
    CollectionRef root;
    root.SetValue("Language", Variant::UI1(6));
    CollectionRef wp = root.GetNode("WP");
    for (const auto& [name, value] :
         {std::pair{"x", 40}, {"y", 30}, {"w", 900}, {"h", 700}, {"showCmd", 1}})
        wp.SetValue(name, Variant::I4(value));
    WriteSettings(root);
    const std::string shot = folder.Path() + "/start.png";
    ASSERT_NO_FATAL_FAILURE(Run({"TESSARO_SCREENSHOT=" + shot}));
    EXPECT_TRUE(fs::exists(shot)) << log;
    EXPECT_NE(log.find("started in desktop mode"), std::string::npos) << log;
    CollectionRef saved = Saved();
    EXPECT_EQ(saved.GetValue("ProductVersion", Variant::R8(0)).ToDouble(), 4.2);
    EXPECT_EQ(saved.GetValue("Language", Variant::UI1(0)).ToInt64(), 6);
    CollectionRef placement = saved.FindNode("WP");
    ASSERT_FALSE(placement.IsNull());
    EXPECT_EQ(placement.GetValue("w", Variant::I4(0)).ToInt64(), 900);
    EXPECT_EQ(placement.GetValue("h", Variant::I4(0)).ToInt64(), 700);
    EXPECT_EQ(placement.GetValue("showCmd", Variant::I4(0)).ToInt64(), 1);
    // Nothing is written beside the moving-boat program's settings.
    EXPECT_FALSE(fs::exists(folder.Path() + "/config/Tessaro Dido"));
}

TEST_F(StationaryRun, UiModeTakesTabletOrPcWhateverTheCase) {
    for (const auto& [mode, expected] : {std::pair{"TABLET", "started in tablet mode"},
                                         std::pair{"PC", "started in desktop mode"}}) {
        SCOPED_TRACE(mode);
        CollectionRef root;
        root.GetNode("Tablet").SetValue("UiMode", Variant::Text(mode));
        WriteSettings(root);
        ASSERT_NO_FATAL_FAILURE(Run({}, 1500));
        EXPECT_NE(log.find(expected), std::string::npos) << log;
    }
}

TEST_F(StationaryRun, CreateATemplateOpensTheEditor) {
    const std::string shot = folder.Path() + "/editor.png";
    ASSERT_NO_FATAL_FAILURE(
        Run({"TESSARO_RUN_COMMAND=CreateTemplate", "TESSARO_DIALOG_SCREENSHOT=" + shot}, 6000));
    EXPECT_TRUE(fs::exists(shot)) << log;
}

// The program closes itself (as a window close or SIGTERM does) while a file dialog of
// its own is open: it ends cleanly, the dialog with its window.
TEST_F(StationaryRun, ClosingWhileAFileDialogIsOpenEndsCleanly) {
    for (const char* command : {"FileOpen@1500", "Ctrl+O@1500"}) {
        SCOPED_TRACE(command);
        ASSERT_NO_FATAL_FAILURE(Run({std::string("TESSARO_RUN_COMMANDS=") + command}, 4000));
        EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log;
    }
}

// The program closes itself while the summary report of an opened section is open over
// it (Ctrl+R): it ends cleanly, the report with its window.
TEST_F(StationaryRun, ClosingWhileTheSummaryReportIsOpenEndsCleanly) {
    const std::string file = folder.File("section.sta");
    fs::copy_file(std::string(TESSARO_SOURCE_DIR) +
                      "/tests/fuzz/corpus/fuzz_station_load/stations_and_samples.sta",
                  file);
    ASSERT_NO_FATAL_FAILURE(
        Run({"TESSARO_OPEN_FILES=" + file, "TESSARO_RUN_COMMANDS=Ctrl+R@1500"}, 4000));
    EXPECT_NE(log.find("automation: Ctrl+R"), std::string::npos) << log;
    EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log;
}

// A file opened at start-up that raises a question (here one that is no measurement):
// the automation answers it and the close timer still ends the program.
TEST_F(StationaryRun, AQuestionRaisedByAFileOpenedAtStartUpIsAnswered) {
    const std::string file = folder.File("not_a_section.sta");
    TempFolder::WriteBytes(file, std::vector<uint8_t>(64, 0x5a));
    ASSERT_NO_FATAL_FAILURE(
        Run({"TESSARO_OPEN_FILES=" + file, "TESSARO_ANSWER_DIALOGS=1"}, 3000));
    EXPECT_NE(log.find("message box answered"), std::string::npos) << log;
}

// Against an instrument that never answers, the connection search tries every rate for
// a minute or more; the program's close asked meanwhile cancels it as its Cancel button
// does, and no "not found" box is left behind.
TEST_F(StationaryRun, ClosingDuringAConnectionSearchEndsItAtOnce) {
    ChildProcess sim;
    ASSERT_TRUE(sim.Start(
        {TESSARO_SIM_PROGRAM, "--rate", "57600", "--stationary", "--line", "fault silent"}));
    std::string device;
    ASSERT_TRUE(sim.ReadLine(device, ChildProcess::Clock::now() + std::chrono::seconds(20)))
        << "tessaro-sim printed no terminal within 20 s";
    const auto started = ChildProcess::Clock::now();
    ASSERT_NO_FATAL_FAILURE(
        Run({"TESSARO_CONNECT_PORT=" + device + "@57600", "TESSARO_ANSWER_DIALOGS=1",
             "TESSARO_RUN_COMMANDS=FileNewManual@300"},
            4000));
    EXPECT_LT(ChildProcess::Clock::now() - started, std::chrono::seconds(20)) << log;
    EXPECT_EQ(log.find("26920"), std::string::npos) << log;
    EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log;
}

// The instrument's program ends in the middle of a station (its link gone), Stop System
// [F8] is answered Yes and its command fails; the program's close while that failure is
// still shown ends the program cleanly (the window is not deleted under the step that
// shows it).
TEST_F(StationaryRun, ClosingAfterTheInstrumentWasLostMidStationEndsCleanly) {
    ChildProcess sim;
    ASSERT_TRUE(sim.Start({TESSARO_SIM_PROGRAM, "--rate", "57600", "--stationary"}));
    std::string device;
    ASSERT_TRUE(sim.ReadLine(device, ChildProcess::Clock::now() + std::chrono::seconds(20)))
        << "tessaro-sim printed no terminal within 20 s";
    // The instrument ends a few seconds into the station, before F8 is pressed.
    std::thread ender([&sim] {
        std::this_thread::sleep_for(std::chrono::seconds(6));
        sim.Signal(SIGTERM);
    });
    struct Join {
        std::thread& t;
        ~Join() {
            if (t.joinable()) t.join();
        }
    } join{ender};
    ASSERT_NO_FATAL_FAILURE(Run({"TESSARO_CONNECT_PORT=" + device + "@57600",
                                 "TESSARO_ANSWER_DIALOGS=1",
                                 "TESSARO_RUN_COMMANDS=FileNew@300,F5@+1000,F8@+6000"},
                                11000));
    EXPECT_NE(log.find("status 27025"), std::string::npos) << "the failed stop was shown\n" << log;
    EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log;
    ender.join();
    EXPECT_TRUE(sim.WaitExit(std::chrono::seconds(10))) << "tessaro-sim did not end within 10 s";
}

// The recorder downloaded under a file-size limit ("ulimit -f") that its file passes: the
// write fails as on a full disk, the download says that it failed, and the program is
// not ended by the limit but closes as asked.
TEST_F(StationaryRun, ADownloadPastTheFileSizeLimitFailsInWordsAndTheProgramGoesOn) {
    ChildProcess sim;
    ASSERT_TRUE(sim.Start({TESSARO_SIM_PROGRAM, "--rate", "57600", "--stationary", "--recorder",
                           "--recorder-file", "Section_001.sta:2000000"}));
    std::string device;
    ASSERT_TRUE(sim.ReadLine(device, ChildProcess::Clock::now() + std::chrono::seconds(20)))
        << "tessaro-sim printed no terminal within 20 s";
    // 400 blocks: 200 KiB (or 400 KiB where a block is 1 KiB), far below the file.
    ASSERT_NO_FATAL_FAILURE(
        Run({"TESSARO_CONNECT_PORT=" + device + "@57600", "TESSARO_ANSWER_DIALOGS=1",
             "TESSARO_RUN_COMMANDS=FileNewManual@300,DownloadAll@+1000"},
            12000, "400"));
    EXPECT_NE(log.find("25226"), std::string::npos) << log;
    EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log;
    sim.Signal(SIGTERM);
    EXPECT_TRUE(sim.WaitExit(std::chrono::seconds(10)));
}

// The data file fills during the first station ("ulimit -f") and the program's window is
// closed without End Transect: the close tells in a box, not only in the log, that the
// file is incomplete and which station it lacks.
TEST_F(StationaryRun, ClosingDuringASectionWhoseFileFilledTellsWhatTheFileLacks) {
    ChildProcess sim;
    ASSERT_TRUE(sim.Start({TESSARO_SIM_PROGRAM, "--rate", "57600", "--stationary"}));
    std::string device;
    ASSERT_TRUE(sim.ReadLine(device, ChildProcess::Clock::now() + std::chrono::seconds(20)))
        << "tessaro-sim printed no terminal within 20 s";
    // 70 blocks: the file's start, the start edge and a few of the station's samples.
    ASSERT_NO_FATAL_FAILURE(
        Run({"TESSARO_CONNECT_PORT=" + device + "@57600", "TESSARO_ANSWER_DIALOGS=1",
             "TESSARO_RUN_COMMANDS=FileNew@300,F5@+1000"},
            9000, "70"));
    // The last box, up to the next log line (the log line of the close says the same).
    const size_t last = log.rfind("message box answered: ");
    ASSERT_NE(last, std::string::npos) << log;
    const std::string box =
        log.substr(last, std::min(log.find("\nerror ", last), log.find("\ninfo ", last)) - last);
    EXPECT_NE(box.find("does not hold these stations, which could not be written to it: 2."),
              std::string::npos)
        << "the close's box names the station being measured\n"
        << log;
    EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log;
    sim.Signal(SIGTERM);
    EXPECT_TRUE(sim.WaitExit(std::chrono::seconds(10)));
}

}  // namespace
}  // namespace tessaro
