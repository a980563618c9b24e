// The toolkit takes the user's locale from the environment when the application object
// is created; numbers written by the C library must still use a ".". Run this program
// with LC_ALL=de_DE.UTF-8 to see the difference.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/platform/ui/ui_test_main.h"

TEST(Application, LeavesNumbersInTheCLocale) {
    ASSERT_NE(platform::ui::Application::Instance(), nullptr);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 3.5);
    EXPECT_STREQ(text, "3.5");
    EXPECT_EQ(std::strtod("2.25", nullptr), 2.25);
}
