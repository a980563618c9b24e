// Test helpers for settings trees: the bytes a node writes as a tree file (to compare
// whole trees), the parameter ids of a list column set, and the stationary program's
// string tables installed for the life of a test (before its catalogue is built, as the
// program does).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/collection_data.h"
#include "base/memory_stream.h"
#include "base/string_tables.h"
#include "catalogue/display_settings.h"

namespace tessaro::test {

inline std::string TreeBytes(const VexLib::CollectionRef& node) {
    MemoryFileStream out;
    EXPECT_TRUE(node.WriteNode(&out));
    return out.Bytes();
}

inline std::vector<int32_t> ColumnIds(const ParameterColumnList& list) {
    std::vector<int32_t> ids;
    for (const ParameterColumn& c : list) ids.push_back(c.parameterId);
    return ids;
}

// Installs the given string module; the shared tables again afterwards.
struct ProgramStrings {
    explicit ProgramStrings(const StringModule& module) { SetProgramStringModule(&module); }
    ~ProgramStrings() { SetProgramStringModule(nullptr); }
    ProgramStrings(const ProgramStrings&) = delete;
    ProgramStrings& operator=(const ProgramStrings&) = delete;
};

}  // namespace tessaro::test
