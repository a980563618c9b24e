// The calibration verdict and detail texts from a score, and the result and log files.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "base/localizer.h"
#include "compass/compass_cal_report.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

// Converts the wide text to UTF-8 so that both forms can be compared with the same std::string
// literals.
std::string Narrow(const std::u16string& s) { return Utf16ToUtf8(s); }

// Both texts of one verdict, with the score as the formatter left it.
struct Verdict {
    std::string narrow;
    std::string wide;
    CompassCalScore score;
};

// The formatter takes the score by reference and may correct it, so the local copy is stored after
// the call, not before. The flag sets the line break of the wide text.
Verdict RunVerdict(CompassCalScore score, bool crlf = true) {
    CompassCalReport report;
    Verdict v;
    std::u16string wide;
    report.FormatVerdict(score, v.narrow, wide, crlf);
    v.wide = Narrow(wide);
    v.score = score;
    return v;
}

// H and V stay 0 throughout because the verdict depends on Q and M. The rows sit near the limits:
// M 20 passes plainly, 20.5 and 30 add the advice to repeat, and 31 fails even with Q 9. With Q 2
// the line about interference is left out.
TEST(CompassCalVerdict, ExamplesOfTheScoreClasses) {
    struct Case {
        int32_t q;
        float m;
        const char* narrow;
    };
    const Case cases[] = {
        {8, 20.0f,
         "Results: PASS\r\nScore is sufficient for good compass accuracy.\r\nMagnetic interference is fairly low."},
        {8, 20.5f,
         "Results: PASS (consider repeating calibration)\r\nScore is sufficient for good compass accuracy."
         "\r\nMagnetic interference is fairly high."},
        {2, 0.0f, "Results: FAIL\r\nScore is unacceptable. Please repeat the calibration."},
        {9, 5.0f, "Results: PASS\r\nScore is excellent.\r\nMagnetic interference is very low."},
        {5, 30.0f,
         "Results: PASS (consider repeating calibration)\r\nScore is fair. This is acceptable for fixed or boat "
         "measurements.\r\nMagnetic interference is fairly high."},
        {9, 31.0f, "Results: FAIL\r\nScore is excellent.\r\nMagnetic interference is very high."},
    };
    for (const Case& c : cases) {
        const Verdict v = RunVerdict(CompassCalScore{0, 0, c.q, c.m});
        EXPECT_EQ(v.narrow, c.narrow) << "Q" << c.q << " M" << c.m;
        EXPECT_EQ(v.wide, c.narrow) << "Q" << c.q << " M" << c.m;  // English tables, CR LF
    }
}

// A value outside its range becomes the worst one, not the nearest: Q 12 turns into 0, and M -1
// into 100. A faulty score can therefore not come out as a pass.
TEST(CompassCalVerdict, ClampsTheScoreInPlace) {
    Verdict v = RunVerdict(CompassCalScore{0, 0, 9, 130.0f});
    EXPECT_EQ(v.score.m, 100.0f);
    // rfind with position 0 matches at the start of the string alone, so this is a prefix test.
    EXPECT_EQ(v.narrow.rfind("Results: FAIL", 0), 0u);
    v = RunVerdict(CompassCalScore{0, 0, 12, 5.0f});
    EXPECT_EQ(v.score.q, 0);
    EXPECT_EQ(v.narrow, "Results: FAIL\r\nScore is unacceptable. Please repeat the calibration.");
    v = RunVerdict(CompassCalScore{0, 0, 8, -1.0f});
    EXPECT_EQ(v.score.m, 100.0f);
}

// The flag reaches the wide text alone; the narrow one keeps CR LF in both settings.
TEST(CompassCalVerdict, WideTextUsesCarriageReturnAloneWhenFlagClear) {
    const Verdict v = RunVerdict(CompassCalScore{0, 0, 9, 5.0f}, false);
    EXPECT_EQ(v.wide, "Results: PASS\rScore is excellent.\rMagnetic interference is very low.");
    EXPECT_EQ(v.narrow, "Results: PASS\r\nScore is excellent.\r\nMagnetic interference is very low.");
}

TEST(CompassCalVerdict, BoundedBuffersTakeWhatFitsOfTheSameTexts) {
    CompassCalReport report;
    CompassCalScore score{0, 0, 9, 5.0f};
    // "Results: PASS" has 13 characters, so 14 leaves exactly the place for the terminator. The
    // wide buffer of 8 likewise holds the 7 characters of "Results" and its terminator.
    char narrow[14];
    char16_t wide[8];
    // The wide size is given in elements. sizeof would give the bytes, twice as many, and let the
    // formatter write past the end.
    report.FormatVerdict(score, narrow, sizeof narrow, wide, std::size(wide), true);
    EXPECT_STREQ(narrow, "Results: PASS");
    EXPECT_EQ(std::u16string(wide), u"Results");

    // Buffers of this size must hold the longest details text tested here whole, since the results
    // are compared with the unbounded strings.
    char full[kCompassReportChars];
    char16_t fullWide[kCompassReportChars];
    report.FormatDetails(score, full, sizeof full, fullWide, std::size(fullWide), true, 90);
    std::string details;
    std::u16string detailsWide;
    report.FormatDetails(score, details, detailsWide, true, 90);
    EXPECT_EQ(full, details);
    EXPECT_EQ(fullWide, detailsWide);
    // A null narrow buffer is accepted with size 0, and a wide buffer of one element receives just
    // the terminator.
    report.FormatDetails(score, nullptr, 0, fullWide, 1, true, 90);  // nothing to hold
    EXPECT_EQ(fullWide[0], u'\0');
}

// The narrow and wide forms of one details text, the wide one converted to UTF-8.
struct Details {
    std::string narrow;
    std::string wide;
};

// Formats the details for a score and a duration in seconds. The duration belongs to the outcome,
// so a good score can still fail through it.
Details RunDetails(CompassCalScore score, uint32_t seconds, bool crlf = true) {
    CompassCalReport report;
    Details d;
    std::u16string wide;
    report.FormatDetails(score, d.narrow, wide, crlf, seconds);
    d.wide = Narrow(wide);
    return d;
}

// These sentences are shared by the expected texts below. This one holds two lines joined by CR
// LF, which matters when the wide form is built with another break.
constexpr char kReduce[] =
    "Magnetic influence needs to be reduced in order to calibrate compass.\r\n"
    "a.Consider calibrating compass in another physical location away from any large ferrous objects above/below "
    "the water surface (i.e. reinforced concrete piers or bridges, large metal boats/buildings, pipelines, large "
    "ships, etc...).";
// Follows kKeep on a line of its own after a pass, but in a failure it is joined to kReduce with a
// space, in the narrow form alone.
constexpr char kSimilar[] =
    "Measurements should be made in locations with similar magnetic influences as the location of the compass "
    "calibration.";
// Closes the advice on reducing magnetic influence, on its own line in both forms.
constexpr char kSmall[] =
    "b.Check area in vicinity of instrument for smaller ferrous objects (i.e. hand tools, hardware, cell phones, "
    "keys, etc...) and remove those objects or increase the distance between the small ferrous objects and "
    "instrument.";
// The first recommendation after a plain pass; after a pass with low pitch/roll it comes second.
constexpr char kKeep[] =
    "Avoid any changes to the instrument setup or its orientation to the magnetic influences detected during the "
    "compass calibration.";

// V 4 is low but M 45 is still tolerated, so the run passes with a caution and the advice on
// pitch/roll comes first. The whole text is compared, which also fixes the order of the lines:
// outcome, duration, M, Q, H, V, recommendations.
TEST(CompassCalDetails, PassWithCautionAtLowPitchRoll) {
    const Details d = RunDetails(CompassCalScore{8, 4, 7, 45.0f}, 90);
    EXPECT_EQ(d.narrow, std::string("Passed Calibration\r\nCAUTION\r\nCalibration duration = 90 seconds\r\n"
                                    "M45.00 = Magnetic influence is acceptable\r\n"
                                    "Q7 = Magnetic field is uniform\r\n"
                                    "H8 = Complete horizontal rotation\r\n"
                                    "V4 = Low pitch/roll\r\n"
                                    "Recommendation(s):\r\n"
                                    "Measurements should be made with low pitch/roll OR repeat calibration with "
                                    "more pitch/roll.\r\n") +
                            kKeep + "\r\n" + kSimilar);
    EXPECT_EQ(d.wide, d.narrow);  // the same sentences in US English with CR LF
}

TEST(CompassCalDetails, FailureRecommendationsDifferBetweenNarrowAndWide) {
    // V = 6, M = 60: the detail line says acceptable while the outcome fails.
    const Details d = RunDetails(CompassCalScore{7, 6, 7, 60.0f}, 90, false);
    // The percent sign marks a line break and occurs nowhere else in the text, so one block can
    // serve both forms.
    const std::string block =
        "Calibration duration = 90 seconds%M60.00 = Magnetic influence is acceptable%"
        "Q7 = Magnetic field is uniform%H7 = Complete horizontal rotation%V6 = High pitch/roll%"
        "Recommendation(s):%";
    // Builds the expected text for one form: the narrow one has CR LF and the extra sentence, the
    // wide one a lone CR without it.
    auto joined = [&](const std::string& lineBreak, bool narrowForm) {
        std::string b = block;
        // The search resumes at the break just inserted; since that contains no percent sign, the
        // loop moves on and ends.
        for (size_t at = b.find('%'); at != std::string::npos; at = b.find('%', at)) b.replace(at, 1, lineBreak);
        std::string rec = kReduce;
        if (narrowForm) rec += std::string(" ") + kSimilar;
        // kReduce holds "\r\n" between its two sentences; the wide form uses its own break.
        const size_t cut = rec.find("\r\n");
        // kReduce holds a single CR LF and kSimilar none, so one replacement is enough. For the
        // narrow form it changes nothing.
        rec.replace(cut, 2, lineBreak);
        return "Failed Calibration. Please Repeat Calibration!" + lineBreak + b + rec + lineBreak + kSmall;
    };
    EXPECT_EQ(d.narrow, joined("\r\n", true));
    EXPECT_EQ(d.wide, joined("\r", false));
}

// Shows which rule decides when several could apply. Duration comes before the scores: 59 and 121
// seconds fail with perfect values, while 60 and 120 are still inside.
TEST(CompassCalDetails, OutcomeRulesInOrder) {
    struct Case {
        const char* legend;
        CompassCalScore score;
        uint32_t seconds;
        bool passed;
        bool caution;
        const char* firstRecommendation;
    };
    // With Q 6 the advice depends on M: 61 asks for less magnetic influence, 10 for a uniform
    // field. With V 6, M 15 passes plainly and M 45 adds a caution.
    const Case cases[] = {
        {"59 s fails even when perfect", {9, 9, 9, 0}, 59, false, false,
         "The required duration of the compass calibration is between 1 and 2 minutes."},
        {"121 s fails", {9, 9, 9, 0}, 121, false, false,
         "The required duration of the compass calibration is between 1 and 2 minutes."},
        {"60 s goes on to the rules", {9, 9, 9, 0}, 60, true, false, kKeep},
        {"120 s goes on to the rules", {9, 9, 9, 0}, 120, true, false, kKeep},
        {"incomplete rotation", {6, 9, 9, 0}, 90, false, false,
         "Repeat calibration with two complete horizontal rotations. The required duration of the compass "
         "calibration is between 1 and 2 minutes."},
        {"non-uniform, bad influence", {7, 6, 6, 61}, 90, false, false,
         "Magnetic influence needs to be reduced in order to calibrate compass."},
        {"non-uniform", {7, 6, 6, 10}, 90, false, false, "Repeat calibration where magnetic field is uniform."},
        {"low pitch/roll at M 100 fails", {7, 4, 7, 100}, 90, false, false,
         "Magnetic influence needs to be reduced in order to calibrate compass."},
        {"high pitch/roll M 45 cautions", {7, 6, 7, 45}, 90, true, true, kKeep},
        {"high pitch/roll M 15 passes plainly", {7, 6, 7, 15}, 90, true, false, kKeep},
    };
    for (const Case& c : cases) {
        const Details d = RunDetails(c.score, c.seconds);
        const std::string head = c.passed ? "Passed Calibration\r\n" : "Failed Calibration. Please Repeat Calibration!\r\n";
        EXPECT_EQ(d.narrow.rfind(head, 0), 0u) << c.legend;
        EXPECT_EQ(d.narrow.find("CAUTION") != std::string::npos, c.caution) << c.legend;
        // The expected advice must stand directly after the heading. It may be just the beginning
        // of the actual text, which is why the first sentence of kReduce is enough in the table.
        const std::string rec = std::string("Recommendation(s):\r\n") + c.firstRecommendation;
        EXPECT_NE(d.narrow.find(rec), std::string::npos) << c.legend << "\n" << d.narrow;
    }
    // M exactly 100 with V below 5: the detail line says acceptable.
    EXPECT_NE(RunDetails({7, 4, 7, 100}, 90).narrow.find("M100.00 = Magnetic influence is acceptable"),
              std::string::npos);
}

// Reads in binary mode so that CR LF arrives unchanged on platforms that translate line ends. A
// file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Records the reports in the order they arrive. The text is copied into a string, so the caller's
// buffer need not outlive the call, but it must not be null.
class CountingErrors final : public IErrorHandler {
public:
    void ReportError(uint32_t code, const char* text) override {
        codes.push_back(code);
        texts.push_back(text);
    }
    std::vector<uint32_t> codes;
    std::vector<std::string> texts;
};

TEST(CompassCalLogFiles, ResultFileNamedByTimeAndSafeSerial) {
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so 4 is May and appears as 05 in the name.
    t.tm_year = 2024 - 1900;
    t.tm_mon = 4;
    t.tm_mday = 17;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    CompassCalLog log;
    // The serial could otherwise lead out of the folder: its slashes, the space and the leading
    // dot become underscores, while the second dot stays. "../SN 12/x" gives "_._SN_12_x".
    ASSERT_TRUE(log.CreateResultFile(folder.Path(), "../SN 12/x", &t));
    log.WriteText("Results: PASS\r\n");
    log.WriteText("more");
    // Closing flushes the stream; the file is read back after that. The path stays available for
    // it.
    log.CloseResult();
    // Comparing the full listing also shows that no other file or subfolder was made.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"CompassCal2024.05.17_09.05.03_sn_._SN_12_x.txt"});
    EXPECT_EQ(ReadAll(log.ResultPath()), "Results: PASS\r\nmore");
    // A new file of the same name replaces the old one.
    ASSERT_TRUE(log.CreateResultFile(folder.Path() + "/", "../SN 12/x", &t));
    log.CloseResult();
    EXPECT_EQ(ReadAll(log.ResultPath()), "");
    // The serial is cut to its first 32 characters.
    EXPECT_EQ(CompassCalResultFileName(t, std::string(40, 'A')),
              "CompassCal2024.05.17_09.05.03_sn" + std::string(32, 'A') + ".txt");
    // The day's folder is written with underscores, unlike the dots in the file name, and the path
    // ends in a slash. CreateResultFile takes a folder with or without one.
    EXPECT_EQ(CompassCalFolder("/home/u/Documents", t), "/home/u/Documents/Bravik Data/2024_05_17/CompassCal/");
}

TEST(CompassCalLogFiles, FilesThatCannotBeMadeAreReportedOnce) {
    TempFolder folder;
    // Declared before the log so that it is destroyed after it; the log is given its address.
    CountingErrors errors;
    CompassCalLog log;
    log.SetErrorHandler(&errors);
    // The parent folder does not exist and is not created on the way, so opening fails.
    EXPECT_FALSE(log.CreateResultFile(folder.File("missing/folder"), "SN1"));
    log.WriteText("goes nowhere");  // no report, no crash
    EXPECT_FALSE(log.ResultOpen());
    EXPECT_FALSE(log.OpenLog(folder.File("missing/log.txt")));
    // The second failure in a row stays silent, so a log that is tried for each entry does not
    // flood the handler.
    EXPECT_FALSE(log.OpenLog(folder.File("missing/log.txt")));
    log.WriteLog("goes nowhere");
    // Three failed openings leave two codes, one per kind of file; the writes in between add none.
    EXPECT_EQ(errors.codes, (std::vector<uint32_t>{kCompassCalErrResultFile, kCompassCalErrLogFile}));
    // After a successful opening a later failure is reported again.
    ASSERT_TRUE(log.OpenLog(folder.File("log.txt")));
    // The successful opening has reset the suppression, so the next failure brings the count to
    // three.
    log.CloseLog();
    EXPECT_FALSE(log.OpenLog(folder.File("missing/log.txt")));
    EXPECT_EQ(errors.codes.size(), 3u);
}

// Opening the log again must keep what is there, whereas CreateResultFile starts an empty file.
TEST(CompassCalLogFiles, LogEntriesAreAppended) {
    TempFolder folder;
    CompassCalLog log;
    const std::string path = folder.File("CompassCal.txt");
    for (const char* entry : {"first\r\n", "second\r\n"}) {
        ASSERT_TRUE(log.OpenLog(path));
        log.WriteLog(entry);
        log.CloseLog();
    }
    // The exact comparison shows that WriteLog adds no line break; the entries bring their own.
    EXPECT_EQ(ReadAll(path), "first\r\nsecond\r\n");
}

}  // namespace
}  // namespace tessaro
