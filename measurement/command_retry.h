// The instrument commands are tried a fixed number of times: the first attempt that
// succeeds ends the tries. One helper for every command layer (the moving-boat session,
// the stationary session and their command objects).
#pragma once

namespace tessaro {

inline constexpr int kCommandAttempts = 3;

template <typename F>
bool RetryCommand(F&& attempt, int attempts = kCommandAttempts) {
    for (int i = 0; i < attempts; ++i)
        if (attempt()) return true;
    return false;
}

}  // namespace tessaro
