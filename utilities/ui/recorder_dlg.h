// CDlgRecorder: the modal dialog 210 "Recorder" of the utilities program. It lists the
// instrument recorder's files (name and size) with the volume's space, downloads all or
// the selected files and formats the recorder; the work is RecorderTool's, the progress
// window and final messages the main dialog's. User-interface thread only.
#pragma once

#include <memory>

#include "platform/ui/window.h"
#include "utilities/recorder_tool.h"

namespace tessaro {

class CMainDlg;

class CDlgRecorder : public platform::ui::Dialog {
public:
    static constexpr int kList = 4102;
    static constexpr int kListFrame = 1002;
    static constexpr int kSpace = 1027;
    static constexpr int kClose = 25008;

    explicit CDlgRecorder(CMainDlg& main);

    static platform::ui::DialogTemplate Template();
    // Runs the dialog modally over the main dialog.
    int Run();
    RecorderTool& Tool() { return tool_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void FillList();
    // Lays the button row out from the captions of the language shown.
    void FitButtons();

    CMainDlg& main_;
    RecorderTool tool_;
};

}  // namespace tessaro
