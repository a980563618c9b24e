/*
 * Turns a CTD cast file into arrays of kept samples, and those arrays into a cast's profile.
 * ReadCtdCastFile loads the file into a data set, copies the stream fields out as doubles, drops
 * implausible samples and fills a CtdCastFile with the rest, their drift-free pressures, the fixes
 * and the sample rate. ProcessCtdCast hands those arrays to the caller's processing function and
 * builds the profile from its outputs. The sample arrays share one index, so a sample has to enter
 * or stay out of all of them together.
 */
#include "measurement/ctd_import.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/file.h"
#include "base/handlers.h"
#include "records/zdff_data_set.h"
#include "records/zdff_file.h"
#include "records/zdff_loader.h"
#include "records/zts_record.h"

namespace tessaro {

namespace {

constexpr uint32_t kCtdReadStep = 0x4000;

bool IsNumber(double x) { return !std::isnan(x); }

// Every sample of a field of the stream as doubles in the units; false when the field is
// missing or its units do not convert.
bool ReadDoubles(ZdffStream& stream, const char* name, int32_t element, const char* units,
                 uint32_t count, std::vector<double>& out) {
    const int32_t index = stream.FindField(name);
    if (index < 0) return false;
    // The elements of an array field are taken as consecutive field indices from the one found by
    // name. The elementIndex test catches a step past the field's end: asking for element 1 of a
    // one-element field would land on a neighbour's element 0, which is refused.
    ZdffField* field = stream.GetField(uint32_t(index + element));
    if (!field || field->elementIndex != uint32_t(element)) return false;
    out.assign(count, 0.0);
    return count == 0 || field->ReadValues(0, count, units, kZtsDouble, out.data());
}

// The six values of one "CastRecords" record; false when one is no number (or the
// satellite count lies outside 32 bits).
struct FixColumns {
    std::vector<double> position0, position1, elevation, horizontal, vertical, satellites;

    // Stops at the first column that fails and leaves the later ones empty, so Fix may only be
    // called after Read answered true, with an index below n.
    bool Read(ZdffStream& s, uint32_t n) {
        return ReadDoubles(s, "GpsPosition", 0, "deg", n, position0) &&
               ReadDoubles(s, "GpsPosition", 1, "deg", n, position1) &&
               ReadDoubles(s, "GpsElevation", 0, "m", n, elevation) &&
               ReadDoubles(s, "GpsHorzError", 0, "m", n, horizontal) &&
               ReadDoubles(s, "GpsVertError", 0, "m", n, vertical) &&
               ReadDoubles(s, "GpsSatCount", 0, nullptr, n, satellites);
    }
    bool Fix(uint32_t i, CtdFix& fix) const {
        // Element 1 of GpsPosition is the latitude and element 0 the longitude, hence the swapped
        // order. The fix is written only after all six values have passed, so a refused record
        // leaves it unchanged.
        const double v[6] = {position1[i],  position0[i], elevation[i],
                             horizontal[i], vertical[i],  satellites[i]};
        for (double x : v)
            if (!IsNumber(x)) return false;
        // A count no 32-bit integer holds is no number either (its conversion is undefined).
        if (!(v[5] > -2147483649.0 && v[5] < 2147483648.0)) return false;
        fix.latitude = v[0];
        fix.longitude = v[1];
        fix.elevation = float(v[2]);
        fix.horizontalError = float(v[3]);
        fix.verticalError = float(v[4]);
        // The conversion cuts off the fraction, which is why the bounds above are exclusive and
        // lie one outside the range: 2147483647.5 still becomes 2147483647.
        fix.satellites = int32_t(v[5]);
        return true;
    }
};

// The two timing values of the "Setup" item, read through the definition of that name
// when the item has exactly its size; NaN for what cannot be read.
void ReadTiming(ZdffDataSet& set, const ZtsDefinitionList& definitions, double& duration,
                double& between) {
    // Set before anything can return, so that an unreadable item makes CtdSampleRate fall back to
    // its default.
    duration = between = std::nan("");
    const ZtsStructureDef* def = definitions.FindByName("Setup");
    if (!def) return;
    for (const SensorStructure& item : set.Identity().structures) {
        if (item.name != "Setup") continue;
        ZtsRecord record(def);
        // The first item named "Setup" decides; when its data does not fit the definition, no
        // later item is tried.
        if (!record.CopyData(item.data.data(), uint32_t(item.data.size()))) return;
        ZtsValue value;
        if (record.GetField("timingSetup.sampleDuration", "ms", value)) duration = value.ToDouble();
        if (record.GetField("timingSetup.timeBetweenSamples", "ms", value))
            between = value.ToDouble();
        return;
    }
}

}  // namespace

bool IsPlausibleCtdSample(int32_t number, double c, double t, double p) {
    // Comparisons with NaN are false, so a value that is no number fails each bound.
    return number >= 0 && c >= kCtdMinConductivity && c <= kCtdMaxConductivity &&
           t >= kCtdMinTemperature && t <= kCtdMaxTemperature && p >= kCtdMinPressure &&
           p <= kCtdMaxPressure;
}

std::vector<double> RemovePressureDrift(const std::vector<int32_t>& numbers,
                                        const std::vector<double>& p) {
    const size_t k = std::min(numbers.size(), p.size());
    std::vector<double> out(k, 0.0);
    // With one or two samples the line passes through all of them, so the zeros already are the
    // answer.
    if (k < 3) return out;
    // Held as doubles so that the differences of sample numbers cannot overflow 32 bits.
    const double n0 = numbers[0], n1 = numbers[k - 1];
    const double span = n1 - n0;
    for (size_t j = 1; j + 1 < k; ++j) {
        // The line is weighted by sample number, not by index, so gaps left by dropped samples do
        // not bend it. Numbers 10, 12, 20 with pressures 1, 5, 3 give (2 * 3 + 8 * 1) / 10 = 1.4
        // at number 12, and 5 - 1.4 = 3.6 is stored.
        const double line = span != 0
                                ? ((numbers[j] - n0) * p[k - 1] + (n1 - numbers[j]) * p[0]) / span
                                : (p[0] + p[k - 1]) / 2;
        out[j] = p[j] - line;
    }
    return out;
}

double CtdSampleRate(double duration, double between) {
    // Both times are milliseconds, so 40 and 60 give 1000 / 100 = 10 Hz. The sum must be positive,
    // which also rules out a division by zero.
    if (IsNumber(duration) && IsNumber(between) && duration + between > 0)
        return 1000.0 / (duration + between);
    return kCtdDefaultSampleRate;
}

bool ReadCtdCastFile(const std::string& path, IStatusHandler* status, CtdCastFile& out) {
    out = CtdCastFile();
    std::unique_ptr<File> file = OpenFileStream(path.c_str(), 0, 1);
    if (!file) return false;
    ZdffFileReader reader;
    reader.SetStatusHandler(status, kCtdReadStep);
    if (!reader.ReadStartSection(file.get(), true)) {
        reader.Close(true);
        return false;
    }
    out.time = int64_t(reader.Start().timeUs);

    ZdffDataSet set;
    ZtsDefinitionList definitions;
    ZdffDataSetLoader loader;
    loader.Init(&reader, &set, status);
    bool loaded = loader.LoadHeader(&definitions);
    if (loaded) loader.LoadData();  // a damaged data section keeps the samples read before it
    // The loader lets go of the reader before the reader is closed, and the reader is closed
    // before the file it reads from is destroyed. From here on only the data set is used.
    loader.Detach();
    reader.Close(true);
    file.reset();
    if (!loaded) return false;

    ZdffStream* samples = set.GetStream(0);
    const int32_t castIndex = set.FindStream("CastRecords");
    if (!samples || castIndex < 0) return false;
    const uint32_t n = samples->GetSampleCount();
    out.readSamples = n;
    std::vector<double> number, c, t, p, housing;
    if (!ReadDoubles(*samples, "SampleNumber", 0, nullptr, n, number) ||
        !ReadDoubles(*samples, "Conductivity", 0, "uS/cm", n, c) ||
        !ReadDoubles(*samples, "Temperature", 0, "C", n, t) ||
        !ReadDoubles(*samples, "Pressure", 0, "dbar", n, p))
        return false;
    // The housing temperature may stand under either of two names; the second is tried only when
    // the first cannot be read.
    if (!ReadDoubles(*samples, "Diag.HousingTemp", 0, "C", n, housing) &&
        !ReadDoubles(*samples, "HousingTemp", 0, "C", n, housing))
        return false;

    for (uint32_t i = 0; i < n; ++i) {
        const double sn = number[i];
        // The range is tested before the conversion to int32_t, which would be undefined for a
        // value outside it. A skipped sample is left out of all five arrays, which keeps them
        // equally long.
        if (!IsNumber(sn) || sn < 0 || sn > 2147483647.0) continue;
        if (!IsPlausibleCtdSample(int32_t(sn), c[i], t[i], p[i])) continue;
        out.numbers.push_back(int32_t(sn));
        out.conductivity.push_back(c[i]);
        out.temperature.push_back(t[i]);
        out.pressure.push_back(p[i]);
        // The housing temperature is carried along as read; it takes no part in the plausibility
        // test.
        out.housingTemperature.push_back(housing[i]);
    }
    // Runs after the filter, so the line goes through the first and last kept samples, not those
    // of the file.
    out.driftFreePressure = RemovePressureDrift(out.numbers, out.pressure);

    ZdffStream* cast = set.GetStream(uint32_t(castIndex));
    const uint32_t records = cast->GetSampleCount();
    // A value the records lack is no number: the positions stay unset, the cast counts.
    FixColumns fixes;
    if (records > 0 && fixes.Read(*cast, records) && fixes.Fix(0, out.start)) {
        out.hasStart = true;
        // Searches backwards from the last record down to index 1, so the latest complete fix wins
        // and record 0 never serves as both start and end. With 4 records it tries 3, 2, 1; with
        // one record it tries none.
        for (uint32_t i = records; i-- > 1;)
            if (fixes.Fix(i, out.end)) {
                out.hasEnd = true;
                break;
            }
    }

    double duration, between;
    ReadTiming(set, definitions, duration, between);
    out.sampleRate = CtdSampleRate(duration, between);
    out.identity = SystemNameOf(set.Identity().systemInfo);
    return true;
}

bool ProcessCtdCast(const CtdCastFile& file, CtdProcessFunction process, CtdCast& cast) {
    const size_t k = file.numbers.size();
    // The processing takes its array length as a 32-bit integer, and the drift-free pressures must
    // match the sample numbers one to one.
    if (k > size_t(INT32_MAX) || file.driftFreePressure.size() != k) return false;
    std::vector<double> depth(k), speed(k), conductivity(k), temperature(k), salinity(k);
    int32_t count = 0;
    // Without a complete first fix the processing gets no latitude (NaN) and elevation 0.
    const double latitude = file.hasStart ? file.start.latitude : std::nan("");
    const double elevation = file.hasStart ? double(file.start.elevation) : 0.0;
    const int32_t n = int32_t(k);
    // A null function counts as a failed call: the profile becomes empty and the answer is still
    // true.
    const int32_t ok =
        process ? process(n, n, latitude, elevation, file.sampleRate, file.numbers.data(),
                          file.conductivity.data(), file.temperature.data(),
                          file.driftFreePressure.data(), file.housingTemperature.data(), &count,
                          depth.data(), speed.data(), conductivity.data(), temperature.data(),
                          salinity.data())
                : 0;
    // The count comes from outside this code: it never reaches past the arrays.
    if (!ok || count < 0) count = 0;
    count = std::min(count, n);

    DynArray<CtdProfilePoint> profile;
    for (int32_t i = 0; i < count; ++i) {
        CtdProfilePoint point;
        // Points are numbered from 1 without gaps, whatever the sample numbers in the file were.
        point.number = i + 1;
        point.conductivity = conductivity[size_t(i)];
        point.temperature = temperature[size_t(i)];
        point.pressure = file.driftFreePressure[size_t(i)];
        point.depth = depth[size_t(i)];
        point.soundSpeed = speed[size_t(i)];
        point.salinity = salinity[size_t(i)];
        if (!profile.Add(point)) return false;
    }
    // The cast is touched only from here on, after the last step that can answer false. A fix the
    // file lacks leaves the cast's own value in place.
    cast.profile = std::move(profile);
    cast.identity = file.identity;
    cast.time = file.time;
    if (file.hasStart) cast.start = file.start;
    if (file.hasEnd) cast.end = file.end;
    return true;
}

}  // namespace tessaro
