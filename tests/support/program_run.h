// Running one of the suite's programs from a test, as a user's session would: its own
// per-user folders under a temporary root, the offscreen platform, its standard error
// appended to a log file, and a bounded wait for its end.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace tessaro {

// This process's environment less the variables whose names start with one of `drop`,
// then HOME, the XDG folders and the runtime folder under root, QT_QPA_PLATFORM=offscreen
// and the `extra` entries, each as "NAME=value".
inline std::vector<std::string> ProgramEnvironment(const std::string& root,
                                                   const std::map<std::string, std::string>& extra,
                                                   const std::vector<std::string>& drop) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view kv(*e);
        const size_t eq = kv.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string name(kv.substr(0, eq));
        bool dropped = false;
        for (const std::string& prefix : drop) dropped = dropped || name.rfind(prefix, 0) == 0;
        if (!dropped) env[name] = std::string(kv.substr(eq + 1));
    }
    env["HOME"] = root;
    env["XDG_CONFIG_HOME"] = root + "/config";
    env["XDG_CACHE_HOME"] = root + "/cache";
    env["XDG_DATA_HOME"] = root + "/data";
    env["XDG_RUNTIME_DIR"] = root;
    env["QT_QPA_PLATFORM"] = "offscreen";
    for (const auto& [k, v] : extra) env[k] = v;
    std::vector<std::string> strings;
    for (const auto& [k, v] : env) strings.push_back(k + "=" + v);
    return strings;
}

// The "NAME=value" strings as the null-ended array exec takes; valid while they are.
inline std::vector<char*> EnvironmentPointers(std::vector<std::string>& strings) {
    std::vector<char*> envp;
    for (std::string& s : strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    return envp;
}

// Starts program without arguments in that environment, its standard error appended to
// log; its process id, or -1 when it could not be started.
inline pid_t SpawnProgram(const std::string& program, std::vector<std::string>& environment,
                          const std::string& log) {
    std::vector<char*> envp = EnvironmentPointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Waits for the process (-1: any child) to end: its exit code; -1 on a signal or after
// the bound, when the process is killed and reaped; -2 when there is no such child.
inline int WaitForProgram(pid_t pid, std::chrono::seconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done > 0) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0) return -2;
        if (std::chrono::steady_clock::now() > until) {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace tessaro
