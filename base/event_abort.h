// A status handler for worker threads: it shows nothing and answers "abort" once the
// worker's stop event is set, so every wait inside the worker ends when it is told to stop.
#pragma once

#include <cstdint>

#include "base/handlers.h"
#include "platform/kernel/sync.h"

namespace tessaro {

class EventAbort final : public IStatusHandler {
public:
    explicit EventAbort(platform::Event& stop) : stop_(stop) {}
    bool IsAborted(uint32_t) override { return stop_.IsSet(); }
    void SetStatusText(const char*) override {}
    void SetProgress(uint32_t, uint32_t) override {}
    void ReportNumber(int32_t) override {}
    void SetDetailText(const char*) override {}
    IErrorHandler* GetErrorHandler() override { return nullptr; }
    void ShowMessageById(uint32_t, const char*, const char*, const char*, const char*, const char*) override {}

private:
    platform::Event& stop_;
};

}  // namespace tessaro
