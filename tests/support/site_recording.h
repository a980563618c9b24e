// A short recording whose site block carries a site name, for the file manager's tests
// and benchmark. Any thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "records/measurement_file.h"
#include "records/sample_data.h"
#include "zcp/zcp_client.h"

namespace tessaro {

inline bool WriteSiteRecording(const std::string& path, const std::string& siteName,
                               uint32_t samples = 3) {
    ZcpSystemInfo system;
    system.texts[0] = "TQ-K4";
    system.texts[1] = "sim";
    ZtsDefinitionList definitions;
    const std::vector<NamedBinaryItem> named;
    std::vector<uint8_t> site(3 + 1024, 0);
    site[1] = 0x04;  // 1024 bytes
    // The site name is the block's first field, UTF-16LE (ASCII names only here).
    for (size_t i = 0; i < std::min<size_t>(siteName.size(), 24); ++i)
        site[3 + 2 * i] = uint8_t(siteName[i]);
    MeasurementFileWriter writer;
    writer.BuildDefinitions();
    if (!writer.Create(path, system, site.data(), site.size(), false, &definitions, &named))
        return false;
    for (uint32_t n = 0; n < samples; ++n) {
        SampleData d;
        d.Init();
        d.sampleNumber = n + 1;
        if (!writer.WriteSample(d)) return false;
    }
    return writer.Close();
}

}  // namespace tessaro
