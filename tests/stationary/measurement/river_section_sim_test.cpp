// A section measured station by station across the simulated river over the
// pseudo-terminal, through the step machine as the program runs it: the start edge at
// the left bank, fifteen stations on the tagline each averaged from the river's samples
// at its location, the end edge at the right bank. The section's discharge by the
// mid-section and the mean-section method against the river's true discharge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/localizer.h"
#include "processing/sample_blocks.h"
#include "processing/sample_status_blocks.h"
#include "sim/sim_live_samples.h"
#include "sim/sim_river_model.h"
#include "sim/sim_stationary.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/measurement/station_steps.h"
#include "stationary/processing/station_discharge.h"
#include "tests/stationary/measurement/station_link_fixture.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

constexpr int kRiverStations = 15;
constexpr double kRiverStationSpacing = 2.5;  // m, from the left bank

// The user at the station dialog: each station on the tagline in turn, the edges at the
// banks; after the last station the section ends.
class RiverSectionPrompts final : public IStationStepPrompts {
public:
    bool Ask(uint32_t, uint32_t) override { return true; }
    void Tell(uint32_t, uint32_t) override {}
    void ShowStatus(uint32_t) override {}
    void HideStatus() override {}
    void FinishStatus(uint32_t, const std::string&) override {}
    IStatusHandler* Status() override { return status; }
    int RunStationDialog(int, int32_t kind, StationRecord& record,
                         StationEntryContext& context) override {
        StationSetup& s = record.data.stationSetup;
        s.isEdge = kind == 1 || kind == 6;
        s.stationAvgTime = 3;
        // The transducer's depth as the user enters it, and earth coordinates with the
        // tagline's azimuth.
        s.sensorDepthInTNTHMM = uint32_t(std::lround(sensorDepth * 10000));
        s.enableCompass = 1;
        double location = 0;
        if (kind == 6) location = width;
        else if (kind != 1) location = kRiverStationSpacing * ++stations;
        s.midLocationInTNTHMM = int32_t(std::lround(location * 10000));
        context.stationIdCounter = uint16_t(context.stationIdCounter + 1);
        s.stationId = context.stationIdCounter;
        return kind != 1 && kind != 6 && stations > kRiverStations ? kStationDialogEndSection
                                                                   : kStationDialogOk;
    }
    bool AcceptStation() override {
        ++accepted;
        static Localizer localizer;
        static StationParameterCatalog catalog{localizer, 0};
        return session && session->AcceptLastStation(catalog) != 0;
    }
    void MeasurementEnded() override {}
    bool AskSaveTemplate() override { return false; }
    void OpenTabsForStep(const ProcessStep&, const ProcessStep&) override {}
    void DetachLink() override {}

    double Location() const { return kRiverStationSpacing * stations; }

    double width = 0;
    double sensorDepth = 0;
    int stations = 0;
    int accepted = 0;
    IStatusHandler* status = nullptr;
    StationSession* session = nullptr;
};

class RiverSectionSimTest : public StationLinkTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Start());
        session->documentsFolder = folder.Path();
        prompts.status = &events;
        prompts.session = session.get();
        prompts.width = river.Config().width;
        prompts.sensorDepth = river.Config().transducerDepth;
        // The tagline's azimuth as the user enters it: from the left bank to the right.
        ASSERT_TRUE(session->Model().setup.SetDisplayValue(
            20003, std::fmod(river.Config().flowBearing + 90, 360), true, true));
        StationMeasurementController::Hooks hooks;
        hooks.stationComplete = [this] { machine->StationTimeReached(); };
        controller = std::make_unique<StationMeasurementController>(*session, hooks);
        machine = std::make_unique<StationStepMachine>(*session, *controller, prompts);
        machine->connected = [] { return true; };
    }
    void TearDown() override {
        machine.reset();
        controller.reset();
        StationLinkTest::TearDown();
    }

    // The river's sample n of the boat held at a station, as tessaro-sim --stationary
    // streams it: a second after the sample before, whatever its number.
    SampleData StationSample(uint32_t n, double location) {
        return sim::MakeSimRiverStationSample(river, location, n, 2, 2, ++sent_);
    }
    // Samples at the station being averaged until the station ended.
    void MeasureStation() {
        ASSERT_EQ(session->Model().step, 3);
        const double location = prompts.Location();
        const int reviewed = prompts.accepted;
        // Each station is a file of its own on the instrument, numbered from 1. The next
        // sample only once the station has taken the one before, so that none is left
        // over for the next station however slowly the host runs.
        uint32_t sent = 0;
        const uint64_t takenBefore = collector->SamplesTaken();
        ASSERT_TRUE(Within([&] {
            if (live->Idle() && sent < 20 && collector->SamplesTaken() == takenBefore + sent)
                live->Queue(sim::MeasurementFrames(StationSample(++sent, location)));
            controller->Tick();
            return prompts.accepted > reviewed;
        })) << "the station at "
            << location << " m did not end on its averaging time";
    }

    const sim::SimRiverModel river{sim::SimRiverConfig{}};
    TempFolder folder;
    RiverSectionPrompts prompts;
    std::unique_ptr<StationMeasurementController> controller;
    std::unique_ptr<StationStepMachine> machine;
};

TEST_F(RiverSectionSimTest, FifteenStationsMeasureTheTrueDischargeByBothMethods) {
    machine->ChangeStep(kStationNext);
    ASSERT_EQ(session->Model().step, 3) << "start edge and first station confirmed: averaging";
    for (int i = 0; i < kRiverStations && session->Model().step == 3; ++i)
        ASSERT_NO_FATAL_FAILURE(MeasureStation()) << "station " << i + 1;
    ASSERT_EQ(session->Model().step, 6) << "the end edge after the fifteenth station";
    machine->ChangeStep(kStationNext);

    std::vector<StationRecord> stations = session->Model().stations.records;
    ASSERT_EQ(stations.size(), size_t(kRiverStations + 2));
    // The methods' own discretisation, from the field at the same verticals (y_i, d_i,
    // V_i = Us(y_i) / (1 + e)): mid-section sum of V_i d_i (y_i+1 - y_i-1) / 2, mean-section
    // sum of (V_i + V_i+1) / 2 x (d_i + d_i+1) / 2 x (y_i+1 - y_i).
    std::vector<double> y = {0};
    for (int i = 1; i <= kRiverStations; ++i) y.push_back(kRiverStationSpacing * i);
    y.push_back(river.Config().width);
    const auto v = [&](double at) {
        return river.SurfaceSpeedAt(at) / (1 + river.Config().exponent);
    };
    double mid = 0, mean = 0;
    for (size_t i = 1; i + 1 < y.size(); ++i)
        mid += v(y[i]) * river.DepthAt(y[i]) * (y[i + 1] - y[i - 1]) / 2;
    for (size_t i = 0; i + 1 < y.size(); ++i)
        mean += (v(y[i]) + v(y[i + 1])) / 2 * (river.DepthAt(y[i]) + river.DepthAt(y[i + 1])) / 2 *
                (y[i + 1] - y[i]);
    const double truth = river.Truth().section;

    RecomputeMidSection(stations);
    const double midQ = stations.back().profile.sectionResult.totalQ;
    RecomputeMeanSection(stations);
    const double meanQ = stations.back().profile.sectionResult.totalQ;
    std::printf(
        "mid-section %.4f (the method on the field %.4f), mean-section %.4f (%.4f), true %.4f\n",
        midQ, mid, meanQ, mean, truth);
    // The stations see the field the methods assume; what the methods lose to the
    // discretisation (-0.06 % and -1.3 % here) is theirs.
    EXPECT_NEAR(midQ, mid, 0.005 * mid);
    EXPECT_NEAR(meanQ, mean, 0.005 * mean);
    EXPECT_NEAR(midQ, truth, 0.02 * truth);
    EXPECT_NEAR(meanQ, truth, 0.02 * truth);
}

}  // namespace
}  // namespace tessaro
