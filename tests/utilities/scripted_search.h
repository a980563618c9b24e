// A device search for the radio jobs that reports scripted devices from a thread of its
// own, as the device scanner does.
#pragma once

#include <functional>
#include <thread>
#include <vector>

#include "platform/kernel/sync.h"
#include "utilities/radio_device_tool.h"

namespace tessaro {

// Reports the devices its script names, each from a thread of its own, as the scanner does.
class ScriptedSearch final : public IRadioDeviceSearch {
public:
    // Asked at each start: what the air holds now.
    std::function<std::vector<ScanTableEntry>()> devices;
    std::vector<ScanRequest> requests;
    // Reports the whole air inside Start, before the tool first looks at what was found,
    // instead of one device every 5 ms from a thread of its own: for cases about what
    // the tool does with several reports, which must not depend on the machine's speed.
    bool reportAtStart = false;

    bool Start(const ScanRequest& request) override {
        Stop();
        requests.push_back(request);
        std::vector<ScanTableEntry> list = devices ? devices() : std::vector<ScanTableEntry>{};
        stop_.Reset();
        if (reportAtStart) {
            for (const ScanTableEntry& d : list) request.callback(d);
            return true;
        }
        thread_ = std::thread([this, request, list] {
            for (const ScanTableEntry& d : list) {
                if (stop_.Wait(5)) return;
                request.callback(d);
            }
        });
        return true;
    }
    void Stop() override {
        stop_.Set();
        if (thread_.joinable()) thread_.join();
    }
    ~ScriptedSearch() { Stop(); }

private:
    platform::Event stop_{platform::Event::Mode::Manual};
    std::thread thread_;
};

}  // namespace tessaro
