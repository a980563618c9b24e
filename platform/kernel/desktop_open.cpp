#include "platform/kernel/desktop_open.h"

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <thread>
#include <vector>

extern char** environ;

namespace platform {

bool OpenInDesktop(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) return false;
    std::string program = "xdg-open";
    std::vector<char> arg0(program.begin(), program.end()), arg1(path.begin(), path.end());
    arg0.push_back('\0');
    arg1.push_back('\0');
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    // The opener ends on its own; its exit status is collected so that it leaves no zombie.
    try {
        std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    } catch (...) {}
    return true;
}

}  // namespace platform
