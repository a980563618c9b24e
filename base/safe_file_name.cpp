/*
 * Makes file names from outside text by replacing unsafe bytes rather than rejecting the text:
 * SuggestedFileName trims its chosen candidate first and then hands it to SafeFileNamePart, so
 * blanks at the ends vanish while inner ones become '_'; FileNameHasWildcard separately tests a
 * path.
 */
#include "base/safe_file_name.h"

namespace tessaro {

namespace {

bool IsSafe(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

}  // namespace

std::string SafeFileNamePart(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) out.push_back(IsSafe(c) ? c : '_');
    if (out.empty() || out == "." || out == "..") return "_";
    // The whole names "." and ".." are already handled here, so only the first byte changes: "..a"
    // becomes "_.a".
    if (out[0] == '.') out[0] = '_';
    return out;
}

std::string SuggestedFileName(std::initializer_list<std::string_view> candidates,
                              std::string_view extension) {
    constexpr std::string_view kBlanks = " \t\r\n";
    for (std::string_view text : candidates) {
        const size_t first = text.find_first_not_of(kBlanks);
        if (first == std::string_view::npos) continue;
        const size_t last = text.find_last_not_of(kBlanks);
        return SafeFileNamePart(text.substr(first, last - first + 1)) + std::string(extension);
    }
    return {};
}

bool FileNameHasWildcard(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name.find_first_of("*?") != std::string_view::npos;
}

}  // namespace tessaro
