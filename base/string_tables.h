// The program's string tables: one table per language, compiled in. Texts are UTF-8;
// the id of a string is the number the windows and messages ask for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaro {

struct StringEntry {
    uint32_t id;
    const char* text;
};

struct StringTable {
    uint16_t languageId;  // sub-language * 1024 + primary language
    const StringEntry* entries;
    size_t count;
};

// A set of string tables, as one executable carries them.
using StringModule = std::vector<const StringTable*>;

// The tables of this program (all languages that have a table so far): the shared
// tables below unless the program installed its own set.
const StringModule& ProgramStringModule();
// The tables every program shares (the moving-boat program's and the utilities'): one
// per language, compiled from base/strings/<language>.tsv at build time.
const StringModule& SharedStringModule();
// Makes module the program's tables (null: the shared ones again). A program whose texts
// differ from the shared ones at some ids puts its own tables in front of the shared
// ones: the first table of a language that holds an id wins. The module must outlive its
// use; set it before the first string is loaded (user-interface thread).
void SetProgramStringModule(const StringModule* module);

}  // namespace tessaro
