// A session-window container and session windows for frame tests: each window records
// the operations the frame runs on it.
#pragma once

#include <string>
#include <vector>

#include "app/ui/listeners.h"
#include "app/ui/session_host.h"

namespace tessaro::frame_test {

// Stands in for the session side of the main frame, so a test can see what the frame asks of its
// windows without any real session. The container hands out windows by index and keeps the active
// index; the frame works through the two interfaces, and the test then reads the recorded calls,
// events and counters. The container holds plain pointers, so the test has to own the windows and
// keep them alive while they are listed.
struct Call {
    SessionOp op;
    int a, b;
    bool operator==(const Call&) const = default;
};

class FakeWindow : public ISessionWindow {
public:
    explicit FakeWindow(std::string title, int process = 1) : title(std::move(title)), process(process) {}
    void Run(SessionOp op, int32_t a, int32_t b) override { calls.push_back({op, a, b}); }
    int32_t MeasurementMethodStatus() const override { return methodStatus; }
    std::string GetTitle() const override { return title; }
    int32_t ProcessNumber() const override { return process; }
    bool HasLiveLink() const override { return live; }
    int TabCount() const override { return tabs; }
    int SelectedTab() const override { return selected; }
    void SelectTab(int index) override { selected = index; }
    // The last argument is not recorded, so a test cannot check it.
    void NotifySession(int32_t event, int32_t a, int32_t) override { events.push_back({event, a}); }

    std::string title;
    int process;
    bool live = false;
    int methodStatus = 0;
    int tabs = 4;
    int selected = 0;
    std::vector<Call> calls;
    std::vector<std::pair<int, int>> events;
};

class FakeContainer : public ISessionWindowContainer {
public:
    int GetCount() const override { return static_cast<int>(windows.size()); }
    int GetActiveIndex() const override { return active; }
    // An index out of range gives null, so callers have to check the result.
    ISessionWindow* GetAt(int index) override {
        return index >= 0 && index < GetCount() ? windows[static_cast<size_t>(index)] : nullptr;
    }
    void Activate(int index) override { active = index; }
    void CloseActive() override {
        if (active < 0 || active >= GetCount()) return;
        windows.erase(windows.begin() + active);
        ++closed;
        // The active index stays on the window that moved into the gap, or falls back to the new
        // last one: closing index 2 of three leaves 1, and closing the only window leaves -1.
        if (active >= GetCount()) active = GetCount() - 1;
    }
    bool FilterMessage(const platform::ui::Message&) override { return false; }
    void RefreshStartPage() override { ++refreshes; }
    void AddEventHandler(SwcEventHandler* h) override { handler = h; }
    void RemoveEventHandler(SwcEventHandler* h) override {
        // Removing a handler that is not the current one changes nothing.
        if (handler == h) handler = nullptr;
    }

    std::vector<FakeWindow*> windows;
    int active = -1;
    int closed = 0;
    int refreshes = 0;
    SwcEventHandler* handler = nullptr;
};

}  // namespace tessaro::frame_test
