// DlgResults: the modal "Load Results" dialog for measurements whose data file carries no
// compass calibration or system test result (setup records of 150 bytes or less). The
// user opens the compass calibration's text file and the system test's file; OK stores
// the two result texts (dialogs/results_files.h) in the application, Cancel stores
// "Not Loaded" in both. The folder of the last file chosen is kept as the setting
// "Files"/"DefaultPath". User-interface thread only; the application outlives it.
#pragma once

#include <string>

#include "dialogs/results_files.h"
#include "platform/ui/window.h"

namespace tessaro {

class Application;

class DlgResults final : public platform::ui::Dialog {
public:
    static constexpr int kOpenCompass = 1114;
    static constexpr int kMLabel = 1161;
    static constexpr int kMScore = 1152;
    static constexpr int kQLabel = 1162;
    static constexpr int kQScore = 1153;
    static constexpr int kOpenSystemTest = 1115;
    static constexpr int kVerdict = 1158;
    static constexpr int kOk = 25001;
    static constexpr int kCancel = 25002;
    static constexpr uint32_t kStringCaption = 26710;
    static constexpr uint32_t kStringCompassFiles = 27239;
    static constexpr uint32_t kStringSystemTestFiles = 27240;

    explicit DlgResults(Application& app) : app_(app) {}
    ~DlgResults() override;

    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }
    const ResultsFiles& Files() const { return files_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    // The file chosen with the open dialog of that title; "" when cancelled.
    std::string AskFile(uint32_t title);
    void ShowScores();

    Application& app_;
    ResultsFiles files_;
};

}  // namespace tessaro
