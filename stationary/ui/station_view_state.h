// What the pages of a stationary session window (system page, side bar, station table)
// are made over: the session, the catalogue, the program's command registry and views
// folder, the administrator level, the window that takes their messages (the session
// window) and the window's state besides the session (the link, the instrument's
// sampling, the timers, the measurement's end, the link's options), which every page
// asks for when it refreshes. The session window fills it. User-interface thread only;
// everything referenced outlives the pages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform::ui {
class Window;
}

namespace tessaro {

class CommandRegistry;
class StationParameterCatalog;
class StationSession;

struct StationViewState {
    bool connected = false;
    bool sampling = false;      // the instrument runs its measurement
    bool live = false;          // the timer between stations runs
    bool finished = false;      // the measurement has ended
    bool setupNotRead = false;  // connected, the set-up definitions not read yet
    bool radioLink = false;
    int32_t radioPower = 0;
    bool templateLoaded = false;
    std::string templateName;
    bool recordRawData = false;
    bool downloadRawData = false;
    bool compassDiagnostics = false;  // the compass reports version 3 or later
};

struct StationPageHost {
    StationSession& session;
    StationParameterCatalog& catalog;
    CommandRegistry* commands = nullptr;  // what the system page's links raise
    std::string viewsFolder;              // with its trailing "/"
    uint8_t adminMode = 0;
    std::string softwareVersion;
    // The session window: the step and edit messages go to it (null: the parent).
    platform::ui::Window* messageTarget = nullptr;
    std::function<StationViewState()> state;

    StationViewState View() const { return state ? state() : StationViewState{}; }
};

}  // namespace tessaro
