// Reads arbitrary bytes as a calibration text file. Reading may refuse the file but must
// never crash or run away; a file it accepts writes out again and reads back with the
// same samples and check points.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "compass/calibration_engine.h"

using namespace tessaro;

static void Check(bool ok) {
    if (!ok) std::abort();
}

static std::string TempPath(const char* what) {
    return "/tmp/fuzz_ccal_" + std::to_string(getpid()) + "_" + what;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const std::string in = TempPath("in"), out = TempPath("out");
    FILE* f = std::fopen(in.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    CalibrationEngine engine;
    if (engine.LoadText(in)) {
        Check(!engine.Samples().empty());
        Check(engine.SaveText(out));
        CalibrationEngine again;
        Check(again.LoadText(out));
        Check(again.Samples().size() == engine.Samples().size());
        Check(again.CheckPoints().size() == engine.CheckPoints().size());
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    return 0;
}
