// The access codes of administrator mode. No code is part of the program: the codes are
// kept as salted PBKDF2-HMAC-SHA-256 digests in a read-only file installed beside the
// program ("admin-codes.conf"), one line per level:
//
//   # comment
//   <level> pbkdf2-sha256 <iterations> <salt, hex> <digest, hex>
//
// The level is 1 (administrator), 2 (review) or 16 (full). A typed code is lower-cased
// (ASCII) and compared with the levels in the order 1, 2, 16; no match gives level 0.
// The levels only unlock display features and tools of the program: they are no
// security boundary (whoever can edit the settings file can set "AdminMode" directly).
//
// Window-free, any thread once loaded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro {

class AccessCodes {
public:
    static constexpr const char* kFileName = "admin-codes.conf";
    static constexpr size_t kMaxCodeLength = 519;  // characters read from the field

    // Reads the file; false when it cannot be read. Lines that are not understood are
    // skipped and counted (a level other than 1, 2 or 16, another method, bad hex).
    bool Load(const std::string& path);
    // Takes the file's text (tests, and Load).
    void Parse(std::string_view text);
    bool Empty() const { return entries_.empty(); }
    size_t Count() const { return entries_.size(); }
    size_t SkippedLines() const { return skipped_; }

    // The level the typed code grants; 0 when it matches none.
    uint8_t LevelOf(std::string_view typed) const;

    // The file line of a code (lower-cased first, as typed codes are).
    static std::string MakeLine(uint8_t level, std::string_view code,
                                const std::vector<uint8_t>& salt, uint32_t iterations);

private:
    struct Entry {
        uint8_t level;
        uint32_t iterations;
        std::vector<uint8_t> salt;
        std::vector<uint8_t> digest;
    };
    std::vector<Entry> entries_;
    size_t skipped_ = 0;
};

// The program's codes file: the program folder (with its trailing "/") + the file name.
std::string AccessCodesPath(const std::string& programFolder);

}  // namespace tessaro
