// The ASCII tables: golden files of a small processed transect in both unit systems,
// and the rules each golden file shows spelled out (carriage returns only, "#N/A",
// "InValid", numbers without grouping commas, the degree sign in 8-bit text).
#include "reports/ascii_exporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "base/memory_stream.h"
#include "tests/reports/export_fixture.h"
#include "tests/support/export_text.h"
#include "tests/support/process_locale.h"

namespace tessaro {
namespace {

std::string Golden(const std::string& name) {
    std::ifstream in(std::string(TESSARO_REPORTS_DATA) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Regenerates the golden files instead of comparing (TESSARO_UPDATE_GOLDEN=1); the
// result is read and checked by hand before it is committed.
bool UpdateGolden() { return std::getenv("TESSARO_UPDATE_GOLDEN") != nullptr; }

void ExpectGolden(const std::string& name, const std::string& bytes) {
    if (UpdateGolden()) {
        std::ofstream(std::string(TESSARO_REPORTS_DATA) + "/" + name, std::ios::binary) << bytes;
        return;
    }
    EXPECT_EQ(bytes, Golden(name)) << name;
}

struct Tables {
    std::string velocity, snr, summary;
};

class AsciiExportTest : public ::testing::Test {
protected:
    Tables Export(const SampleList& samples, int units) {
        catalog.unitSystem = units;
        const CatalogExportValues values(catalog);
        const AsciiExporter exporter(values);
        MemoryFileStream vel, snr, sum;
        EXPECT_TRUE(exporter.WriteVelocityTable(vel, samples, transect->setup, nullptr));
        EXPECT_TRUE(exporter.WriteSnrTable(snr, samples, transect->setup, nullptr));
        EXPECT_TRUE(exporter.WriteSummaryTable(sum, samples, transect->setup, nullptr));
        return {vel.Bytes(), snr.Bytes(), sum.Bytes()};
    }

    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    std::unique_ptr<TransectData> transect = MakeExportTransect();
};

using test::Fields;
using test::Lines;

TEST_F(AsciiExportTest, GoldenTablesInBothUnitSystems) {
    const Tables metric = Export(transect->listB, kUnitsMetric);
    ExpectGolden("transect_metric.vel", metric.velocity);
    ExpectGolden("transect_metric.snr", metric.snr);
    ExpectGolden("transect_metric.sum", metric.summary);
    const Tables english = Export(transect->listB, kUnitsEnglish);
    ExpectGolden("transect_english.vel", english.velocity);
    ExpectGolden("transect_english.snr", english.snr);
    ExpectGolden("transect_english.sum", english.summary);
}

TEST_F(AsciiExportTest, TheRulesTheGoldenFilesShow) {
    const Tables t = Export(transect->listB, kUnitsMetric);
    for (const std::string* table : {&t.velocity, &t.snr, &t.summary}) {
        // One carriage return after each line (the title and three samples), no line feed.
        EXPECT_EQ(std::count(table->begin(), table->end(), '\r'), 4);
        EXPECT_EQ(table->find('\n'), std::string::npos);
        EXPECT_EQ(table->back(), '\r');
    }
    const auto vel = Lines(t.velocity);
    ASSERT_EQ(vel.size(), 4u);
    const size_t columns = Fields(vel[0]).size();
    EXPECT_EQ(columns, 7u + 4u * 7u);
    EXPECT_EQ(Fields(vel[0])[7], "Cell1 Location (m)");
    EXPECT_EQ(Fields(vel[0])[8], "Cell1 Ve (m/s)");
    for (const auto& line : vel) EXPECT_EQ(Fields(line).size(), columns) << line;

    const auto first = Fields(vel[1]);
    EXPECT_EQ(first[0], "2048");  // no grouping comma
    EXPECT_EQ(first[2], "1MHz");  // the water mode's first word, whole
    EXPECT_EQ(first[3], "IC");
    // Sample 1's processed profile has two cells: cells 3 and 4 are "#N/A" throughout.
    const auto second = Fields(vel[2]);
    for (size_t f = 7; f < 7 + 14; ++f) EXPECT_NE(second[f], "#N/A") << f;
    for (size_t f = 7 + 14; f < columns; ++f) EXPECT_EQ(second[f], "#N/A") << f;
    // Sample 2: the invalid water mode keeps its field count; its invalid cell 1 (the
    // second) is "#N/A" in the location and every value.
    const auto third = Fields(vel[3]);
    EXPECT_EQ(third[2], "InValid");
    EXPECT_EQ(third[3], "");
    for (size_t f = 14; f < 21; ++f) EXPECT_EQ(third[f], "#N/A") << f;
    EXPECT_NE(third[7], "#N/A");

    // The position in degrees, minutes and seconds carries the 8-bit degree sign.
    const auto sum = Lines(t.summary);
    ASSERT_EQ(sum.size(), 4u);
    EXPECT_EQ(Fields(sum[0]).size(), 22u);
    const std::string latitude = Fields(sum[1])[5];
    EXPECT_NE(latitude.find('\xB0'), std::string::npos) << latitude;
    EXPECT_NE(latitude.find('\''), std::string::npos);
    EXPECT_NE(latitude.find('"'), std::string::npos);
}

TEST_F(AsciiExportTest, EmptyListsAndTheCellColumnCount) {
    SampleList none;
    const Tables empty = Export(none, kUnitsEnglish);
    EXPECT_EQ(empty.velocity,
              "Sample #,Date/Time,Frequency (MHz),Profile Type,Depth (ft),Cell Size (ft),Cell "
              "Start (ft)\r");
    EXPECT_EQ(empty.snr, empty.velocity);
    EXPECT_EQ(Lines(empty.summary).size(), 1u);

    // A Good Cell Index of 0 everywhere leaves one cell group.
    for (int i = 0; i < transect->listB.Count(); ++i)
        transect->listB.At(i)->processed.Current()->lastGoodCell = 0;
    const CatalogExportValues values(catalog);
    EXPECT_EQ(AsciiExporter(values).CellColumns(transect->listB), 1);
    const Tables one = Export(transect->listB, kUnitsMetric);
    EXPECT_EQ(Fields(Lines(one.snr)[0]).size(), 7u + 4u);
    EXPECT_EQ(Fields(Lines(one.snr)[0]).back(), "Cell1 SNR4 (db)");
}

TEST(AsciiFields, CellTexts) {
    EXPECT_EQ(AsciiExporter::FormatCellLocation(2, 0.5, 0.3, false), "1.25");
    EXPECT_EQ(AsciiExporter::FormatCellLocation(2, 0.5, 0.25, true), "#N/A");
    EXPECT_EQ(AsciiExporter::FormatCellValue(-1234.56789, false), "-1234.568");
    EXPECT_EQ(AsciiExporter::FormatCellValue(1.0, true), "#N/A");
}

TEST_F(AsciiExportTest, AGermanUserLanguageAndLocaleGiveTheSameBytes) {
    const Tables english = Export(transect->listB, kUnitsMetric);
    ProcessLocale german(kDecimalCommaLocale);
    if (!german.Active()) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    catalog.SetLanguage(6);
    const Tables other = Export(transect->listB, kUnitsMetric);
    EXPECT_EQ(other.velocity, english.velocity);
    EXPECT_EQ(other.snr, english.snr);
    EXPECT_EQ(other.summary, english.summary);
    EXPECT_EQ(Localizer::CurrentLanguageId(), localizer.LanguageId());  // nothing switched
    catalog.SetLanguage(0);
}

}  // namespace
}  // namespace tessaro
