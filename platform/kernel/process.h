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

// A write past the process's file-size limit (RLIMIT_FSIZE, "ulimit -f") fails with
// EFBIG, as a full disk fails with ENOSPC, instead of ending the program (SIGXFSZ is
// ignored). Called once at the start of each program, before any thread is started.
void IgnoreFileSizeLimitSignal();

}  // namespace platform
