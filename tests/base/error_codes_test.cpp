// The error table: every message has a code, a text and a name of its own, in the order
// of its id; the named codes have their general message.
#include "base/error_codes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tessaro {

namespace {

TEST(ErrorTable, EveryMessageHasACodeATextAndAUniqueName) {
    std::set<std::string> names;
    size_t index = 0;
    for (const ErrorMessage& m : ErrorTable()) {
        EXPECT_EQ(static_cast<size_t>(m.id), index) << m.name;
        EXPECT_NE(m.code, 0u) << m.name;
        ASSERT_NE(m.name, nullptr);
        ASSERT_NE(m.text, nullptr);
        EXPECT_STRNE(m.text, "") << m.name;
        EXPECT_TRUE(names.insert(m.name).second) << "name used twice: " << m.name;
        EXPECT_EQ(&ErrorInfo(m.id), &m) << m.name;
        ++index;
    }
    EXPECT_EQ(index, static_cast<size_t>(ErrorId::Count));
}

TEST(ErrorTable, NamedCodesFindTheirGeneralMessage) {
    struct Case {
        uint32_t code;
        ErrorId general;
    } cases[] = {
        {kZcpErrInvalidResponse, ErrorId::ZcpInvalidResponseFormat},
        {kZcpErrSendFailed, ErrorId::ZcpGetInfoSendFailed},
        {kZcpErrInvalidData, ErrorId::ZcpInvalidDataFormat},
        {kZcpErrUnknownCommand, ErrorId::ZcpUnknownCommand},
        {kZcpErrBaudTest, ErrorId::ZcpBaudTestFailed},
        {kZcpErrBaudRefused, ErrorId::ZcpBaudRefused},
        {kZcpErrInvalidParameter, ErrorId::ZcpInvalidParameter},
        {kZcpErrTimeout, ErrorId::ZcpResponseTimeout},
    };
    for (const Case& c : cases) {
        const ErrorMessage* m = FindErrorMessage(c.code);
        ASSERT_NE(m, nullptr) << c.code;
        EXPECT_EQ(m->id, c.general) << c.code;
    }
    EXPECT_EQ(FindErrorMessage(601), nullptr);  // an instrument's own code

    ErrorEntry error;
    SetError(&error, ErrorId::ZcpResponseTimeout);
    EXPECT_EQ(error.code, 754u);
    EXPECT_EQ(error.text, "Response timeout.");
    SetError(nullptr, ErrorId::ZcpResponseTimeout);  // no entry: nothing happens
}

}  // namespace

}  // namespace tessaro
