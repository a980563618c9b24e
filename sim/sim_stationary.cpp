/*
 * Builds the samples and variables of an instrument held at a station and applies scripted changes
 * to them. Both sample makers take a finished boat or river sample and pass it through one shared
 * step that sets its clock, fix quality and cell status; the plain maker then adds sway and
 * position. The Fill functions patch blocks of a sample that is already made, so they belong after
 * the makers. Each change loads a block into a local copy and stores it back; without the store
 * the sample stays as it was.
 */
#include "sim/sim_stationary.h"

#include <charconv>

#include "processing/sample_blocks.h"
#include "records/zts_record.h"
#include "sim/sim_instrument.h"
#include "sim/sim_river.h"
#include "sim/sim_samples.h"

namespace tessaro::sim {

namespace {

// Succeeds only when the digits fill the whole range and give a value above 0, so "12x", "0" and
// an empty text are refused. from_chars takes no sign or leading space for an unsigned value and
// reports one beyond 32 bits through ec. Because n may be written even on a refusal, callers parse
// into locals.
bool ParseCount(const char* first, const char* last, uint32_t& n) {
    const auto [end, ec] = std::from_chars(first, last, n);
    return ec == std::errc() && end == last && first != last && n > 0;
}

}  // namespace

// The settings are independent: one name leaves the others as they are, and the same name given
// again replaces its earlier value.
bool SimStationaryFaults::Apply(const std::string& name) {
    if (name == "no-start-ack") {
        noStartAck = true;
        return true;
    }
    constexpr std::string_view kPlain = "plain-fix:";
    if (name.rfind(kPlain, 0) == 0) {
        // The search starts behind the prefix because "plain-fix:" holds a dash of its own;
        // "plain-fix:3-7" is then split into 3 and 7.
        const size_t dash = name.find('-', kPlain.size());
        uint32_t first = 0, last = 0;
        if (dash == std::string::npos ||
            !ParseCount(name.data() + kPlain.size(), name.data() + dash, first) ||
            !ParseCount(name.data() + dash + 1, name.data() + name.size(), last) || last < first)
            return false;
        // Stored only once both ends have parsed and are in order, so a refused range leaves the
        // earlier one in force.
        plainFixFirst = first;
        plainFixLast = last;
        return true;
    }
    constexpr std::string_view kLose = "lose-sample:";
    if (name.rfind(kLose, 0) != 0) return false;
    uint32_t n = 0;
    if (!ParseCount(name.data() + kLose.size(), name.data() + name.size(), n)) return false;
    lostSample = n;
    return true;
}

void SimStationaryFaults::Fill(SampleData& sample, uint32_t n) const {
    // Both ends are included: a range of 3 to 7 changes five samples. A first number of 0 means no
    // range, which ParseCount can never produce.
    if (plainFixFirst == 0 || n < plainFixFirst || n > plainFixLast) return;
    SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(sample.gps);
    gps.ggaFixQuality = 1;
    StoreBlock(gps, sample.gps);
}

bool SimStationaryHeadings::Apply(const std::string& list) {
    // Gathered in a local list so that an error halfway leaves the headings already in use
    // untouched.
    std::vector<uint16_t> parsed;
    const char* first = list.data();
    const char* last = list.data() + list.size();
    while (first < last) {
        uint32_t h = 0;
        const auto [end, ec] = std::from_chars(first, last, h);
        // 36000 would be a full turn, so 35999 is the largest entry. A number has to be followed
        // by a comma or the end of the text; "10;20" fails at the semicolon.
        if (ec != std::errc() || h >= 36000 || (end != last && *end != ',')) return false;
        parsed.push_back(uint16_t(h));
        first = end == last ? end : end + 1;
    }
    // A trailing comma ends the loop without an error, since first then equals last, so "10," is
    // caught here. The test for an empty result comes first because back() must not be called on
    // an empty text.
    if (parsed.empty() || list.back() == ',') return false;
    values = std::move(parsed);
    return true;
}

void SimStationaryHeadings::Fill(SampleData& sample, uint32_t n) const {
    if (values.empty() || n == 0) return;
    SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(sample.adpSensors);
    // Numbers start at 1: with two entries, samples 1, 2 and 3 take entries 0, 1 and 0. Sample 0
    // has returned above, as n - 1 would wrap.
    sensors.heading = values[(n - 1) % values.size()];
    StoreBlock(sensors, sample.adpSensors);
}

uint32_t SimStationNumbering::Next(SimRiverService& river) {
    const uint32_t files = river.FilesOpened(), stations = river.StationsStarted();
    // A change in either count restarts the numbers, while streamed_ runs on: after five samples
    // and a newly started station this call returns 1 and Streamed() gives 6.
    if (files != files_ || stations != stations_) number_ = 0;
    files_ = files;
    stations_ = stations;
    ++streamed_;
    return ++number_;
}

namespace {

// What every station sample of the instrument has: its clock running on whatever the
// numbering does (second 0: second n), the process and step, a differential fix, a
// pinged profile and every cell of it good, as the status bytes of a real station report.
void HoldAtStation(SampleData& s, uint32_t n, uint32_t process, uint32_t step, uint32_t second) {
    // Microseconds from second n to the wanted second: sample 1 at second 61 moves by 60000000.
    // Widening before the subtraction lets a second smaller than n give a negative shift instead
    // of an unsigned wrap.
    const int64_t shift = second != 0 ? (int64_t(second) - int64_t(n)) * 1000000 : 0;
    s.sampleTime += shift;
    s.actualSampleTime = s.sampleTime;
    s.process = decltype(s.process)(process);
    s.step = decltype(s.step)(step);
    SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(s.gps);
    gps.ggaSystemTimeStamp += shift;
    gps.vtgSystemTimeStamp += shift;
    gps.ggaFixQuality = 2;
    StoreBlock(gps, s.gps);
    SampleSystemStatusBlock status = LoadBlock<SampleSystemStatusBlock>(s.systemStatus);
    status.goodCells = uint8_t(s.adpProfile.ncells);
    // The index counts from 0, so 20 cells give 19 and a profile without cells gives -1.
    status.lastGoodCellIndex = int8_t(s.adpProfile.ncells - 1);
    StoreBlock(status, s.systemStatus);
    s.adpProfile.npings = kSimStationPings;  // a sample of no pings has no profile
}

}  // namespace

void AddSimSystemResults(SimConfig& config, const SimSystemResults& r) {
    ZtsStructureDef user;
    user.Begin("RiverUserSetup");
    user.AddMember("trackReference", kZtsWord);
    user.AddMember("useCompositeTracks", kZtsByte);
    // Fills the record up to 240 bytes: 2 for the word, 1 for the byte and 237 here.
    user.AddFixedString("spare", 237);
    user.UpdateSize();
    config.structureItems["RiverUserSetup"] = EncodeDefinitionItem(user);
    config.variables["RiverUserSetup"] =
        SimVariable{kZtsCustomData, std::vector<uint8_t>(user.size, 0)};

    // Held by pointer because the outer definition takes ownership in AddMemberDef. Its members
    // and size have to be complete before that move, after which results is empty.
    auto results = std::make_unique<ZtsStructureDef>();
    results->Begin("systemResultsSetup");
    for (const char* name : {"compassCal_H", "compassCal_V", "compassCal_Q", "compassCal_Type"})
        results->AddMember(name, kZtsByte);
    results->AddMember("compassCal_M", kZtsFloat);
    results->AddMember("compassCal_Duration", kZtsLong);
    results->AddMember("compassCal_Time", kZtsInt64);
    for (const char* name : {"systemTest_Battery", "systemTest_Digital", "systemTest_Compass",
                             "systemTest_TemperatureSensor"})
        results->AddMember(name, kZtsShort);
    results->AddMember("systemTest_Time", kZtsInt64);
    results->AddMember("setTime_Status", kZtsByte);
    results->AddMember("setTime_PreviousTime", kZtsInt64);
    results->AddMember("setTime_NewTime", kZtsInt64);
    results->UpdateSize();
    ZtsStructureDef setup;
    setup.Begin("Setup");
    setup.AddMember("systemTestBattery", kZtsShort);
    setup.AddMemberDef("systemResultsSetup", std::move(results));
    setup.UpdateSize();
    // Sized from the finished definition and written through the record, so the bytes move into
    // the variable only after the last field is set. systemTestBattery, outside the nested block,
    // is not set and stays 0.
    std::vector<uint8_t> bytes(setup.size, 0);
    ZtsRecord record(&setup, bytes.data(), uint16_t(bytes.size()));
    const auto byte = [&](const char* name, uint8_t v) {
        record.SetFieldByte((std::string("systemResultsSetup.") + name).c_str(), nullptr, v);
    };
    const auto word = [&](const char* name, int16_t v) {
        record.SetFieldShort((std::string("systemResultsSetup.") + name).c_str(), nullptr, v);
    };
    const auto time = [&](const char* name, int64_t v) {
        ZtsValue z;
        z.SetInt64(v);
        record.SetField((std::string("systemResultsSetup.") + name).c_str(), nullptr, z);
    };
    byte("compassCal_H", r.compassH);
    byte("compassCal_V", r.compassV);
    byte("compassCal_Q", r.compassQ);
    byte("compassCal_Type", r.compassType);
    record.SetFieldFloat("systemResultsSetup.compassCal_M", nullptr, r.compassM);
    record.SetFieldLong("systemResultsSetup.compassCal_Duration", nullptr, r.compassDuration);
    time("compassCal_Time", r.compassTime);
    word("systemTest_Battery", r.testBattery);
    word("systemTest_Digital", r.testDigital);
    word("systemTest_Compass", r.testCompass);
    word("systemTest_TemperatureSensor", r.testTemperature);
    time("systemTest_Time", r.testTime);
    byte("setTime_Status", r.setTimeStatus);
    time("setTime_PreviousTime", r.setTimePrevious);
    time("setTime_NewTime", r.setTimeNew);
    config.structureItems["Setup"] = EncodeDefinitionItem(setup);
    config.variables["Setup"] = SimVariable{kZtsCustomData, std::move(bytes)};
}

SampleData MakeSimStationSample(uint32_t n, uint32_t process, uint32_t step, uint32_t second) {
    SampleData s = MakeSimBoatSample(n);
    HoldAtStation(s, n, process, step, second);

    // Held on the tagline, the boat still sways a few millimetres a second over the bed.
    SampleBottomTrackBlock bt = LoadBlock<SampleBottomTrackBlock>(s.adpBtrack);
    bt.vel[0] = 6;
    bt.vel[1] = -4;
    StoreBlock(bt, s.adpBtrack);

    // A few centimetres of wander, the same for every run.
    const double wander = double(int(n % 5) - 2) * 2e-7;
    // Loaded again after HoldAtStation so that the store keeps the fix quality and shifted times
    // set there. The wander runs through -2 to 2 steps of 2e-7 degrees: sample 5 lies 4e-7 degrees
    // south, about 4 cm, and the same number of degrees east.
    SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(s.gps);
    gps.ggaLatitude = gps.latitudeStart = gps.latitudeEnd = kStationLatitude + wander;
    gps.ggaLongtitude = gps.longitudeStart = gps.longitudeEnd = kStationLongitude - wander;
    gps.vtgSpeedOverGroundA = 0;
    StoreBlock(gps, s.gps);
    return s;
}

SampleData MakeSimRiverStationSample(const SimRiverModel& river, double location, uint32_t n,
                                     uint32_t process, uint32_t step, uint32_t second) {
    // The position stays the one the river model gives for the location; only the clock, process,
    // step, fix quality and cell status are set afterwards.
    SampleData s = river.Sample(n, {location, 0, uint16_t(step)}, true, nullptr);
    HoldAtStation(s, n, process, step, second);
    return s;
}

}  // namespace tessaro::sim
