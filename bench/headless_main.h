// The main of a benchmark that draws: the user-interface layer starts (on the
// offscreen platform unless told otherwise), then the registered cases run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/ui/application.h"

namespace tessaro {

inline int RunHeadlessBenchmarks(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::ui::Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tessaro
