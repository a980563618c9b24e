/*
 * Reads salted PBKDF2 digests from a text file and tells which level a typed code matches. Load
 * hands the file's text to Parse, which replaces the entries and the skipped count; LevelOf then
 * derives a digest from the typed code with an entry's own salt and iteration count and compares
 * it with the stored one. MakeLine writes the line form that Parse reads. Both sides lower-case
 * through the same helper, so the two must change together or existing lines stop matching.
 */
#include "dialogs/access_codes.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "base/log.h"
#include "base/sha256.h"

namespace tessaro {

namespace {

constexpr const char* kAccessLogTag = "admin";
constexpr const char* kAccessHashMethod = "pbkdf2-sha256";
// LevelOf repeats this many rounds for an entry, so the cap bounds how long one line can delay a
// check.
constexpr uint32_t kMaxIterations = 10000000;

// The cut comes first, so codes that differ only after character 519 count as equal.
std::string Lowered(std::string_view text) {
    std::string s(text.substr(0, AccessCodes::kMaxCodeLength));
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Compares without stopping at the first difference.
bool SameBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return false;
    uint8_t diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= uint8_t(a[i] ^ b[i]);
    return diff == 0;
}

// The whole word must be the number: "16x" ends early and fails, as does a value too large for T.
template <class T>
bool ReadAccessNumber(const std::string& word, T& value) {
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc() && end == word.data() + word.size();
}

}  // namespace

bool AccessCodes::Load(const std::string& path) {
    // Cleared before the file is opened, so a failed load leaves no earlier codes in force.
    entries_.clear();
    skipped_ = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad()) return false;
    Parse(text.str());
    if (skipped_ > 0)
        Log(LogLevel::Warning, kAccessLogTag, "%s: %zu line(s) not understood", path.c_str(),
            skipped_);
    return true;
}

void AccessCodes::Parse(std::string_view text) {
    entries_.clear();
    skipped_ = 0;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string level, method, iterations, salt, digest, extra;
        if (!(words >> level) || level[0] == '#') continue;
        Entry e{};
        unsigned levelValue = 0;
        const bool ok = (words >> method >> iterations >> salt >> digest) && !(words >> extra) &&
                        ReadAccessNumber(level, levelValue) &&
                        (levelValue == 1 || levelValue == 2 || levelValue == 16) &&
                        method == kAccessHashMethod && ReadAccessNumber(iterations, e.iterations) &&
                        e.iterations > 0 && e.iterations <= kMaxIterations &&
                        FromHex(salt, e.salt) && !e.salt.empty() && FromHex(digest, e.digest) &&
                        !e.digest.empty();
        if (!ok) {
            ++skipped_;
            continue;
        }
        // The level was checked at full width, so 257 has been refused above instead of becoming 1
        // here.
        e.level = uint8_t(levelValue);
        entries_.push_back(std::move(e));
    }
}

uint8_t AccessCodes::LevelOf(std::string_view typed) const {
    const std::string code = Lowered(typed);
    for (uint8_t level : {uint8_t(1), uint8_t(2), uint8_t(16)}) {
        for (const Entry& e : entries_) {
            if (e.level != level) continue;
            // Asking for as many bytes as are stored lets digests of other lengths than MakeLine's
            // 32 match too.
            if (SameBytes(Pbkdf2Sha256(code, e.salt, e.iterations, e.digest.size()), e.digest))
                return level;
        }
    }
    return 0;
}

std::string AccessCodes::MakeLine(uint8_t level, std::string_view code,
                                  const std::vector<uint8_t>& salt, uint32_t iterations) {
    const std::vector<uint8_t> digest = Pbkdf2Sha256(Lowered(code), salt, iterations, 32);
    return std::to_string(level) + " " + kAccessHashMethod + " " + std::to_string(iterations) +
           " " + ToHex(salt.data(), salt.size()) + " " + ToHex(digest.data(), digest.size());
}

std::string AccessCodesPath(const std::string& programFolder) {
    return programFolder.empty() ? std::string() : programFolder + AccessCodes::kFileName;
}

}  // namespace tessaro
