// The running program: its own path, and starting a program. Any thread.
#pragma once

#include <string>

namespace platform {

// The path of the running program's own file (from /proc/self/exe); empty when unknown.
std::string ProgramPath();

// Starts the program at path (an absolute path) with no arguments and this process's
// environment and open files, in a process group of its own, without waiting for it;
// no shell is involved. False when it cannot be started.
bool StartProgram(const std::string& path);

}  // namespace platform
