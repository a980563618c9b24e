// The discharge summary's ".dis" text file from a measurement of four transects (see
// summary_fixture.h): golden files in US English and with a decimal comma, the rules
// they show checked by name, the cell wrapping of the page, and a write that fails on a
// full disk leaving no file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reports/summary_report.h"
#include "tests/reports/summary_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

// The line of the text that starts with the label, without its line break.
std::string LineOf(const std::string& text, const std::string& label) {
    const size_t at = text.find("\r\n" + label);
    if (at == std::string::npos) return std::string();
    const size_t end = text.find("\r\n", at + 2);
    return text.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
}

TEST(SummaryWrapCellText, CutsByTheCountOfSeparators) {
    struct Case {
        const char* text;
        const char* wrapped;
    } cases[] = {
        {"1234.6789", "1234.6789"},                                // 9 characters, limit 9
        {"1,234,567.890", "1,234,567.8\r90"},                      // 13 characters, limit 11
        {"1,234,567.890123456789", "1,234,567.8\r90123456789\r"},  // 22: ends with CR
        {"--", "--"},
    };
    for (const Case& c : cases) EXPECT_EQ(SummaryReport::WrapCellText(c.text), c.wrapped) << c.text;
}

class SummaryTextTest : public ::testing::Test, public SummaryFixture {};

TEST_F(SummaryTextTest, TheTextFileMatchesItsGoldenFileAndShowsTheRules) {
    const std::string text = MakeReport()->TextFile();
    EXPECT_EQ(text, SummaryGolden("summary_en_us.dis", text));

    // No line break before the first line or after the last.
    EXPECT_EQ(text.rfind("Discharge Measurement Summary\r\nDate Measured: ", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 47), "Report generated using Bravik Tessaro Dido v4.2");
    EXPECT_NE(text.substr(text.size() - 2), "\r\n");
    // The date of the list's last entry, excluded as it is.
    EXPECT_NE(LineOf(text, "Date Measured: ").find("May 18, 2024"), std::string::npos);
    // Serial numbers differing in case only carry no mark; the firmware versions differ.
    EXPECT_EQ(LineOf(text, "Serial Number"), "Serial Number;Rio-0042");
    EXPECT_EQ(LineOf(text, "Firmware Version"), "Firmware Version;4.12*");
    EXPECT_EQ(LineOf(text, "Transducer Depth"), "Transducer Depth (m); 0.25*");
    // Transect lines: numbers 1 and 3, the whole Start Edge text, a TAB after every field.
    const std::string first = LineOf(text, "1\tBridge_000.tsdr\t");
    EXPECT_EQ(first.rfind("1\tBridge_000.tsdr\tLeft Bank\t", 0), 0u) << first;
    EXPECT_EQ(first.back(), '\t');
    EXPECT_NE(LineOf(text, "3\tBridge_002.tsdr\tRight Bank\t"), "");
    EXPECT_EQ(LineOf(text, "2\t"), "");
    EXPECT_EQ(LineOf(text, "Transect\tFile name\t").back(), '\t');
    // Statistics lines open with four TABs; the SMBA mean stands in the corrected column.
    const std::string mean = LineOf(text, "\t\t\t\tMean\t");
    ASSERT_FALSE(mean.empty());
    EXPECT_NE(mean.find("\t2.500\t"), std::string::npos) << mean;
    EXPECT_NE(LineOf(text, "\t\t\t\tCOV\t"), "");
    // With an SMBA-corrected transect there is no Mean Speed line; Total Q is corrected.
    EXPECT_EQ(LineOf(text, "Mean Speed"), "");
    EXPECT_EQ(LineOf(text, "Total Q (m3/s)"), "Total Q (m3/s); 2.500");
    EXPECT_EQ(LineOf(text, "Comments"), "Comments; High water");
    // Latin-1: the "&" and "<" of the party stay as they are.
    EXPECT_EQ(LineOf(text, "Party"), "Party; J. Doe & R. <Roe>");
}

TEST_F(SummaryTextTest, EnglishUnitsWriteNumbersWithoutGroupingAndTheLengthsInFeet) {
    const std::string metric = MakeReport()->TextFile();
    // Transects of 700 m2: 7534.7 ft2, which the locale would group as "7,534.7".
    for (int i = 0; i < list.Count(); ++i)
        for (SummaryReferenceSlot& slot : list.GetItem(i)->record.slots) slot.area = 700.0f;
    list.UpdateStatistics();
    catalog.unitSystem = kUnitsEnglish;
    const std::string english = MakeReport()->TextFile();
    catalog.unitSystem = kUnitsMetric;
    EXPECT_EQ(LineOf(english, "Area (ft2)").rfind("Area (ft2); 7534.", 0), 0u)
        << LineOf(english, "Area (ft2)");
    const std::string row = LineOf(english, "1\tBridge_000.tsdr\t");
    EXPECT_NE(row.find("\t7534."), std::string::npos) << row;
    // No field of the file holds a grouping comma: only texts carry commas.
    for (const char* label : {"Area (ft2)", "Width (ft)", "Total Q (cfs)", "Maximum Depth",
                              "Mean Depth", "Maximum Speed"})
        EXPECT_EQ(LineOf(english, label).find(','), std::string::npos) << label;
    // The depths in feet and the speed in feet per second, the labels as they are; each
    // file rounds its own value (2 decimals of depth, 3 of speed).
    const auto value = [](const std::string& line) {
        return std::stod(line.substr(line.find("; ") + 2));
    };
    EXPECT_NEAR(value(LineOf(english, "Maximum Depth; ")),
                value(LineOf(metric, "Maximum Depth; ")) * 3.28084, 0.005 * 3.28084 + 0.005);
    EXPECT_NEAR(value(LineOf(english, "Mean Depth; ")),
                value(LineOf(metric, "Mean Depth; ")) * 3.28084, 0.005 * 3.28084 + 0.005);
    EXPECT_NEAR(value(LineOf(english, "Maximum Speed; ")),
                value(LineOf(metric, "Maximum Speed; ")) * 3.28084, 0.0005 * 3.28084 + 0.0005);
    // The locale's grouping is back for the windows once the file is made.
    EXPECT_TRUE(localizer.DigitGrouping());
}

TEST_F(SummaryTextTest, WithoutACorrectedTransectTheCorrectedColumnReadsDashesThroughout) {
    for (auto& s : sessions) s->loopCorrectionApplied = s->smbaCorrectionApplied = false;
    const std::string text = MakeReport()->TextFile();
    for (const char* label : {"\t\t\t\tMean\t", "\t\t\t\tStd Dev\t", "\t\t\t\tCOV\t"}) {
        const size_t at = text.find(label);
        ASSERT_NE(at, std::string::npos) << label;
        const std::string line = text.substr(at, text.find("\r\n", at) - at);
        // Four empty fields, the label, then the columns from Duration on: the MB
        // Corrected Total Q column (after Total Q) is field 19.
        std::vector<std::string> fields;
        for (size_t from = 0, tab; (tab = line.find('\t', from)) != std::string::npos;
             from = tab + 1)
            fields.push_back(line.substr(from, tab - from));
        ASSERT_GT(fields.size(), 19u) << line;
        EXPECT_EQ(fields[19], "--") << line;
    }
}

TEST_F(SummaryTextTest, WithADecimalCommaOnlyTheLocalizedNumbersChange) {
    catalog.SetLanguage(6);  // German, with its decimal comma
    const std::string text = MakeReport()->TextFile();
    EXPECT_EQ(text, SummaryGolden("summary_decimal_comma.dis", text));
    EXPECT_EQ(LineOf(text, "Q gesamt (m3/s)"), "Q gesamt (m3/s); 2,500");
    // Not localized: the firmware version and the COV of the summary quantities.
    EXPECT_EQ(LineOf(text, "Firmware-Version"), "Firmware-Version;4.12*");
}

TEST_F(SummaryTextTest, AFullDiskLeavesNoFile) {
    TempFolder folder;
    const std::string path = folder.Path() + "/summary.dis";
    const std::string text = MakeReport()->TextFile();
    {
        FileSizeLimit limit(512);
        ASSERT_TRUE(limit.set);
        EXPECT_FALSE(WriteSummaryTextFile(path, text));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(WriteSummaryTextFile(path, text));
    EXPECT_EQ(std::filesystem::file_size(path), text.size());
}

}  // namespace
}  // namespace tessaro
