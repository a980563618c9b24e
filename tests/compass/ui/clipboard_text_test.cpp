/*
 * Checks that text put on the clipboard reads back unchanged, line breaks included, that a
 * single-byte degree sign returns as U+00B0, and that a null pointer is accepted as success.
 */
#include "compass/ui/clipboard_text.h"

#include <gtest/gtest.h>

#include "platform/ui/clipboard.h"

namespace tessaro {
namespace {

TEST(CopyTextToClipboard, TextReadsBack) {
    ASSERT_TRUE(CopyTextToClipboard("$X1Y2Z3U0V0W1\r\nPPC:1.0000"));
    EXPECT_EQ(platform::ui::GetClipboardText(), "$X1Y2Z3U0V0W1\r\nPPC:1.0000");
    // A pass name carries the 8-bit degree sign.
    ASSERT_TRUE(CopyTextToClipboard("Pass 3 (3D,bins=40 x 3.00\xB0 x 1.0p)"));
    EXPECT_EQ(platform::ui::GetClipboardText(), "Pass 3 (3D,bins=40 x 3.00\u00B0 x 1.0p)");
    ASSERT_TRUE(CopyTextToClipboard(nullptr));
}

}  // namespace
}  // namespace tessaro
