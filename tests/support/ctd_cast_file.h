// Writes a CTD cast file for tests: stream 1 of samples, stream 2 "CastRecords", and
// a "Setup" item described by a definition of that name.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "base/file.h"
#include "records/sample_record_info.h"
#include "records/zdff_bytes.h"
#include "records/zdff_file.h"
#include "records/zts_binary.h"
#include "records/zts_text.h"

namespace tessaro {

struct CtdRow {
    int32_t number;
    float c, t, p, housing;
};
struct FixRow {
    double lon, lat;
    float elevation, horizontal, vertical;
    double satellites;  // written as a long unless satellitesAsDouble
};

// Which of the layouts the importer meets the file has.
struct CtdCastLayout {
    bool withCastRecords = true;  // stream 2 present
    bool setupMatches = true;     // the "Setup" item as long as its definition
    // The "CastRecords" layout: without "GpsVertError", or "GpsSatCount" as a double.
    bool fixWithoutVerticalError = false;
    bool satellitesAsDouble = false;
};

// The sample duration and the time between samples go into "Setup" (ms). False when
// the file could not be written.
inline bool WriteCtdCastFile(const std::string& path, const std::vector<CtdRow>& rows,
                             const std::vector<FixRow>& fixes, int32_t duration, int32_t between,
                             const CtdCastLayout& layout = {}) {
    File file;
    if (!file.Open(path.c_str(), 1, 0)) return false;
    ZdffFileWriter writer;
    bool ok = writer.Attach(&file, 4096, 1024, kZdffVersion) &&
              writer.WriteStartSection("CTD", "Kestrin CTD 1234", 1, "fw 2", 123456789);
    // The definitions and the "Setup" item.
    ZtsTextParser parser;
    ZtsDefinitionList definitions;
    ok = ok && parser.Parse(
                   "[embed] struct TimingSetup { long (ms) sampleDuration; long (ms) "
                   "timeBetweenSamples; };\n"
                   "struct Setup { long mode; TimingSetup timingSetup; };\n",
                   1, definitions, nullptr);
    ZtsDefBuffer block;
    ok = ok && WriteZtsDefinitions(block, definitions) &&
         writer.WriteHeaderItem("ZTS_DEFS_RESOURCE", block.Data(), uint16_t(block.Capacity()));
    uint8_t setup[12] = {};
    PutLe32(setup + 4, uint32_t(duration));
    PutLe32(setup + 8, uint32_t(between));
    ok = ok && writer.WriteHeaderItem("Setup", setup, layout.setupMatches ? 12 : 8);
    // The descriptions.
    SampleRecordInfo samples;
    samples.Begin(1, "CtdSample", "CtdSample", 0, 0);
    samples.AddField("SampleNumber", "", kZtsLong, 1);
    samples.AddField("Conductivity", "uS/cm", kZtsFloat, 1);
    samples.AddField("Temperature", "C", kZtsFloat, 1);
    samples.AddField("Pressure", "dbar", kZtsFloat, 1);
    samples.AddField("HousingTemp", "C", kZtsFloat, 1);
    samples.UpdateSizes();
    SampleRecordInfo cast;
    cast.Begin(2, "CastRecords", "CastRecords", 0, 0);
    cast.AddField("GpsPosition", "deg", kZtsDouble, 2);
    cast.AddField("GpsElevation", "m", kZtsFloat, 1);
    cast.AddField("GpsHorzError", "m", kZtsFloat, 1);
    if (!layout.fixWithoutVerticalError) cast.AddField("GpsVertError", "m", kZtsFloat, 1);
    cast.AddField("GpsSatCount", "", layout.satellitesAsDouble ? kZtsDouble : kZtsLong, 1);
    cast.UpdateSizes();
    std::vector<const SampleRecordInfo*> descriptions = {&samples};
    if (layout.withCastRecords) descriptions.push_back(&cast);
    for (const SampleRecordInfo* d : descriptions) {
        std::vector<uint8_t> bytes(d->SerializedSize());
        ok = ok && d->Serialize(bytes.data(), uint32_t(bytes.size())) &&
             writer.WriteHeaderItem("SampleInfo", bytes.data(), uint16_t(bytes.size()));
    }
    ok = ok && writer.BeginDataSection();
    for (const CtdRow& r : rows) {
        uint8_t b[20];
        PutLe32(b, uint32_t(r.number));
        std::memcpy(b + 4, &r.c, 4);
        std::memcpy(b + 8, &r.t, 4);
        std::memcpy(b + 12, &r.p, 4);
        std::memcpy(b + 16, &r.housing, 4);
        ok = ok && writer.WriteRecord(1, b, 20);
    }
    for (const FixRow& f : fixes) {
        std::vector<uint8_t> b;
        const auto put = [&b](const void* v, size_t n) {
            b.insert(b.end(), static_cast<const uint8_t*>(v), static_cast<const uint8_t*>(v) + n);
        };
        put(&f.lon, 8);
        put(&f.lat, 8);
        put(&f.elevation, 4);
        put(&f.horizontal, 4);
        if (!layout.fixWithoutVerticalError) put(&f.vertical, 4);
        if (layout.satellitesAsDouble) {
            put(&f.satellites, 8);
        } else {
            const int32_t satellites = int32_t(f.satellites);
            put(&satellites, 4);
        }
        ok = ok && writer.WriteRecord(2, b.data(), uint16_t(b.size()));
    }
    ok = ok && writer.EndDataSection() && writer.Flush();
    writer.Close();
    file.Close();
    return ok;
}

}  // namespace tessaro
