// The instrument's built-in test ("River_BIT") as the "System Test" dialog runs it: the
// verdict of the result block, the status line and the report text, the report file
// (UTF-16LE without a byte-order mark, "<documents>/Bravik Data/<yyyy>_<mm>_<dd>/
// SystemTest/SystemTest<yyyymmddhhmmss>.txt"), and the results stored in the setup's
// system-results block of instruments with the longer setup record.
//
// SystemTestRun drives one test: Start sends "River_BIT" and creates the report; Poll,
// called from the dialog's timer, takes the result only when it is there (it never
// waits), so the window stays responsive; Stop ends a test that got no result with the
// "Incomplete" report.
//
// User-interface thread; the connection, the command object and the setup model are
// borrowed for the run's lifetime.
#pragma once

#include <cstdint>
#include <string>

#include "base/file.h"

namespace tessaro {

class IStatusHandler;
class RiverDataCollector;
class SetupModel;
class SystemConnection;

enum SystemTestResult : uint8_t {
    kSystemTestNotRun = 0,
    kSystemTestPass = 1,
    kSystemTestBattery = 2,
    kSystemTestCompass = 3,
    kSystemTestSdCard = 4,
    kSystemTestTemperature = 5,
    kSystemTestIncomplete = 6,
};

// The first four 16-bit fields of the 30-byte result block (a flag of 1: that part failed).
struct SystemTestData {
    int16_t battery = 0;  // volts x 10
    int16_t sdCard = 0;
    int16_t compass = 0;
    int16_t temperature = 0;
};
SystemTestData DecodeSystemTestData(const uint8_t* block, uint32_t size);

// PASS at 12 whole volts or more with no flag set; below 12 V the battery fails (before
// any flag); otherwise the first flag set: compass, SD card, temperature sensor.
SystemTestResult SystemTestVerdict(const SystemTestData& data);
// The status line's string id of a result (26284 for "not run").
uint32_t SystemTestStatusString(SystemTestResult result);
// The report's text for the serial number, CR LF between lines.
std::u16string SystemTestReportText(SystemTestResult result, const std::string& serial);
// "<documents>/Bravik Data/<yyyy>_<mm>_<dd>/SystemTest/" of a local date.
std::string SystemTestFolder(const std::string& documentsFolder, int year, int month, int day);

inline constexpr uint32_t kStringSystemTestCaption = 26283;
inline constexpr uint32_t kStringPressStart = 26284;
inline constexpr uint32_t kStringTestStarted = 26285;
inline constexpr uint32_t kStringTestIncomplete = 26286;
inline constexpr uint32_t kStringTestStart = 26292;
inline constexpr uint32_t kStringTestStop = 26293;
inline constexpr uint32_t kStringTestRepeat = 26395;
inline constexpr uint32_t kStringUseLastTest = 27195;
// The results could not be sent to the instrument.
inline constexpr uint32_t kStringResultsNotSent = 29961;
// Above this setup layout length the results block exists.
inline constexpr uint16_t kSystemResultsLayout = 150;

class SystemTestRun {
public:
    enum class State { kIdle, kRunning, kFinished, kIncomplete };

    // documentsFolder: where "Bravik Data" lies; version: the setup layout length.
    SystemTestRun(SystemConnection& connection, RiverDataCollector& commands,
                  IStatusHandler* status, SetupModel* setup, uint16_t version, std::string serial,
                  std::string documentsFolder);
    ~SystemTestRun();
    SystemTestRun(const SystemTestRun&) = delete;
    SystemTestRun& operator=(const SystemTestRun&) = delete;

    // Creates the report and sends "River_BIT"; false when the instrument did not take
    // the command (the state stays running, so Stop writes the incomplete report).
    bool Start();
    // True once a result was taken (verdict, report written and closed, results stored
    // and sent); false while none is there.
    bool Poll();
    // Ends a running test: "Incomplete" report, result 6.
    void Stop();

    State GetState() const { return state_; }
    bool Running() const { return state_ == State::kRunning; }
    SystemTestResult Result() const { return result_; }
    const SystemTestData& Data() const { return data_; }
    const std::string& ReportPath() const { return reportPath_; }
    bool ReportCreated() const { return reportCreated_; }
    // After a result on a layout with the results block: whether they reached the
    // instrument (true when there was nothing to send).
    bool ResultsSent() const { return resultsSent_; }

private:
    void WriteReport(SystemTestResult result);
    bool StoreResults();

    SystemConnection& connection_;
    RiverDataCollector& commands_;
    IStatusHandler* status_;
    SetupModel* setup_;
    uint16_t version_;
    std::string serial_;
    std::string documents_;
    File report_;
    std::string reportPath_;
    bool reportCreated_ = false;
    State state_ = State::kIdle;
    SystemTestResult result_ = kSystemTestNotRun;
    SystemTestData data_;
    bool resultsSent_ = true;
};

// Writes the system results of the setup into its results record and sends it to the
// instrument, up to 3 attempts; false when the record is missing or no attempt got
// through.
bool SendSystemResults(SystemConnection& connection, IStatusHandler* status, SetupModel& setup,
                       uint16_t version);

}  // namespace tessaro
