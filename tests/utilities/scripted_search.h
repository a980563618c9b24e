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

    bool Start(const ScanRequest& request) override {
        Stop();
        requests.push_back(request);
        std::vector<ScanTableEntry> list = devices ? devices() : std::vector<ScanTableEntry>{};
        stop_.Reset();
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
