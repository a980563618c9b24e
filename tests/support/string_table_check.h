// Checks a set of string tables against its US English table: every other language holds
// exactly the English ids, and each of its texts keeps the English one's placeholders
// ("%1".."%5"), accelerator marks ("&"), line breaks ("\r", "\n") and leading and
// trailing spaces. Answers one line per fault (empty when the tables agree). The languages
// in unfinished are translations still under way: the ids they lack are not counted, but
// what they hold is checked as for any other.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/string_tables.h"

namespace tessaro::test {

// What a translation must keep of a text.
inline std::string StringTableShape(std::string_view text) {
    std::set<char> placeholders;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '5')
            placeholders.insert(text[i + 1]);
    std::string shape = "placeholders {";
    for (char c : placeholders) shape += std::string(" %") + c;
    auto count = [&](char c) { return std::to_string(std::count(text.begin(), text.end(), c)); };
    shape += " }, & x" + count('&') + ", \\r x" + count('\r') + ", \\n x" + count('\n');
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    shape += ", spaces " + std::to_string(first == std::string_view::npos ? text.size() : first) +
             "/" + std::to_string(last == std::string_view::npos ? 0 : text.size() - 1 - last);
    return shape;
}

inline std::vector<std::string> StringTableFaults(const StringModule& module,
                                                  const std::set<uint16_t>& unfinished = {}) {
    const StringTable* english = nullptr;
    for (const StringTable* t : module)
        if (t->languageId == 1033) english = t;
    if (!english) return {"no US English table"};
    std::map<uint32_t, std::string_view> reference;
    for (size_t i = 0; i < english->count; ++i)
        reference[english->entries[i].id] = english->entries[i].text;
    std::vector<std::string> faults;
    for (const StringTable* t : module) {
        if (t == english) continue;
        const std::string language = "language " + std::to_string(t->languageId) + ": ";
        std::set<uint32_t> seen;
        for (size_t i = 0; i < t->count; ++i) {
            const StringEntry& e = t->entries[i];
            seen.insert(e.id);
            const auto it = reference.find(e.id);
            if (it == reference.end()) {
                faults.push_back(language + "id " + std::to_string(e.id) + " that English lacks");
            } else if (StringTableShape(e.text) != StringTableShape(it->second)) {
                faults.push_back(language + "id " + std::to_string(e.id) + " has " +
                                 StringTableShape(e.text) + " where English has " +
                                 StringTableShape(it->second));
            }
        }
        if (unfinished.count(t->languageId)) continue;
        for (const auto& [id, text] : reference)
            if (!seen.count(id)) faults.push_back(language + "lacks id " + std::to_string(id));
    }
    return faults;
}

}  // namespace tessaro::test
