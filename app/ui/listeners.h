// The one-slot listener interface of the shell that the session-window container
// raises. The other listeners live with their sources: SessionEventHandler with the
// Session (measurement/session.h), UiEventHandler with the parameter catalogue
// (catalogue/parameter_catalog.h), ICommandHandler with the command table
// (app/command_registry.h). User-interface thread only.
#pragma once

#include <cstdint>

namespace tessaro {

// Events of the session-window container.
enum SwcEvent : int32_t {
    kSwcActiveChanged = 1,   // the active window changed
    kSwcRefreshed = 2,       // the contents were refreshed
    kSwcLinkAnimation = 3,   // a = window index, b = animation frame (9..15), 0 when none
    kSwcStepChanged = 4,     // a = window index
};

class SwcEventHandler {
public:
    virtual void OnSwcEvent(int32_t event, int32_t a, int32_t b) = 0;

protected:
    ~SwcEventHandler() = default;
};

}  // namespace tessaro
