// The stationary measurement's files: the station tables and the MATLAB file of a
// synthetic section (through the shared exporters with their stationary options), the
// data folder and the new data file's name, the settings sidecar and the site-information
// template.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/collection_data.h"
#include "base/data_folder.h"
#include "base/localizer.h"
#include "base/memory_stream.h"
#include "base/time_base.h"
#include "reports/ascii_exporter.h"
#include "reports/export_values.h"
#include "reports/mat_file.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_export_records.h"
#include "stationary/measurement/station_session.h"
#include "stationary/reports/station_export_commands.h"
#include "tests/reports/mat_walk.h"
#include "tests/stationary/measurement/station_link_fixture.h"
#include "tests/support/export_text.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/station_samples.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;

// Builds one processed section in memory and sends it through the ways it can leave the program:
// text tables, a MATLAB file, a settings sidecar and a site-information template. The base fixture
// fills the loaded stations and samples and then rebuilds the station list, which the table and
// MATLAB exports read; the derived fixtures add a named data file or helpers that write a file and
// read it back. A fixed clock and a temporary documents folder make names and paths predictable.
// Failures are provoked with a folder in place of a file or with a file size limit, and the tests
// then check what is left on disk.
struct StationExportsStationaryStrings {
    StationExportsStationaryStrings() { SetProgramStringModule(&StationaryStringModule()); }
    ~StationExportsStationaryStrings() { SetProgramStringModule(nullptr); }
};

// A file that cannot be opened reads as an empty string, so a missing golden file shows up as a
// mismatch and not as a separate error.
std::string StationExportsReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using test::Fields;
using test::Lines;

// Regenerates the golden files instead of comparing (TESSARO_UPDATE_GOLDEN=1); the
// result is read and checked by hand before it is committed.
void StationExportsExpectGolden(const std::string& name, const std::string& bytes) {
    const std::string path = std::string(TESSARO_STATIONARY_TEST_DATA) + "/" + name;
    // Only the presence of the variable counts: even the value 0 makes the test overwrite the
    // golden file and skip the comparison.
    if (std::getenv("TESSARO_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << bytes;
        return;
    }
    EXPECT_EQ(bytes, StationExportsReadAll(path)) << name;
}

// 2026-03-07 14:05:09 and the seconds after it.
int64_t StationExportsAt(int seconds) {
    // Times are in microseconds. The seconds are widened before the multiplication, which would
    // overflow a 32-bit int from 2148 seconds on.
    return CalendarToTime(2026, 3, 7, 14, 5, 9) + int64_t(seconds) * 1000000;
}

// A processed section: start edge at 0, stations 2 and 3 at 2 m and 4 m (three samples
// of ten cells each; station 3 records four cells), end edge at 6 m, all high-definition
// profiles.
class StationExportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        session.documentsFolder = folder.Path();
        // The default name of a new data file is taken from this clock, so the file name tests get
        // the same name on every run.
        session.clock = [] { return StationExportsAt(0); };
        StationModel& model = session.Model();
        model.process = 2;
        // Locations are in tenths of a millimetre: 20000 is 2 m.
        const int32_t locations[4] = {0, 20000, 40000, 60000};
        const uint8_t steps[4] = {1, 3, 3, 6};
        for (uint16_t id = 1; id <= 4; ++id) {
            StationRecord station = test::MakeMeasuredRecord(300, 400, id == 3 ? 4 : 10);
            station.data.adpProfile.velocityProfileType = 2;
            StationSetup& s = station.data.stationSetup;
            // Reset comes before the assignments, as it would otherwise wipe the values set here.
            s.Reset();
            s.stationId = s.stationNumber = id;
            s.midLocationInTNTHMM = locations[id - 1];
            s.isEdge = id == 1 || id == 4;
            s.velocityCorrectionFactor = 0.9f;
            s.sensorDepthInTNTHMM = 1234;  // 0.1234 m: not rounded in the MATLAB file
            // Microseconds as well: the MATLAB file gives this as 2.5.
            s.gaugeHeightObservationTime = 2500000;
            station.data.step = steps[id - 1];
            station.data.sampleTime = StationExportsAt(10 * id);
            SampleSystemBlock system = LoadBlock<SampleSystemBlock>(station.data.system);
            std::snprintf(system.serialNumber, sizeof system.serialNumber, "SN%u", id);
            // 1 MHz, and 3 MHz at station 3: the tables' frequency field reads "1MHz"
            // and "3MHz".
            system.frequency[0] = uint16_t(id == 3 ? 3000 : 1000);
            system.nxdcrConfigs = 1;
            // system is a local copy of the record's block, so the serial number and frequency
            // reach the record only through this call. The samples below copy the stored block and
            // therefore need it done first.
            StoreBlock(system, station.data.system);
            model.loadedStations.Add(station);
            // Edges get no samples, so the section has 2 x 3 = 6 of them and the last one belongs
            // to station 3.
            if (s.isEdge) continue;
            for (uint16_t n = 1; n <= 3; ++n) {
                StationRecord sample =
                    test::MakeMeasuredRecord(int16_t(300 + 10 * n), 400, id == 3 ? 4 : 10);
                // The whole set-up is copied so that the sample carries its station's id; only the
                // running count differs. Sample numbers become 21 to 23 and 31 to 33.
                sample.data.stationSetup = s;
                sample.data.stationSetup.stationSampleCount = n;
                sample.data.sampleNumber = 10 * id + n;
                sample.data.sampleTime = StationExportsAt(10 * id + n);
                std::memcpy(sample.data.system, station.data.system, sizeof sample.data.system);
                model.samples.Add(sample);
            }
        }
        // The station list is made from loadedStations, so this has to follow the loop; until then
        // stations does not hold the four records.
        model.RebuildStations(0);
        ASSERT_EQ(model.stations.Count(), 4);
        model.siteInfo.SetField(kSiteName, u"Rio, Bridge", 0);
    }

    struct Tables {
        std::string velocity, snr, summary;
    };
    // Writes the three tables into memory, so no data file is needed. The unit system stays set in
    // the catalog after the call, and later reads through it are in those units.
    Tables Export(int units) {
        catalog.unitSystem = units;
        const CatalogExportValues values(catalog);
        const AsciiExporter exporter(values, AsciiExportOptions{.stationTables = true});
        const StationExportRecords stations(session.Stations().records, SampleKind::kStation);
        MemoryFileStream vel, snr, sum;
        const SetupModel& setup = session.Model().setup.Model();
        EXPECT_TRUE(exporter.WriteSummaryTable(sum, stations, setup, nullptr));
        EXPECT_TRUE(exporter.WriteVelocityTable(vel, stations, setup, nullptr));
        EXPECT_TRUE(exporter.WriteSnrTable(snr, stations, setup, nullptr));
        // The struct is filled by position: velocity, snr, summary. That is not the order in which
        // the tables were written.
        return {vel.Bytes(), snr.Bytes(), sum.Bytes()};
    }

    // The string module comes first so that it is installed before the localizer and catalog are
    // built and is withdrawn after them.
    StationExportsStationaryStrings strings;
    Localizer localizer;
    StationParameterCatalog catalog{localizer, 0};
    TempFolder folder;
    StationSession session{&localizer};
};

TEST_F(StationExportsTest, StationTablesInBothUnitSystemsMatchTheirGoldenFiles) {
    for (const int units : {kUnitsMetric, kUnitsEnglish}) {
        const Tables t = Export(units);
        const std::string suffix = units == kUnitsMetric ? "metric" : "english";
        StationExportsExpectGolden("station_tables_" + suffix + ".sum", t.summary);
        StationExportsExpectGolden("station_tables_" + suffix + ".vel", t.velocity);
        StationExportsExpectGolden("station_tables_" + suffix + ".snr", t.snr);
        // The form of the moving-boat tables: one CR after each of the five lines (the
        // title and four stations), no line feed; the frequency field keeps its unit.
        for (const std::string* table : {&t.summary, &t.velocity, &t.snr}) {
            EXPECT_EQ(std::count(table->begin(), table->end(), '\r'), 5);
            EXPECT_EQ(table->find('\n'), std::string::npos);
            EXPECT_EQ(table->back(), '\r');
        }

        const std::vector<std::string> sum = Lines(t.summary), vel = Lines(t.velocity),
                                       snr = Lines(t.snr);
        ASSERT_EQ(sum.size(), 5u);
        ASSERT_EQ(vel.size(), 5u);
        ASSERT_EQ(snr.size(), 5u);
        const std::string length = units == kUnitsMetric ? "(m)" : "(ft)";
        EXPECT_NE(sum[0].find("BT Beam4 Depth " + length + ",# Cells,"), std::string::npos);
        EXPECT_EQ(Fields(sum[0]).size(), 21u);
        EXPECT_EQ(Fields(sum[0])[0], "Sample #");
        EXPECT_EQ(Fields(vel[0])[0], "Station #");
        EXPECT_EQ(Fields(snr[0])[0], "Sample #");
        const std::string speed = units == kUnitsMetric ? "(m/s)" : "(ft/s)";
        EXPECT_NE(vel[0].find(",Cell1 NVel " + speed), std::string::npos);
        for (const std::vector<std::string>* table : {&sum, &vel, &snr})
            for (size_t row = 1; row < table->size(); ++row)
                EXPECT_NE(Fields((*table)[row])[2].find("MHz"), std::string::npos)
                    << (*table)[row];
        for (int row = 1; row <= 4; ++row) {
            // The station number under "Sample #" and "Station #"; the sample number of
            // the station record in the signal-to-noise table.
            const std::string number = std::to_string(row);
            EXPECT_EQ(Fields(sum[size_t(row)])[0], number);
            EXPECT_EQ(Fields(vel[size_t(row)])[0], number);
            // A record without a sample number formats as an empty text, and the field is then
            // expected to be blank.
            EXPECT_EQ(
                Fields(snr[size_t(row)])[0],
                catalog.FormatSampleValue(session.Stations().At(row - 1), 10035) == u""
                    ? ""
                    : ToLatin1(catalog.FormatSampleValue(session.Stations().At(row - 1), 10035)));
        }
        // Six cell columns (the good cells end there); station 3 records four: two
        // surplus cells of eight and of four "#N/A" fields.
        const std::vector<std::string> v3 = Fields(vel[3]), s3 = Fields(snr[3]);
        // Seven leading fields, then eight per cell for velocity and four per cell for
        // signal-to-noise: 55 and 31 fields. The row width is the same for all stations, however
        // many cells they recorded.
        ASSERT_EQ(v3.size(), 7u + 6 * 8);
        ASSERT_EQ(s3.size(), 7u + 6 * 4);
        // Station 3 fills cells 1 to 4, fields 7 to 38, so fields 39 to 54 are fillers. In the
        // other table the fillers are fields 23 to 30.
        for (size_t f = 7 + 4 * 8; f < v3.size(); ++f) EXPECT_EQ(v3[f], "#N/A") << f;
        for (size_t f = 7 + 4 * 4; f < s3.size(); ++f) EXPECT_EQ(s3[f], "#N/A") << f;
        // Field 38 is the last one of the fourth cell, so this catches fillers that start a cell
        // too early.
        EXPECT_NE(v3[7 + 3 * 8 + 7], "#N/A");
        EXPECT_EQ(Fields(vel[2]).size(), 7u + 6 * 8);
    }
}

TEST_F(StationExportsTest, EnglishNormalVelocitiesAreFeetPerSecond) {
    const StationRecord& station = *session.Stations().At(1);
    CellValues metric;
    // The metric value is read first because Export switches the catalog to English units.
    catalog.unitSystem = kUnitsMetric;
    ASSERT_TRUE(catalog.GetCellValues(station, 10158, 0, metric));
    ASSERT_GT(metric.Count(), 0u);
    const std::vector<std::string> vel = Lines(Export(kUnitsEnglish).velocity);
    const double feet = std::stod(Fields(vel[2])[7 + 7]);
    EXPECT_NEAR(feet, metric.values[0] * 3.28084, 0.0015);
}

TEST_F(StationExportsTest, WithoutStationsOnlyTheHeadersAreWritten) {
    session.Stations().Clear();
    const Tables t = Export(kUnitsMetric);
    // With no stations there are no cells either, so the header stops after the seven leading
    // columns and has no cell captions.
    EXPECT_EQ(t.velocity,
              "Station #,Date/Time,Frequency (MHz),Profile Type,Depth (m),Cell Size (m),Cell Start "
              "(m)\r");
    EXPECT_EQ(t.snr,
              "Sample #,Date/Time,Frequency (MHz),Profile Type,Depth (m),Cell Size (m),Cell Start "
              "(m)\r");
    EXPECT_EQ(Lines(t.summary).size(), 1u);
}

TEST_F(StationExportsTest, FilesOfADataFileLieBesideIt) {
    const std::string m = folder.File("m");
    fs::create_directory(m);
    ASSERT_EQ(session.NewInstrumentFile(m, "q1"), 1);
    EXPECT_EQ(session.FilePath(), m + "/q1.sta");
    ASSERT_EQ(session.CloseFile(), 1);
    EXPECT_EQ(session.GetWspPath(), m + "/q1.wsp");
    ASSERT_EQ(session.WriteWspFile(false), 1);
    StationExportResult ascii, mat;
    // The return value only says that the command is known; whether the export worked is in the
    // result's ok.
    ASSERT_TRUE(RunStationExportCommand("ExportAscii", session, catalog, nullptr, ascii));
    EXPECT_TRUE(ascii.ok);
    EXPECT_EQ(ascii.path, m + "/q1.vel");
    EXPECT_EQ(ascii.message, Utf8ToUtf16(m + "/q1.vel successfully exported."));
    EXPECT_EQ(ascii.caption, u"ASCII Export");
    // The name is in lower case here and in mixed case above; both spellings are accepted.
    ASSERT_TRUE(RunStationExportCommand("exportmatlab", session, catalog, nullptr, mat));
    EXPECT_TRUE(mat.ok);
    EXPECT_EQ(mat.caption, u"Matlab Export");
    // The ASCII command wrote .vel, .snr and .sum, although its result and message name only the
    // .vel file.
    for (const char* name : {"q1.wsp", "q1.vel", "q1.snr", "q1.sum", "q1.mat"})
        EXPECT_GT(fs::file_size(m + "/" + name), 0u) << name;
    EXPECT_EQ(ExportProgressTitle(session), u"Exporting...q1");
    // An unknown command returns false.
    EXPECT_FALSE(RunStationExportCommand("ExportOther", session, catalog, nullptr, mat));
}

TEST_F(StationExportsTest, ASignalToNoiseFileThatCannotBeCreatedLeavesAnEmptyProfileTable) {
    ASSERT_EQ(session.NewInstrumentFile(folder.Path(), "q1"), 1);
    session.CloseFile();
    fs::create_directory(folder.File("q1.snr"));  // no file can be made in its place
    std::string velocity;
    // The export fails with 0 but still hands back the velocity path. By then the .vel file has
    // been created without content, and the .sum file has not been created.
    EXPECT_EQ(session.ExportAscii(catalog, &velocity, nullptr), 0);
    EXPECT_EQ(velocity, folder.File("q1.vel"));
    EXPECT_EQ(fs::file_size(velocity), 0u);
    EXPECT_FALSE(fs::exists(folder.File("q1.sum")));
}

TEST_F(StationExportsTest, ANamelessFileTakesTheTimeNameInTheDatedFolder) {
    ASSERT_EQ(session.NewInstrumentFile(), 1);
    EXPECT_EQ(session.name, "20260307140509");
    const std::string dated = folder.Path() + "/Bravik Data/2026_03_07/";
    EXPECT_EQ(session.FilePath(), dated + "StationaryDataFiles/20260307140509.sta");
    session.CloseFile();

    // A plain file where "StationaryDataFiles" belongs: the date folder takes the file.
    fs::remove_all(dated + "StationaryDataFiles");
    std::ofstream(dated + "StationaryDataFiles") << "x";
    StationSession other;
    other.documentsFolder = folder.Path();
    other.clock = [] { return StationExportsAt(65); };
    ASSERT_EQ(other.NewInstrumentFile(), 1);
    // 65 seconds after 14:05:09 is 14:06:14.
    EXPECT_EQ(other.FilePath(), dated + "20260307140614.sta");
    other.CloseFile();
    // A name from outside reaches the path only as a safe base name.
    StationSession outside;
    outside.documentsFolder = folder.Path();
    outside.clock = [] { return StationExportsAt(0); };
    outside.name = "../../etc/x";
    ASSERT_EQ(outside.NewInstrumentFile(), 1);
    // The plain file still blocks the subfolder, so this file also belongs in the date folder
    // itself. A name whose ".." parts were kept would give another parent. parent_path() has no
    // trailing slash, so one is added for the comparison.
    EXPECT_EQ(fs::path(outside.FilePath()).parent_path().string() + "/", dated);
    outside.CloseFile();
}

class StationSidecarTest : public StationExportsTest {
protected:
    void SetUp() override {
        StationExportsTest::SetUp();
        ASSERT_EQ(session.NewInstrumentFile(folder.Path(), "q1"), 1);
        session.CloseFile();
        // Marks a change as waiting to be saved. A sidecar write that succeeds sets it back to 0,
        // so the tests read it to tell a real write from a skipped one.
        session.modified = 1;
    }
    bool Written() const { return fs::exists(session.GetWspPath()); }
    int64_t LockedInFile() const {
        VexLib::CollectionRef tree;
        EXPECT_TRUE(tree.LoadFromFile(session.GetWspPath()));
        // A file without the key gives -1, which cannot be mistaken for a stored 0 or 1.
        return tree.PeekValue("Locked", VexLib::Variant::Int(-1)).ToInt64();
    }
};

TEST_F(StationSidecarTest, ALockedMeasurementIsOnlyRewrittenByTheLockCommand) {
    session.locked = 1;
    // A skipped write also returns 1, so the result alone does not show that a file exists; the
    // next two checks do.
    EXPECT_EQ(session.WriteWspFile(false), 1);
    EXPECT_FALSE(Written());
    EXPECT_EQ(session.modified, 1);
    EXPECT_EQ(session.WriteWspFile(true), 1);
    // The lock command stores the opposite of the current state: locked = 1 leaves 0 in the file
    // here, and locked = 0 leaves 1 below.
    EXPECT_EQ(LockedInFile(), 0);
    EXPECT_EQ(session.modified, 0);

    session.locked = 0;
    EXPECT_EQ(session.WriteWspFile(true), 1);
    EXPECT_EQ(LockedInFile(), 1);
    session.locked = 1;
    ASSERT_EQ(session.ReadWspFile(), 1);
    EXPECT_EQ(session.locked, 1);
    // The sidecar carries the site text and the station nodes back.
    VexLib::CollectionRef tree;
    ASSERT_TRUE(tree.LoadFromFile(session.GetWspPath()));
    EXPECT_FALSE(tree.FindNode("MidSection").IsNull());
    EXPECT_FALSE(tree.FindNode("SiteInfo").IsNull());
}

TEST_F(StationSidecarTest, AWriteOntoAFullDiskKeepsTheMeasurementModified) {
    StationEvents status;
    {
        // The limit object lives only in this inner block, so it is gone before the checks that
        // follow. Sixteen bytes are too few for the sidecar, so the write fails part way.
        FileSizeLimit full(16);
        ASSERT_TRUE(full.set);
        EXPECT_EQ(session.WriteWspFile(false, &status), 0);
    }
    EXPECT_EQ(session.modified, 1);
    EXPECT_FALSE(Written());  // no half sidecar either
    ASSERT_EQ(status.errors.size(), 1u);
    EXPECT_EQ(status.errors[0].code, kStationErrSidecarWrite);
    // Only the data file may be left: a temporary file from the failed write would have another
    // extension and be caught here.
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        EXPECT_EQ(entry.path().extension(), ".sta") << entry.path();
}

TEST_F(StationSidecarTest, ARelativeDataFilePathWritesNothing) {
    StationSession relative;
    relative.modified = 1;
    // This session never opened a data file, so there is no absolute path to put a sidecar beside.
    // The call still returns 1, and modified stays 1 because nothing was saved.
    EXPECT_EQ(relative.WriteWspFile(false), 1);
    EXPECT_EQ(relative.modified, 1);
}

class StationTemplateTest : public StationExportsTest {
protected:
    // Site texts are held in two sets. This reads the current one straight from the session;
    // Collected() reads the other.
    std::u16string Current(int32_t id) {
        std::u16string text;
        session.Model().siteInfo.GetField(id, text, 0);
        return text;
    }
    std::u16string Collected(int32_t id) {
        SiteInformation copy(nullptr, SiteLayout::kStationary);
        // The second set is reached by copying its raw block into a scratch SiteInformation and
        // reading the text from there, so the session itself is not changed.
        const SiteInformation::Block field = session.Model().siteInfo.FieldBlock();
        copy.StoreBlock(field.data(), field.size(), false, false, 0);
        std::u16string text;
        copy.GetField(id, text, 0);
        return text;
    }
    // A template file whose site item holds `length` bytes of the block.
    std::string WriteTemplate(size_t length) {
        StationSiteBlock block;
        const SiteInformation::Block bytes = session.Model().siteInfo.GetBlock();
        // The smaller of the two sizes limits the copy, so it neither reads past the source nor
        // writes past the block.
        std::memcpy(block.bytes, bytes.data(), std::min(bytes.size(), sizeof block.bytes));
        // All the text bytes are present whatever the length says, so a short or zero length tests
        // how the reader treats the item's size.
        block.length = uint16_t(length);
        const std::string path = folder.File("t" + std::to_string(length) + ".site");
        EXPECT_EQ(session.SaveSiteInfoFile(block, path), 1);
        // The path passed in ends in .site, but the file is saved under .stasiteinfo. The length
        // in the name keeps two templates of one test apart.
        return folder.File("t" + std::to_string(length) + ".stasiteinfo");
    }
};

TEST_F(StationTemplateTest, ATemplateRoundTripsItsSiteTextsAndStartSection) {
    session.systemInfo.definitionVersion = 151;
    session.systemInfo.texts[0] = "Rio-0042";
    const std::string path = WriteTemplate(kStationSiteBlockSize);
    // Overwritten after saving, so the old name can come back only from the template.
    session.Model().siteInfo.SetField(kSiteName, u"other", 0);
    StationStartTexts start;
    StationEvents progress;
    ASSERT_EQ(session.OpenSiteInfoFile(path, start, &progress), 1);
    EXPECT_EQ(Current(kSiteName), u"Rio, Bridge");
    EXPECT_EQ(Collected(kSiteName), u"Rio, Bridge");
    EXPECT_EQ(start.texts[0], "Rio-0042");
    EXPECT_EQ(start.recordLength, 151);
    ASSERT_FALSE(progress.progress.empty());
    EXPECT_EQ(progress.progress.front(), 0u);
    EXPECT_EQ(progress.progress.back(), 100u);
    EXPECT_EQ(session.LoadErrors().Count(), 0);
}

TEST_F(StationTemplateTest, AnEmptyItemClearsOnlyTheCurrentTexts) {
    const std::string full = WriteTemplate(kStationSiteBlockSize);
    StationStartTexts start;
    // The full template is opened first to fill both sets; otherwise the check that the collected
    // name survives would have nothing to find.
    ASSERT_EQ(session.OpenSiteInfoFile(full, start, nullptr), 1);
    ASSERT_EQ(session.OpenSiteInfoFile(WriteTemplate(0), start, nullptr), 1);
    EXPECT_EQ(Current(kSiteName), u"");
    EXPECT_EQ(Collected(kSiteName), u"Rio, Bridge");
}

TEST_F(StationTemplateTest, AnItemOfAWrongLengthIsKeptBoundedAndListed) {
    StationStartTexts start;
    // A wrong length does not fail the load: it returns 1 and adds one entry to the load errors. A
    // missing file, tried last, returns 0.
    ASSERT_EQ(session.OpenSiteInfoFile(WriteTemplate(10), start, nullptr), 1);
    EXPECT_EQ(Current(kSiteName), u"Rio, ");  // ten bytes: five UTF-16 characters
    EXPECT_EQ(session.LoadErrors().Count(), 1);
    EXPECT_EQ(session.OpenSiteInfoFile(folder.File("missing.stasiteinfo"), start, nullptr), 0);
}

// The MATLAB file's stationary variables.
class StationMatTest : public StationExportsTest {
protected:
    // Exports with the given discharge method (1 is mean-section, 0 is mid-section) and returns
    // the parsed file. The data file is created only on the first call, so a test may export
    // repeatedly to the same path.
    MatWalk Export(int64_t dischargeMethod) {
        session.Model().setup.SetDisplayValue(20032, double(dischargeMethod), true, false);
        if (session.FilePath().empty()) {
            EXPECT_EQ(session.NewInstrumentFile(folder.Path(), "q1"), 1);
            session.CloseFile();
        }
        StationEvents progress;
        const StationExportResult result = session.ExportMatFile(catalog, &progress);
        EXPECT_TRUE(result.ok) << result.path;
        EXPECT_FALSE(progress.progress.empty());
        return MatWalk(StationExportsReadAll(result.path));
    }
    static double FirstValue(const MatNode* node) {
        // Gives -1 for a missing node or one with fewer than four bytes. Exactly four bytes are
        // taken as one float, anything longer as doubles, so a single-precision array of several
        // values must not be passed.
        if (node == nullptr || node->data.size() < 4) return -1;
        if (node->data.size() == 4) {
            float f;
            std::memcpy(&f, node->data.data(), 4);
            return f;
        }
        return node->Double(0);
    }
};

TEST_F(StationMatTest, StationAndRawStructuresFollowTheStationaryRules) {
    // A per-cell value of 32767 in station 2's profile.
    session.Stations().At(1)->data.avgVel[0][0] = 32767.0;
    const MatWalk file = Export(1);
    ASSERT_TRUE(file.ok) << file.reason;
    EXPECT_EQ(file.Names(), (std::vector<std::string>{"Setup",          "SiteInfo",
                                                      "Processing",     "MidSection",
                                                      "SystemHW",       "Transformation_Matrices",
                                                      "StationSystem",  "StationSummary",
                                                      "StationStation", "StationBottomTrack",
                                                      "StationGPS",     "StationWaterTrack",
                                                      "StationCompass", "RawSystem",
                                                      "RawSummary",     "RawStation",
                                                      "RawBottomTrack", "RawGPS",
                                                      "RawWaterTrack",  "RawCompass"}));
    const MatNode* site = file.Find("SiteInfo");
    ASSERT_NE(site, nullptr);
    EXPECT_NE(site->Field("Gauge_Height"), nullptr);
    EXPECT_EQ(site->Field("Site_Name")->Text(), u"Rio, Bridge");
    const MatNode* stations = file.Find("MidSection")->Field("Stations");
    ASSERT_NE(stations, nullptr);
    EXPECT_EQ(stations->FieldNames(),
              (std::vector<std::string>{"item_0", "item_1", "item_2", "item_3"}));
    const MatNode* item0 = stations->Field("item_0");
    EXPECT_EQ(item0->fields.size(), 29u);
    EXPECT_DOUBLE_EQ(item0->Field("GaugeHeightObservationTime")->Double(0), 2.5);
    // Metric set-up values as stored, not rounded to 2 decimals.
    const MatNode* setup = file.Find("Setup");
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->fields.back().first, "Units");
    // The second-to-last station's system.
    const MatNode* hw = file.Find("SystemHW");
    ASSERT_NE(hw, nullptr);
    ASSERT_NE(hw->Field("SerialNumber"), nullptr);
    // Of four stations the second to last is station 3. The serial number comes from there, while
    // the frequency below comes from the last sample.
    EXPECT_EQ(hw->Field("SerialNumber")->Text(), u"SN3");
    ASSERT_NE(hw->Field("Frequency"), nullptr);
    ASSERT_NE(hw->Field("Frequency")->Field("F0"), nullptr);
    // The last sample's (station 3's): 3000.
    EXPECT_EQ(hw->Field("Frequency")->Field("F0")->data, std::string("\xB8\x0B", 2));

    const MatNode* system = file.Find("StationSystem");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->Field("SerialNumber"), nullptr);
    // The Station structures have one row per station, 4, and the Raw structures one per sample,
    // 6.
    EXPECT_EQ(system->Field("Heading")->dims[0], 4);
    EXPECT_EQ(file.Find("RawSystem")->Field("Heading")->dims[0], 6);
    EXPECT_EQ(file.Find("RawGPSData"), nullptr);
    // Mean-section: the edges' correction factor is 0, the stations keep theirs.
    const MatNode* factor = file.Find("StationStation")->Field("Velocity_Correction_Factor");
    ASSERT_NE(factor, nullptr);
    EXPECT_DOUBLE_EQ(factor->Double(0), 0.0);
    EXPECT_NEAR(factor->Double(1), 0.9, 1e-6);
    EXPECT_DOUBLE_EQ(factor->Double(3), 0.0);
    const MatNode* velocity = file.Find("StationWaterTrack")->Field("Velocity");
    ASSERT_NE(velocity, nullptr);
    ASSERT_EQ(velocity->dims.size(), 3u);
    const size_t cells = size_t(velocity->dims[0]), rows = size_t(velocity->dims[1]);
    // Arrays are stored with the first dimension running fastest, so the index is cell + cells x
    // (row + rows x station).
    EXPECT_TRUE(std::isnan(velocity->Double(0 + cells * (0 + rows * 1))));
    EXPECT_FALSE(std::isnan(velocity->Double(1 + cells * (0 + rows * 1))));
    // Station 3 records six of the ten cells.
    EXPECT_TRUE(std::isnan(velocity->Double(6 + cells * (0 + rows * 2))));
}

TEST_F(StationMatTest, MidSectionKeepsTheEdgesCorrectionFactor) {
    const MatWalk file = Export(0);
    ASSERT_TRUE(file.ok) << file.reason;
    const MatNode* factor = file.Find("StationStation")->Field("Velocity_Correction_Factor");
    ASSERT_NE(factor, nullptr);
    // The counterpart of the mean-section case, where the same edge reads 0.
    EXPECT_NEAR(factor->Double(0), 0.9, 1e-6);
}

TEST_F(StationMatTest, EnglishSetupValuesAreConvertedByName) {
    session.Model().setup.SetDisplayValue(20009, 0.1234, true, false);
    catalog.unitSystem = kUnitsEnglish;
    const MatWalk file = Export(0);
    ASSERT_TRUE(file.ok) << file.reason;
    const MatNode* depth = file.Find("Setup")->Field("sensorDepth");
    ASSERT_NE(depth, nullptr);
    // 0.1234 m is 0.40486 ft. A value rounded to 0.40 would be off by 0.0049, far outside the
    // tolerance.
    EXPECT_NEAR(FirstValue(depth), 0.1234 * 3.28084, 1e-4);  // not rounded to 0.40
    EXPECT_EQ(file.Find("Setup")->Field("Units")->Field("sensorDepth")->Text(), u"ft");
}

// Each set-up value's unit label is its own value's: a temperature's, a sound speed's,
// a length's; a value of no unit has none.
TEST_F(StationMatTest, EachSetupValueCarriesItsOwnUnitLabel) {
    struct Case {
        int32_t units;
        const char *temperature, *soundSpeed, *length;
    } cases[] = {{kUnitsMetric, "degC", "m/s", "m"}, {kUnitsEnglish, "degF", "ft/s", "ft"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        catalog.unitSystem = c.units;
        const MatWalk file = Export(0);
        ASSERT_TRUE(file.ok) << file.reason;
        const MatNode* units = file.Find("Setup")->Field("Units");
        ASSERT_NE(units, nullptr);
        const auto label = [&](const char* name) {
            const MatNode* node = units->Field(name);
            // A missing label must differ from an empty one, because useFixedSoundSpeed is
            // expected to have a label that is empty.
            return node ? Utf16ToUtf8(node->Text()) : std::string("(none)");
        };
        EXPECT_EQ(label("userTemperature"), c.temperature);
        EXPECT_EQ(label("WaterTemperature"), c.temperature);
        EXPECT_EQ(label("fixedSoundSpeed"), c.soundSpeed);
        EXPECT_EQ(label("sensorDepth"), c.length);
        EXPECT_EQ(label("Edges_0__DistanceToBank"), c.length);
        EXPECT_EQ(label("useFixedSoundSpeed"), "");
    }
}

TEST_F(StationMatTest, FewerThanTwoStationsAndNoStationMeasurementLeaveTheirVariablesOut) {
    // A process other than 2 leaves out MidSection. The single station left by the loop has no
    // second-to-last one, so SystemHW is left out as well.
    session.Model().process = 1;
    while (session.Stations().Count() > 1) session.Stations().records.pop_back();
    const MatWalk file = Export(0);
    ASSERT_TRUE(file.ok) << file.reason;
    EXPECT_EQ(file.Find("SystemHW"), nullptr);
    EXPECT_EQ(file.Find("MidSection"), nullptr);
    // The raw structures come from the samples, which were not touched.
    EXPECT_NE(file.Find("RawSystem"), nullptr);
}

TEST_F(StationMatTest, AFileThatCannotBeCreatedIsReportedAndNothingIsWritten) {
    ASSERT_EQ(session.NewInstrumentFile(folder.Path(), "q1"), 1);
    session.CloseFile();
    // A folder with the export's name keeps the file from being created.
    fs::create_directory(folder.File("q1.mat"));
    const StationExportResult result = session.ExportMatFile(catalog, nullptr);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, u"Failed to export file.");
    EXPECT_EQ(result.caption, u"Matlab Export");
}

TEST_F(StationMatTest, AShortWriteRemovesTheFile) {
    ASSERT_EQ(session.NewInstrumentFile(folder.Path(), "q1"), 1);
    session.CloseFile();
    StationExportResult result;
    {
        // 4096 bytes let the file be created but not finished, so this covers the removal of a
        // partly written file. result is declared outside the block because it is checked after
        // the limit has ended.
        FileSizeLimit full(4096);
        ASSERT_TRUE(full.set);
        result = session.ExportMatFile(catalog, nullptr);
    }
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(fs::exists(folder.File("q1.mat")));
}

TEST_F(StationExportsTest, TextsOfTheValueInterfaceComeInTheGivenLanguage) {
    // The user works in German; an export reads in US English.
    Localizer german;
    german.SetLanguage(6);
    Localizer english;
    english.UseFormatsOf(CatalogExportValues::kExportLanguage);
    // A copy, so that changing the step does not alter the section's own edge.
    StationRecord edge = *session.Stations().At(0);
    edge.data.step = 8;
    // With no localizer given the text comes out German, although only the german object had its
    // language set, so the choice reaches beyond that object.
    EXPECT_EQ(catalog.ReadSampleText(nullptr, StationSample(edge), 10086, 0), u"Inselanfangsrand");
    EXPECT_EQ(catalog.ReadSampleText(&english, StationSample(edge), 10086, 0),
              u"Island Start Edge");
    EXPECT_EQ(catalog.ReadSampleText(&english, StationSample(edge), 10019, 0), u"3/7/2026");
    EXPECT_EQ(catalog.ReadSampleText(&german, StationSample(edge), 10019, 0), u"07.03.2026");
    // Puts the text language back to 0, as the German setting would otherwise carry over into
    // later tests in the same process.
    localizer.SetLanguage(0);
}

}  // namespace
}  // namespace tessaro
