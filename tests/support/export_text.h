// The lines and fields of an ASCII export table, for the export tests: lines end with a
// carriage return alone (a line feed is kept out of every table), fields are separated
// by single commas.
#pragma once

#include <string>
#include <vector>

namespace tessaro::test {

// The lines of the text, each without its carriage return (a last line without one is
// not counted).
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find('\r', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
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
