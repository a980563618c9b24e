// Comparing what a test wrote with a golden file kept beside the tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/file_bytes.h"

namespace tessaro::test {

// Expects the bytes to be the file's; with TESSARO_UPDATE_GOLDEN=1 in the environment
// it writes them instead (the result is read and checked by hand before it is
// committed).
inline void ExpectGoldenFile(const std::string& path, const std::string& bytes) {
    if (std::getenv("TESSARO_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << bytes;
        return;
    }
    EXPECT_EQ(bytes, ReadWholeFile(path)) << path;
}

}  // namespace tessaro::test
