/*
 * Reads the score of a compass calibration and the verdict of a system test from their text files
 * and forms the result texts from them. Each open method keeps the file's base name first, then
 * leaves when the name's prefix or the file's kind is wrong; only a file that was opened and read
 * sets its loaded flag. The text methods test that flag before they use the scores or the verdict,
 * so the open calls come first.
 */
#include "dialogs/results_files.h"

#include <charconv>
#include <filesystem>
#include <fstream>

#include "base/localizer.h"
#include "compass/compass_cal_report.h"

namespace tessaro {

namespace {

constexpr size_t kMaxLine = 2047;
constexpr size_t kMaxMText = 9;
constexpr uint32_t kStringFileName = 26830;
constexpr uint32_t kStringScore = 25163;
constexpr uint32_t kStringVerdicts[5] = {26287, 26288, 26289, 26290, 26291};
constexpr const char* kKeywords[5] = {"PASS", "Battery", "Compass", "card", "Temperature"};

// Both separators count, so "runs\a/CompassCal1.txt" gives "CompassCal1.txt"; a path without one
// is returned whole.
std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Only a regular file is read: a named pipe in its place would hold the reader.
bool IsResultsFileRegular(const std::string& path) {
    // With the error code passed, a missing or unreadable path answers false instead of throwing.
    std::error_code kind;
    return std::filesystem::is_regular_file(path, kind);
}

}  // namespace

// Searching backwards lets a later word with an "M" fail and the search go on: in "Calibration
// score: M1.25Q8 Max" the "M" of "Max" has no number, then "M1.25Q8" gives m 1.25 and q 8. The
// step back tests for position 0 because 0 - 1 would wrap round and restart the search from the
// end. m and q are written together, only on success.
bool ParseCalibrationScore(std::string_view line, double& m, int& q) {
    if (line.find("Calibration score:") == std::string_view::npos) return false;
    // From the last "M" backwards: the first one followed by a number, "Q" and a digit.
    for (size_t at = line.rfind('M'); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : line.rfind('M', at - 1)) {
        const char* first = line.data() + at + 1;
        const char* end = line.data() + line.size();
        double value = 0.0;
        const auto [stop, err] = std::from_chars(first, end, value, std::chars_format::fixed);
        // A refused candidate goes on to the next "M" to the left; it does not end the search.
        if (err != std::errc() || size_t(stop - first) > kMaxMText) continue;
        // Two characters must remain before stop[0] and stop[1] are read, as the view need not end
        // in a zero byte.
        if (end - stop < 2 || stop[0] != 'Q' || stop[1] < '0' || stop[1] > '9') continue;
        m = value;
        q = stop[1] - '0';
        return true;
    }
    return false;
}

// The order of the keywords decides, not their place in the text: one holding both "card" and
// "PASS" gives 0. Letter case must match.
int SystemTestVerdict(std::string_view text, int previous) {
    for (int i = 0; i < 5; ++i)
        if (text.find(kKeywords[i]) != std::string_view::npos) return i;
    return previous;
}

void ResultsFiles::OpenCompassCalFile(const std::string& path) {
    compassName_ = BaseName(path);
    if (!StartsWith(compassName_, "CompassCal") || !IsResultsFileRegular(path)) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    std::string line;
    while (std::getline(in, line)) {
        // Only the first 2047 bytes of a line are searched for a score.
        if (line.size() > kMaxLine) line.resize(kMaxLine);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        ParseCalibrationScore(line, m_, q_);  // a later score line replaces an earlier one
    }
    // Set even when no line held a score; m_ and q_ then keep the values they had.
    compassLoaded_ = true;
}

void ResultsFiles::OpenSystemTestFile(const std::string& path) {
    systemTestName_ = BaseName(path);
    if (!StartsWith(systemTestName_, "SystemTest") || !IsResultsFileRegular(path)) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    char bytes[kSystemTestBytes];
    in.read(bytes, sizeof bytes);
    // A file shorter than the buffer ends the read early, so only the counted bytes are valid.
    const size_t n = size_t(in.gcount());
    // The system test writes UTF-16LE text; its 8-bit form is what the keywords match.
    std::string text;
    // Takes whole byte pairs only; an odd last byte is dropped.
    for (size_t i = 0; i + 1 < n; i += 2) {
        // The casts to uint8_t stop a negative char from spreading its sign into the high byte.
        // The bytes 0x50 0x00 give 0x0050, "P".
        const char16_t c = char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
        if (c == 0xFEFF && i == 0) continue;
        text.push_back(c <= 0xFF ? char(c) : '?');
    }
    verdict_ = SystemTestVerdict(text, verdict_);
    systemTestLoaded_ = true;
}

std::string ResultsFiles::VerdictText() const {
    // An index outside 0 to 4 falls back to the first string, which keeps the array access in
    // range.
    return Localizer::LoadStringUtf8(kStringVerdicts[verdict_ >= 0 && verdict_ < 5 ? verdict_ : 0]);
}

std::string ResultsFiles::CompassText() const {
    if (!compassLoaded_) return Localizer::LoadStringUtf8(kStringNotLoaded);
    CompassCalScore score;
    score.q = q_;
    score.m = float(m_);
    std::string narrow;
    std::u16string verdict;
    CompassCalReport().FormatVerdict(score, narrow, verdict, false);
    char m[32];
    // Two decimals with a point in any locale: 1.256 gives "1.26". A parsed score has at most 9
    // characters, so 32 bytes are ample.
    const auto r = std::to_chars(m, m + sizeof m, m_, std::chars_format::fixed, 2);
    return Localizer::LoadStringUtf8(kStringFileName) + compassName_ + "\r\r" +
           Utf16ToUtf8(verdict) + "\r" +
           Localizer::LoadStringUtf8(kStringScore, std::string(m, r.ptr), std::to_string(q_));
}

std::string ResultsFiles::SystemTestText() const {
    if (!systemTestLoaded_) return Localizer::LoadStringUtf8(kStringNotLoaded);
    return Localizer::LoadStringUtf8(kStringFileName) + systemTestName_ + "\r\r" + VerdictText();
}

}  // namespace tessaro
