/*
 * Registers the UI test environment during static initialization; GoogleTest then owns it.
 */
#include "tests/platform/ui/ui_test_main.h"

namespace tessaro {

namespace {
[[maybe_unused]] auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new ui_test::AppEnvironment);
}

}  // namespace tessaro
