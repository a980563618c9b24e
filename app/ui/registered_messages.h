// The window messages by which windows of different parts of the program talk to each
// other, registered by name (so every window and every process that registers a name
// gets the same number). All six names are registered at once; four carry
// notifications, "Tessaro.CloseSessionWindow" and "Tessaro.DataCollectionRecord" are
// never sent. The notifications are sent, not posted: the receiver has acted when the
// send returns. Registration may run on any thread; sending only on the
// user-interface thread.
#pragma once

#include <cstdint>

namespace platform::ui {
class Window;
}

namespace tessaro {

struct RegisteredMessages {
    // A tool window was closed by the user: its owner (the main frame) lays out again.
    uint32_t toolWindowClose = 0;
    // A tool window's minimise command: a = the tool window's handle; nothing happens.
    uint32_t toolWindowMinimize = 0;
    // To the session window: a = the step command (0 stop, 1 next step, 3 start a
    // process), b = the process to start.
    uint32_t changeProcessStep = 0;
    // To the session window: a = the number of the station to edit.
    uint32_t editStation = 0;
    uint32_t closeSessionWindow = 0;
    uint32_t dataCollectionRecord = 0;
};

// The numbers, registered on first use and kept for the process's life.
const RegisteredMessages& GetRegisteredMessages();

// Sends the step command to a session window and answers its result (0 when the
// window does not exist).
int64_t SendChangeProcessStep(platform::ui::Window& sessionWindow, int32_t command,
                              int32_t process);
// Sends the station to edit to a session window; its result (0 when it does not exist).
int64_t SendEditStation(platform::ui::Window& sessionWindow, int32_t station);

}  // namespace tessaro
