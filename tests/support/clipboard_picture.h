// What the plots' "Save to Clipboard" is checked by: the clipboard's picture against the
// picture a plot window last drew. Tests on the offscreen platform only.
#pragma once

#include <gtest/gtest.h>

#include "platform/ui/clipboard.h"
#include "platform/ui/graphics.h"

namespace tessaro::test {

// Expects the clipboard to hold a picture of the same size and pixels as shown.
inline void ExpectClipboardPicture(const platform::ui::Bitmap& shown) {
    platform::ui::Bitmap pasted;
    ASSERT_TRUE(platform::ui::GetClipboardImage(&pasted)) << "a picture on the clipboard";
    ASSERT_EQ(pasted.Width(), shown.Width());
    ASSERT_EQ(pasted.Height(), shown.Height());
    int differing = 0;
    for (int y = 0; y < shown.Height(); ++y)
        for (int x = 0; x < shown.Width(); ++x)
            differing += pasted.GetPixel(x, y) != shown.GetPixel(x, y);
    EXPECT_EQ(differing, 0) << "the picture as last drawn";
}

}  // namespace tessaro::test
