// The results dialog without its window: it reads the text file a compass calibration
// wrote and the file a system test wrote, and forms the two result texts the summary
// report shows for measurements whose data file does not carry them.
//
// A compass file counts only when its name begins "CompassCal", a system-test file only
// when it begins "SystemTest" (letter case as written); another name is kept but the file
// is not read. A file that cannot be opened is skipped. User-interface thread only (the
// texts come from the string tables).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessaro {

// The scores of a line holding "Calibration score:": the last "M<number>Q<digit>" of
// the line, the number at most 9 characters. False (the scores untouched) when the line
// has no such score.
bool ParseCalibrationScore(std::string_view line, double& m, int& q);

// The verdict index of a system-test text: the first of "PASS", "Battery", "Compass",
// "card", "Temperature" it contains (0 to 4), else `previous`.
int SystemTestVerdict(std::string_view text, int previous);

class ResultsFiles {
public:
    static constexpr uint32_t kStringNotLoaded = 26701;
    static constexpr size_t kSystemTestBytes = 1024;

    // The file chosen for the compass calibration (its full path).
    void OpenCompassCalFile(const std::string& path);
    void OpenSystemTestFile(const std::string& path);

    bool CompassLoaded() const { return compassLoaded_; }
    bool SystemTestLoaded() const { return systemTestLoaded_; }
    double MScore() const { return m_; }
    int QScore() const { return q_; }
    int Verdict() const { return verdict_; }
    // The verdict's text (string 26287 to 26291).
    std::string VerdictText() const;
    // The texts OK stores (UTF-8, "\r" between lines); "Not Loaded" without a file.
    std::string CompassText() const;
    std::string SystemTestText() const;

private:
    bool compassLoaded_ = false;
    bool systemTestLoaded_ = false;
    double m_ = 0.0;
    int q_ = 0;
    int verdict_ = 0;
    std::string compassName_;
    std::string systemTestName_;
};

}  // namespace tessaro
