// The lines and fields of an ASCII export table, for the export tests: lines end with a
// carriage return (and a line feed in the moving-boat tables), fields are separated by
// single commas.
#pragma once

#include <string>
#include <vector>

namespace tessaro::test {

// The lines of the text, each without its line end (a last line without one is not
// counted).
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    // Lines end with CR, or CR LF.
    for (size_t end; (end = text.find('\r', at)) != std::string::npos;) {
        lines.push_back(text.substr(at, end - at));
        at = end + 1 < text.size() && text[end + 1] == '\n' ? end + 2 : end + 1;
    }
    return lines;
}

inline std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t at = 0;
    for (;;) {
        const size_t end = line.find(',', at);
        fields.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) return fields;
        at = end + 1;
    }
}

}  // namespace tessaro::test
