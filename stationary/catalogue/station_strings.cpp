/*
 * Joins the stationary program's own string tables with the shared ones and lists its language
 * choices by position.
 */
#include "stationary/catalogue/station_strings.h"

namespace tessaro {

const StringModule& StationaryStringModule() {
    // Built on the first call and then kept; C++ makes this initialisation thread-safe.
    static const StringModule module = [] {
        StringModule m = StationaryOwnStringTables();
        const StringModule& shared = SharedStringModule();
        m.insert(m.end(), shared.begin(), shared.end());
        return m;
    }();
    return module;
}

std::span<const LanguageTableEntry> StationaryLanguageTable() {
    static constexpr LanguageTableEntry kChoices[] = {
        {9, 1},  {9, 2},  {10, 0}, {3, 1},  {4, 0},  {12, 0}, {7, 0},  {16, 0},
        {18, 1}, {17, 1}, {22, 1}, {31, 1}, {14, 1}, {54, 1}, {10, 2}, {25, 1},
    };
    return kChoices;
}

}  // namespace tessaro
