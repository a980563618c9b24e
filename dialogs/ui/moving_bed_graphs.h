// What the live moving-bed test dialogs share: their plots, each made over a frame
// control of the dialog (one pixel inside it) with the catalogue's plot font, its stored
// axis choice, a step filter and the session it follows; and the dialog's timer kept in
// step with the test run's. User-interface thread only.
#pragma once

#include <charconv>
#include <memory>
#include <string>

#include "catalogue/display_settings.h"
#include "dialogs/moving_bed_run.h"
#include "platform/ui/window.h"
#include "plot/ui/graph.h"

namespace tessaro {

class ParameterCatalog;
class Session;

template <class Handler>
std::unique_ptr<Handler> MakeTestGraph(platform::ui::Dialog& dialog, int frame,
                                       const platform::ui::Font* font, ParameterCatalog& catalog,
                                       const char* text, bool tooltip, GraphLayout& layout,
                                       int32_t stepFilter, Session& session) {
    auto handler = std::make_unique<Handler>();
    if (std::unique_ptr<IGraph> graph = CreateGraph(&dialog, font, tooltip)) {
        graph->SetText(text);
        platform::ui::Rect r = dialog.GetItemRect(frame);
        r.left += 1, r.top += 1, r.right -= 1, r.bottom -= 1;
        graph->Move(r);
        handler->CreateLayers(&catalog, std::move(graph));
    }
    handler->SetLayout(&layout);
    handler->SetStepFilter(stepFilter);
    handler->SetSession(&session);
    return handler;
}

// Starts or kills the dialog's timer when the run's has changed; *on is the dialog's.
inline void FollowRunTimer(platform::ui::Window& dialog, const MovingBedTestRun& run, bool* on) {
    if (run.TimerOn() == *on) return;
    if (run.TimerOn()) dialog.SetTimer(MovingBedTestRun::kTimerId, MovingBedTestRun::kTimerMs);
    else dialog.KillTimer(MovingBedTestRun::kTimerId);
    *on = run.TimerOn();
}

// A figure for the log, written without the locale (a run without a person reads it).
inline std::string PlainNumber(double x) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, x);
    return std::string(text, written.ptr);
}

}  // namespace tessaro
