// Switches the whole process to a named locale for one test and back afterwards, as
// the user-interface toolkit does from the user's environment. Tests that use it run
// on one thread: the process locale is shared by every thread.
#pragma once

#include <clocale>
#include <cstdio>
#include <string>

namespace tessaro {

// The German locale writes "3,5" for three and a half: numbers that follow the process
// locale show it at once.
inline constexpr const char kDecimalCommaLocale[] = "de_DE.UTF-8";

class ProcessLocale {
public:
    explicit ProcessLocale(const char* name) {
        const char* current = std::setlocale(LC_ALL, nullptr);
        saved_ = current ? current : "C";
        active_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ProcessLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;

    // True when the locale exists on this machine and is now the process locale.
    bool Active() const { return active_; }
    // The C library's own formatting under the locale now in force: "3,5" under a
    // decimal-comma locale, so a test can show that the switch took effect.
    static std::string PrintfOfThreeAndAHalf() {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 3.5);
        return text;
    }

private:
    std::string saved_;
    bool active_ = false;
};

}  // namespace tessaro
