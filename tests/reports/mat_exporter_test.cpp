// The MATLAB export of a transect: the variables and their order, the settings
// variables' names, classes, units and rounding, the sample-data shapes with NaN where
// a value is missing, valid unique field names, and the export's failures.
#include "reports/mat_exporter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>

#include "base/memory_stream.h"
#include "processing/sample_blocks.h"
#include "processing/sample_status_blocks.h"
#include "reports/moving_boat_exports.h"
#include "tests/reports/export_fixture.h"
#include "tests/reports/mat_walk.h"
#include "tests/support/process_locale.h"

namespace tessaro {
namespace {

constexpr uint16_t kVersion = 151;

// A refused write stores none of its bytes, so the content ends at the last write that fitted and
// may be shorter than the limit. The size is compared before the base class sees the data.
class FailingStream : public MemoryFileStream {
public:
    bool Write(const void* data, uint32_t n) override {
        if (Bytes().size() + n > limit) return false;
        return MemoryFileStream::Write(data, n);
    }
    // Total bytes the stream may hold. Left at 0, it refuses every write that carries data, so a
    // test must set it before the export starts.
    size_t limit = 0;
};

// The settings tree and the samples go through a MatExporter into a memory stream, and the tests
// parse the resulting bytes with MatWalk instead of asking the exporter. GoogleTest builds a new
// fixture for each test, so a changed transect or catalog does not reach the next one. Within one
// test such changes do carry over to later exports.
class MatExportTest : public ::testing::Test {
protected:
    // Gives two samples values that the shape test looks for: a serial number on the first and
    // three GPS readings on the second. Both must exist in the transect that MakeExportTransect
    // returns.
    void SetUp() override {
        SampleRecord& first = *transect->listB.At(0);
        // The block is a local copy, so the new serial number counts only once StoreBlock has put
        // it back into the sample.
        SampleSystemBlock system = LoadBlock<SampleSystemBlock>(first.data.system);
        // Digits followed by a letter: the export is expected to give the number 123. Ten bytes
        // are copied, four characters and six zeros, which overwrite what the field held there.
        std::memcpy(system.serialNumber, "123A\0\0\0\0\0\0", 10);
        StoreBlock(system, first.data.system);
        SampleRecord& second = *transect->listB.At(1);
        // Only three readings are filled, while the exported array is 50 wide; the remaining
        // columns are expected to be 0.0 and not NaN.
        second.data.gpsNavCount = 3;
        for (int j = 0; j < 3; ++j) {
            SampleGpsNavEntry entry{};
            entry.ggaLatitude = 45.0 + j;
            // Gives 2000000, 4000000 and 6000000. The third one is checked later as 6.0 seconds.
            entry.ggaTimeStamp = 2000000 * (j + 1);
            // The readings run 120000.5, 120001.5, 120002.5, all different, so the Utc check can
            // tell the last reading from the first.
            entry.ggaUtcTime = 120000.5 + j;
            std::memcpy(second.data.gpsNav[j], &entry, sizeof entry);
        }
    }

    // Builds a new tree on each call, so a test may add a bad value to its own tree without
    // spoiling another export. With withSamples false the system settings are left out, to go with
    // an empty sample list.
    VexLib::CollectionRef Settings(bool withSamples = true) {
        VexLib::CollectionRef tree;
        transect->SaveSettings(tree, kVersion, true, true);
        if (withSamples) transect->WriteSystemSettings(tree);
        return tree;
    }

    // Runs one whole export and returns the file's bytes. The expectation inside is EXPECT and not
    // ASSERT because a GoogleTest ASSERT can only be used in a function returning void; after a
    // failure the bytes written so far are still returned, so callers check MatWalk's ok first.
    std::string Export(const SampleList& samples, bool withSamples = true, bool onCommand = true) {
        // Made for each export, after the test has set the catalog's units or language.
        const CatalogExportValues values(catalog);
        MatExporter exporter;
        exporter.Init(values, nullptr, onCommand);
        // A fixed creation time keeps the header the same in every run, which lets the locale test
        // compare two whole files byte for byte.
        exporter.SetCreatedOn(1000000000);
        MemoryFileStream out;
        VexLib::CollectionRef tree = Settings(withSamples);
        EXPECT_TRUE(exporter.WriteFile(out, tree, samples, transect->setup));
        return out.Bytes();
    }

    // The catalog is constructed from the localizer, and members are initialised in the order of
    // declaration, so the localizer has to stay above it.
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    std::unique_ptr<TransectData> transect = MakeExportTransect();
};

TEST_F(MatExportTest, VariablesInTheirOrderAndEveryCountConsistent) {
    const MatWalk file(Export(transect->listB));
    ASSERT_TRUE(file.ok) << file.reason;
    EXPECT_EQ(file.Names(), (std::vector<std::string>{"Setup", "SiteInfo", "Processing", "SystemHW",
                                                      "Transformation_Matrices", "System",
                                                      "Summary", "BottomTrack", "GPS", "WaterTrack",
                                                      "Compass", "RawGPSData"}));
    for (const MatNode& v : file.variables) EXPECT_EQ(v.cls, mxSTRUCT_CLASS) << v.name;
    // Every structure's field names are valid and unique.
    std::function<void(const MatNode&)> check = [&](const MatNode& node) {
        // A new set for each structure: names must be unique among siblings, while nested
        // structures may repeat them, as Units does with the names of its parent's values.
        std::set<std::string> seen;
        for (const auto& [name, field] : node.fields) {
            EXPECT_TRUE(seen.insert(name).second) << node.name << "." << name;
            ASSERT_FALSE(name.empty());
            // The cast matters: std::isalpha is undefined for a negative char, which a non-ASCII
            // byte would be where char is signed.
            EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(name[0]))) << name;
            EXPECT_LE(name.size(), 31u);
            for (char c : name)
                EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_') << name;
            check(field);
        }
    };
    for (const MatNode& v : file.variables) check(v);
}

TEST_F(MatExportTest, SetupValuesClassesUnitsAndRounding) {
    // 0.125 is exact in binary, so it is a true tie between 0.12 and 0.13. The pair of signs shows
    // that ties go away from zero: 0.13 and -0.13.
    transect->setup.SetValue(20009, ZtsValue(0.125));
    transect->setup.SetValue(20010, ZtsValue(-0.125));
    const MatWalk metric(Export(transect->listB));
    ASSERT_TRUE(metric.ok) << metric.reason;
    const MatNode& setup = *metric.Find("Setup");
    // 52 values and the Units structure. It is an ASSERT because the lines below index into the
    // fields.
    ASSERT_EQ(setup.fields.size(), 53u);
    const MatNode* units = setup.Field("Units");
    ASSERT_NE(units, nullptr);
    std::vector<std::string> valueNames = setup.FieldNames();
    // Units is the last field and does not describe itself. Without it, the remaining names must
    // equal those inside Units, in the same order.
    valueNames.pop_back();
    EXPECT_EQ(units->FieldNames(), valueNames);
    EXPECT_EQ(setup.fields[0].first, "startEdge");
    EXPECT_EQ(setup.Field("startEdge")->cls, mxUINT16_CLASS);
    EXPECT_EQ(setup.Field("magneticDeclination")->cls, mxSINGLE_CLASS);
    EXPECT_EQ(setup.Field("RatedDischarge")->cls, mxDOUBLE_CLASS);
    EXPECT_EQ(setup.Field("extrapolation_Top_nCells")->cls, mxINT32_CLASS);
    EXPECT_NE(setup.Field("extrapolation_Top_nEntireProfil"), nullptr);  // cut to 31
    EXPECT_EQ(setup.Field("Edges_0__DistanceToBank")->dims, (std::vector<int32_t>{1, 1}));
    // Reads the first four bytes as a float, so it suits only fields of class mxSINGLE_CLASS with
    // at least one value. The name must exist, since the field pointer is used unchecked.
    auto single = [&](const MatNode& node, const char* name) {
        float f = 0;
        std::memcpy(&f, node.Field(name)->data.data(), 4);
        return f;
    };
    EXPECT_EQ(single(setup, "sensorDepth"), 0.13f);
    EXPECT_EQ(single(setup, "screeningDistance"), -0.13f);
    EXPECT_EQ(units->Field("offsetX")->Text(), u"m");
    EXPECT_EQ(units->Field("Edges_0__DistanceToBank")->Text(), u"m");  // through the alias
    // A value without a unit still gets an entry, with empty text; leaving it out would break the
    // match of names checked above.
    EXPECT_EQ(units->Field("Edges_0__EdgeProfiles")->Text(), u"");

    // Has to be set before Export, which builds its values from the catalog. The new depth of 1.0
    // replaces the 0.125 from above.
    catalog.unitSystem = kUnitsEnglish;
    transect->setup.SetValue(20009, ZtsValue(1.0));
    const MatWalk english(Export(transect->listB));
    ASSERT_TRUE(english.ok) << english.reason;
    const MatNode& feet = *english.Find("Setup");
    // 1.0 m is 3.28084 ft, rounded to 3.28.
    EXPECT_EQ(single(feet, "sensorDepth"), 3.28f);
    // 4.0 m gives 13.12336 ft. The tolerance of 1e-4 would reject 13.12, so this value must keep
    // its digits where sensorDepth is rounded to two decimals.
    EXPECT_NEAR(single(feet, "Edges_0__DistanceToBank"), 4.0 * 3.28084, 1e-4);
    EXPECT_EQ(feet.Field("Units")->Field("offsetX")->Text(), u"ft");
}

TEST_F(MatExportTest, SiteInfoProcessingAndSystemHardware) {
    const MatWalk file(Export(transect->listB));
    ASSERT_TRUE(file.ok) << file.reason;
    const MatNode& site = *file.Find("SiteInfo");
    EXPECT_EQ(site.FieldNames(),
              (std::vector<std::string>{"Site_Name", "Station_Number", "Location", "Party",
                                        "Boat_Motor", "Meas_Number", "Comments"}));
    EXPECT_EQ(site.Field("Site_Name")->cls, mxCHAR_CLASS);
    // An empty text is still a char array, with one row and no columns, so the field exists even
    // when nothing was entered.
    EXPECT_EQ(site.Field("Site_Name")->dims, (std::vector<int32_t>{1, 0}));
    const MatNode& processing = *file.Find("Processing");
    EXPECT_EQ(processing.Field("Screening")->Field("MinCellSnr")->cls, mxSINGLE_CLASS);
    EXPECT_EQ(processing.Field("Corrections")->Field("HeadingCorrection")->cls, mxSINGLE_CLASS);
    const MatNode& hw = *file.Find("SystemHW");
    EXPECT_EQ(hw.Field("FirmwareVersion")->cls, mxINT8_CLASS);
    EXPECT_EQ(hw.Field("Frequency")->Field("F0")->cls, mxUINT16_CLASS);
    // Entries 0 and 1 of the first matrix are 1 and 0, the start of an identity matrix; a swapped
    // or shifted entry would show here.
    EXPECT_EQ(hw.Field("InstrumentMatrix_0")->Field("E0")->Double(0), 1.0);
    EXPECT_EQ(hw.Field("InstrumentMatrix_0")->Field("E1")->Double(0), 0.0);

    // Without samples: the header and the settings variables, no SystemHW.
    SampleList none;
    // Both sides are without samples: the list is empty and the tree was built without the system
    // settings. The export must still succeed and leave a readable file.
    const MatWalk empty(Export(none, false));
    ASSERT_TRUE(empty.ok) << empty.reason;
    EXPECT_EQ(empty.Names(), (std::vector<std::string>{"Setup", "SiteInfo", "Processing"}));
}

TEST_F(MatExportTest, TheSummaryAreaIsTheTransectsNotItsFirstSamples) {
    // The area is a running total: the first sample's is next to nothing, the last
    // sample's is the transect's (processed for the user's export, as the summary shows
    // it; the instrument's survey row for the automatic one).
    SampleRecord& last = *transect->listB.At(transect->listB.Count() - 1);
    // The reference picks the survey row that the automatic export is to read, so the test writes
    // its area into that same row. The range checks come first because the value is used as an
    // index.
    const int reference = LoadBlock<SampleUserSetupBlock>(last.data.userSetup).trackReference;
    ASSERT_GE(reference, 0);
    ASSERT_LE(reference, 3);
    SampleSurveyRow row{};
    row.areaInM3 = 250.0f;
    std::memcpy(last.data.survey[reference], &row, sizeof row);
    ASSERT_NE(last.processed.Current(), nullptr);
    last.processed.Current()->area = 262.9f;
    // With the first sample at 0, an export that wrongly took its area would give 0 and not a
    // number close to the expected one.
    if (ConfigurationResult* r = transect->listB.At(0)->processed.Current()) r->area = 0.0f;
    for (const bool onCommand : {true, false}) {
        // Adds the flag to each failure message, since both rounds of the loop run the same
        // checks.
        SCOPED_TRACE(onCommand);
        const MatWalk file(Export(transect->listB, true, onCommand));
        ASSERT_TRUE(file.ok) << file.reason;
        // Both areas are set as floats, and 262.9f widened to double is not 262.9. Narrowing the
        // result back to float compares like with like.
        EXPECT_FLOAT_EQ(float(file.Find("Summary")->Field("Area")->Double(0)),
                        onCommand ? 262.9f : 250.0f);
    }
}

// The user's export through the program's writers: Summary.Area is the transect's total
// area as the discharge summary shows it, its list entry's of the entry's track
// reference; a list without an entry of this transect lends it no other's.
TEST_F(MatExportTest, TheUsersExportTakesTheAreaTheSummaryShows) {
    // Returns Summary.Area of an export made with the given list, which may be null. A missing
    // field gives -1.0, which fails every comparison below that expects an area. ASSERT cannot be
    // used here because the lambda returns a value.
    auto areaOf = [&](TransectList* list) {
        MovingBoatExportWriters writers(list);
        writers.createdOn = 1000000000;
        MemoryFileStream out;
        VexLib::CollectionRef tree = Settings();
        EXPECT_TRUE(writers.WriteMatFile(out, tree, transect->listB, *transect, catalog, nullptr,
                                         kMatExportOnCommand));
        const MatWalk file(out.Bytes());
        EXPECT_TRUE(file.ok) << file.reason;
        const MatNode* summary = file.Find("Summary");
        return summary && summary->Field("Area") ? summary->Field("Area")->Double(0) : -1.0;
    };
    // The start time is what ties a list entry to this transect: the foreign entry differs from it
    // by an hour, and the matching entry repeats it exactly.
    const int64_t start = transect->listB.At(0)->data.sampleTime;
    TransectList list;
    // AddSummary takes the raw bytes of a record, so the record is first copied into an array of
    // the stored size.
    const auto addSummary = [&list](const TransectSummaryRecord& record) {
        uint8_t bytes[kTransectSummarySize];
        std::memcpy(bytes, &record, sizeof bytes);
        return list.AddSummary(bytes);
    };
    TransectSummaryRecord other = EmptyTransectSummary();
    other.startTime = start + 3600000000LL;  // another transect, an hour later
    // Every slot gets the same conspicuous area, so a value borrowed from this entry shows up
    // whichever slot it came from.
    for (SummaryReferenceSlot& slot : other.slots) slot.area = 999.0f;
    ASSERT_TRUE(addSummary(other));
    const double own = areaOf(&list);
    EXPECT_NE(own, 999.0) << "another transect's area";
    EXPECT_GT(own, 0.0);
    // A list holding only a foreign entry must behave exactly like no list at all.
    EXPECT_DOUBLE_EQ(areaOf(nullptr), own) << "without a list: the transect's own record";

    TransectSummaryRecord entry = EmptyTransectSummary();
    entry.startTime = start;
    // The neighbouring slot holds a different area, so reading slot 0 instead of the chosen slot
    // would give 5.0 and not 201.4.
    entry.slots[0].area = 5.0f;
    entry.slots[1].area = 201.4f;  // the slot of the entry's track reference
    ASSERT_TRUE(addSummary(entry));
    // The reference is a property of the list item and not of the record, so it is set after the
    // entry has been added and found by its start time.
    for (int i = 0; i < list.Count(); ++i)
        if (list.GetItem(i)->record.startTime == start) list.GetItem(i)->referenceIndex = 1;
    EXPECT_FLOAT_EQ(float(areaOf(&list)), 201.4f);
}

TEST_F(MatExportTest, SampleDataShapesColumnMajorWithNaN) {
    const MatWalk file(Export(transect->listB));
    ASSERT_TRUE(file.ok) << file.reason;
    const MatNode& matrices = *file.Find("Transformation_Matrices");
    EXPECT_EQ(matrices.Field("Frequency")->dims, (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(matrices.Field("Matrix")->dims, (std::vector<int32_t>{4, 4, 3}));
    // Column-major index of row 1, column 1, page 0: 1 + 4 * 1 = 5.
    EXPECT_EQ(matrices.Field("Matrix")->Double(5), 1.0);  // (1, 1, 0): the identity

    const MatNode& system = *file.Find("System");
    // SerialNumber comes just before Units, which closes the structure. The same order is relied
    // on below, where the last name is dropped before comparing.
    EXPECT_EQ(system.fields[system.fields.size() - 2].first, "SerialNumber");
    EXPECT_EQ(system.fields.back().first, "Units");
    const MatNode& serial = *system.Field("SerialNumber");
    EXPECT_EQ(serial.cls, mxUINT32_CLASS);
    uint32_t number = 0;
    std::memcpy(&number, serial.data.data(), 4);
    // The stored text is "123A"; the number is taken from its leading digits.
    EXPECT_EQ(number, 123u);
    std::vector<std::string> systemFields = system.FieldNames();
    systemFields.pop_back();
    EXPECT_EQ(system.Field("Units")->FieldNames(), systemFields);
    EXPECT_EQ(system.Field("Units")->Field("SerialNumber")->Text(), u"");
    EXPECT_EQ(system.Field("Heading")->dims, (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(system.Field("SNR")->dims, (std::vector<int32_t>{4, 4, 3}));

    const MatNode& summary = *file.Find("Summary");
    EXPECT_EQ(summary.Field("Track")->dims, (std::vector<int32_t>{3, 2}));
    EXPECT_EQ(summary.Field("Area")->dims, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(summary.Field("Units")->Field("Depth")->Text(), u"m");

    // Velocity, M x R x N = 4 x 4 x 3: sample 1 holds two processed cells, sample 2 has
    // cell 1 invalid.
    const MatNode& velocity = *file.Find("WaterTrack")->Field("Velocity");
    ASSERT_EQ(velocity.dims, (std::vector<int32_t>{4, 4, 3}));
    // Cell varies fastest, then r, then sample. For cell 2 of sample 1 the index is 2 + 4 * (0 + 4
    // * 1) = 18. The samples count from 0 here.
    auto at = [&](int c, int r, int s) { return velocity.Double(size_t(c + 4 * (r + 4 * s))); };
    EXPECT_FALSE(std::isnan(at(3, 0, 0)));
    EXPECT_FALSE(std::isnan(at(1, 0, 1)));
    EXPECT_TRUE(std::isnan(at(2, 0, 1)));
    EXPECT_TRUE(std::isnan(at(3, 3, 1)));
    // The invalid cell becomes NaN but keeps its place: cell 2 of the same sample, checked next,
    // still holds a number and has not moved up.
    EXPECT_TRUE(std::isnan(at(1, 0, 2)));
    EXPECT_FALSE(std::isnan(at(2, 0, 2)));
    uint64_t bits = 0;
    const double nan = at(2, 0, 1);
    std::memcpy(&bits, &nan, 8);
    // The comparison requires that no bit outside the mask is set. Together with the isnan check
    // above, which needs the exponent full and the fraction not zero, exactly 0x7FF8000000000000
    // remains, with the sign bit clear.
    EXPECT_EQ(bits, 0x7FF8000000000000ull & bits);  // a quiet NaN

    const MatNode& gps = *file.Find("RawGPSData");
    ASSERT_EQ(gps.fields.size(), 11u);
    const MatNode& latitude = *gps.Field("GgaLatitude");
    ASSERT_EQ(latitude.dims, (std::vector<int32_t>{3, 50}));
    for (int j = 0; j < 50; ++j)
        EXPECT_EQ(latitude.Double(size_t(1 + 3 * j)), j < 3 ? 45.0 + j : 0.0) << j;
    // Index 1 + 3 * 2 = 7 is sample 1, third reading: 6000000 becomes 6.0.
    EXPECT_EQ(gps.Field("GgaTimeStamp")->Double(1 + 3 * 2), 6.0);  // microseconds to seconds
    // Utc is the last reading's time of day.
    EXPECT_EQ(file.Find("GPS")->Field("Utc")->Double(1), 120002.5);
}

TEST(MatExportNames, CleanFieldNamesAndTheValidUniqueForm) {
    // Spaces, hyphens, slashes and the degree sign turn into underscores, brackets vanish, and a
    // percent sign is spelled out. Underscores left at either end are dropped, so "# Cells" gives
    // "Cells" and "__" gives nothing, whereas the two inside "Temp__C" stay.
    struct Case {
        std::u16string caption, clean;
    } cases[] = {
        {u"GC-BC (deg)", u"GC_BC_deg"}, {u"# Cells", u"Cells"},
        {u"D(BT)/D(GPS)", u"DBT_DGPS"}, {u"Good %", u"Good_Percent"},
        {u"Temp \u00B0C", u"Temp__C"},  {u"__", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatExporter::CleanFieldName(c.caption), c.clean) << Utf16ToUtf8(c.caption);

    // One object serves all the calls because it remembers the names it has given out; the
    // expected suffixes depend on this order.
    MatFieldNames names;
    EXPECT_EQ(names.Take(u"Depth", "p1"), "Depth");
    EXPECT_EQ(names.Take(u"Depth", "p2"), "Depth_2");
    // With an empty caption the second argument becomes the name.
    EXPECT_EQ(names.Take(u"", "p10059"), "p10059");
    // A name may not start with a digit, so a "p" is put in front; the dot is dropped.
    EXPECT_EQ(names.Take(u"1st.value", "x"), "p1stvalue");
    EXPECT_EQ(names.Take(std::u16string(40, u'a'), "x"), std::string(31, 'a'));
    // The suffix counts towards the limit: 29 letters and "_2" make 31. Appended after the cut, it
    // would make the name 33 long.
    EXPECT_EQ(names.Take(std::u16string(40, u'a'), "x"), std::string(29, 'a') + "_2");

    EXPECT_EQ(MatExporter::RoundTo2Decimals(0.125), 0.13f);
    EXPECT_EQ(MatExporter::RoundTo2Decimals(-0.125), -0.13f);
    EXPECT_EQ(MatExporter::RoundTo2Decimals(0.124), 0.12f);
    EXPECT_EQ(MatExporter::GetSetupAlias(10), "Edges[0].DistanceToBank");
    // A setting without an alias gives empty text and not an error.
    EXPECT_EQ(MatExporter::GetSetupAlias(16), "");
    EXPECT_EQ(MatExporter::GetSetupAlias(27), "riverExtrapolationSettings.dDiscardPercent");
}

TEST_F(MatExportTest, FailuresEndTheExportAndSayWhy) {
    const CatalogExportValues values(catalog);
    // The stream fails part-way: the export stops at once.
    const size_t whole = Export(transect->listB).size();
    {
        FailingStream out;
        out.limit = whole / 2;
        MatExporter exporter;
        exporter.Init(values, nullptr, true);
        VexLib::CollectionRef tree = Settings();
        EXPECT_FALSE(exporter.WriteFile(out, tree, transect->listB, transect->setup));
        EXPECT_EQ(exporter.Error(), MatExportError::kStream);
    }
    // A settings value the format cannot hold.
    {
        MemoryFileStream out;
        MatExporter exporter;
        exporter.Init(values, nullptr, true);
        VexLib::CollectionRef tree = Settings();
        // The stream works here, so the error can only come from the value. The null is added to
        // this block's own tree, deep inside Processing, and must still end the whole export.
        tree.GetNode("Processing").GetNode("Screening").SetValue("Odd", VexLib::Variant::Null());
        EXPECT_FALSE(exporter.WriteFile(out, tree, transect->listB, transect->setup));
        EXPECT_EQ(exporter.Error(), MatExportError::kUnsupportedValue);
    }
}

// The two writers of a single parameter as its own top-level variable (no export of the
// program calls them): an N x 1 scalar named by caption and unit, in the display units,
// and an M x R x N profile as the group structure holds it.
TEST_F(MatExportTest, ASingleParameterIsWrittenAsItsOwnVariable) {
    // Writes the two variables in the given units and returns the file. The unit system stays set
    // in the catalog afterwards, so a later Export uses it too.
    auto write = [&](int units) {
        catalog.unitSystem = units;
        const CatalogExportValues values(catalog);
        MatExporter exporter;
        exporter.Init(values, nullptr, true);
        exporter.SetCreatedOn(1000000000);
        MemoryFileStream out;
        // WriteFile is not used here, so the file inside the exporter has to be opened and closed
        // by hand. Close must come before the bytes are read, as the last variables may still be
        // in the buffer.
        EXPECT_TRUE(exporter.File().Open(&out, 1 << 16, 1 << 15));
        const RiverExportRecords records(transect->listB);
        EXPECT_TRUE(exporter.WriteParameterVariable(10005, records));  // Temperature
        EXPECT_TRUE(exporter.WriteProfileVariable(10001, records, 4));  // Velocity
        // No entry, and a scalar asked for as a profile: nothing is written.
        EXPECT_FALSE(exporter.WriteParameterVariable(10999, records));
        EXPECT_FALSE(exporter.WriteProfileVariable(10005, records, 4));
        EXPECT_TRUE(exporter.File().Close());
        return out.Bytes();
    };
    const MatWalk metric(write(kUnitsMetric));
    ASSERT_TRUE(metric.ok) << metric.reason;
    // The list is complete, so it also shows that the two refused calls left nothing behind in the
    // file.
    EXPECT_EQ(metric.Names(), (std::vector<std::string>{"Temperature_degC", "Velocity_m_s"}));
    const MatNode& celsius = *metric.Find("Temperature_degC");
    EXPECT_EQ(celsius.cls, mxDOUBLE_CLASS);
    EXPECT_EQ(celsius.dims, (std::vector<int32_t>{3, 1}));
    const MatNode& velocity = *metric.Find("Velocity_m_s");
    EXPECT_EQ(velocity.dims, (std::vector<int32_t>{4, 4, 3}));
    // The same values as the structure of the whole export.
    const MatWalk whole(Export(transect->listB));
    ASSERT_TRUE(whole.ok) << whole.reason;
    EXPECT_EQ(velocity.data, whole.Find("WaterTrack")->Field("Velocity")->data);
    EXPECT_EQ(celsius.data, whole.Find("System")->Field("Temperature")->data);

    const MatWalk english(write(kUnitsEnglish));
    ASSERT_TRUE(english.ok) << english.reason;
    const MatNode* fahrenheit = english.Find("Temperature_degF");
    ASSERT_NE(fahrenheit, nullptr);
    // Temperature needs the offset as well as the factor: 10 degrees C would be 50 degrees F. The
    // narrow tolerance also rules out rounding to two decimals.
    for (size_t s = 0; s < 3; ++s)
        EXPECT_NEAR(fahrenheit->Double(s), celsius.Double(s) * 1.8 + 32.0, 1e-9) << s;
    ASSERT_NE(english.Find("Velocity_ft_s"), nullptr);
    EXPECT_NEAR(english.Find("Velocity_ft_s")->Double(0), velocity.Double(0) * 3.28084, 1e-6);
}

TEST_F(MatExportTest, AGermanUserLanguageAndLocaleGiveTheSameBytes) {
    // Taken before the locale changes, as the reference for the comparison.
    const std::string english = Export(transect->listB);
    ProcessLocale german(kDecimalCommaLocale);
    // The locale may not be installed on the machine, and without it the comparison would prove
    // nothing about decimal commas, so the test is skipped and not passed.
    if (!german.Active()) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    // Captions and number formats could both change now. A translated field name or a decimal
    // comma anywhere in the file would make the bytes differ.
    catalog.SetLanguage(6);
    const std::string other = Export(transect->listB);
    catalog.SetLanguage(0);
    EXPECT_EQ(other, english);
}

}  // namespace
}  // namespace tessaro
