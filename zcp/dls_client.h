// The host side of the data-logger service of instruments that log on their own: the
// installed sensors and the named schedules, each made of steps with lists of jobs, kept
// by named commands beginning "Dls". Answers come as one result or as a counted stream
// (a first result holding the count, one result per item, a closing last fragment).
//
// One thread at a time. Every operation answers a flag; a failure leaves its reason in
// LastError() (754 no answer, 514 malformed answer, or the instrument's own code).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error_entry.h"
#include "base/handlers.h"

namespace tessaro {

class ZcpClient;

// An input driver or input port of the logger.
struct DlsNameEntry {
    std::string name;
    std::string description;
};

struct DlsSensorEntry {
    std::string texts[3];
};

struct DlsJob {
    std::string text;
    uint16_t value = 0;
};

struct DlsStep {
    uint32_t values[3] = {0, 0, 0};
    std::string texts[2];
    std::vector<DlsJob> jobs;
};

struct DlsSchedule {
    std::string name;
    std::vector<DlsStep> steps;
};

// How long each answer may take.
inline constexpr uint32_t kDlsAnswerTimeoutMs = 4000;

class DlsClient {
public:
    // Neither is owned; the client must be attached before any command is sent.
    void Attach(ZcpClient* client, IAbortHandler* abort);
    // Shorter waits for tests of the time-out paths.
    void SetAnswerTimeout(uint32_t milliseconds) { timeoutMs_ = milliseconds; }

    bool DlsInstallSensor(const char* a, const char* b, const char* c);
    bool DlsUninstallSensor(const char* name);
    bool DlsRemoveSchedule(const char* schedule);
    bool DlsAddSchedule(const char* schedule);
    bool DlsInsertScheduleStep(const char* schedule, uint16_t index, const DlsStep& step);
    bool DlsModifyScheduleStep(const char* schedule, uint16_t index, const DlsStep& step);
    bool DlsRemoveScheduleStep(const char* schedule, uint16_t index);
    bool DlsMoveScheduleStep(const char* schedule, uint16_t from, uint16_t to);
    bool DlsAddStepJob(const char* schedule, uint16_t step, const DlsJob& job);
    // Adds the jobs one by one; stops at the first failure.
    bool DlsAddStepJobs(const char* schedule, uint16_t step, const std::vector<DlsJob>& jobs);
    bool DlsRemoveStepJobs(const char* schedule, uint16_t step);

    bool DlsGetInputDriverList(std::vector<DlsNameEntry>& list);
    bool DlsGetInputPortList(std::vector<DlsNameEntry>& list);
    bool DlsGetSensorList(std::vector<DlsSensorEntry>& list);
    bool DlsGetScheduleSteps(const char* schedule, std::vector<DlsStep>& steps);
    bool DlsGetStepJobs(const char* schedule, uint16_t step, std::vector<DlsJob>& jobs);
    // The schedule names, then each schedule's steps in order.
    bool DlsGetScheduleList(std::vector<DlsSchedule>& list);

    const ErrorEntry& LastError() const { return error_; }

private:
    bool Sent(bool ok);
    bool WaitForAnyResult();
    bool Command(const char* name, const char* a = nullptr, const char* b = nullptr, const char* c = nullptr);
    bool BinaryCommand(const char* name, const char* schedule, const std::vector<uint8_t>& after);
    template <typename Item, typename Decode>
    bool ReadCountedList(std::vector<Item>& list, uint8_t itemKind, bool strictCount, Decode decode);
    bool Fail(uint32_t code, const char* text);

    ZcpClient* client_ = nullptr;
    IAbortHandler* abort_ = nullptr;
    uint32_t timeoutMs_ = kDlsAnswerTimeoutMs;
    ErrorEntry error_;
};

}  // namespace tessaro
