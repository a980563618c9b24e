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
    if (out[0] == '.') out[0] = '_';
    return out;
}

}  // namespace tessaro
