// Runs the program Tessaro itself, headless, in temporary per-user folders: it measures a
// transect of the simulated river live and its recording reopened gives the same total, as
// every transect of a day there and back does live, in its export and reopened; it starts,
// saves "AppSettings.conf" when its window closes (also on SIGINT or SIGTERM), restarts itself in the other
// user-interface mode on "hRestart", survives an unreadable settings file, and is not ended
// by a file-size limit its recording reaches.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/collection_data.h"
#include "tests/reports/mat_walk.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/program_run.h"


namespace tessaro {
namespace {

namespace fs = std::filesystem;
using VexLib::CollectionRef;

// A file-size limit that a recording's first samples stay under and its later ones reach.
constexpr rlim_t kRecordingLimit = 256 * 1024;
using VexLib::Variant;

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tessaro_program_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        settings_ = root_ + "/config/Tessaro Dido/AppSettings.conf";
        // A restarted program becomes this process's child once its parent ends, so
        // that the test can wait for it too.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Starts the program with the temporary folders; stderr goes to the log file,
    // which a restarted program shares. fileSizeLimit: the program's file-size limit
    // (RLIMIT_FSIZE, set in the child with SIGXFSZ at its default action, as a shell's
    // "ulimit -f" leaves it); 0 for none.
    pid_t Start(const std::map<std::string, std::string>& extra, rlim_t fileSizeLimit = 0) {
        std::vector<std::string> env =
            ProgramEnvironment(root_, extra, {"TESSARO_RUN_COMMAND", "TESSARO_SCREENSHOT"});
        if (fileSizeLimit != 0) {
            std::vector<char*> envp = EnvironmentPointers(env);
            return StartLimited(envp, fileSizeLimit);
        }
        const pid_t pid = SpawnProgram(TESSARO_PROGRAM, env, root_ + "/log");
        EXPECT_GT(pid, 0);
        return pid;
    }

    // Start's fork and exec for a child with a file-size limit: after the fork only
    // async-signal-safe calls run.
    pid_t StartLimited(std::vector<char*>& envp, rlim_t fileSizeLimit) {
        std::string program = TESSARO_PROGRAM;
        const std::string log = root_ + "/log";
        char* argv[] = {program.data(), nullptr};
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (fd < 0 || dup2(fd, 2) < 0) _exit(126);
            close(fd);
            struct sigaction standard {};
            standard.sa_handler = SIG_DFL;
            sigemptyset(&standard.sa_mask);
            if (sigaction(SIGXFSZ, &standard, nullptr) != 0 ||
                setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(126);
            execve(program.c_str(), argv, envp.data());
            _exit(127);
        }
        EXPECT_GT(pid, 0);
        return pid;
    }

    // Waits for the process (-1: any child) to end; its exit code, or -1 on a signal
    // or after the bound (the process is then killed).
    static int Wait(pid_t pid, std::chrono::seconds bound = std::chrono::seconds(30)) {
        return WaitForProgram(pid, bound);
    }

    std::string Log() const { return ReadWholeFile(root_ + "/log"); }

    CollectionRef ReadSettings() const {
        CollectionRef tree;
        EXPECT_TRUE(tree.LoadFromFile(settings_)) << settings_;
        return tree;
    }

    void WriteSettings(const std::string& uiMode) {
        fs::create_directories(fs::path(settings_).parent_path());
        CollectionRef tree;
        tree.SetValue("ProductVersion", Variant::R8(4.2));
        tree.GetNode("Tablet").SetValue("UiMode", Variant::Text(uiMode));
        ASSERT_TRUE(tree.SaveToFile(settings_));
    }

    std::string root_;
    std::string settings_;
};

TEST_F(ProgramTest, ServiceDialogsOnALiveSessionThenASettingAndAStepClosedMidway) {
    // Beam Check, System Test and "Choose GPS Application" reconnect on the session's
    // connection; a setting applied afterwards stores the session's set-up record, and
    // the measurement goes on. The start edge runs (its edge dialog answered) when the
    // program is told to close.
    ChildProcess sim;
    ASSERT_TRUE(sim.Start({TESSARO_SIM_PROGRAM, "--rate", "57600", "--river", "--recorder",
                           "--gate", "--samples", "2", "--line", "text 1 TQ-K4", "--line",
                           "text 2 Rio-0042", "--line", "version 412"}));
    std::string device;
    ASSERT_TRUE(sim.ReadLine(device, std::chrono::steady_clock::now() + std::chrono::seconds(20)))
        << "tessaro-sim printed no terminal within 20 s";
    fs::create_directories(root_ + "/Documents");
    const pid_t pid = Start({{"TESSARO_CONNECT_PORT", device + "@57600"},
                             {"TESSARO_ANSWER_DIALOGS", "1"},
                             // Timed from the end of the connection's set-up.
                             {"TESSARO_RUN_COMMANDS",
                              "FileNewManual@300,BeamCheck@+1000,SystemTest@+3000,"
                              "ChooseGpsApp@+5000,DisplaySettings@+7000,Start@+9000,"
                              "F5@+11000"}});
    ASSERT_GT(pid, 0);
    const auto linkedBy = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (Log().find("the session is linked") == std::string::npos &&
           std::chrono::steady_clock::now() < linkedBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_NE(Log().find("the session is linked"), std::string::npos) << Log();
    // The commands' own times: the last runs 11 s after the link.
    std::this_thread::sleep_for(std::chrono::seconds(15));
    kill(pid, SIGTERM);
    EXPECT_EQ(Wait(pid), 0) << Log();
    EXPECT_EQ(Log().find("AddressSanitizer"), std::string::npos) << Log();
    EXPECT_TRUE(fs::exists(settings_)) << Log();
}

// The number after `key` on the first line of the text that holds it; NaN without one.
double NumberAfter(const std::string& text, const std::string& key) {
    const size_t at = text.find(key);
    if (at == std::string::npos) return std::nan("");
    const char* from = text.c_str() + at + key.size();
    while (*from == ' ') ++from;
    double value = std::nan("");
    std::from_chars(from, text.c_str() + text.size(), value);
    return value;
}

std::string FileText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(ProgramTest, ATransectOfTheSimulatedRiverHasTheSameTotalLiveAndReopenedNearTheTruth) {
    // The boat 3 m off each bank of the simulated river (40 m wide, 3 m deep, 8 m banks,
    // 1 m/s at the surface), across at 5 m/s, ten samples a second: connect, start,
    // start edge, across, end edge and the transect's end, as the keys do it; the live
    // "Total Q" is logged at the end. Then the recording opened in a second run, and the discharge
    // summary's text export: its Total Q is the live one.
    const std::string river = root_ + "/river.cfg";
    {
        std::ofstream out(river);
        out << "start-distance 3\nend-distance 3\nboat-speed 5\n";
    }
    const auto until = [](int seconds) {
        return std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    };
    double truth = std::nan("");
    {
        ChildProcess print;
        ASSERT_TRUE(print.Start({TESSARO_SIM_PROGRAM, "--river-config", river, "--print-truth"}));
        std::string line;
        while (std::isnan(truth) && print.ReadLine(line, until(20)))
            truth = NumberAfter(line, "section-discharge");
        ASSERT_FALSE(std::isnan(truth)) << "tessaro-sim printed no true discharge within 20 s";
        ASSERT_TRUE(print.WaitExit(std::chrono::seconds(10)));
    }
    ChildProcess sim;
    ASSERT_TRUE(sim.Start({TESSARO_SIM_PROGRAM, "--rate", "57600", "--river", "--recorder",
                           "--gate", "--samples", "10", "--river-config", river, "--line",
                           "text 1 TQ-K4", "--line", "text 2 Rio-0042", "--line", "version 412"}));
    std::string device;
    ASSERT_TRUE(sim.ReadLine(device, until(20))) << "tessaro-sim printed no terminal within 20 s";
    const fs::path documents = root_ + "/Documents";
    fs::create_directories(documents);
    const pid_t live = Start({{"TESSARO_CONNECT_PORT", device + "@57600"},
                              {"TESSARO_ANSWER_DIALOGS", "1"},
                              // The steps count from the end of the connection's
                              // set-up, which a loaded machine may take long over.
                              {"TESSARO_RUN_COMMANDS",
                               "FileNewManual@300,Start@+500,F5@+2500,F5@+5500,F5@+15500,"
                               "F5@+18500,Close@+21500"},
                              {"TESSARO_CLOSE_AFTER_MS", "120000"}});
    ASSERT_GT(live, 0);
    ASSERT_EQ(Wait(live, std::chrono::seconds(150)), 0) << Log();
    const std::string liveLog = Log();
    const size_t ended = liveLog.find("transect ended:");
    const double liveTotal =
        ended == std::string::npos ? std::nan("") : NumberAfter(liveLog.substr(ended), "Total Q");
    ASSERT_FALSE(std::isnan(liveTotal)) << "no transect ended: " << liveLog;
    std::vector<fs::path> recordings;
    for (const auto& e : fs::recursive_directory_iterator(documents))
        if (e.path().extension() == ".tsdr") recordings.push_back(e.path());
    ASSERT_EQ(recordings.size(), 1u) << liveLog;

    const fs::path out = root_ + "/out";
    fs::create_directories(out);
    const pid_t reopened = Start({{"TESSARO_OPEN_FILES", recordings[0].string()},
                                  {"TESSARO_ANSWER_DIALOGS", "1"},
                                  {"TESSARO_SAVE_DIALOG_FOLDER", out.string()},
                                  {"TESSARO_RUN_COMMANDS", "DischargeSummary@4000"},
                                  {"TESSARO_SUMMARY_COMMAND", "27255@6000"},
                                  {"TESSARO_CLOSE_AFTER_MS", "9000"}});
    ASSERT_GT(reopened, 0);
    ASSERT_EQ(Wait(reopened, std::chrono::seconds(40)), 0) << Log();
    std::string summary;
    for (const auto& e : fs::directory_iterator(out)) summary = FileText(e.path());
    const double summaryTotal = NumberAfter(summary, "Total Q (m3/s);");
    std::printf(
        "program: live Total Q %.4f, summary of the reopened file %.3f, true %.4f "
        "(%+.3f %%)\n",
        liveTotal, summaryTotal, truth, 100 * (liveTotal / truth - 1));
    // The summary gives three decimals.
    EXPECT_NEAR(summaryTotal, liveTotal, 0.0005) << summary;
    EXPECT_NEAR(liveTotal, truth, 0.01 * truth);
    EXPECT_EQ(Log().find("AddressSanitizer"), std::string::npos) << Log();
    sim.Signal(SIGTERM);
    EXPECT_TRUE(sim.WaitExit(std::chrono::seconds(10)));
}

TEST_F(ProgramTest, AFileSizeLimitReachedWhileRecordingIsToldAndTheProgramGoesOn) {
    // The limit ("ulimit -f") lets the recording begin and stops it some samples in: the
    // write fails as on a full disk, the window says so, the measurement goes on, its
    // close says what the file lacks, and the program closes as asked.
    ChildProcess sim;
    ASSERT_TRUE(sim.Start({TESSARO_SIM_PROGRAM, "--rate", "57600", "--river", "--recorder",
                           "--gate", "--samples", "10", "--line", "text 1 TQ-K4", "--line",
                           "text 2 Rio-0042", "--line", "version 412"}));
    std::string device;
    ASSERT_TRUE(sim.ReadLine(device, std::chrono::steady_clock::now() + std::chrono::seconds(20)))
        << "tessaro-sim printed no terminal within 20 s";
    const fs::path documents = root_ + "/Documents";
    fs::create_directories(documents);
    const pid_t pid = Start({{"TESSARO_CONNECT_PORT", device + "@57600"},
                             {"TESSARO_ANSWER_DIALOGS", "1"},
                             {"TESSARO_RUN_COMMANDS", "FileNewManual@300,Start@+500,F5@+2500,Close@+16000"},
                             {"TESSARO_CLOSE_AFTER_MS", "60000"}},
                            kRecordingLimit);
    ASSERT_GT(pid, 0);
    const int code = Wait(pid, std::chrono::seconds(120));
    const std::string log = Log();
    EXPECT_EQ(code, 0) << "the program did not end by itself (killed by the limit?): " << log;
    EXPECT_NE(log.find("could not be written"), std::string::npos) << log;
    // The close says how many of the transect's samples the file holds.
    EXPECT_NE(log.find("of this transect's"), std::string::npos) << log;
    EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log;
    std::vector<fs::path> recordings;
    for (const auto& e : fs::recursive_directory_iterator(documents))
        if (e.path().extension() == ".tsdr") recordings.push_back(e.path());
    ASSERT_EQ(recordings.size(), 1u) << log;
    EXPECT_LE(fs::file_size(recordings[0]), kRecordingLimit);
    sim.Signal(SIGTERM);
    EXPECT_TRUE(sim.WaitExit(std::chrono::seconds(10)));
}

// The cells of a tab-separated line.
std::vector<std::string> TabCells(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, '\t')) cells.push_back(cell);
    return cells;
}

double Number(const std::string& text) {
    size_t from = text.find_first_not_of(' ');
    if (from == std::string::npos) return std::nan("");
    double value = std::nan("");
    std::from_chars(text.data() + from, text.data() + text.size(), value);
    return value;
}

TEST_F(ProgramTest, EveryTransectOfAReciprocalDayHasOneTotalLiveInItsExportAndReopened) {
    // Days on the simulated river (30 m wide, the boat held 3 m off the left bank and
    // 4.5 m off the right one), there and back as the keys do it: four transects on a
    // fixed bed at 2 and at 4 samples a second, and two with "GPS-GGA" chosen in System
    // Settings before Start over a bed that moves (bottom track would read 0.2 m/s
    // slow). Every transect's "Total Q" as the window logged it at its end, in its
    // recording's automatic MAT export and in the discharge summary of the recordings
    // reopened agree to the summary's three decimals, and lie near the river's truth.
    const struct Day {
        const char* legend;
        const char* samples;
        int transects;
        bool gga;
    } days[] = {{"2 a second", "2", 4, false},
                {"4 a second", "4", 4, false},
                {"GPS-GGA over a moving bed, 4 a second", "4", 2, true}};
    const auto until = [](int seconds) {
        return std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    };
    for (const Day& day : days) {
        SCOPED_TRACE(day.legend);
        const std::string dayRoot = root_ + "/" + day.samples + (day.gga ? "gga" : "bt");
        const std::string river = dayRoot + ".cfg";
        {
            std::ofstream out(river);
            out << "width 30\nbank-width 6\ndepth 2.5\nstart-distance 3\nend-distance 4.5\n"
                   "boat-speed 3.5\n"
                << (day.gga ? "bed-speed 0.2\n" : "");
        }
        double truth = std::nan("");
        {
            ChildProcess print;
            ASSERT_TRUE(
                print.Start({TESSARO_SIM_PROGRAM, "--river-config", river, "--print-truth"}));
            std::string line;
            while (std::isnan(truth) && print.ReadLine(line, until(20)))
                truth = NumberAfter(line, "section-discharge");
            ASSERT_FALSE(std::isnan(truth)) << "tessaro-sim printed no true discharge within 20 s";
            ASSERT_TRUE(print.WaitExit(std::chrono::seconds(10)));
        }
        ChildProcess sim;
        ASSERT_TRUE(sim.Start({TESSARO_SIM_PROGRAM, "--rate", "57600", "--river", "--recorder",
                               "--gate", "--samples", day.samples, "--river-config", river,
                               "--line", "text 1 TQ-K4", "--line", "text 2 Rio-0042", "--line",
                               "version 412"}));
        std::string device;
        ASSERT_TRUE(sim.ReadLine(device, until(20)))
            << "tessaro-sim printed no terminal within 20 s";
        // Each transect: the start edge, across (22.5 m at 3.5 m/s), the end edge and its
        // end, then the next one's window links before its start edge.
        std::string commands = "FileNewManual@300";
        commands += day.gga ? ",SystemSettings@+500,Start@+3000" : ",Start@+500";
        int at = day.gga ? 4000 : 1500;
        for (int t = 0; t < day.transects; ++t, at += 17500) {
            for (int offset : {0, 2500, 11500, 13500})
                commands += ",F5@+" + std::to_string(at + offset);
        }
        commands += ",Close@+" + std::to_string(at + 2000);
        const std::string documents = dayRoot + "/Documents";
        fs::create_directories(documents);
        std::map<std::string, std::string> env = {{"TESSARO_CONNECT_PORT", device + "@57600"},
                                                  {"TESSARO_ANSWER_DIALOGS", "1"},
                                                  {"TESSARO_RUN_COMMANDS", commands},
                                                  {"TESSARO_CLOSE_AFTER_MS", "240000"},
                                                  {"HOME", dayRoot}};
        if (day.gga) env["TESSARO_DIALOG_ENTRIES"] = "System Settings:1028=#2";
        fs::remove(root_ + "/log");
        const pid_t live = Start(env);
        ASSERT_GT(live, 0);
        ASSERT_EQ(Wait(live, std::chrono::seconds(260)), 0) << Log();
        const std::string liveLog = Log();
        std::vector<double> logged;
        for (size_t ended = liveLog.find("transect ended:"); ended != std::string::npos;
             ended = liveLog.find("transect ended:", ended + 1))
            logged.push_back(NumberAfter(liveLog.substr(ended), "Total Q"));
        std::vector<fs::path> recordings;
        for (const auto& e : fs::recursive_directory_iterator(documents))
            if (e.path().extension() == ".tsdr") recordings.push_back(e.path());
        std::sort(recordings.begin(), recordings.end());  // named by their start time
        ASSERT_EQ(logged.size(), size_t(day.transects)) << liveLog;
        ASSERT_EQ(recordings.size(), size_t(day.transects)) << liveLog;
        sim.Signal(SIGTERM);
        EXPECT_TRUE(sim.WaitExit(std::chrono::seconds(10)));

        // The automatic export of each recording: the last sample's total, and the
        // reference it was computed with.
        std::vector<double> exported;
        for (const fs::path& recording : recordings) {
            fs::path mat = recording;
            mat.replace_extension(".mat");
            const MatWalk walk(FileText(mat));
            const MatNode* summary = walk.Find("Summary");
            const MatNode* total = summary ? summary->Field("Total_Q") : nullptr;
            ASSERT_TRUE(walk.ok && total && !total->dims.empty()) << mat << ": " << walk.reason;
            exported.push_back(total->Double(size_t(total->dims[0]) - 1));
        }

        std::string files;
        for (const fs::path& recording : recordings)
            files += (files.empty() ? "" : "|") + recording.string();
        const fs::path out = dayRoot + "/out";
        fs::create_directories(out);
        const pid_t reopened = Start({{"TESSARO_OPEN_FILES", files},
                                      {"TESSARO_ANSWER_DIALOGS", "1"},
                                      {"TESSARO_SAVE_DIALOG_FOLDER", out.string()},
                                      {"TESSARO_RUN_COMMANDS", "DischargeSummary@6000"},
                                      {"TESSARO_SUMMARY_COMMAND", "27255@8000"},
                                      {"TESSARO_CLOSE_AFTER_MS", "11000"},
                                      {"HOME", dayRoot}});
        ASSERT_GT(reopened, 0);
        ASSERT_EQ(Wait(reopened, std::chrono::seconds(60)), 0) << Log();
        std::string summary;
        for (const auto& e : fs::directory_iterator(out)) summary = FileText(e.path());
        const char* reference = day.gga ? "GPS-GGA" : "Bottom-Track";
        EXPECT_NE(summary.find(std::string("Track Reference; ") + reference), std::string::npos)
            << summary;
        // The results table: a row per transect under the header that names the columns.
        std::vector<double> reopenedTotals;
        std::vector<std::string> banks, dates, durations;
        int totalColumn = -1, bankColumn = -1, dateColumn = -1, durationColumn = -1;
        std::stringstream lines(summary);
        for (std::string line; std::getline(lines, line);) {
            const std::vector<std::string> cells = TabCells(line);
            if (totalColumn < 0) {
                for (size_t i = 0; i < cells.size(); ++i) {
                    if (cells[i] == "Total Q (m3/s)") totalColumn = int(i);
                    if (cells[i] == "Start Edge") bankColumn = int(i);
                    if (cells[i] == "Start Date") dateColumn = int(i);
                    if (cells[i] == "Duration") durationColumn = int(i);
                }
                continue;
            }
            if (cells.empty() || cells[0].empty() || !std::isdigit(uint8_t(cells[0][0]))) break;
            ASSERT_GT(int(cells.size()),
                      std::max({totalColumn, bankColumn, dateColumn, durationColumn}))
                << line;
            ASSERT_TRUE(bankColumn >= 0 && dateColumn >= 0 && durationColumn >= 0) << summary;
            reopenedTotals.push_back(Number(cells[size_t(totalColumn)]));
            banks.push_back(cells[size_t(bankColumn)]);
            dates.push_back(cells[size_t(dateColumn)]);
            durations.push_back(cells[size_t(durationColumn)]);
        }
        ASSERT_EQ(reopenedTotals.size(), size_t(day.transects)) << summary;
        // The samples carry the instrument's clock at the rate they came: a transect of
        // today lasting the seconds it took (edges, 6.4 s across and the steps between).
        const std::time_t now = std::time(nullptr);
        std::tm today{};
        localtime_r(&now, &today);
        const std::string date = std::to_string(today.tm_mon + 1) + "/" +
                                 std::to_string(today.tm_mday) + "/" +
                                 std::to_string(today.tm_year + 1900);
        for (int t = 0; t < day.transects; ++t) {
            SCOPED_TRACE("transect " + std::to_string(t + 1) + " from the " + banks[size_t(t)]);
            std::printf("%s, transect %d from the %s: live and logged Total Q %.4f, MAT %.4f, "
                        "reopened %.3f, true %.4f (%+.2f %%)\n",
                        day.legend, t + 1, banks[size_t(t)].c_str(), logged[size_t(t)],
                        exported[size_t(t)], reopenedTotals[size_t(t)], truth,
                        100 * (logged[size_t(t)] / truth - 1));
            EXPECT_EQ(banks[size_t(t)], t % 2 == 0 ? "Left Bank" : "Right Bank");
            EXPECT_EQ(dates[size_t(t)], date);
            int minutes = -1, seconds = -1;
            ASSERT_EQ(std::sscanf(durations[size_t(t)].c_str(), " 0:%d:%d", &minutes, &seconds), 2)
                << durations[size_t(t)];
            EXPECT_GE(minutes * 60 + seconds, 8) << durations[size_t(t)];
            EXPECT_LE(minutes * 60 + seconds, 20) << durations[size_t(t)];
            // The summary gives three decimals.
            EXPECT_NEAR(exported[size_t(t)], logged[size_t(t)], 1e-9);
            EXPECT_NEAR(reopenedTotals[size_t(t)], logged[size_t(t)], 0.0005);
            EXPECT_NEAR(logged[size_t(t)], truth, 0.015 * truth);
        }
        EXPECT_EQ(Log().find("AddressSanitizer"), std::string::npos) << Log();
    }
}

TEST_F(ProgramTest, ClosingDuringAConnectionSearchEndsItAtOnce) {
    // Against an instrument that never answers the search tries every rate for about a
    // minute; the close asked meanwhile cancels it as its Cancel button does, and no
    // "not found" box is left to answer.
    ChildProcess sim;
    ASSERT_TRUE(sim.Start({TESSARO_SIM_PROGRAM, "--rate", "57600", "--line", "fault silent"}));
    std::string device;
    ASSERT_TRUE(sim.ReadLine(device, std::chrono::steady_clock::now() + std::chrono::seconds(20)))
        << "tessaro-sim printed no terminal within 20 s";
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = Start({{"TESSARO_CONNECT_PORT", device + "@57600"},
                             {"TESSARO_ANSWER_DIALOGS", "1"},
                             {"TESSARO_RUN_COMMANDS", "FileNewManual@300"},
                             {"TESSARO_CLOSE_AFTER_MS", "4000"}});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid), 0) << "not closed within 30 s: " << Log();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << Log();
    EXPECT_EQ(Log().find("26920"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("AddressSanitizer"), std::string::npos) << Log();
}

TEST_F(ProgramTest, StartsAndSavesItsSettingsWhenClosed) {
    const pid_t pid = Start({{"TESSARO_CLOSE_AFTER_MS", "300"}});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid), 0) << Log();
    EXPECT_NE(Log().find("started in desktop mode"), std::string::npos) << Log();
    ASSERT_TRUE(fs::exists(settings_)) << Log();
    CollectionRef tree = ReadSettings();
    EXPECT_DOUBLE_EQ(tree.PeekValue("ProductVersion", Variant::Int(0)).ToDouble(), 4.2);
    // A fresh file gets an empty "Tablet" node: the system decides the mode.
    EXPECT_FALSE(tree.FindNode("Tablet").IsNull());
    EXPECT_EQ(tree.FindNode("Tablet").Count(), 0);
    EXPECT_TRUE(fs::is_directory(root_ + "/cache/Redozoziro3/ZssSystemCache"));
}

TEST_F(ProgramTest, SigintAndSigtermCloseItAsTheWindowsCloseDoes) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        fs::remove(settings_);
        const pid_t pid = Start({});
        ASSERT_GT(pid, 0);
        // Its loop runs once it says it started.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Log().find("started in") == std::string::npos && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_NE(Log().find("started in"), std::string::npos) << "not started within 30 s: " << Log();
        kill(pid, signal);
        EXPECT_EQ(Wait(pid), 0) << Log();
        EXPECT_TRUE(fs::exists(settings_)) << "no settings saved: " << Log();
        fs::remove(root_ + "/log");
    }
}

TEST_F(ProgramTest, RestartCommandStartsTheProgramInTheOtherMode) {
    // The first run raises "hRestart" and closes; the restarted run closes by itself.
    const pid_t pid =
        Start({{"TESSARO_CLOSE_AFTER_MS", "1500"}, {"TESSARO_RUN_COMMAND", "hRestart"}});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid), 0) << Log();
    EXPECT_EQ(Wait(-1), 0) << Log();  // the restarted program
    const std::string log = Log();
    const size_t first = log.find("started in desktop mode");
    const size_t second = log.find("started in tablet mode");
    ASSERT_NE(first, std::string::npos) << log;
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_LT(first, second);
    EXPECT_EQ(log.find("started", second + 1), std::string::npos) << "restarted only once: " << log;
    EXPECT_EQ(ReadSettings().FindNode("Tablet").PeekValue("UiMode", Variant::Text("")).ToText(),
              "tablet");
}

TEST_F(ProgramTest, StoredUiModeOverridesTheSystem) {
    const struct {
        const char* stored;
        const char* mode;
    } cases[] = {
        {"TABLET", "tablet"}, {"PC", "desktop"}, {"hui", "desktop"}, {"anything", "desktop"}};
    for (const auto& c : cases) {
        WriteSettings(c.stored);
        fs::remove(root_ + "/log");
        const pid_t pid = Start({{"TESSARO_CLOSE_AFTER_MS", "100"}});
        ASSERT_GT(pid, 0);
        EXPECT_EQ(Wait(pid), 0) << Log();
        EXPECT_NE(Log().find(std::string("started in ") + c.mode + " mode"), std::string::npos)
            << c.stored << ": " << Log();
    }
}

TEST_F(ProgramTest, UnreadableSettingsAreReportedAndReplacedByDefaults) {
    fs::create_directories(fs::path(settings_).parent_path());
    {
        std::ofstream out(settings_, std::ios::binary);
        out << "\x05\x00\x00\x00garbage that is no settings tree";
    }
    const pid_t pid = Start({{"TESSARO_CLOSE_AFTER_MS", "500"}});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid), 0) << Log();
    EXPECT_NE(Log().find("could not be read"), std::string::npos) << Log();
    // The damaged file is kept beside the defaults that replace it, and the log says where.
    EXPECT_EQ(ReadWholeFile(settings_ + ".damaged"), "\x05");
    EXPECT_NE(Log().find("kept as \"" + settings_ + ".damaged\""), std::string::npos) << Log();
    CollectionRef tree = ReadSettings();
    EXPECT_DOUBLE_EQ(tree.PeekValue("ProductVersion", Variant::Int(0)).ToDouble(), 4.2);

    // Once replaced, the file reads and nothing is reported again.
    fs::remove(root_ + "/log");
    EXPECT_EQ(Wait(Start({{"TESSARO_CLOSE_AFTER_MS", "100"}})), 0);
    EXPECT_EQ(Log().find("could not be read"), std::string::npos) << Log();
}

TEST_F(ProgramTest, NamedPipesAsItsSettingsAndAsARecordingAreRefusedAndItEndsWhenAsked) {
    // Nothing writes into either pipe: an open that waited for a writer would never end.
    fs::create_directories(fs::path(settings_).parent_path());
    ASSERT_EQ(mkfifo(settings_.c_str(), 0600), 0);
    const std::string recording = root_ + "/pipe.tsdr";
    ASSERT_EQ(mkfifo(recording.c_str(), 0600), 0);
    EXPECT_EQ(Wait(Start({{"TESSARO_CLOSE_AFTER_MS", "500"}})), 0) << Log();
    EXPECT_NE(Log().find("is not a regular file"), std::string::npos) << Log();
    // The pipe was moved aside, and the settings written in its place are a file.
    EXPECT_TRUE(fs::is_fifo(settings_ + ".damaged")) << Log();
    EXPECT_TRUE(fs::is_regular_file(settings_)) << Log();

    fs::remove(root_ + "/log");
    EXPECT_EQ(Wait(Start({{"TESSARO_CLOSE_AFTER_MS", "1500"}, {"TESSARO_OPEN_FILES", recording}})),
              0)
        << Log();
    EXPECT_NE(Log().find("started in"), std::string::npos) << Log();
    EXPECT_TRUE(fs::is_fifo(recording)) << "the recording's pipe is left as it was";
}

TEST_F(ProgramTest, DisplaySettingsAndGraphLayoutsSurviveARestart) {
    // A graph layout as a plot's context menu leaves it, stored by an earlier run
    // without its "Component" value.
    fs::create_directories(fs::path(settings_).parent_path());
    {
        CollectionRef tree;
        tree.SetValue("ProductVersion", Variant::R8(4.2));
        CollectionRef graph =
            tree.GetNode("UiAdapter").GetNode("DisplaySettings").GetNode("TabWindows").GetNode("3072").GetNode("");
        graph.SetValue("GraphId", Variant::I4(3073));
        graph.SetValue("YAxisLeft", Variant::I4(10059));
        graph.SetValue("LegendPos", Variant::I4(2));
        ASSERT_TRUE(tree.SaveToFile(settings_));
    }
    for (int run = 0; run < 2; ++run) {
        const pid_t pid = Start({{"TESSARO_CLOSE_AFTER_MS", "100"}});
        ASSERT_GT(pid, 0);
        ASSERT_EQ(Wait(pid), 0) << Log();
        CollectionRef tree = ReadSettings();
        CollectionRef adapter = tree.FindNode("UiAdapter");
        // The catalogue wrote its own settings beside the layouts.
        EXPECT_GE(adapter.FindIndex("UnitSystem"), 0) << "run " << run;
        CollectionRef tab = adapter.FindNode("DisplaySettings").FindNode("TabWindows").FindNode("3072");
        ASSERT_EQ(tab.Count(), 1) << "run " << run;
        CollectionRef graph = tab.GetChildAt(0);
        EXPECT_EQ(graph.PeekValue("GraphId", Variant::Int(0)).ToInt64(), 3073);
        EXPECT_EQ(graph.PeekValue("YAxisLeft", Variant::Int(0)).ToInt64(), 10059);
        EXPECT_EQ(graph.PeekValue("LegendPos", Variant::Int(0)).ToInt64(), 2);
        EXPECT_EQ(graph.PeekValue("Component", Variant::Int(0)).ToInt64(), -2) << "read with its default";
    }
}

TEST_F(ProgramTest, ItsSettingsCommandOpensTheProgramSettingsAndTheUnitsStayChosen) {
    // English units chosen in an earlier run.
    fs::create_directories(fs::path(settings_).parent_path());
    {
        CollectionRef tree;
        tree.SetValue("ProductVersion", Variant::R8(4.2));
        tree.GetNode("UiAdapter").SetValue("UnitSystem", Variant::UI1(0));
        ASSERT_TRUE(tree.SaveToFile(settings_));
    }
    const std::string shot = root_ + "/settings.png";
    const pid_t pid = Start({{"TESSARO_CLOSE_AFTER_MS", "5000"},
                             {"TESSARO_RUN_COMMAND", "AppSettings"},
                             {"TESSARO_DIALOG_SCREENSHOT", shot}});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid), 0) << Log();
    EXPECT_NE(Log().find("saved " + shot), std::string::npos) << Log();
    EXPECT_TRUE(fs::exists(shot)) << Log();
    EXPECT_EQ(ReadSettings().FindNode("UiAdapter").PeekValue("UnitSystem", Variant::Int(1)).ToInt64(), 0);
}

TEST_F(ProgramTest, CtrlAltShiftF1EmptiesTheSettingsAndTheDisplaySettingsReturnToDefaults) {
    // English units and a recent file from an earlier run, in administrator mode.
    fs::create_directories(fs::path(settings_).parent_path());
    {
        CollectionRef tree;
        tree.SetValue("ProductVersion", Variant::R8(4.2));
        tree.SetValue("AdminMode", Variant::UI1(1));
        tree.GetNode("RecentFiles").InsertAt(0, Variant::Text(root_ + "/a.tsdr"));
        tree.GetNode("UiAdapter").SetValue("UnitSystem", Variant::UI1(0));
        ASSERT_TRUE(tree.SaveToFile(settings_));
    }
    const pid_t pid = Start({{"TESSARO_CLOSE_AFTER_MS", "2500"},
                             {"TESSARO_RUN_COMMANDS", "Ctrl+Alt+Shift+F1@500"}});
    ASSERT_GT(pid, 0);
    ASSERT_EQ(Wait(pid), 0) << Log();
    EXPECT_NE(Log().find("settings reset"), std::string::npos) << Log();
    CollectionRef tree = ReadSettings();
    EXPECT_EQ(tree.FindNode("RecentFiles").Count(), 0);
    // The catalogue wrote its defaults back (metric units); the mode in use stays.
    EXPECT_EQ(tree.FindNode("UiAdapter").PeekValue("UnitSystem", Variant::Int(-1)).ToInt64(), 1);
    EXPECT_EQ(tree.PeekValue("AdminMode", Variant::Int(-1)).ToInt64(), 1);
}

TEST(ProgramFolder, TheQuickStartGuideIsAPdfBesideTheProgram) {
    // "View Quick Start" opens it; the build prints it from docs/quick-start/.
    const fs::path guide = fs::path(TESSARO_PROGRAM).parent_path() / "QuickStart.pdf";
    std::ifstream in(guide, std::ios::binary);
    ASSERT_TRUE(in) << guide;
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    EXPECT_GT(fs::file_size(guide), 10000u);
}

}  // namespace
}  // namespace tessaro
