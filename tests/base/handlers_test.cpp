/*
 * Exercises the helper functions that pass abort queries, status text, progress and errors on to
 * an optional handler. Two recording fakes keep what reaches them in public fields, so a test
 * makes a call and then compares the stored values. An error goes through the status handler's
 * GetErrorHandler to the error handler, so both null links in that chain are covered.
 */
#include "base/handlers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaro {

namespace {

class RecordingErrors : public IErrorHandler {
public:
    void ReportError(uint32_t code, const char* text) override {
        // A null text is recorded as an empty one, so the code and a trailing space still appear.
        reports.push_back(std::to_string(code) + " " + (text ? text : ""));
    }
    std::vector<std::string> reports;
};

class RecordingStatus : public IStatusHandler {
public:
    bool IsAborted(uint32_t) override { return abort; }
    void SetStatusText(const char* text) override { status = text; }
    void SetProgress(uint32_t position, uint32_t total) override { progress = {position, total}; }
    void ReportNumber(int32_t) override {}
    void SetDetailText(const char* text) override { detail = text; }
    IErrorHandler* GetErrorHandler() override { return errors; }
    void ShowMessageById(uint32_t, const char*, const char*, const char*, const char*,
                         const char*) override {}

    bool abort = false;
    std::string status, detail;
    std::vector<uint32_t> progress;
    // Borrowed, not owned: a test points it at a local RecordingErrors that lives as long as the
    // status object.
    IErrorHandler* errors = nullptr;
};

TEST(Handlers, NullHandlersAreAllowedEverywhere) {
    EXPECT_FALSE(AskAbort(nullptr, 1));
    EXPECT_EQ(ErrorHandlerOf(nullptr), nullptr);
    // These calls return nothing to check; the test passes when they come back without using the
    // null pointer.
    ReportStatusError(nullptr, 754, "Response timeout.");
    ReportErrorTo(nullptr, 754, "Response timeout.");
    ShowStatusText(nullptr, "x");
    ShowDetailText(nullptr, "x");
    ShowProgress(nullptr, 1, 2);

    RecordingStatus status;  // a status handler without an error handler
    ReportStatusError(&status, 514, "Invalid response format.");
}

TEST(Handlers, CallsReachTheirSlots) {
    RecordingStatus status;
    RecordingErrors errors;
    status.errors = &errors;
    status.abort = true;
    EXPECT_TRUE(AskAbort(&status, 0));
    ShowDetailText(&status, "Connecting at 9600");
    ShowProgress(&status, 3, 10);
    // Given only the status handler, the error has to arrive in errors through the pointer set
    // above, as code, space and text.
    ReportStatusError(&status, 517, "Unknown command : x");
    EXPECT_EQ(status.detail, "Connecting at 9600");
    EXPECT_EQ(status.progress, (std::vector<uint32_t>{3, 10}));
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0], "517 Unknown command : x");
}

}  // namespace

}  // namespace tessaro
