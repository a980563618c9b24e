// Runs the program VardaUtils itself, headless, in temporary per-user folders, against
// the simulated instrument over a pseudo-terminal: it connects to the port named in its
// environment, closes as Esc does (exit code 2) and writes its own settings file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/collection_data.h"
#include "sim/sim_instrument.h"
#include "tests/support/file_bytes.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"


namespace tessaro {
namespace {

using VexLib::CollectionRef;
using VexLib::Variant;

// Starts the program with the extra variables; stderr goes to log.
pid_t Start(const std::map<std::string, std::string>& extra, const std::string& log) {
    std::vector<std::string> strings;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        const std::string name = kv.substr(0, kv.find('='));
        if (!extra.count(name) && name != "TESSARO_SCREENSHOT") strings.push_back(kv);
    }
    for (const auto& [k, v] : extra) strings.push_back(k + "=" + v);
    return SpawnProgram(VARDA_UTILS_PROGRAM, strings, log);
}

// The exit code, or -1 on a signal or after 30 s (the process is then killed).
int Wait(pid_t pid) { return WaitForProgram(pid, std::chrono::seconds(30)); }

// A run in per-user folders of its own, connected to port, closing itself after closeMs.
std::map<std::string, std::string> RunEnvironment(const TempFolder& home,
                                                      const std::string& port,
                                                      const std::string& closeMs) {
    return {{"HOME", home.Path()},
            {"XDG_CONFIG_HOME", home.Path() + "/config"},
            {"XDG_CACHE_HOME", home.Path() + "/cache"},
            {"XDG_RUNTIME_DIR", home.Path()},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"TESSARO_CONNECT_PORT", port},
            {"TESSARO_CLOSE_AFTER_MS", closeMs}};
}

TEST(VardaUtilsProgram, ConnectsToTheNamedPortAndLeavesWithCode2) {
    TempFolder home;
    sim::SimConfig config;
    std::string reason;
    ASSERT_TRUE(config.ApplyScript(
        "rate 115200\ntext 2 TQ\ntext 3 Rio-0042\ntext 5 SN4242\nversion 412\n", &reason))
        << reason;
    sim::SimInstrument instrument(config);
    ASSERT_TRUE(instrument.Start());

    const std::string log = home.File("log");
    const pid_t pid =
        Start(RunEnvironment(home, instrument.DevicePath() + "@115200", "3000"), log);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid), 2) << ReadWholeFile(log);
    instrument.Stop();
    // It probed the instrument, raised the link and, leaving, brought the instrument back
    // to the rate it was found at.
    EXPECT_FALSE(instrument.WhoIsThereRates().empty());
    EXPECT_EQ(instrument.ListenRate(), 115200u);

    CollectionRef tree;
    ASSERT_TRUE(tree.LoadFromFile(home.Path() + "/config/Utilities/AppSettings.conf"))
        << ReadWholeFile(log);
    EXPECT_GT(tree.FindNode("Connection").PeekValue("SelectedPort", Variant::Null()).ToInt64(), 0);
    EXPECT_EQ(tree.FindNode("Connection").PeekValue("BaudRate", Variant::Null()).ToInt64(), 115200);
    EXPECT_EQ(tree.FindNode("Language").PeekValue("SelectedLanguage", Variant::Null()).ToInt64(),
              0);
    EXPECT_FALSE(tree.FindNode("WP").IsNull());
}

TEST(VardaUtilsProgram, ClosingItWhileAMessageWaitsForItsCloseStillLeavesWithCode2) {
    TempFolder home;
    const std::string log = home.File("log");
    // A port that is not there: its message waits for "Close" when the close comes.
    const pid_t pid = Start(RunEnvironment(home, "64998@115200", "2000"), log);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid), 2) << ReadWholeFile(log);
}

TEST(VardaUtilsProgram, ADamagedOrPipedSettingsFileIsToldAndKeptBesideTheNewOne) {
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a named pipe" : "a damaged file");
        TempFolder home;
        const std::string settings = home.Path() + "/config/Utilities/AppSettings.conf";
        std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
        if (pipe) ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
        else std::ofstream(settings, std::ios::binary) << std::string("\x05\x00\x00\x00garbage", 11);
        const std::string log = home.File("log");
        const pid_t pid = Start(RunEnvironment(home, "64998@115200", "2000"), log);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(Wait(pid), 2) << ReadWholeFile(log);
        EXPECT_NE(ReadWholeFile(log).find("kept as \"" + settings + ".damaged\""),
                  std::string::npos)
            << ReadWholeFile(log);
        if (pipe) EXPECT_TRUE(std::filesystem::is_fifo(settings + ".damaged"));
        else EXPECT_EQ(ReadWholeFile(settings + ".damaged"), std::string("\x05\x00\x00\x00garbage", 11));
        CollectionRef tree;
        EXPECT_TRUE(tree.LoadFromFile(settings)) << "the settings written at the close";
    }
}


TEST(VardaUtilsProgram, SigtermEndsItAsItsCloseDoesWithItsSettingsSaved) {
    const struct {
        const char* legend;
        const char* button;  // pressed once connected ("" none)
    } cases[] = {{"the main dialog idle", ""}, {"the recorder dialog open", "25215"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        TempFolder home;
        sim::SimConfig config;
        std::string reason;
        ASSERT_TRUE(config.ApplyScript("rate 115200\ntext 2 TQ\ntext 3 Rio-0042\nversion 412\n",
                                       &reason))
            << reason;
        sim::SimInstrument instrument(config);
        ASSERT_TRUE(instrument.Start());
        std::map<std::string, std::string> env =
            RunEnvironment(home, instrument.DevicePath() + "@115200", "60000");
        if (*c.button) env["TESSARO_PRESS_BUTTON"] = c.button;
        const std::string log = home.File("log");
        const pid_t pid = Start(env, log);
        ASSERT_GT(pid, 0);
        // Long enough to connect and open the tool; the signal ends it either way.
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        ::kill(pid, SIGTERM);
        EXPECT_EQ(Wait(pid), 2) << ReadWholeFile(log);
        instrument.Stop();
        CollectionRef tree;
        EXPECT_TRUE(tree.LoadFromFile(home.Path() + "/config/Utilities/AppSettings.conf"))
            << "no settings saved\n"
            << ReadWholeFile(log);
    }
}

}  // namespace
}  // namespace tessaro
