// A status handler for tests of procedures that report through IStatusHandler: it keeps
// the status events (string ids), the status texts, the count and last of the progress
// reports and the codes and texts of the errors it is given, and asks to abort only once
// abort is set. One thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/handlers.h"

namespace tessaro {

class RecordingEvents final : public IStatusHandler, public IErrorHandler {
public:
    bool IsAborted(uint32_t) override { return abort; }
    void SetStatusText(const char* text) override { statusTexts.push_back(text ? text : ""); }
    void SetProgress(uint32_t position, uint32_t total) override {
        ++progressCalls;
        lastPosition = position;
        lastTotal = total;
    }
    void ReportNumber(int32_t) override {}
    void SetDetailText(const char* text) override { details.push_back(text ? text : ""); }
    IErrorHandler* GetErrorHandler() override { return this; }
    void ShowMessageById(uint32_t id, const char*, const char*, const char*, const char*,
                         const char*) override {
        ids.push_back(id);
    }
    void ReportError(uint32_t code, const char* text) override {
        codes.push_back(code);
        texts.push_back(text ? text : "");
    }

    std::vector<uint32_t> ids;
    std::vector<uint32_t> codes;
    std::vector<std::string> texts;
    std::vector<std::string> statusTexts;
    bool abort = false;
    std::vector<std::string> details;
    int progressCalls = 0;
    uint32_t lastPosition = 0, lastTotal = 0;
};

}  // namespace tessaro
