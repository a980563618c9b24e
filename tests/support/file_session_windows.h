// Session windows of opened measurement files and a container of them, without any
// window of their own: what the tool windows read through the container's interface.
// Tests fill `windows`, set `active` and call Activate to move the active window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/ui/listeners.h"
#include "app/ui/session_host.h"
#include "measurement/session.h"

namespace tessaro {

// A session window of a measurement file: its Session only.
class FileWindow final : public ISessionWindow {
public:
    explicit FileWindow(const std::u16string& path) : session(path, path, nullptr, nullptr) {}
    void Run(SessionOp, int32_t, int32_t) override {}
    int32_t MeasurementMethodStatus() const override { return 0; }
    std::string GetTitle() const override { return "file"; }
    int32_t ProcessNumber() const override { return 1; }
    bool HasLiveLink() const override { return false; }
    int TabCount() const override { return 1; }
    int SelectedTab() const override { return 0; }
    void SelectTab(int) override {}
    void NotifySession(int32_t e, int32_t a, int32_t b) override { session.Notify(e, a, b); }
    Session* GetSession() override { return &session; }
    Session session;
};

class FileWindowContainer final : public ISessionWindowContainer {
public:
    int GetCount() const override { return int(windows.size()); }
    int GetActiveIndex() const override { return active; }
    ISessionWindow* GetAt(int i) override {
        return i >= 0 && i < GetCount() ? windows[size_t(i)].get() : nullptr;
    }
    void Activate(int i) override {
        active = i;
        // A copy: a handler may remove itself while it is told.
        for (SwcEventHandler* h : std::vector<SwcEventHandler*>(handlers))
            h->OnSwcEvent(kSwcActiveChanged, 0, 0);
    }
    void CloseActive() override {}
    bool FilterMessage(const platform::ui::Message&) override { return false; }
    void RefreshStartPage() override {}
    void AddEventHandler(SwcEventHandler* h) override { handlers.push_back(h); }
    void RemoveEventHandler(SwcEventHandler* h) override { std::erase(handlers, h); }
    std::vector<std::unique_ptr<FileWindow>> windows;
    std::vector<SwcEventHandler*> handlers;
    int active = -1;
};

}  // namespace tessaro
