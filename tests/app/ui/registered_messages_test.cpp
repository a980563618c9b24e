// The registered messages: one number per name for every window, and the station and
// step notifications delivered to the session window before the send returns.
#include <gtest/gtest.h>

#include <vector>

#include "app/ui/registered_messages.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// Checks that registered names give distinct message numbers and that the two send helpers deliver
// their arguments unchanged. Receiver marks each message as handled and stores its number and both
// arguments as one array, so a delivery is compared whole. The records are read right after the
// sends with no event loop run in between, so a delivery that was merely queued would fail.
struct Receiver : ui::Window {
    int64_t OnMessage(uint32_t id, int64_t a, int64_t b, bool& handled) override {
        handled = true;
        received.push_back({int64_t(id), a, b});
        return 0;
    }
    std::vector<std::array<int64_t, 3>> received;
};

TEST(RegisteredMessages, StepAndStationReachTheSessionWindowAsSent) {
    const RegisteredMessages& m = GetRegisteredMessages();
    // Registering the same name again has to give the same number; that is how separate windows
    // agree on a message.
    EXPECT_EQ(m.changeProcessStep,
              ui::Application::RegisterMessage("Tessaro.RiverDataCollectorChangeProcessStep"));
    EXPECT_EQ(m.editStation, ui::Application::RegisterMessage("Tessaro.EditStation"));
    const std::vector<uint32_t> all = {m.toolWindowClose,    m.toolWindowMinimize,
                                       m.changeProcessStep,  m.editStation,
                                       m.closeSessionWindow, m.dataCollectionRecord};
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) EXPECT_NE(all[i], all[j]);

    Receiver window;
    EXPECT_EQ(SendChangeProcessStep(window, 3, 2), 0);  // no window yet: nothing delivered
    ASSERT_TRUE(window.Create(nullptr, {0, 0, 10, 10}, "SessionWindow", 0));
    SendChangeProcessStep(window, 3, 2);
    SendEditStation(window, 7);
    // Exactly two: the send before Create must leave nothing behind that arrives later.
    ASSERT_EQ(window.received.size(), 2u);
    EXPECT_EQ(window.received[0], (std::array<int64_t, 3>{m.changeProcessStep, 3, 2}));
    EXPECT_EQ(window.received[1], (std::array<int64_t, 3>{m.editStation, 7, 0}));
}

}  // namespace
}  // namespace tessaro
