// The legacy profiler import, on files written byte by byte from the file layout: the
// header checks and their texts, record sizes from the presence flags, a damaged
// profile, the companion settings file, and the conversion to beam velocities checked
// against Eigen's inverses.
#include "reports/adp_file_reader.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "base/collection_data.h"
#include "base/time_base.h"
#include "measurement/session.h"
#include "processing/sample_blocks.h"
#include "processing/sample_status_blocks.h"
#include "tests/support/adp_file.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

using testing::AdpAppend;
using testing::AdpFileSpec;
using testing::AdpHeaders;
using testing::AdpProfile;
using testing::AdpProfileSpec;

using Matrix4 = Eigen::Matrix<double, 4, 4, Eigen::RowMajor>;

// The file's matrices are stored row by row while Eigen defaults to columns, so a plain map would
// yield the transpose. Returning by value copies the numbers, and the result does not depend on
// the array's lifetime.
Matrix4 ToEigen(const std::array<double, 16>& m) { return Eigen::Map<const Matrix4>(m.data()); }

// Builds a profile in which neighbouring values differ, so a mix-up of beams or cells shows.
// Values run beam by beam, index = beam * cells + cell: in profile 10 with 4 cells, beam 1 cell 2
// has index 6 and velocity 100 + 60 + 10 = 170.
AdpProfileSpec Profile(uint32_t number, const AdpFileSpec& f) {
    AdpProfileSpec p;
    p.number = number;
    // Some refusal cases use zero or negative beam counts. Converted straight to size_t, -2 would
    // become a huge number and the loop would run away.
    const size_t n = size_t(f.beams > 0 ? f.beams : 0) * f.cells;
    for (size_t i = 0; i < n; ++i) {
        p.velocity.push_back(int16_t(100 + 10 * int(i) + int(number)));
        p.secondProfile.push_back(uint8_t(i));
        p.amplitude.push_back(uint8_t(60 + i));
    }
    return p;
}

// Profiles are numbered from 10, which the checks on sample numbers rely on. The block48 argument
// must agree with what the headers or the first profile's flags announce, otherwise the written
// records differ in length from what the reader works out.
std::vector<uint8_t> FileOf(const AdpFileSpec& f, int profiles, bool block48 = false) {
    std::vector<uint8_t> bytes = AdpHeaders(f);
    for (int i = 0; i < profiles; ++i)
        AdpAppend(bytes, AdpProfile(f, Profile(uint32_t(10 + i), f), block48));
    return bytes;
}

class AdpFileReaderTest : public ::testing::Test {
protected:
    // Returns the full path so that the call can stand directly inside Open. Writing the same name
    // again within one test replaces the earlier bytes.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = folder_.File(name);
        TempFolder::WriteBytes(path, bytes);
        return path;
    }
    // The test framework builds a new fixture object for each test, so tests do not see one
    // another's files.
    TempFolder folder_;
};

TEST_F(AdpFileReaderTest, RefusesWhatIsNotADataFileWithTheTextOfItsFirstFault) {
    AdpFileSpec good;
    std::vector<uint8_t> headersOnly = AdpHeaders(good);
    // Each change is made to fresh default settings and followed by one complete profile, so the
    // altered field is the only reason for a refusal.
    auto with = [&](auto change) {
        AdpFileSpec f;
        change(f);
        return FileOf(f, 1);
    };
    struct Case {
        const char* legend;
        std::vector<uint8_t> bytes;
        const char* text;
    };
    // The cut lengths select the header that fails: 50 bytes end inside the configuration and 300
    // inside the setup, while 416 bytes hold all the headers but no profile.
    const Case cases[] = {
        {"empty", {}, AdpFileReader::kErrorShort},
        {"one byte", {0x10}, AdpFileReader::kErrorShort},
        {"0x10 0x03", {0x10, 0x03, 0, 0}, AdpFileReader::kErrorNotAdp},
        {"another first byte", {0x11, 0x02}, AdpFileReader::kErrorNotAdp},
        {"configuration cut short",
         {headersOnly.begin(), headersOnly.begin() + 50},
         AdpFileReader::kErrorConfiguration},
        {"operation check byte", with([](AdpFileSpec& f) { f.operationCheck = 3; }),
         AdpFileReader::kErrorOperation},
        {"setup check byte", with([](AdpFileSpec& f) { f.setupCheck = 1; }),
         AdpFileReader::kErrorSetup},
        {"setup cut short",
         {headersOnly.begin(), headersOnly.begin() + 300},
         AdpFileReader::kErrorSetup},
        {"exactly 416 bytes", headersOnly, AdpFileReader::kErrorNoProfiles},
        {"a profile header cut short",
         [&] {
             // One byte short of the 80-byte profile header. The filling is the sync byte, so the
             // missing length is the fault and not a wrong first byte.
             auto b = headersOnly;
             b.resize(416 + 79, 0xA5);
             return b;
         }(),
         AdpFileReader::kErrorNoProfiles},
        {"five beams", with([](AdpFileSpec& f) { f.beams = 5; }), AdpFileReader::kErrorNotAdp},
        {"no beams", with([](AdpFileSpec& f) { f.beams = 0; }), AdpFileReader::kErrorNotAdp},
        {"negative beams", with([](AdpFileSpec& f) { f.beams = -2; }), AdpFileReader::kErrorNotAdp},
        {"129 cells", with([](AdpFileSpec& f) { f.cells = 129; }), AdpFileReader::kErrorNotAdp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        AdpFileReader reader;
        EXPECT_FALSE(reader.Open(Write("bad.adp", c.bytes)));
        EXPECT_EQ(reader.GetLastError(), c.text);
        SampleList list;
        EXPECT_FALSE(reader.ConvertAll(list, nullptr));  // closed after the failure
    }
    // A file that cannot be opened has a text of its own, distinct from that for an empty file.
    AdpFileReader reader;
    EXPECT_FALSE(reader.Open(folder_.File("missing.adp")));
    EXPECT_EQ(reader.GetLastError(), AdpFileReader::kErrorOpen);
}

TEST_F(AdpFileReaderTest, AFileOfHeadersAndOneProfileHeaderOpensButGivesNoSample) {
    std::vector<uint8_t> bytes = AdpHeaders(AdpFileSpec{});
    // Open is content with a profile header of 80 bytes, but a whole record of the default layout
    // takes 130. Conversion therefore finds nothing complete and returns false with an empty list.
    bytes.resize(416 + 80, 0);
    bytes[416] = 0xA5;
    AdpFileReader reader;
    ASSERT_TRUE(reader.Open(Write("short.adp", bytes)));
    SampleList list;
    EXPECT_FALSE(reader.ConvertAll(list, nullptr));
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(AdpFileReaderTest, RecordSizeFollowsThePresenceOfEachBlock) {
    struct Case {
        const char* legend;
        void (*change)(AdpFileSpec&);
        uint8_t profileFlags;
        size_t size;  // 3 beams x 4 cells: 80 + 48 + 2 = 130 without blocks
    };
    // The 130 bytes are an 80-byte header, 12 cells of 4 bytes (a 16-bit velocity, one byte of the
    // second profile and one of amplitude) and a 2-byte checksum. Each case adds the blocks its
    // settings switch on.
    const Case cases[] = {
        {"no block", [](AdpFileSpec&) {}, 0, 130},
        {"bottom track", [](AdpFileSpec& f) { f.bottomTrack = 1; }, 0, 130 + 18},
        {"bottom track code 2 brings the 36-byte block", [](AdpFileSpec& f) { f.bottomTrack = 2; },
         0, 130 + 18 + 36},
        {"setup byte 254", [](AdpFileSpec& f) { f.setup254 = 1; }, 0, 130 + 36},
        {"16- and 8-byte blocks", [](AdpFileSpec& f) { f.config81 = 1, f.config79 = 1; }, 0,
         130 + 16 + 8},
        {"48-byte block from the first profile", [](AdpFileSpec&) {}, 0x02, 130 + 48},
        {"48-byte block from setup 255 and configuration 86",
         [](AdpFileSpec& f) { f.setup255 = 1, f.config86 = 1; }, 0, 130 + 48},
        {"setup 255 alone", [](AdpFileSpec& f) { f.setup255 = 1; }, 0, 130},
        {"version 30 ignores the late setup bytes",
         [](AdpFileSpec& f) { f.version = 30, f.bottomTrack = 2, f.setup255 = 1, f.config86 = 1; },
         0, 130},
        {"version 10 reads them", [](AdpFileSpec& f) { f.version = 10, f.bottomTrack = 1; }, 0,
         130 + 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        AdpFileSpec f;
        c.change(f);
        std::vector<uint8_t> bytes = AdpHeaders(f);
        AdpProfileSpec p = Profile(1, f);
        // Only the first profile gets the case's flags, yet the second is written with the same
        // blocks: the record size is settled from the first profile and holds for the whole file.
        p.flags = c.profileFlags;
        // This repeats the rule for the 48-byte block: either the first profile announces it, or
        // both header bytes are set in a version that has the late setup bytes. The written file
        // and the expected size must follow the same rule.
        const bool block48 =
            c.profileFlags != 0 || (f.setup255 && f.config86 && testing::AdpLateBytes(f));
        AdpAppend(bytes, AdpProfile(f, p, block48));
        AdpAppend(bytes, AdpProfile(f, Profile(2, f), block48));
        AdpFileReader reader;
        ASSERT_TRUE(reader.Open(Write("size.adp", bytes))) << reader.GetLastError();
        EXPECT_EQ(reader.RecordSize(), c.size);
        SampleList list;
        EXPECT_TRUE(reader.ConvertAll(list, nullptr));
        // Getting both samples confirms the size independently, as a wrong one would look for the
        // second sync byte and checksum in the wrong place.
        EXPECT_EQ(list.Count(), 2);
    }
}

TEST_F(AdpFileReaderTest, AnAlteredChecksumOrSyncByteEndsTheImportKeepingTheSamplesBefore) {
    const AdpFileSpec f;
    const std::vector<uint8_t> good = FileOf(f, 4);
    const size_t record = 130;
    // With records of 130 bytes after 416 of headers, these are byte 805, the last of the third
    // record's checksum, and byte 676, its sync byte.
    for (size_t spoiled : {416 + 2 * record + record - 1, 416 + 2 * record}) {
        std::vector<uint8_t> bytes = good;
        bytes[spoiled] ^= 0x01;
        AdpFileReader reader;
        ASSERT_TRUE(reader.Open(Write("damaged.adp", bytes)));
        SampleList list;
        // Conversion still succeeds, because two samples came before the damage. It fails in the
        // earlier test where not one sample could be read.
        EXPECT_TRUE(reader.ConvertAll(list, nullptr));
        ASSERT_EQ(list.Count(), 2);
        // Profiles are numbered from 10, so the second and last sample kept is 11; the intact
        // fourth record is not picked up after the damaged third.
        EXPECT_EQ(list.At(1)->data.sampleNumber, 11u);
    }
    // A short last record ends it the same way.
    std::vector<uint8_t> bytes = good;
    // The fourth record now has 129 of its 130 bytes, which leaves three whole ones.
    bytes.resize(bytes.size() - 1);
    AdpFileReader reader;
    ASSERT_TRUE(reader.Open(Write("cut.adp", bytes)));
    SampleList list;
    EXPECT_TRUE(reader.ConvertAll(list, nullptr));
    EXPECT_EQ(list.Count(), 3);
}

TEST_F(AdpFileReaderTest, CompanionIsTheSameNameWithCfgAndTheExtensionMatchedWithItsCase) {
    EXPECT_EQ(AdpFileReader::CompanionPath("/d/run1.adp"), "/d/run1.cfg");
    EXPECT_EQ(AdpFileReader::CompanionPath("/d/RUN1.ADP"), "");
    // Only the file's own extension counts. The folder's ".adp" must neither match nor be
    // replaced, as the next case shows from the other side.
    EXPECT_EQ(AdpFileReader::CompanionPath("/x.adp/run1.ADP"), "");
    EXPECT_EQ(AdpFileReader::CompanionPath("/x.adp.d/run1.adp"), "/x.adp.d/run1.cfg");
    // A name that consists of the extension alone has no companion.
    EXPECT_EQ(AdpFileReader::CompanionPath("/d/.adp"), "");

    AdpFileSpec f;
    f.edgeValue = 150;
    const std::vector<uint8_t> bytes = FileOf(f, 1);
    VexLib::CollectionRef tree;
    VexLib::CollectionRef discharge = tree.GetNode("discharge");  // names match ignoring case
    discharge.SetValue("CorrectedLeftDistance", VexLib::Variant::R8(3.25));
    discharge.SetValue("CorrectedRightDistance", VexLib::Variant::R8(7.5));
    ASSERT_TRUE(tree.SaveToFile(folder_.File("run1.cfg")));
    // Saved under this name as well, so that the missing companion for RUN1.ADP below comes from
    // the case of its extension and not from an absent file.
    ASSERT_TRUE(tree.SaveToFile(folder_.File("RUN1.cfg")));

    AdpFileReader reader;
    ASSERT_TRUE(reader.Open(Write("run1.adp", bytes)));
    double left = -1, right = -1, value = -1;
    reader.ReadEdgeDistances(&left, &right, &value);
    EXPECT_DOUBLE_EQ(left, 3.25);
    EXPECT_DOUBLE_EQ(right, 7.5);
    EXPECT_DOUBLE_EQ(value, 3.0);

    // The same reader is opened again, so nothing from the first file's companion may linger. The
    // -1 set next would expose a distance carried over.
    ASSERT_TRUE(reader.Open(Write("RUN1.ADP", bytes)));
    left = right = -1;
    reader.ReadEdgeDistances(&left, &right, &value);
    EXPECT_EQ(left, -1);  // no companion: left as they were
    EXPECT_EQ(right, -1);
}

TEST(AdpMatrix, InverseEqualsEigensAndReportsBadSizesAndSingularMatrices) {
    const std::vector<std::vector<double>> matrices = {
        {4},
        {0, 2, 1, 3},  // a zero pivot: rows exchanged
        {1.7324, -0.8662, -0.8662, 0, -1.5, 1.5, 0.3333, 0.3333, 0.3333},
        {0, 0, 1, 2, 1, 0, 0, 3, 0, 1, 0, 5, 2, 0, 0, 1},
    };
    for (const auto& a : matrices) {
        // The order comes from the element count, 9 giving 3. Rounding guards against a square
        // root that lands just under the whole number.
        const int n = int(std::lround(std::sqrt(double(a.size()))));
        std::vector<double> inverse(a.size());
        // 0 means success, 1 a size that is not accepted and 2 a singular matrix, as the calls at
        // the end of the test show.
        ASSERT_EQ(InvertMatrix(a.data(), inverse.data(), n), 0);
        const Eigen::MatrixXd m = Eigen::Map<
            const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(a.data(),
                                                                                          n, n);
        const Eigen::MatrixXd expected = m.inverse();
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                EXPECT_NEAR(inverse[size_t(i * n + j)], expected(i, j), 1e-12);
    }
    // The second row is twice the first, so the determinant is 1 * 4 - 2 * 2 = 0.
    const double singular[] = {1, 2, 2, 4};
    double out[9];
    EXPECT_EQ(InvertMatrix(singular, out, 2), 2);
    EXPECT_EQ(InvertMatrix(singular, out, 0), 1);
    // Order 9 would need 81 elements in each array, far more than these hold, so the size has to
    // be refused before an element is touched.
    EXPECT_EQ(InvertMatrix(singular, out, 9), 1);
}

TEST(AdpMatrix, OrientationCodesChangeRowsOneAndTwoOfThreeOrMoreBeams) {
    // File entries are in units of 1/1024, so 2048 reads as 2.0. They are packed by beam count:
    // for three beams the rows are 1 2 0, then 3 1 0.5, then 0 0 1.
    const int16_t file[16] = {1024, 2048, 0, 3072, 1024, 512, 0, 0, 1024};
    AdpTransform t;
    t.Setup(3, 1, file);
    EXPECT_EQ(t.matrix[1], 2.0);
    EXPECT_EQ(t.matrix[4], 3.0);  // row 1 starts at the fourth file entry
    // The fourth diagonal entry is filled with 1 for three beams, which keeps the 4 x 4 matrix
    // invertible.
    EXPECT_EQ(t.matrix[15], 1.0);
    // The scaled copy holds the same entries times 262144 as integers, here 1.0 * 262144.
    EXPECT_EQ(t.scaled[0], 262144);
    // Code 1 leaves the rows as the file gives them, so this copy is the base for the codes below.
    // It must be taken now because Setup overwrites the matrix.
    const auto plain = t.matrix;
    t.Setup(3, 0, file);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(t.matrix[size_t(4 + j)], -plain[size_t(4 + j)]);
        EXPECT_EQ(t.matrix[size_t(8 + j)], -plain[size_t(8 + j)]);
    }
    // Code 2 exchanges the two rows and negates one: row 1 becomes the old row 2, and row 2 the
    // old row 1 with its sign turned, so its first entry goes from 0 to -3.
    t.Setup(3, 2, file);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(t.matrix[size_t(4 + j)], plain[size_t(8 + j)]);
        EXPECT_EQ(t.matrix[size_t(8 + j)], -plain[size_t(4 + j)]);
    }
    // With two beams the same entries are packed as 1 2 and then 0 3. Code 0 would have turned the
    // 3 into -3 had it applied here.
    t.Setup(2, 0, file);  // two beams: unchanged
    EXPECT_EQ(t.matrix[0], 1.0);
    EXPECT_EQ(t.matrix[2], 0.0);
    EXPECT_EQ(t.matrix[4], 0.0);
    EXPECT_EQ(t.matrix[5], 3.0);
}

TEST_F(AdpFileReaderTest, InstrumentVelocitiesBecomeBeamVelocitiesAndTheSampleTakesTheProfile) {
    AdpFileSpec f;
    f.bottomTrack = 1;
    std::vector<uint8_t> bytes = AdpHeaders(f);
    AdpProfileSpec first = Profile(10, f);
    // Angles are recorded in tenths of a degree, so the heading is 123.4 degrees. The sample keeps
    // them ten times finer, as 12340.
    first.heading = 1234, first.pitch = -25, first.roll = 40;
    first.btRange = {100, 200, 300, 0};
    first.btVelocity = {50, -60, 70, 0};
    first.velocity[1] = 32767;  // cell 1 of beam 0: the whole cell is invalid
    first.amplitude[0] = 10;    // below the noise: SNR 0
    AdpAppend(bytes, AdpProfile(f, first, false));
    AdpAppend(bytes, AdpProfile(f, Profile(13, f), false));

    AdpFileReader reader;
    ASSERT_TRUE(reader.Open(Write("xyz.adp", bytes)));
    // Records each progress call in order; the remaining methods are there only because the
    // interface demands them.
    struct Progress : IStatusHandler {
        bool IsAborted(uint32_t) override { return false; }
        void SetStatusText(const char*) override {}
        void SetProgress(uint32_t p, uint32_t t) override { calls.push_back({p, t}); }
        void ReportNumber(int32_t) override {}
        void SetDetailText(const char*) override {}
        IErrorHandler* GetErrorHandler() override { return nullptr; }
        void ShowMessageById(uint32_t, const char*, const char*, const char*, const char*,
                             const char*) override {}
        std::vector<std::pair<uint32_t, uint32_t>> calls;
    } progress;
    SampleList list;
    ASSERT_TRUE(reader.ConvertAll(list, &progress));
    ASSERT_EQ(list.Count(), 2);
    // The expected count is the file size over the record size: 712 / 148 = 4.
    const std::vector<std::pair<uint32_t, uint32_t>> expectedProgress = {
        {0, 4}, {1, 4}, {2, 4}, {4, 4}};
    // The estimate also counts the header bytes, so 4 is more than the two profiles present. A
    // call comes at the start and after each sample, and the last one jumps to the full count so
    // that progress ends complete.
    EXPECT_EQ(progress.calls, expectedProgress);

    // Taking the matrix from the reader, after orientation has been applied, leaves only the
    // inversion and the multiplication to be checked here.
    const Matrix4 m = ToEigen(reader.Transform().matrix);
    const Matrix4 inverse = m.inverse();
    const SampleData& d = list.At(0)->data;
    EXPECT_EQ(d.process, 1);
    EXPECT_EQ(d.step, 3);
    EXPECT_EQ(d.sampleNumber, 10u);
    EXPECT_EQ(d.sampleTime, CalendarToTime(2009, 6, 15, 10, 30, 5, 500000));
    // Time follows the profile number and not the position in the file: 13 - 10 = 3 intervals of 5
    // s put the neighbouring record 15 s later.
    EXPECT_EQ(list.At(1)->data.sampleTime, d.sampleTime + 3 * 5 * 1000000LL);
    EXPECT_EQ(LoadBlock<SampleUserSetupBlock>(d.userSetup).avgInterval, 5000);
    EXPECT_EQ(d.adpProfile.nbeams, 3);
    EXPECT_EQ(d.adpProfile.ncells, 4);
    EXPECT_EQ(d.adpProfile.cellSize, 500);
    EXPECT_EQ(d.adpProfile.blankDistance, 200);
    // The first cell starts one cell size beyond the blanking distance: 200 + 500.
    EXPECT_EQ(d.adpProfile.cellStart, 700u);
    const SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(d.adpSensors);
    EXPECT_EQ(sensors.heading, 12340);
    EXPECT_EQ(sensors.pitch, -250);
    EXPECT_EQ(sensors.roll, 400);
    EXPECT_EQ(sensors.temperature, 2150);
    const SampleSystemBlock system = LoadBlock<SampleSystemBlock>(d.system);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(system.instrumentMatrix[0][i], reader.Transform().scaled[i]);
    const auto rotation = AdpRotation(123.4, -2.5, 4.0);
    // The expected entry is cut towards zero by the cast, not rounded as the velocities are, so a
    // change to rounding in the reader would show up here.
    EXPECT_EQ(system.earthMatrix[0], int32_t(rotation[0] * 262144.0));

    const int cells = 4;
    for (int c = 0; c < cells; ++c) {
        // Three beams fill three components and the fourth stays 0, which is harmless because the
        // padded matrix keeps that axis apart.
        Eigen::Vector4d xyz = Eigen::Vector4d::Zero();
        for (int b = 0; b < 3; ++b) xyz[b] = first.velocity[size_t(b * cells + c)];
        const Eigen::Vector4d beam = inverse * xyz;
        for (int b = 0; b < 3; ++b) {
            SCOPED_TRACE(::testing::Message() << "beam " << b << " cell " << c);
            // Each beam velocity mixes all components of its cell, so one invalid component spoils
            // the cell for the three beams and the marker 32767 is stored in place of a result.
            if (c == 1) EXPECT_EQ(d.vel[b][c], 32767);
            else EXPECT_EQ(d.vel[b][c], int16_t(std::lround(beam[b])));
            EXPECT_EQ(d.velStd[b][c], first.secondProfile[size_t(b * cells + c)]);
            // Amplitude above noise is scaled by 0.43 and stored in tenths, cut to a whole number.
            // Anything at or below the noise becomes 0 and not a negative ratio.
            const double snr =
                0.43 * (first.amplitude[size_t(b * cells + c)] - first.noise[size_t(b)]);
            EXPECT_EQ(d.amp[b][c], snr > 0 ? int16_t(snr * 10) : 0);
        }
    }
    const SampleBottomTrackBlock bt = LoadBlock<SampleBottomTrackBlock>(d.adpBtrack);
    // Bottom-track velocities pass through the same inverse as the cells, while the ranges are
    // only multiplied by 10, 100 becoming 1000.
    const Eigen::Vector4d btBeam = inverse * Eigen::Vector4d(50, -60, 70, 0);
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(bt.beamRange[b], uint32_t(first.btRange[size_t(b)]) * 10u);
        EXPECT_EQ(bt.vel[b], int16_t(std::lround(btBeam[b])));
    }
}

TEST_F(AdpFileReaderTest, EarthVelocitiesGoThroughTheProfilesRotationAndTheGpsBlockIsKept) {
    AdpFileSpec f;
    f.beams = 4;
    f.matrix = {1433, 0, -1433, 0, 0, -1433, 0, 1433, 375, 375, 375, 375, 1024, -1024, 1024, -1024};
    f.coordinates = 2;
    f.orientation = 0;
    // These two header bytes together announce the 48-byte block that holds the GPS values, which
    // is why the profile below is written with it.
    f.setup255 = 1, f.config86 = 1;
    AdpProfileSpec p = Profile(1, f);
    p.heading = 2700, p.pitch = 31, p.roll = -52;
    p.gps = {123015.0, 47.25, 8.5, 123020.0, 47.26, 8.51};
    std::vector<uint8_t> bytes = AdpHeaders(f);
    AdpAppend(bytes, AdpProfile(f, p, true));
    AdpFileReader reader;
    ASSERT_TRUE(reader.Open(Write("enu.adp", bytes)));
    SampleList list;
    ASSERT_TRUE(reader.ConvertAll(list, nullptr));
    const SampleData& d = list.At(0)->data;

    // Beam velocities were turned to instrument axes first and to earth axes second, so the
    // rotation stands on the left of the product that is inverted. Swapping the factors would give
    // other velocities. The angles are the recorded tenths divided by 10.
    const Matrix4 rm = ToEigen(AdpRotation(270.0, 3.1, -5.2)) * ToEigen(reader.Transform().matrix);
    const Matrix4 inverse = rm.inverse();
    for (int c = 0; c < 4; ++c) {
        Eigen::Vector4d enu;
        for (int b = 0; b < 4; ++b) enu[b] = p.velocity[size_t(b * 4 + c)];
        const Eigen::Vector4d beam = inverse * enu;
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(d.vel[b][c], int16_t(std::lround(beam[b]))) << b << "," << c;
    }
    const SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(d.gps);
    // The start time is stored as a whole number, while the positions stay doubles.
    EXPECT_EQ(gps.utcStart, 123015);
    EXPECT_DOUBLE_EQ(gps.latitudeStart, 47.25);
    EXPECT_DOUBLE_EQ(gps.longitudeEnd, 8.51);
}

TEST_F(AdpFileReaderTest, OtherCoordinateSystemsKeepTheRecordedValues) {
    AdpFileSpec f;
    // With this code neither the matrix nor the rotation is applied, so the recorded velocities
    // must arrive unchanged, still indexed beam by beam.
    f.coordinates = 0;
    const AdpProfileSpec p = Profile(1, f);
    std::vector<uint8_t> bytes = AdpHeaders(f);
    AdpAppend(bytes, AdpProfile(f, p, false));
    AdpFileReader reader;
    ASSERT_TRUE(reader.Open(Write("beam.adp", bytes)));
    SampleList list;
    ASSERT_TRUE(reader.ConvertAll(list, nullptr));
    for (int b = 0; b < 3; ++b)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(list.At(0)->data.vel[b][c], p.velocity[size_t(b * 4 + c)]);
}

TEST_F(AdpFileReaderTest, TheSessionsImportFillsItsSamplesOrSaysWhy) {
    const std::string path = Write("run2.adp", FileOf(AdpFileSpec{}, 3));
    Session session(u"run2", u"adp", nullptr, nullptr);
    std::string error;
    // The import hands the converted samples to the session's transect, where they land in listB.
    ASSERT_TRUE(ImportAdpFile(session, path, nullptr, &error));
    EXPECT_EQ(session.Transect().listB.Count(), 3);
    EXPECT_FALSE(ImportAdpFile(session, Write("bad.adp", {0x10, 0x03}), nullptr, &error));
    // The reader's own text is passed through to the caller, so a failed import names the same
    // fault as a failed Open.
    EXPECT_EQ(error, AdpFileReader::kErrorNotAdp);
}

}  // namespace
}  // namespace tessaro
