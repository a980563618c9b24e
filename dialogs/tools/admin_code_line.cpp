// Makes the line of one access code for "admin-codes.conf", the file of administrator
// mode's codes that an installation puts beside the program (read-only):
//   tessaro-admin-code <level 1, 2 or 16> [iterations]  < file holding the code
// The code is read from the first line of standard input (not from the command line,
// where other users could see it); the salt comes from /dev/urandom. The line goes to
// standard output.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "dialogs/access_codes.h"

int main(int argc, char** argv) {
    unsigned level = 0;
    uint32_t iterations = 100000;
    const auto number = [](const char* text, auto& value) {
        const char* end = text + std::strlen(text);
        const auto [ptr, ec] = std::from_chars(text, end, value);
        return ec == std::errc() && ptr == end;
    };
    if (argc < 2 || !number(argv[1], level) || (level != 1 && level != 2 && level != 16) ||
        (argc > 2 && (!number(argv[2], iterations) || iterations == 0))) {
        std::fprintf(stderr, "usage: %s <level 1, 2 or 16> [iterations] < code\n", argv[0]);
        return 2;
    }
    std::string code;
    if (!std::getline(std::cin, code) || code.empty()) {
        std::fprintf(stderr, "no code on standard input\n");
        return 2;
    }
    std::vector<uint8_t> salt(16);
    std::ifstream random("/dev/urandom", std::ios::binary);
    if (!random.read(reinterpret_cast<char*>(salt.data()), std::streamsize(salt.size()))) {
        std::fprintf(stderr, "no random salt: /dev/urandom cannot be read\n");
        return 1;
    }
    std::printf("%s\n", tessaro::AccessCodes::MakeLine(uint8_t(level), code, salt, iterations).c_str());
    return 0;
}
