// StatusHandlerBridge: the application's narrow status and error handler. Library
// operations that report through IStatusHandler / IErrorHandler (8-bit texts) get the
// bridge; it converts their texts to wide and forwards everything to one wide status
// handler, the application's StatusHandlerWrapper over the progress dialog.
//
// Narrow texts are UTF-8 here (where the original took the ANSI code page). The bridge
// holds no dialog itself: without a target it answers IsAborted with false and drops
// texts. User-interface thread only; the target is not owned and must outlive it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/handlers.h"

namespace tessaro {

class Localizer;

// Converts the five message arguments of ShowMessageById to wide texts: a present,
// non-empty text converted, every other one left empty; returns the loaded string of
// id with "%1".."%5" replaced (at most 259 characters; empty for an unknown id).
std::u16string FormatMessageById(uint32_t id, const char* t1, const char* t2, const char* t3,
                                 const char* t4, const char* t5,
                                 std::array<std::u16string, 5>& buffers);

class StatusHandlerBridge : public IStatusHandler, public IErrorHandler {
public:
    StatusHandlerBridge() = default;
    StatusHandlerBridge(const StatusHandlerBridge&) = delete;
    StatusHandlerBridge& operator=(const StatusHandlerBridge&) = delete;
    ~StatusHandlerBridge() override = default;

    // Wires the bridge (the target may be null) and clears its argument buffers.
    void Setup(IStatusHandlerW* target, Localizer* localizer);
    IStatusHandlerW* Target() const { return target_; }

    // IAbortHandler / IStatusHandler
    bool IsAborted(uint32_t ms) override;
    void SetStatusText(const char* text) override;
    void SetProgress(uint32_t position, uint32_t total) override;
    void ReportNumber(int32_t value) override;
    // Replaces the status line exactly as SetStatusText does.
    void SetDetailText(const char* text) override;
    void SetStatusLogging(bool on) override;
    IErrorHandler* GetErrorHandler() override { return this; }
    void ShowMessageById(uint32_t id, const char* t1, const char* t2, const char* t3,
                         const char* t4, const char* t5) override;

    // IErrorHandler: passed to the target's error handler, when it has one.
    void ReportError(uint32_t code, const char* text) override;

private:
    IStatusHandlerW* target_ = nullptr;
    Localizer* localizer_ = nullptr;
    std::array<std::u16string, 5> buffers_;
};

}  // namespace tessaro
