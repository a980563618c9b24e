// Runs the program VardaUtils itself, headless, in temporary per-user folders, against
// the simulated instrument over a pseudo-terminal: it connects to the port named in its
// environment, closes as Esc does (exit code 2) and writes its own settings file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/collection_data.h"
#include "sim/sim_instrument.h"
#include "tests/support/temp_folder.h"

extern char** environ;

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
    std::vector<char*> envp;
    for (std::string& s : strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::string program = VARDA_UTILS_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// The exit code, or -1 on a signal or after 30 s (the process is then killed).
int Wait(pid_t pid) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done > 0) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0) return -2;
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A run in per-user folders of its own, connected to port, closing itself after closeMs.
std::map<std::string, std::string> ProgramEnvironment(const TempFolder& home,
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
        Start(ProgramEnvironment(home, instrument.DevicePath() + "@115200", "3000"), log);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid), 2) << ReadText(log);
    instrument.Stop();
    // It probed the instrument, raised the link and, leaving, brought the instrument back
    // to the rate it was found at.
    EXPECT_FALSE(instrument.WhoIsThereRates().empty());
    EXPECT_EQ(instrument.ListenRate(), 115200u);

    CollectionRef tree;
    ASSERT_TRUE(tree.LoadFromFile(home.Path() + "/config/Utilities/AppSettings.conf"))
        << ReadText(log);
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
    const pid_t pid = Start(ProgramEnvironment(home, "64998@115200", "2000"), log);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid), 2) << ReadText(log);
}

}  // namespace
}  // namespace tessaro
