// The simulated river: its true discharge against closed forms of the field, the parts
// of a transect adding up to the section, the samples' beams resolving back to the
// field through the instrument's own matrices, the samples stamped and the boat moved at
// the rate they stream at, the set-up the host sent carried by the samples, the
// configuration lines, and the simulator program printing the truth.
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/numeric.h"
#include "processing/discharge.h"
#include "processing/sample_blocks.h"
#include "processing/sample_status_blocks.h"
#include "records/zts_record.h"
#include "sim/sim_onboard_survey.h"
#include "sim/sim_river_model.h"
#include "sim/sim_river_setup.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

sim::SimRiverConfig RiverOf(const std::string& lines) {
    sim::SimRiverConfig c;
    std::string reason;
    EXPECT_TRUE(c.ApplyText(lines, &reason)) << reason;
    return c;
}

TEST(SimRiverModelTest, TheTruthIsTheFieldIntegratedOverTheSection) {
    // The depth-mean speed of u = Us (z/d)^e is Us / (1 + e), so Q = integral of
    // Us(y) d(y) / (1 + e) dy across the section.
    const double e1 = 1.0 + 1.0 / 6.0;
    const struct {
        const char* legend;
        const char* lines;
        double discharge, area;
    } cases[] = {
        // Parabola d = H (1 - (2y/W - 1)^2), uniform surface speed: Q = Us H W (2/3) / (1 + e).
        {"a parabolic bed, uniform surface speed", "bed parabola\nlateral-exponent 0\n",
         1.0 * 3 * 40 * (2.0 / 3.0) / e1, 3 * 40 * 2.0 / 3.0},
        // Trapezoid, banks of run b, Us = U (d/H)^0.5: the middle W - 2b at full depth,
        // each bank integral of U (y/b)^1.5 H dy = U H b / 2.5.
        {"a trapezoid, speed falling to zero at the banks", "bed trapezoid\n",
         1.0 * 3 * ((40 - 16) + 2 * 8 / 2.5) / e1, 3 * (40 - 8)},
        {"a faster, shallower trapezoid", "depth 1.5\nsurface-speed 2\nbank-width 4\nwidth 20\n",
         2.0 * 1.5 * ((20 - 8) + 2 * 4 / 2.5) / e1, 1.5 * (20 - 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        const sim::SimRiverModel river(RiverOf(c.lines));
        const sim::SimRiverTruth truth = river.Truth();
        EXPECT_NEAR(truth.section, c.discharge, 1e-9 * c.discharge);
        EXPECT_NEAR(truth.area, c.area, 1e-9 * c.area);
        // The transect's parts fill the section.
        EXPECT_NEAR(truth.measured + truth.startEdge + truth.endEdge, truth.section, 1e-9);
    }
    // A start edge inside the sloping bank: U H / (1 + e) x b / 2.5 x (L / b)^2.5.
    const sim::SimRiverModel river(RiverOf("start-distance 5\n"));
    EXPECT_NEAR(river.Truth().startEdge, 3.0 / e1 * 8 / 2.5 * std::pow(5.0 / 8, 2.5), 1e-9);
}

TEST(SimRiverModelTest, ATransectCrossesFromEdgeToEdgeInWholeSamples) {
    for (const bool fromLeft : {true, false}) {
        SCOPED_TRACE(fromLeft ? "from the left bank" : "from the right bank");
        const sim::SimRiverModel river(
            RiverOf("start-distance 4\nend-distance 6\nedge-samples 3\n"));
        const std::vector<sim::SimBoatState> states = river.Transect(fromLeft);
        // 30 m at 0.5 m/s: 60 moving samples between three at each edge.
        ASSERT_EQ(states.size(), 66u);
        // The way back holds at the same two points: 4 m off the left bank, 6 m off
        // the right one.
        const double start = fromLeft ? 4 : 34, end = fromLeft ? 34 : 4;
        EXPECT_EQ(states.front().step, 2);
        EXPECT_EQ(states.front().position, start);
        EXPECT_EQ(states.back().step, 4);
        EXPECT_EQ(states.back().position, end);
        EXPECT_NEAR(states[3].position, start + (end - start) / 120, 1e-12);
        EXPECT_NEAR(states[3].speed, (end - start) / 60, 1e-12);
    }
}

// The velocities of a sample through its own matrices: x, y, z from the beams by the
// instrument matrix, then east and north by the earth matrix (both 18 fraction bits).
void EarthOf(const SampleData& s, const int16_t (&beams)[4], double (&enu)[3]) {
    const auto system = LoadBlock<SampleSystemBlock>(s.system);
    double xyz[3] = {};
    for (int r = 0; r < 3; ++r)
        for (int j = 0; j < 4; ++j)
            xyz[r] += double(system.instrumentMatrix[0][r * 4 + j]) / kFixedOne * beams[j] / 1000.0;
    for (int r = 0; r < 3; ++r) {
        enu[r] = 0;
        for (int j = 0; j < 3; ++j)
            enu[r] += double(system.earthMatrix[r * 4 + j]) / kFixedOne * xyz[j];
    }
}

TEST(SimRiverModelTest, ASampleResolvesToTheFieldThroughTheInstrumentsMatrices) {
    const struct {
        const char* legend;
        const char* lines;
        double position, speed;
    } cases[] = {
        {"level, heading across", "", 20, 0.5},
        {"crabbing, pitched and rolled, flow to the north-east",
         "crab 20\npitch 3\nroll -4\nflow-bearing 45\n", 20, -0.5},
        {"a moving bed", "bed-speed 0.2\n", 20, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        const sim::SimRiverModel river(RiverOf(c.lines));
        const sim::SimRiverConfig& config = river.Config();
        const SampleData s = river.Sample(7, {c.position, c.speed, 3}, c.speed > 0, nullptr);
        const double flow = config.flowBearing * 3.14159265358979323846 / 180;
        const double down[2] = {std::sin(flow), std::cos(flow)};
        const double across[2] = {std::cos(flow), -std::sin(flow)};

        // The bottom track: the bed's velocity relative to the boat.
        const auto bt = LoadBlock<SampleBottomTrackBlock>(s.adpBtrack);
        double bed[3];
        EarthOf(s, bt.vel, bed);
        for (int k = 0; k < 2; ++k)
            EXPECT_NEAR(bed[k], config.bedSpeed * down[k] - c.speed * across[k], 0.003) << k;
        // Water over the bed plus the bed's velocity: the field's mean over each cell.
        const double d = river.DepthAt(c.position);
        int valid = 0;
        for (uint32_t i = 0; i < s.adpProfile.ncells; ++i) {
            const int16_t beams[4] = {s.vel[0][i], s.vel[1][i], s.vel[2][i], s.vel[3][i]};
            if (beams[0] == 32767 || beams[1] == 32767 || beams[2] == 32767 || beams[3] == 32767)
                continue;
            ++valid;
            double water[3];
            EarthOf(s, beams, water);
            // The cell's mean speed, summed over a thousand slices of its height.
            const double top = config.transducerDepth + config.blanking + i * config.cellSize;
            double speed = 0;
            for (int k = 0; k < 1000; ++k)
                speed +=
                    river.SpeedAt(c.position, d - top - (k + 0.5) * config.cellSize / 1000) / 1000;
            for (int k = 0; k < 2; ++k)
                EXPECT_NEAR(water[k] - bed[k] + config.bedSpeed * down[k], speed * down[k], 0.004)
                    << "cell " << i << " component " << k;
            EXPECT_NEAR(water[2] - bed[2], 0, 0.003) << "cell " << i;
        }
        // 3 m of water, 0.4 m above the first cell: ten cells of 0.25 m, less the ones the
        // tilted beams lose at the bed.
        EXPECT_GE(valid, 9);
        EXPECT_LE(valid, 10);
        // The vertical beam and the slant beams reach the flat bed in the middle.
        const auto sounder = LoadBlock<SampleDepthSounderBlock>(s.depthSounder);
        EXPECT_NEAR(sounder.range / 1000.0, d - config.transducerDepth, 0.002);
        for (uint32_t r : bt.beamRange) EXPECT_NEAR(r / 1000.0, d - config.transducerDepth, 0.002);
    }
}

// The boat's position east and north of the river's origin at a sample's end, from its GPS.
struct Fix {
    double east, north;
};
Fix FixOf(const SampleData& s, const sim::SimRiverConfig& c) {
    const auto gps = LoadBlock<SampleGpsBlock>(s.gps);
    const double metres = 111320.0, latitude = c.latitude * 3.14159265358979323846 / 180;
    return {(gps.longitudeEnd - c.longitude) * metres * std::cos(latitude),
            (gps.latitudeEnd - c.latitude) * metres};
}

TEST(SimRiverModelTest, TheBoatDrivesALoopAndHoldsSmbaStationsInTheTestsFiles) {
    // 40 m wide, 5 m off each bank, flowing east at 0.2 m/s over a moving bed: a loop of
    // 10 m across at 0.5 m/s is 20 samples out and 20 back.
    const sim::SimRiverModel river(RiverOf("bed-speed 0.2\nloop-width 10\nsmba-stations 3\n"));
    const sim::SimRiverConfig& c = river.Config();
    sim::SimRiverBoat boat(river);
    EXPECT_DOUBLE_EQ(boat.LoopTurn(), 15);
    EXPECT_DOUBLE_EQ(boat.LoopSpeed(), 0.5);
    uint32_t n = 0, files = 0;
    std::string file;
    // The host opens a file (named by the second: two may share a name).
    const auto newFile = [&](const std::string& name) {
        file = name;
        ++files;
    };
    const auto drive = [&](uint32_t step, int samples) {
        std::vector<SampleData> out;
        for (int i = 0; i < samples; ++i) out.push_back(boat.Next(++n, step, file, files));
        return out;
    };
    newFile("Loop_20260101000000");
    drive(1, 1);
    const Fix start = FixOf(drive(2, 2).back(), c);
    const std::vector<SampleData> loop = drive(3, 45);
    // Over the ground: out to the turn, back to the start point, then held there.
    const Fix turn = FixOf(loop[19], c);
    EXPECT_NEAR(std::hypot(turn.east - start.east, turn.north - start.north), 10, 0.01);
    for (size_t i : {39u, 44u}) {
        const Fix back = FixOf(loop[i], c);
        EXPECT_NEAR(std::hypot(back.east - start.east, back.north - start.north), 0, 0.01) << i;
    }
    // The bottom-tracked path ends upstream (west) by the bed's travel in the loop's time.
    double east = 0, north = 0;
    for (const SampleData& s : loop) {
        const auto bt = LoadBlock<SampleBottomTrackBlock>(s.adpBtrack);
        double bed[3];
        EarthOf(s, bt.vel, bed);
        east -= bed[0] * sim::SimRiverModel::kInterval;
        north -= bed[1] * sim::SimRiverModel::kInterval;
    }
    EXPECT_NEAR(east, -0.2 * 45, 0.1);  // each beam in whole mm/s
    EXPECT_NEAR(north, 0, 0.1);
    drive(4, 2);

    // SMBA stations a quarter, a half and three quarters of the way across (12.5, 20 and
    // 27.5 m from the left bank), each in a file of its own (here all of one second):
    // still over the ground, the bottom track seeing the bed.
    for (const double location : {12.5, 20.0, 27.5}) {
        SCOPED_TRACE(location);
        newFile("Smba_20260101000500");
        drive(1, 1);
        drive(2, 1);
        const std::vector<SampleData> held = drive(3, 5);
        const Fix first = FixOf(held.front(), c), last = FixOf(held.back(), c);
        EXPECT_NEAR(first.north, -location, 0.01) << "the section runs south from the left bank";
        EXPECT_NEAR(last.north - first.north, 0, 1e-6);
        const auto bt = LoadBlock<SampleBottomTrackBlock>(held.back().adpBtrack);
        double bed[3];
        EarthOf(held.back(), bt.vel, bed);
        EXPECT_NEAR(bed[0], 0.2, 0.003);
        EXPECT_NEAR(bed[1], 0, 0.003);
        drive(4, 1);
    }
    // The tests leave the boat at the bank it started from: the next transect still
    // starts 5 m off the left bank and crosses to the right.
    newFile("20260101001000");
    drive(1, 1);
    EXPECT_NEAR(FixOf(drive(2, 1).back(), c).north, -5, 0.01);
    const std::vector<SampleData> crossing = drive(3, 61);
    EXPECT_NEAR(FixOf(crossing.back(), c).north, -35, 0.01);
}

TEST(SimRiverModelTest, TheInstrumentsOwnDischargeOfATransectIsPositiveFromEitherBank) {
    // The onboard results count as the host does: positive from the left bank and from
    // the right, near the truth of the measured part (the instrument carries the first
    // and last cell's velocity into the unmeasured layers, so it is a little high).
    const sim::SimRiverModel river(RiverOf(""));
    for (const bool fromLeft : {true, false}) {
        SCOPED_TRACE(fromLeft ? "from the left bank" : "from the right bank");
        sim::SimOnboardSurvey onboard;
        SampleSurveyRow row{};
        const std::vector<sim::SimBoatState> states = river.Transect(fromLeft);
        for (size_t i = 0; i < states.size(); ++i) {
            SampleData s = river.Sample(uint32_t(i + 1), states[i], fromLeft, nullptr);
            onboard.Fill(s);
            std::memcpy(&row, s.survey[SurveyRowOfReference(1)], sizeof row);  // bottom track
        }
        const double measured = row.topInCms + row.midInCms + row.botInCms;
        EXPECT_NEAR(measured, river.Truth().measured, 0.05 * river.Truth().measured);
        EXPECT_GT(row.leftInCms, 0);
        EXPECT_GT(row.rightInCms, 0);
    }
}

TEST(SimRiverModelTest, SamplesAreStampedAndTheBoatMovesAtTheRateTheyStreamAt) {
    // Four a second: the first sample at the instrument's clock, each next a quarter of a
    // second on whatever the clock read meanwhile, the first after the host set the
    // clock at its new time.
    sim::SimSampleClock clock(0.25);
    const int64_t t0 = 800000000000000, t1 = 900000000000000;
    EXPECT_EQ(clock.Next(t0, 0).time, t0);
    EXPECT_EQ(clock.Next(t0 + 123, 0).time, t0 + 250000);
    EXPECT_EQ(clock.Next(t0 + 999999, 0).time, t0 + 500000);
    EXPECT_EQ(clock.Next(t1, 1).time, t1);
    EXPECT_EQ(clock.Next(t1 + 5, 1).time, t1 + 250000);

    // Across at 0.5 m/s a sample moves the boat 0.125 m; its fixes span the quarter
    // second and its set-up says 250 ms.
    const sim::SimRiverModel river(RiverOf(""));
    sim::SimRiverBoat boat(river);
    const SampleData a = boat.Next(1, 3, sim::SimSampleStamp{t0, 0.25});
    const SampleData b = boat.Next(2, 3, sim::SimSampleStamp{t0 + 250000, 0.25});
    EXPECT_EQ(int64_t(a.sampleTime), t0);
    EXPECT_EQ(int64_t(b.sampleTime), t0 + 250000);
    const auto gpsA = LoadBlock<SampleGpsBlock>(a.gps), gpsB = LoadBlock<SampleGpsBlock>(b.gps);
    EXPECT_EQ(int64_t(gpsA.systemTimeStampEnd - gpsA.systemTimeStampStart), 250000);
    EXPECT_NEAR(double(gpsA.dUtcEnd - gpsA.dUtcStart), 0.25, 1e-9);
    EXPECT_DOUBLE_EQ(double(gpsB.latitudeStart), double(gpsA.latitudeEnd));
    // The river flows east: across from the left bank is south.
    EXPECT_NEAR(double(gpsA.latitudeStart - gpsA.latitudeEnd) * 111320.0, 0.125, 1e-6);
    EXPECT_EQ(int(LoadBlock<SampleUserSetupBlock>(a.userSetup).avgInterval), 250);
}

TEST(SimRiverModelTest, ASampleCarriesTheSetUpTheHostSent) {
    const sim::SimRiverModel river(RiverOf("start-distance 4\nend-distance 6\n"));
    const auto definition = sim::SimRiverUserSetupDefinition();
    std::vector<uint8_t> bytes = sim::SimRiverUserSetupBytes(*definition, river);
    // The instrument's own record: the samples say what they said.
    SampleData own = river.Sample(1, river.Transect(false).front(), false, nullptr);
    const SampleData before = own;
    ASSERT_TRUE(sim::CarryRiverUserSetup(*definition, bytes, own));
    const auto a = LoadBlock<SampleUserSetupBlock>(before.userSetup);
    const auto b = LoadBlock<SampleUserSetupBlock>(own.userSetup);
    EXPECT_EQ(int(b.trackReference), int(a.trackReference));
    EXPECT_EQ(float(b.distanceToBank1), 4.0f);
    EXPECT_EQ(float(b.distanceToBank2), 6.0f);
    EXPECT_EQ(std::memcmp(own.extrapolationSetup, before.extrapolationSetup,
                          sizeof(ExtrapolationSettings)),
              0);

    // What a host wrote: GPS-GGA, the start on the right bank, other distances and a
    // constant top fit over two cells.
    ZtsRecord r(definition.get(), bytes.data(), uint16_t(bytes.size()));
    ASSERT_TRUE(r.SetFieldWord("trackReference", nullptr, 2));
    ASSERT_TRUE(r.SetFieldWord("velocityReference", nullptr, 2));
    ASSERT_TRUE(r.SetFieldWord("startEdge", nullptr, 1));
    ASSERT_TRUE(r.SetFieldFloat("Edges[0].DistanceToBank", "m", 7.5f));
    ASSERT_TRUE(r.SetFieldFloat("Edges[1].DistanceToBank", "m", 2.25f));
    ASSERT_TRUE(r.SetFieldWord("Edges[1].Method", nullptr, 1));
    ASSERT_TRUE(r.SetFieldByte("riverExtrapolationSettings.Top.nFitType", nullptr, 0));
    ASSERT_TRUE(r.SetFieldLong("riverExtrapolationSettings.Top.nCells", nullptr, 2));
    SampleData sample = river.Sample(1, river.Transect(true).front(), true, nullptr);
    ASSERT_TRUE(sim::CarryRiverUserSetup(*definition, bytes, sample));
    const auto u = LoadBlock<SampleUserSetupBlock>(sample.userSetup);
    EXPECT_EQ(int(u.trackReference), 2);
    EXPECT_EQ(int(u.velocityReference), 2);
    EXPECT_EQ(int(u.startEdge), 1);
    EXPECT_EQ(float(u.distanceToBank1), 7.5f);
    EXPECT_EQ(float(u.distanceToBank2), 2.25f);
    EXPECT_EQ(int(u.edgeMethod2), 1);
    ExtrapolationSettings x{};
    std::memcpy(&x, sample.extrapolationSetup, sizeof x);
    EXPECT_EQ(int(x.top.fitType), 0);
    EXPECT_EQ(int32_t(x.top.cells), 2);

    // A record of another shape (a script's short one) leaves the sample as it is.
    const SampleData kept = sample;
    EXPECT_FALSE(sim::CarryRiverUserSetup(*definition, {1, 2, 3}, sample));
    EXPECT_EQ(std::memcmp(&kept, &sample, sizeof sample), 0);
}

TEST(SimRiverModelTest, TheNoiseRepeatsWithItsSeed) {
    const sim::SimRiverModel river(RiverOf("noise 0.05\nseed 7\n"));
    std::mt19937 a(7), b(7), c(8);
    const SampleData first = river.Sample(1, {20, 0.5, 3}, true, &a);
    const SampleData again = river.Sample(1, {20, 0.5, 3}, true, &b);
    const SampleData other = river.Sample(1, {20, 0.5, 3}, true, &c);
    const SampleData quiet = river.Sample(1, {20, 0.5, 3}, true, nullptr);
    EXPECT_EQ(std::memcmp(first.vel, again.vel, sizeof first.vel), 0);
    EXPECT_NE(std::memcmp(first.vel, other.vel, sizeof first.vel), 0);
    EXPECT_NE(std::memcmp(first.vel, quiet.vel, sizeof first.vel), 0);
}

TEST(SimRiverModelTest, ConfigurationLinesAreCheckedAndSayWhatIsWrong) {
    const struct {
        const char* line;
        const char* reason;  // empty: taken
    } cases[] = {
        {"width 60", ""},
        {"# a comment", ""},
        {"bed parabola", ""},
        {"bed round", "bed takes trapezoid or parabola"},
        {"start-bank middle", "start-bank takes left or right"},
        {"depth -1", "depth takes a number from 0.2 to 100"},
        {"depth 2,5", "depth takes a number from 0.2 to 100"},
        {"noise 0.1 0.2", "\"noise 0.1 0.2\": a river line is a name and one value"},
        {"current 1", "\"current\" is no river setting"},
        {"start-distance 30\nend-distance 15",
         "the start and end distances leave no water to cross"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        sim::SimRiverConfig config;
        std::string reason;
        EXPECT_EQ(config.ApplyText(c.line, &reason), *c.reason == '\0');
        EXPECT_EQ(reason, c.reason);
    }
    // A process whose numbers follow a German locale (as a program with a toolkit's does)
    // still says the ranges, and prints the truth, with decimal points.
    if (const char* old = std::setlocale(LC_NUMERIC, nullptr); old != nullptr) {
        const std::string before = old;
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) {
            sim::SimRiverConfig german;
            std::string why;
            EXPECT_FALSE(german.ApplyText("depth -1", &why));
            const std::string truth = sim::SimRiverModel(german).TruthText();
            std::setlocale(LC_NUMERIC, before.c_str());
            EXPECT_EQ(why, "depth takes a number from 0.2 to 100");
            EXPECT_EQ(truth.find(','), std::string::npos) << truth;
        }
    }
    sim::SimRiverConfig config;
    std::string reason;
    EXPECT_FALSE(config.LoadFile("/nonexistent/river.cfg", &reason));
    EXPECT_EQ(reason, "cannot read the river file /nonexistent/river.cfg");
}

TEST(SimRiverModelTest, TheProgramPrintsTheTruthOfItsRiverFile) {
    using Clock = std::chrono::steady_clock;
    TempFolder folder;
    const std::string path = folder.File("river.cfg");
    std::ofstream(path) << "# a narrow trapezoid\nwidth 20\nbank-width 4\nstart-bank right\n";
    const sim::SimRiverModel river(RiverOf("width 20\nbank-width 4\nstart-bank right\n"));
    ChildProcess sim;
    ASSERT_TRUE(
        sim.Start({TESSARO_SIM_PROGRAM, "--river", "--river-config", path, "--print-truth"}));
    std::string text, line;
    while (sim.ReadLine(line, Clock::now() + std::chrono::seconds(20))) text += line + "\n";
    ASSERT_TRUE(sim.WaitExit(std::chrono::seconds(20))) << "tessaro-sim did not end within 20 s";
    EXPECT_TRUE(WIFEXITED(sim.Status()) && WEXITSTATUS(sim.Status()) == 0);
    EXPECT_EQ(text, river.TruthText());
    EXPECT_NE(text.find("section-discharge 39.085714\n"), std::string::npos) << text;

    ChildProcess refused;
    ASSERT_TRUE(refused.Start({TESSARO_SIM_PROGRAM, "--river-config", folder.File("none.cfg")}));
    ASSERT_TRUE(refused.WaitExit(std::chrono::seconds(20)))
        << "tessaro-sim did not end within 20 s";
    EXPECT_TRUE(WIFEXITED(refused.Status()) && WEXITSTATUS(refused.Status()) == 2);
}

}  // namespace
}  // namespace tessaro
