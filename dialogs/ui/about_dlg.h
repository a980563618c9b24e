// The three small dialogs of the main frame's program modes: the About box
// (CAboutDlg), the access code of administrator mode (DlgAdminMode) and the interval of
// the automatic tab cycling (DlgTimeElapse). User-interface thread only.
#pragma once

#include <cstdint>

#include "dialogs/access_codes.h"
#include "dialogs/entry_limits.h"
#include "platform/ui/window.h"

namespace tessaro {

// The About box: the program's name, version and the maker's lines, with the program's
// picture and the maker's logo drawn in code.
class CAboutDlg : public platform::ui::Dialog {
public:
    static constexpr uint32_t kCaption = 26000;
    static constexpr int kTitle = 26001;
    static constexpr int kProduct = 26002;
    static constexpr int kVersion = 26003;
    static constexpr int kMaker = 26004;
    static constexpr int kRights = 26005;
    static constexpr int kOk = 25001;

    explicit CAboutDlg(const char* version) : version_(version) {}
    ~CAboutDlg() override;

    static platform::ui::DialogTemplate Template();
    // Always kIdCancel.
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnPaint(platform::ui::Graphics& g) override;

private:
    const char* version_;
};

// "Administrator Mode": the typed access code gives the level it grants (0 for none).
class DlgAdminMode : public platform::ui::Dialog {
public:
    static constexpr uint32_t kCaption = 26025;
    static constexpr int kLabel = 26026;
    static constexpr int kCode = 1116;
    static constexpr int kOk = 25001;
    static constexpr int kCancel = 25002;

    // level: the caller's level, written on OK only. The codes are borrowed.
    DlgAdminMode(const AccessCodes& codes, int32_t* level) : codes_(codes), level_(level) {}
    ~DlgAdminMode() override;

    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    const AccessCodes& codes_;
    int32_t* level_;
};

// "Enter Time between tabs": the cycling interval in milliseconds, 1000 or more.
class DlgTimeElapse : public platform::ui::Dialog {
public:
    static constexpr int kLabel = 1146;
    static constexpr int kInterval = 1147;
    static constexpr const char* kTooShort = "Please enter a value greater than 1000 msec";

    explicit DlgTimeElapse(int32_t interval) : interval_(interval) {}
    ~DlgTimeElapse() override;

    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }
    int32_t Interval() const { return interval_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    int32_t interval_;
};

}  // namespace tessaro
