// The ZDFF reader's codes are those of the error table's ZDFF messages.
#include <gtest/gtest.h>

#include <string>

#include "base/error_codes.h"
#include "records/zdff_file.h"

namespace tessaro {

namespace {

// Each row pairs a reader code with the ErrorId its table entry must carry, so a number changed on
// one side alone fails here.
TEST(ZdffErrorMessages, ReaderCodesHaveTheirMessagesInTheTable) {
    struct Case {
        uint32_t code;
        ErrorId general;
    } cases[] = {
        {kZdffErrStartSection, ErrorId::ZdffSeekStartFailed},
        {kZdffErrVersion, ErrorId::ZdffVersion},
        {kZdffErrNoDataSection, ErrorId::ZdffNoDataSection},
        {kZdffErrUnknownSections, ErrorId::ZdffUnknownSections},
        {kZdffErrHeaderInData, ErrorId::ZdffHeaderInData},
        {kZdffErrRead, ErrorId::ZdffReadFailed},
    };
    for (const Case& c : cases) {
        const ErrorMessage* m = FindErrorMessage(c.code);
        // Asserted because the next lines dereference m; one missing entry ends the test with the
        // later rows unchecked.
        ASSERT_NE(m, nullptr) << c.code;
        EXPECT_EQ(m->id, c.general) << c.code;
        // Searching backwards from position 0 can match only there, which makes this a prefix
        // test.
        EXPECT_EQ(std::string(m->name).rfind("Zdff", 0), 0u) << c.code;
    }
}

}  // namespace

}  // namespace tessaro
