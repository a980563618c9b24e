/*
 * Exercises a parser that walks a zero-terminated text and hands out tokens in a buffer lent by
 * the caller or allocated by itself. The tests follow its position, its line count, the change to
 * an own block for a long token, and a read that finds no memory.
 */
#include "base/text_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/alloc_hook.h"

namespace tessaro {

namespace {

TEST(TextStreamParser, TokensStopAtSetsAndEnd) {
    TextStreamParser p("12ab");
    // The first set of ReadToken lists the characters a token may hold, while ReadUntil takes
    // those that end it. The stopping character stays unread.
    EXPECT_STREQ(p.ReadToken("0123456789", nullptr), "12");
    EXPECT_TRUE(p.CurrentIs('a'));
    EXPECT_TRUE(p.IsCurrentIn("xa"));
    EXPECT_FALSE(p.IsCurrentIn(""));
    EXPECT_FALSE(p.IsCurrentIn(nullptr));
    EXPECT_STREQ(p.ReadUntil("b"), "a");
    EXPECT_TRUE(p.Advance());
    EXPECT_TRUE(p.AtEnd());
    EXPECT_FALSE(p.IsCurrentIn("b"));  // the terminating zero is in no set
    EXPECT_FALSE(p.Advance());
    EXPECT_STREQ(p.ReadToken(nullptr, nullptr), "");
    EXPECT_TRUE(p.AtEnd());

    TextStreamParser none(nullptr);
    EXPECT_TRUE(none.AtEnd());
    EXPECT_STREQ(none.ReadUntil(","), "");
}

TEST(TextStreamParser, CountsLines) {
    TextStreamParser p("\n\n\nx\ny z", 1);
    p.SkipChars("\n");
    EXPECT_EQ(p.GetLine(), 4);
    EXPECT_STREQ(p.ReadUntil(" "), "x\ny");
    EXPECT_EQ(p.GetLine(), 5);
    p.SkipChars(nullptr);
    EXPECT_TRUE(p.AtEnd());
}

TEST(TextStreamParser, LongTokenLeavesTheLentBufferAlone) {
    char lent[8];
    std::memset(lent, '#', sizeof lent);
    std::string text = "short " + std::string(50, 'L');
    {
        TextStreamParser p(text.c_str(), 1, lent, sizeof lent);
        const char* first = p.ReadUntil(" ");
        EXPECT_EQ(first, lent);
        EXPECT_STREQ(first, "short");
        p.SkipChars(" ");
        const char* second = p.ReadUntil(nullptr);
        EXPECT_NE(second, lent);
        EXPECT_EQ(std::string(second), std::string(50, 'L'));
        EXPECT_STREQ(lent, "short");  // untouched by the longer token
        EXPECT_TRUE(p.Reserve(100));
    }  // the destructor frees its own block only (ASan checks)
    EXPECT_STREQ(lent, "short");
}

TEST(TextStreamParser, FailedGrowthReturnsNullWithoutMoving) {
    TextStreamParser p("abc,d");
    AllocHook hook;
    hook.FailAll();
    // Null reports lack of memory, unlike the empty string at the end of the text. The position
    // has not moved, so the same read succeeds later.
    EXPECT_EQ(p.ReadUntil(","), nullptr);
    EXPECT_FALSE(p.Reserve(10));
    hook.Allow();
    EXPECT_STREQ(p.ReadUntil(","), "abc");
}

}  // namespace

}  // namespace tessaro
