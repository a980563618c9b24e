// The main of a benchmark that draws: the user-interface layer starts (on the
// offscreen platform unless told otherwise), then the registered cases run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>

#include "platform/ui/application.h"

namespace tessaro {

// beforeExit runs after the cases, while the user-interface layer still lives (what the
// cases drew with must go before it).
inline int RunHeadlessBenchmarks(int argc, char** argv,
                                 const std::function<void()>& beforeExit = {}) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::ui::Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (beforeExit) beforeExit();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tessaro
