// The results dialog's files without its window: the score line of a compass
// calibration file, the verdict of a system-test file, and the texts OK stores.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/localizer.h"
#include "dialogs/results_files.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

// Checks the two parsers on plain strings first, then ResultsFiles on real files in a temporary
// folder. There a file passes a check of its name, is read and parsed, and its scores or verdict
// come back together with the text to store. Compass files are written as plain bytes and
// system-test files as UTF-16 with a byte order mark. A refused or missing file leaves its part
// not loaded, with "Not Loaded" as the text.
TEST(CalibrationScore, IsTheLastBoundedMNumberQDigitOfTheLine) {
    struct Case {
        const char* line;
        bool found;
        double m;
        int q;
    } cases[] = {
        {"Calibration score: M12.34Q3H1V2", true, 12.34, 3},
        {"Calibration score: H9V9M0.5Q9", true, 0.5, 9},
        {"Calibration score: M1Q2 then M3.5Q4", true, 3.5, 4},
        {"Calibration score: Q3M12", false, 0, 0},          // Q before M: no score
        {"Calibration score: M12.34", false, 0, 0},         // no Q
        {"Calibration score: M1234567890Q3", false, 0, 0},  // M text longer than 9
        {"Calibration score: MQ3", false, 0, 0},
        {"score: M12.34Q3", false, 0, 0},  // not a score line
    };
    for (const Case& c : cases) {
        // No row expects -1, so a parser that wrote to its outputs on a line without a score would
        // be caught.
        double m = -1;
        int q = -1;
        EXPECT_EQ(ParseCalibrationScore(c.line, m, q), c.found) << c.line;
        if (!c.found) {
            EXPECT_EQ(m, -1) << c.line;  // untouched
            continue;
        }
        EXPECT_DOUBLE_EQ(m, c.m) << c.line;
        EXPECT_EQ(q, c.q) << c.line;
    }
}

TEST(SystemTestVerdict, TakesTheFirstKeywordOfTheTable) {
    struct Case {
        const char* text;
        int verdict;
    } cases[] = {
        {"Result: PASS", 0},
        {"Battery low; Compass fine", 1},
        {"Battery FAIL ... PASS", 0},  // PASS anywhere wins
        {"SD card error", 3},
        {"Temperature sensor", 4},
        {"Compass error", 2},
        {"pass battery", 7},  // letter case as written: none found, the previous index stays
    };
    // 7 is passed as the previous index and is no verdict in the table, so getting it back proves
    // that no keyword matched.
    for (const Case& c : cases) EXPECT_EQ(SystemTestVerdict(c.text, 7), c.verdict) << c.text;
}

class ResultsFilesTest : public ::testing::Test {
protected:
    ResultsFilesTest() { localizer.SetLanguage(0); }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = folder.Path() + "/" + name;
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // file before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Utf16(const std::string& ascii) {
        std::string out = "\xFF\xFE";
        // Little-endian order, low byte first; the zero high byte is right for ASCII only. The
        // braces make a string of two characters, where parentheses would mean a repeat count.
        for (char c : ascii) out += std::string{c, '\0'};
        return out;
    }
    Localizer localizer;
    TempFolder folder;
    ResultsFiles files;
};

TEST_F(ResultsFilesTest, ACompassFileGivesItsScoresAndText) {
    // Two score lines: the later one, M12.34Q3, must replace M3Q1.
    files.OpenCompassCalFile(Write("CompassCal2024.05.17_sn42.txt",
                                   "Compass calibration\r\nCalibration score: M3Q1\r\n"
                                   "Calibration score: M12.34Q3H1V2\r\n"));
    ASSERT_TRUE(files.CompassLoaded());
    EXPECT_DOUBLE_EQ(files.MScore(), 12.34);  // M keeps its decimals
    EXPECT_EQ(files.QScore(), 3);
    const std::string text = files.CompassText();
    EXPECT_EQ(text.rfind("File name: CompassCal2024.05.17_sn42.txt\r\r", 0), 0u) << text;
    // 29 characters are the two CRs plus the 27 of the score line, which is rebuilt without the
    // file's H1V2 tail.
    EXPECT_EQ(text.substr(text.size() - 29), "\r\rCalibration score: M12.34Q3") << text;
}

TEST_F(ResultsFilesTest, OnlyFilesNamedByTheirToolAreRead) {
    // The content holds a valid score, so only the lower-case "c" in the name can cause the
    // refusal.
    files.OpenCompassCalFile(Write("compassCal.txt", "Calibration score: M1Q1"));
    EXPECT_FALSE(files.CompassLoaded());
    EXPECT_EQ(files.CompassText(), "Not Loaded");
    files.OpenSystemTestFile(Write("systemtest.txt", Utf16("FAIL Battery")));
    EXPECT_FALSE(files.SystemTestLoaded());
    EXPECT_EQ(files.SystemTestText(), "Not Loaded");
    files.OpenCompassCalFile(folder.Path() + "/CompassCal_missing.txt");  // cannot be opened
    EXPECT_FALSE(files.CompassLoaded());
}

TEST_F(ResultsFilesTest, ASystemTestFileGivesItsVerdict) {
    // The word "Battery" gives verdict 1, not the 11.2: the parser test above gets 1 from a text
    // without a voltage.
    files.OpenSystemTestFile(Write("SystemTest_1.txt", Utf16("Battery voltage 11.2 V: FAIL")));
    ASSERT_TRUE(files.SystemTestLoaded());
    EXPECT_EQ(files.Verdict(), 1);
    EXPECT_EQ(
        files.SystemTestText(),
        "File name: SystemTest_1.txt\r\rSystem Test: FAIL\rBattery voltage is less than 12 volts");
    // Opened on the same object, so the earlier verdict 1 must give way to 0, although "Battery"
    // occurs here too.
    files.OpenSystemTestFile(Write("SystemTest_2.txt", Utf16("Battery ok ... PASS")));
    EXPECT_EQ(files.Verdict(), 0);
    EXPECT_EQ(files.VerdictText(), "System Test: PASS");
}

}  // namespace
}  // namespace tessaro
