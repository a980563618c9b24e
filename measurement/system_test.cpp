/*
 * Runs the instrument's built-in test and turns its answer into a verdict, a report file and
 * stored results. SystemTestRun::Start opens the report and sends the command; repeated Poll calls
 * then decode the block, judge it, store and send the values on longer setup layouts, and write
 * the report. Stop ends a run that got no answer. The state gates this: Poll and Stop act only
 * while a test is running and both leave that state, so the report is written at most once per
 * Start.
 */
#include "measurement/system_test.h"

#include <cstdio>
#include <cstring>

#include "base/localizer.h"
#include "base/time_base.h"
#include "catalogue/setup_model.h"
#include "measurement/river_data_collector.h"
#include "measurement/system_connection.h"
#include "platform/kernel/folders.h"

namespace tessaro {

namespace {

// Ids under which StoreResults files the values in the setup's results; the SD card flag goes
// under kIdDigital.
constexpr int32_t kIdBattery = 21008;
constexpr int32_t kIdDigital = 21009;
constexpr int32_t kIdCompass = 21010;
constexpr int32_t kIdTemperature = 21011;
constexpr int32_t kIdTime = 21012;
constexpr int kSendAttempts = 3;

// Reads the index-th 16-bit word in the machine's byte order. Index 3 needs 8 bytes; with a null
// or shorter block the field is 0, which reads as a flat battery but as an unset flag.
int16_t Field(const uint8_t* block, uint32_t size, uint32_t index) {
    if (!block || size < (index + 1) * 2) return 0;
    int16_t v = 0;
    std::memcpy(&v, block + index * 2, 2);
    return v;
}

}  // namespace

SystemTestData DecodeSystemTestData(const uint8_t* block, uint32_t size) {
    // The order follows the members of SystemTestData (SD card before compass), not the order in
    // which SystemTestVerdict checks them.
    return {Field(block, size, 0), Field(block, size, 1), Field(block, size, 2),
            Field(block, size, 3)};
}

SystemTestResult SystemTestVerdict(const SystemTestData& d) {
    // Whole volts: the fraction is dropped. 12.0 to 12.9 V without a flag passes (the
    // report says "at least 12 volts").
    const int volts = d.battery / 10;
    // A battery value of 119 gives 11 and fails here, even with flags set; 120 gives 12 and goes
    // on to the flags.
    if (volts < 12) return kSystemTestBattery;
    // Just the value 1 means failure here and below; any other value passes on to the next check.
    if (d.compass == 1) return kSystemTestCompass;
    if (d.sdCard == 1) return kSystemTestSdCard;
    if (d.temperature == 1) return kSystemTestTemperature;
    return kSystemTestPass;
}

uint32_t SystemTestStatusString(SystemTestResult result) {
    switch (result) {
        case kSystemTestPass: return 26287;
        case kSystemTestBattery: return 26288;
        case kSystemTestCompass: return 26289;
        case kSystemTestSdCard: return 26290;
        case kSystemTestTemperature: return 26291;
        case kSystemTestIncomplete: return kStringTestIncomplete;
        default: return kStringPressStart;
    }
}

std::u16string SystemTestReportText(SystemTestResult result, const std::string& serial) {
    std::string text = "Serial Number: " + serial + "\r\n\r\nSystem Test: ";
    switch (result) {
        case kSystemTestPass:
            text +=
                "PASS\r\n\r\nBattery voltage is at least 12 volts\r\nCompass is in working "
                "condition\r\nSD card is in working condition\r\nTemperature sensor is in "
                "working condition";
            break;
        case kSystemTestBattery: text += "FAIL\r\nBattery voltage is less than 12 volts"; break;
        case kSystemTestCompass: text += "FAIL\r\nCompass is not in working condition"; break;
        case kSystemTestSdCard: text += "FAIL\r\nSD card is not in working condition"; break;
        case kSystemTestTemperature:
            text += "FAIL\r\nTemperature sensor is not in working condition";
            break;
        default: text += "Incomplete"; break;
    }
    return Utf8ToUtf16(text);
}

std::string SystemTestFolder(const std::string& documentsFolder, int year, int month, int day) {
    char name[32];
    std::snprintf(name, sizeof name, "%02d_%02d_%02d", year, month, day);
    std::string folder = documentsFolder;
    // The separator is added only when needed. With an empty documents folder the path stays
    // relative and begins with "Bravik Data/".
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "Bravik Data/" + name + "/SystemTest/";
}

bool SendSystemResults(SystemConnection& connection, IStatusHandler* status, SetupModel& setup,
                       uint16_t version) {
    // The record must be filled before it is looked at or sent, since the attempts below all send
    // what this call leaves in it.
    setup.StoreResults(version);
    // A session that never read the instrument's results has no record to send.
    if (!setup.ResultsRecord().record.GetData()) return false;
    ErrorEntry slot;
    for (int i = 0; i < kSendAttempts; ++i)
        if (connection.SendSettings(setup.ResultsRecord(), slot, status)) return true;
    return false;
}

SystemTestRun::SystemTestRun(SystemConnection& connection, RiverDataCollector& commands,
                             IStatusHandler* status, SetupModel* setup, uint16_t version,
                             std::string serial, std::string documentsFolder)
    : connection_(connection), commands_(commands), status_(status), setup_(setup),
      version_(version), serial_(std::move(serial)), documents_(std::move(documentsFolder)) {}

// Only closes the file. The "Incomplete" text comes from Stop, so call Stop first when a test is
// still running.
SystemTestRun::~SystemTestRun() { report_.Close(); }

bool SystemTestRun::Start() {
    report_.Close();
    CalendarTime t{};
    TimeToCalendar(LocalTimeUs(), &t);
    const std::string folder = SystemTestFolder(documents_, t.year, t.month, t.day);
    // The folder has to exist before the file can be created in it. A failure of either does not
    // stop the test; WriteReport then simply does nothing.
    reportCreated_ =
        platform::MakeFolderPath(folder) && CreateSystemTestReport(report_, folder, &reportPath_);
    result_ = kSystemTestNotRun;
    // Stays true unless Poll stores results and the sending fails, so a run with nothing to send
    // does not look like a failed one.
    resultsSent_ = true;
    state_ = State::kRunning;
    // Whatever the instrument answered before belongs to no test of ours.
    connection_.Client().FlushReader();
    return commands_.StartSystemTest(status_);
}

bool SystemTestRun::Poll() {
    if (state_ != State::kRunning) return false;
    uint8_t block[kSystemTestDataSize] = {};
    // No answer yet: the state stays running and the next timer call asks again.
    if (!commands_.GetSystemTestData(block, nullptr, 0)) return false;
    data_ = DecodeSystemTestData(block, sizeof block);
    result_ = SystemTestVerdict(data_);
    state_ = State::kFinished;
    // Layout 150 itself has no results block, 151 does. A failed sending changes neither the
    // verdict nor the report, which is written afterwards in either case.
    if (setup_ && version_ > kSystemResultsLayout) resultsSent_ = StoreResults();
    WriteReport(result_);
    return true;
}

void SystemTestRun::Stop() {
    if (state_ != State::kRunning) return;
    result_ = kSystemTestIncomplete;
    state_ = State::kIncomplete;
    WriteReport(result_);
}

void SystemTestRun::WriteReport(SystemTestResult result) {
    if (!reportCreated_) return;
    WriteWideText(report_, SystemTestReportText(result, serial_));
    CloseSystemTestReport(report_);
}

// Needs a setup model, which Poll checks before calling. The values go into the model first,
// because SendSystemResults builds the record from there.
bool SystemTestRun::StoreResults() {
    const auto set = [&](int32_t id, int16_t v) {
        ZtsValue value;
        value.SetShort(v);
        setup_->SetResultValue(id, value);
    };
    set(kIdBattery, data_.battery);
    set(kIdDigital, data_.sdCard);
    set(kIdCompass, data_.compass);
    set(kIdTemperature, data_.temperature);
    ZtsValue time;
    // The time stored is the instrument's own, whereas the report folder is named by the local
    // clock of the computer.
    time.SetTime64(connection_.GetInstrumentTime(nullptr));
    setup_->SetResultValue(kIdTime, time);
    return SendSystemResults(connection_, status_, *setup_, version_);
}

}  // namespace tessaro
