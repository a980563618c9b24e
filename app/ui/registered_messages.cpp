/*
 * Registers the program's named window messages once and sends two of them to session windows.
 * Both senders take the number from the shared table, so sender and receiver agree as long as the
 * receiver reads it there too.
 */
#include "app/ui/registered_messages.h"

#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace tessaro {

const RegisteredMessages& GetRegisteredMessages() {
    // A local static is initialised once even when several threads make the first call together.
    static const RegisteredMessages messages = [] {
        using platform::ui::Application;
        RegisteredMessages m;
        m.editStation = Application::RegisterMessage("Tessaro.EditStation");
        m.toolWindowClose = Application::RegisterMessage("Tessaro.ToolWindow.Close");
        m.toolWindowMinimize = Application::RegisterMessage("Tessaro.ToolWindow.Minimize");
        // The text, not the field name, identifies the message, so changing it cuts off whoever
        // registers the old text.
        m.changeProcessStep =
            Application::RegisterMessage("Tessaro.RiverDataCollectorChangeProcessStep");
        m.closeSessionWindow = Application::RegisterMessage("Tessaro.CloseSessionWindow");
        m.dataCollectionRecord = Application::RegisterMessage("Tessaro.DataCollectionRecord");
        return m;
    }();
    return messages;
}

int64_t SendChangeProcessStep(platform::ui::Window& sessionWindow, int32_t command,
                              int32_t process) {
    // A result of 0 can therefore also be the receiver's own answer.
    if (!sessionWindow.IsWindow()) return 0;
    return sessionWindow.SendMessage(GetRegisteredMessages().changeProcessStep, command, process);
}

int64_t SendEditStation(platform::ui::Window& sessionWindow, int32_t station) {
    if (!sessionWindow.IsWindow()) return 0;
    return sessionWindow.SendMessage(GetRegisteredMessages().editStation, station, 0);
}

}  // namespace tessaro
