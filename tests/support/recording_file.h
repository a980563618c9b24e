// Writing a measurement file the way a recording does: through MeasurementFileWriter
// with the instrument's descriptions, a zero site block and one sample per call of the
// given maker (make(n) for n = 0 .. samples-1). True when every sample was written and
// the file closed whole. For the tests and the benchmarks; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/measurement_file.h"
#include "records/sample_data.h"
#include "records/zts_types.h"
#include "zcp/zcp_client.h"

namespace tessaro {

template <typename MakeSample>
bool WriteRecordingFile(const std::string& path, uint32_t samples, MakeSample&& make) {
    ZcpSystemInfo system;
    system.texts[0] = "TQ-K4";
    system.texts[1] = "bench";
    ZtsDefinitionList definitions;
    const std::vector<NamedBinaryItem> named;
    std::vector<uint8_t> site(3 + 1024, 0);
    site[1] = 0x04;
    MeasurementFileWriter writer;
    writer.BuildDefinitions();
    if (!writer.Create(path, system, site.data(), site.size(), false, &definitions, &named))
        return false;
    for (uint32_t n = 0; n < samples; ++n)
        if (!writer.WriteSample(make(n))) return false;
    return writer.Close();
}

}  // namespace tessaro
