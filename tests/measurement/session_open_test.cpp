// Opening a measurement file into the session (whole sample records, named items,
// corrections of older versions, items of the wrong length), the site information of
// another file, the settings sidecar and the screening marker.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/localizer.h"
#include "measurement/session.h"
#include "processing/sample_blocks.h"
#include "records/measurement_file.h"
#include "records/zdff_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_samples.h"

namespace tessaro {
namespace {

// Ids of the two setup values these tests use, both passed with the unit "m". The marker tests
// expect the marker's offset added to the value under kTransducerDepth and the sum stored under
// kScreeningDistance.
constexpr int32_t kScreeningDistance = 20010;
constexpr int32_t kTransducerDepth = 20009;

// A measurement file of whole sample records (record 122) and named items.
struct FileSpec {
    // Written into the start section and read back as SystemInfo().definitionVersion. Tests lower
    // it to reach behaviour that depends on the version, such as the corrections at 100.
    uint16_t version = 160;
    std::vector<SampleData> samples;
    std::vector<uint32_t> shortRecords;  // lengths of records 122 that are no whole sample
    std::vector<uint8_t> site;           // the site item ("VedurEvudUruv"); none when empty
    // When true, the item is passed to the writer even if site is empty, then with length 0; a
    // file without a call for the item needs false.
    bool writeSite = true;
};

// Writes in the order the format is built: start section, header items, data section, records,
// end. Each step is chained through ok, so the first failure skips all later writes, while both
// closes still run and the failure is reported once at the end. Returns the path so that a caller
// can write and name the file in one expression.
std::string WriteMeasurementFile(const std::string& path, const FileSpec& spec) {
    File file;
    EXPECT_TRUE(file.Open(path.c_str(), 1, 0));
    ZdffFileWriter w;
    bool ok = w.Attach(&file, 65536, 32768, kZdffVersion) &&
              w.WriteStartSection("SN123", "RiverSys", spec.version, "v5", 1000);
    if (spec.writeSite)
        ok = ok && w.WriteHeaderItem(kSiteItemName, spec.site.data(), uint16_t(spec.site.size()));
    // An item with an unrelated name goes into each file; the first test's empty LoadErrors shows
    // that opening passes over it without an entry.
    ok = ok && w.WriteHeaderItem("somethingElse", "x", 1) && w.BeginDataSection();
    for (const SampleData& s : spec.samples)
        ok = ok && w.WriteTypedRecord(kZdffRecordProcessedSample, &s, sizeof s);
    // These follow the whole samples and carry the same record type, so only their length tells
    // them apart from a sample.
    for (uint32_t n : spec.shortRecords) {
        std::vector<uint8_t> bytes(n, 1);
        ok = ok && w.WriteTypedRecord(kZdffRecordProcessedSample, bytes.data(), n);
    }
    ok = ok && w.EndDataSection() && w.Flush();
    w.Close();
    file.Close();
    EXPECT_TRUE(ok);
    return path;
}

// Builds a sample with known system settings. The block is copied out of the raw bytes, changed
// and copied back; without StoreBlock the changes would stay in the local copy.
SampleData Sample(uint32_t number, uint16_t process = 1) {
    SampleData s = MakeTestSample(number, 10, process);
    SampleSystemBlock system = LoadBlock<SampleSystemBlock>(s.system);
    system.frequency[2] = 1000;
    system.enableKeystep = 0;
    system.enableExternalHeading = 1;
    StoreBlock(system, s.system);
    return s;
}

// A site item of 1024 bytes with the name at its start as two-byte characters: "Rhine" fills bytes
// 0 to 9 and the zeros after it end the text. The name must be no longer than 512 characters,
// since the copy does not check.
std::vector<uint8_t> SiteBlock(const std::u16string& siteName) {
    std::vector<uint8_t> block(1024, 0);
    std::memcpy(block.data(), siteName.data(), siteName.size() * 2);
    return block;
}

class SessionOpenTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test writes to a path built
    // from an empty folder name.
    void SetUp() override { ASSERT_FALSE(folder.Path().empty()); }
    std::u16string Path(const std::string& name) const { return Utf8ToUtf16(folder.File(name)); }
    // Reads a setup value in metres. A failed lookup marks the test as failed but does not stop
    // it; the number returned is then that of a value left as constructed or as GetValue left it.
    static double Setup(Session& s, int32_t id) {
        ZtsValue v;
        EXPECT_TRUE(s.Transect().setup.GetValue(id, v, "m"));
        return v.ToDouble();
    }

    TempFolder folder;
};

TEST_F(SessionOpenTest, OpensWholeSampleRecordsAndTakesTheModelFromTheFirst) {
    FileSpec spec;
    spec.samples = {Sample(1), Sample(2), Sample(3)};
    spec.site = SiteBlock(u"Rhine");
    const std::string path = WriteMeasurementFile(folder.File("m.tsd"), spec);
    Session session(Utf8ToUtf16(path), u"m", nullptr, nullptr);
    ASSERT_EQ(session.OpenDataFile(Utf8ToUtf16(path), 1, nullptr), 1);
    EXPECT_EQ(session.Transect().listB.Count(), 3);
    EXPECT_EQ(session.Transect().listB.At(2)->data.sampleNumber, 3u);
    // Loading leaves step 0; the processing of the whole transect then takes process
    // and step from the samples (step 3 here).
    EXPECT_EQ(session.GetProcessStep(), (ProcessStep{1, 3}));
    // The cursor counts from 0, so 2 is the last of the three samples.
    EXPECT_EQ(session.Transect().ActiveSamples().cursor, 2);
    EXPECT_EQ(session.SystemInfo().texts[0], "SN123");
    // The one system name given to WriteStartSection shows up in two texts, 1 and 2, while text 3
    // holds the model.
    EXPECT_EQ(session.SystemInfo().texts[1], "RiverSys");
    EXPECT_EQ(session.SystemInfo().texts[2], "RiverSys");
    EXPECT_EQ(session.SystemInfo().texts[3], "TQ-K4");
    EXPECT_EQ(session.SystemInfo().texts[4], "v5");
    EXPECT_EQ(session.SystemInfo().definitionVersion, 160);
    EXPECT_EQ(session.pulseFeature, 0);
    EXPECT_EQ(session.externalHeading, 1);
    std::u16string site;
    ASSERT_TRUE(session.Transect().siteInfo.GetField(13001, site, 160));
    EXPECT_EQ(site, u"Rhine");
    EXPECT_TRUE(session.LoadErrors().Empty());
}

TEST_F(SessionOpenTest, AnOldVersionIsCorrectedOnTheLastSample) {
    FileSpec spec;
    spec.version = 100;
    // The fields below get values that differ from what the corrections should leave, so each
    // check can only pass if the load changed them. Only the last sample is prepared and checked
    // this way.
    SampleData last = Sample(2);
    last.userSetup[66] = 0;  // UseCompositeTracks
    last.userSetup[64] = 0;  // UseMeasuredTemperature
    const int32_t correction = 1234;
    // userSetup is a plain byte array, so the four-byte value at offset 184 is copied in and out
    // with memcpy rather than through a cast pointer.
    std::memcpy(last.userSetup + 184, &correction, 4);  // HeadingCorrection
    SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(last.adpSensors);
    sensors.headingSource = 2;
    StoreBlock(sensors, last.adpSensors);
    // Read as a float these bytes give about 3.4e38, and as a 16-bit number 32639. The test
    // expects magneticError 0 for them, against 1 for the plausible values in the next test.
    std::memset(last.compassExtras, 0x7F, sizeof last.compassExtras);  // no compass extras
    spec.samples = {Sample(1), last};
    spec.site = SiteBlock(u"x");
    const std::string path = WriteMeasurementFile(folder.File("old.tsd"), spec);
    Session session(Utf8ToUtf16(path), u"m", nullptr, nullptr);
    ASSERT_EQ(session.OpenDataFile(Utf8ToUtf16(path), 1, nullptr), 1);
    const SampleData& d = session.Transect().listB.Last()->data;
    EXPECT_EQ(d.userSetup[66], 1);
    EXPECT_EQ(d.userSetup[64], 1);
    int32_t heading = -1;
    std::memcpy(&heading, d.userSetup + 184, 4);
    EXPECT_EQ(heading, 0);
    EXPECT_EQ(LoadBlock<SampleSensorsBlock>(d.adpSensors).headingSource, 1);
    EXPECT_EQ(session.magneticError, 0);
    EXPECT_EQ(session.GetUseCompositeTracks(), 1);  // the setup model took the sample
}

TEST_F(SessionOpenTest, ValidCompassExtrasMarkTheMagneticError) {
    FileSpec spec;
    SampleData s = Sample(1);
    const float value = 1.5f;
    // The extras are filled at three places: a float at offset 0 and 16-bit values at offsets 20
    // and 26. The other bytes stay as MakeTestSample left them.
    std::memcpy(s.compassExtras, &value, 4);
    const uint16_t limit = 100;
    std::memcpy(s.compassExtras + 20, &limit, 2);
    std::memcpy(s.compassExtras + 26, &limit, 2);
    spec.samples = {s};
    const std::string path = WriteMeasurementFile(folder.File("c.tsd"), spec);
    Session session(Utf8ToUtf16(path), u"m", nullptr, nullptr);
    ASSERT_EQ(session.OpenDataFile(Utf8ToUtf16(path), 1, nullptr), 1);
    EXPECT_EQ(session.magneticError, 1);
    EXPECT_EQ(session.newCompass, 1) << "only the newer compass module gives these";
}

TEST_F(SessionOpenTest, ItemsOfTheWrongLengthAreSkippedAndListed) {
    FileSpec spec;
    spec.samples = {Sample(1)};
    // One length far too short, then one byte over and one byte under a whole sample, so a reader
    // that accepts "at least" or "at most" the right size would fail. With the site item they make
    // 1 + 3 = 4 errors.
    spec.shortRecords = {100, sizeof(SampleData) + 1, sizeof(SampleData) - 1};
    spec.site = std::vector<uint8_t>(200, 0x41);  // shorter than a site block
    const std::string path = WriteMeasurementFile(folder.File("short.tsd"), spec);
    Session session(Utf8ToUtf16(path), u"m", nullptr, nullptr);
    std::u16string before;
    // Set before the load so that the check at the end can tell a skipped item from one that was
    // partly copied or that cleared the field.
    session.Transect().siteInfo.SetField(13001, u"kept", 160);
    ASSERT_EQ(session.OpenDataFile(Utf8ToUtf16(path), 1, nullptr), 1);
    EXPECT_EQ(session.Transect().listB.Count(), 1);
    // Asserted rather than expected, because the entries at 0 and 3 are dereferenced next.
    ASSERT_EQ(session.LoadErrors().Count(), 4u);
    EXPECT_EQ(session.LoadErrors().At(0)->code, 618u);  // the site item comes first
    EXPECT_EQ(session.LoadErrors().At(0)->text, "Site information of unexpected length skipped.");
    EXPECT_EQ(session.LoadErrors().At(3)->text, "Sample record of unexpected length skipped.");
    ASSERT_TRUE(session.Transect().siteInfo.GetField(13001, before, 160));
    EXPECT_EQ(before, u"kept");
}

TEST_F(SessionOpenTest, FilesThatCannotBeReadOpenNothing) {
    // One session makes all three attempts, so the last also shows that two failed opens do not
    // stop a later one from succeeding.
    Session session(u"/none", u"m", nullptr, nullptr);
    EXPECT_EQ(session.OpenDataFile(Path("missing.tsd"), 1, nullptr), 0);
    {
        std::ofstream junk(folder.File("junk.tsd"), std::ios::binary);
        junk << "not a data file, whatever its name says, and long enough to hold a start section";
    }
    EXPECT_EQ(session.OpenDataFile(Path("junk.tsd"), 1, nullptr), 0);
    // A file without samples opens with process 0.
    FileSpec empty;
    empty.writeSite = false;
    const std::string path = WriteMeasurementFile(folder.File("empty.tsd"), empty);
    // Having no samples counts as success, 1, unlike the missing and junk files, which return 0.
    // With no sample to take them from, process and step stay 0.
    ASSERT_EQ(session.OpenDataFile(Utf8ToUtf16(path), 1, nullptr), 1);
    EXPECT_EQ(session.GetProcessStep(), (ProcessStep{0, 0}));
    EXPECT_EQ(session.Transect().listB.Count(), 0);
}

TEST_F(SessionOpenTest, ARecordingCutShortOpensWithTheSamplesBeforeTheCut) {
    FileSpec spec;
    spec.samples = {Sample(1), Sample(2), Sample(3)};
    const std::string path = WriteMeasurementFile(folder.File("cut.tsdr"), spec);
    const auto size = std::filesystem::file_size(path);
    // The cut also removes whatever the writer put after the last record, so the load has to
    // manage without the file's proper end. The incomplete third sample is dropped and the open
    // still returns 1.
    std::filesystem::resize_file(path, size - 5000);  // inside the last sample record
    Session session(Utf8ToUtf16(path), u"m", nullptr, nullptr);
    ASSERT_EQ(session.OpenDataFile(Utf8ToUtf16(path), 1, nullptr), 1);
    EXPECT_EQ(session.Transect().listB.Count(), 2);
}

TEST_F(SessionOpenTest, SiteInformationOfAnotherFileNeedsTheSameSideOf150) {
    FileSpec spec;
    spec.version = 120;
    spec.site = SiteBlock(u"Aare");
    const std::string old = WriteMeasurementFile(folder.File("v120.tsd"), spec);
    Session session(u"/x.tsd", u"x", nullptr, nullptr);
    // The file has version 120. A session at 160 lies across the 150 boundary and is refused; at
    // 140 both are below it and the same file is accepted.
    session.SystemInfo().definitionVersion = 160;
    SiteInfoSummary summary;
    EXPECT_EQ(session.ReadSiteInfoFromDataFile(Utf8ToUtf16(old), summary, nullptr), 0);
    // The summary's version is filled in even when the site information is refused, so a caller
    // can still tell which version the file has.
    EXPECT_EQ(summary.version, 120);
    session.SystemInfo().definitionVersion = 140;
    ASSERT_EQ(session.ReadSiteInfoFromDataFile(Utf8ToUtf16(old), summary, nullptr), 1);
    // The summary orders its texts differently from SystemInfo: the system name is at 3 here, but
    // at 1 and 2 there.
    EXPECT_EQ(summary.texts[0], "SN123");
    EXPECT_EQ(summary.texts[3], "RiverSys");
    std::u16string site;
    ASSERT_TRUE(session.Transect().siteInfo.GetField(13001, site, 140));
    EXPECT_EQ(site, u"Aare");
}

// ---- the sidecar -------------------------------------------------------------------------------

TEST_F(SessionOpenTest, SidecarKeepsTheLockAndTheCorrections) {
    const std::u16string name = Path("m1.tsd");
    {
        Session s(name, u"m1", nullptr, nullptr);
        EXPECT_EQ(s.GetWspPath(), Path("m1.wsp"));
        s.loopCorrectionApplied = 1;
        // Set so that the check for 0 after the write and the toggle shows it being cleared.
        s.modified = 1;
        // The write comes before the flip, with the session still unlocked, yet the file must come
        // back as locked: the first argument makes it store the state the toggle will lead to.
        ASSERT_EQ(s.WriteWspFile(true, 0), 1);  // the lock is toggled: write, then flip
        s.ToggleLocked();
        EXPECT_EQ(s.modified, 0);
        EXPECT_EQ(s.locked, 1);
        // Locked and not toggled: nothing is written.
        s.loopCorrectionApplied = 0;
        // Returns 1 although it writes nothing. Had it written, the correction cleared just above
        // would be read back as 0 instead of the 1 expected below.
        ASSERT_EQ(s.WriteWspFile(false, 1), 1);
    }
    Session read(name, u"m1", nullptr, nullptr);
    ASSERT_EQ(read.ReadWspFile(), 1);
    EXPECT_EQ(read.locked, 1);
    EXPECT_EQ(read.loopCorrectionApplied, 1);
    EXPECT_EQ(read.smbaCorrectionApplied, 0);
    // Reading a locked sidecar turns recording off; the next test shows an unlocked one leaving it
    // at 1.
    EXPECT_EQ(read.recordEnabled, 0);
}

TEST_F(SessionOpenTest, UnlockedSidecarLeavesTheCorrectionsAsTheyAre) {
    // Built by hand to pair an unlocked state with a correction flag of 1. The flag must be
    // ignored, so 0 is expected after reading.
    VexLib::CollectionRef tree;
    tree.SetValue("Locked", VexLib::Variant::Int(0));
    tree.SetValue("LoopCorrectionEnabled", VexLib::Variant::UI1(1));
    ASSERT_TRUE(tree.SaveToFile(folder.File("m2.wsp")));
    Session s(Path("m2.tsd"), u"m2", nullptr, nullptr);
    ASSERT_EQ(s.ReadWspFile(), 1);
    EXPECT_EQ(s.loopCorrectionApplied, 0);
    EXPECT_EQ(s.recordEnabled, 1);  // the default
    // A missing sidecar is no error.
    Session none(Path("m3"), u"m3", nullptr, nullptr);
    // A name without an extension gets ".wsp" appended, whereas "m1.tsd" has its extension
    // replaced.
    EXPECT_EQ(none.GetWspPath(), Path("m3.wsp"));
    EXPECT_EQ(none.ReadWspFile(), 1);
    EXPECT_EQ(none.locked, 0);
}

TEST_F(SessionOpenTest, SidecarOfAnInstrumentFileNameIsNotWritten) {
    Session live(u"20261215100000.tsdr", u"live", nullptr, nullptr);
    // Skipping the write is reported as success. The name has no folder, so the check that follows
    // looks in the working directory.
    ASSERT_EQ(live.WriteWspFile(false, 1), 1);
    EXPECT_FALSE(std::filesystem::exists("20261215100000.wsp"));
}

TEST_F(SessionOpenTest, SidecarCarriesTheSetup) {
    const std::u16string name = Path("m4.tsd");
    {
        Session s(name, u"m4", nullptr, nullptr);
        ASSERT_TRUE(s.Transect().setup.SetValue(kScreeningDistance, ZtsValue(0.75), "m"));
        ASSERT_EQ(s.WriteWspFile(false, 1), 1);
    }
    Session read(name, u"m4", nullptr, nullptr);
    // The second session starts with its own setup, so 0.75 can only come from the sidecar.
    read.ReadWspFile();
    EXPECT_NEAR(Setup(read, kScreeningDistance), 0.75, 1e-6);
}

// ---- the screening marker ---------------------------------------------------------------------

class ScreenMarkerTest : public SessionOpenTest {
protected:
    void Marker(const std::string& text) {
        // Truncating lets a loop replace the marker for each case, and binary mode keeps the line
        // breaks exactly as given, which matters because the number of lines decides whether the
        // marker counts.
        std::ofstream out(folder.File("usgsScreen"), std::ios::binary | std::ios::trunc);
        out << text;
    }
    // A session of a data file with the transducer at 0.3 m and the distance at 0.1 m.
    std::unique_ptr<Session> Opened(bool enabled) {
        auto s = std::make_unique<Session>(Path("m.tsd"), u"m", nullptr, nullptr);
        // The order matters: the marker is read and the depth set before ReadWspFile, the step
        // after which the marker's effect shows. No sidecar exists yet when the tests call this,
        // so the values set here are the ones in force.
        s->ReadScreenMarker(folder.Path());
        s->markerEnabled = enabled;
        EXPECT_TRUE(s->Transect().setup.SetValue(kTransducerDepth, ZtsValue(0.3), "m"));
        EXPECT_TRUE(s->Transect().setup.SetValue(kScreeningDistance, ZtsValue(0.1), "m"));
        s->ReadWspFile();
        return s;
    }
};

TEST_F(ScreenMarkerTest, TwoLinesAddTheValueToTheTransducerDepth) {
    Marker("0.25\nextra screening\n");
    auto s = Opened(true);
    EXPECT_EQ(s->markerPresent, 1);
    EXPECT_EQ(s->markerText, "extra screening");
    EXPECT_TRUE(s->markerApplied);
    // 0.3 + 0.25 = 0.55: the sum replaces the earlier distance of 0.1 and does not add to it.
    EXPECT_NEAR(Setup(*s, kScreeningDistance), 0.55, 1e-6);
}

TEST_F(ScreenMarkerTest, AMarkerBesideTheProgramAppliesWhenAMeasurementOpens) {
    // No switch: the file's presence is enough, as in the system settings dialog.
    Marker("0.25\nextra screening\n");
    // markerEnabled is left untouched here, so this also covers its default.
    Session s(Path("m.tsd"), u"m", nullptr, nullptr);
    s.ReadScreenMarker(folder.Path());
    ASSERT_TRUE(s.Transect().setup.SetValue(kTransducerDepth, ZtsValue(0.3), "m"));
    ASSERT_TRUE(s.Transect().setup.SetValue(kScreeningDistance, ZtsValue(0.1), "m"));
    s.ReadWspFile();
    EXPECT_TRUE(s.markerApplied);
    EXPECT_NEAR(Setup(s, kScreeningDistance), 0.55, 1e-6) << "0.3 m + 0.25 m";
}

TEST_F(ScreenMarkerTest, OtherLineCountsAddNothing) {
    // One line with and without a final break, three lines, and an empty file: each is present but
    // not the two lines required.
    for (const char* text : {"0.25\n", "0.25", "0.25\na\nb\n", ""}) {
        Marker(text);
        auto s = Opened(true);
        EXPECT_EQ(s->markerPresent, 1) << text;
        EXPECT_EQ(s->markerValue, 0) << text;
        // The marker still takes effect with an offset of 0, so the distance becomes the depth,
        // 0.3 + 0 = 0.3, and not the 0.1 set before. Only a missing file leaves 0.1.
        EXPECT_NEAR(Setup(*s, kScreeningDistance), 0.3, 1e-6) << text;
    }
    // Without the marker file nothing changes.
    std::filesystem::remove(folder.File("usgsScreen"));
    auto s = Opened(true);
    EXPECT_EQ(s->markerPresent, 0);
    EXPECT_NEAR(Setup(*s, kScreeningDistance), 0.1, 1e-6);
}

TEST_F(ScreenMarkerTest, AnOffsetOutOfRangeIsNotUsedAndTheMessageSaysWhy) {
    const struct {
        const char* line;
        bool used;
        double value;
    } cases[] = {
        {"1e308", false, 0},      // beyond a float: an infinite screening distance
        {"7.8e33", false, 0},     // a float, but no sensor offset
        {"-6.6", false, 0},
        {"nan", false, 0},
        {"6.5535", true, 6.5535}, // the most a set-up's screening distance holds
        {"-0.25", true, -0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Marker(std::string(c.line) + "\nfixed sensor\n");
        const ScreenMarker marker = ReadScreenMarkerFile(folder.Path());
        EXPECT_TRUE(marker.present);
        // An exact comparison, so the offset must be kept as a double: 6.5535 rounded to a float
        // would no longer be equal.
        EXPECT_EQ(marker.value, c.value);
        EXPECT_EQ(marker.text, "fixed sensor");
        // The problem text is empty exactly when the offset is used. A refused offset still leaves
        // the marker present, with its text and a value of 0.
        EXPECT_EQ(marker.problem.empty(), c.used) << marker.problem;
        if (!c.used) {
            EXPECT_NE(marker.problem.find(folder.File("usgsScreen")), std::string::npos)
                << marker.problem;
            EXPECT_NE(marker.problem.find(c.line), std::string::npos) << marker.problem;
            EXPECT_NE(marker.problem.find("out of range"), std::string::npos) << marker.problem;
        }
        // The session keeps the same reading: a finite screening distance, the depth.
        auto s = Opened(true);
        EXPECT_EQ(s->markerValue, c.value);
        EXPECT_EQ(s->markerProblem, marker.problem);
        // An accepted -0.25 gives 0.05, and a refused offset gives 0.3, the depth alone.
        EXPECT_NEAR(Setup(*s, kScreeningDistance), 0.3 + c.value, 1e-6);
    }
}

TEST_F(ScreenMarkerTest, AppliesOnlyWhenEnabledAndIsNotSavedAsTheUsersValue) {
    Marker("0.25\nextra screening\n");
    auto off = Opened(false);
    EXPECT_FALSE(off->markerApplied);
    EXPECT_NEAR(Setup(*off, kScreeningDistance), 0.1, 1e-6);

    auto on = Opened(true);
    ASSERT_NEAR(Setup(*on, kScreeningDistance), 0.55, 1e-6);
    // The file must receive the user's 0.1 while the session keeps 0.55, so saving may not simply
    // store the current value or change it for good.
    ASSERT_EQ(on->WriteWspFile(false, 1), 1);
    EXPECT_NEAR(Setup(*on, kScreeningDistance), 0.55, 1e-6);  // still in force after saving
    Session read(Path("m.tsd"), u"m", nullptr, nullptr);
    // With the marker off, the value read is the stored one; otherwise an applied marker could
    // hide what was saved.
    read.markerEnabled = false;
    read.ReadWspFile();
    EXPECT_NEAR(Setup(read, kScreeningDistance), 0.1, 1e-6);  // the user's value

    // A distance the user set after the marker is the user's and is saved.
    ASSERT_TRUE(on->Transect().setup.SetValue(kScreeningDistance, ZtsValue(0.8), "m"));
    ASSERT_EQ(on->WriteWspFile(false, 1), 1);
    Session again(Path("m.tsd"), u"m", nullptr, nullptr);
    // This session never reads the marker file, so 0.8 shows what the sidecar holds.
    again.ReadWspFile();
    EXPECT_NEAR(Setup(again, kScreeningDistance), 0.8, 1e-6);
}

// ---- names ------------------------------------------------------------------------------------

TEST(SessionNames, DataFilePathAndConnectionNames) {
    Session s(u"a", u"b", nullptr, nullptr);
    s.SetDataFilePath(u"/d/m.tsd");
    EXPECT_EQ(s.Name(), u"/d/m.tsd");
    EXPECT_EQ(s.Title(), u"/d/m.tsd");
    s.SetConnectionNames("COM3", "TQ-K4 1234");
    EXPECT_EQ(s.Name(), u"COM3 TQ-K4 1234");
    EXPECT_EQ(s.Title(), u"COM3 TQ-K4 1234");
    s.SetConnectionNames("", "TQ-K2");
    std::string port, device;
    s.GetConnectionNames(port, device);
    EXPECT_EQ(port, "COM3");  // an empty name keeps the stored one
    EXPECT_EQ(device, "TQ-K2");
    // The name is composed from the arguments of the last call, not from the stored names: the
    // port is still "COM3", but the empty argument leaves only the separating space before the
    // device.
    EXPECT_EQ(s.Name(), u" TQ-K2");
}

}  // namespace
}  // namespace tessaro
