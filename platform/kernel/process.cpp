/*
 * Finds the running program's own file through /proc and starts another program with no shell in
 * between and no wait for its end. The functions keep no state of their own, but ignoring the
 * file-size signal holds for the whole process and passes on to programs started later.
 */
#include "platform/kernel/process.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace platform {

std::string ProgramPath() {
    std::vector<char> buf(4096);
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return {};
    // readlink adds no terminating zero, so its return value gives the length.
    return std::string(buf.data(), static_cast<size_t>(n));
}

bool StartProgram(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    std::vector<char> arg0(path.begin(), path.end());
    arg0.push_back('\0');
    char* argv[] = {arg0.data(), nullptr};
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) return false;
    // Its own process group: a Ctrl-C meant for the ending program does not reach it.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose id is the child's own process id.
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.c_str(), nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    return rc == 0;
}

void IgnoreFileSizeLimitSignal() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace platform
