// The least session window the program needs to open a measurement file while the
// real session window (with its pages and graphs) is still to come: it owns the
// Session, gives it the program's exports and shows the measurement's title and sample
// count. The container makes it through FileSessionWindowFactory.
// User-interface thread only.
#pragma once

#include <memory>
#include <string>

#include "app/ui/main_frame.h"
#include "app/ui/session_window_container.h"
#include "measurement/session.h"
#include "platform/ui/window.h"

namespace tessaro {

class FileSessionWindow final : public platform::ui::Window, public ISessionWindow {
public:
    FileSessionWindow(const std::string& path, const std::string& baseName);
    ~FileSessionWindow() override;

    void Run(SessionOp, int32_t, int32_t) override {}
    int32_t MeasurementMethodStatus() const override { return 0; }
    std::string GetTitle() const override { return baseName_; }
    int32_t ProcessNumber() const override { return session_.GetProcessStep().process; }
    bool HasLiveLink() const override { return false; }
    int TabCount() const override { return 1; }
    int SelectedTab() const override { return 0; }
    void SelectTab(int) override {}
    void NotifySession(int32_t event, int32_t a, int32_t b) override {
        session_.Notify(event, a, b);
    }
    Session* GetSession() override { return &session_; }
    std::string GetPath() const override { return path_; }
    platform::ui::Window* GetWindow() override { return this; }

protected:
    void OnPaint(platform::ui::Graphics& g) override;

private:
    std::string path_;
    std::string baseName_;
    Session session_;
};

class FileSessionWindowFactory final : public ISessionWindowFactory {
public:
    explicit FileSessionWindowFactory(CMainFrame& frame) : frame_(frame) {}
    std::unique_ptr<ISessionWindow> MakeSessionWindow(Application&, ParameterCatalog&,
                                                      const std::string& path,
                                                      const std::string& baseName,
                                                      int32_t) override;

private:
    CMainFrame& frame_;
};

}  // namespace tessaro
