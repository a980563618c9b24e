// CDlgSystemTest: the modal "System Test" dialog. Start runs the instrument's built-in
// test (measurement/system_test.h); a 50 ms timer takes the result as soon as it is there
// without waiting for it, shows PASS or the first failure, writes the report and, for
// the longer setup layouts, stores and sends the system results (a failed send is
// shown). Stop or Close during a test writes the "Incomplete" report. "Use Last System
// Test" ends with result 1. The stationary program's form opens without that button.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "measurement/system_test.h"
#include "platform/ui/window.h"

namespace tessaro {

class SystemTestRun;

class CDlgSystemTest : public platform::ui::Dialog {
public:
    static constexpr int kStart = 1044;
    static constexpr int kClose = 25008;
    static constexpr int kStatus = 1104;
    static constexpr int kUseLast = 1114;
    static constexpr int kPollTimer = 1120;
    static constexpr uint32_t kPollMs = 50;

    // reconnect wakes the instrument before a test (false: no answer).
    // offerLastTest false: the stationary form, without "Use Last System Test".
    CDlgSystemTest(SystemTestRun& run, uint16_t layoutLength, std::function<bool()> reconnect,
                   bool offerLastTest = true);
    ~CDlgSystemTest() override;

    static platform::ui::DialogTemplate Template(bool offerLastTest = true);
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template(offerLastTest_)); }

    SystemTestResult ResultCode() const { return resultCode_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnTimer(int id) override;

private:
    void Start();
    void Stop();
    void SetStatus(uint32_t stringId);

    SystemTestRun& run_;
    uint16_t layout_;
    std::function<bool()> reconnect_;
    SystemTestResult resultCode_ = kSystemTestNotRun;
    bool timer_ = false;
    bool offerLastTest_ = true;
};

}  // namespace tessaro
