// CDlgBeamCheck: the modal "BeamCheck" dialog. It lists the frequencies the instrument
// offers (dialogs/beam_check.h), then plots live single pings of the four beams at the
// chosen one: signal intensity against range (plot/ui BeamCheckGraphHandler, layout
// 1536 / 1552 of the display settings). Close stops the stream first. Any program's
// link drives it through IBeamCheckLink; built on a graph catalogue alone (the utilities
// program's), the graph takes its utilities form (BeamCheckGraphOptions::Utilities). The
// text of the last error report the instrument sent while streaming is shown under the
// plot.
// User-interface thread only.
#pragma once

#include <memory>
#include <string>

#include "dialogs/beam_check.h"
#include "platform/ui/graphics.h"
#include "platform/ui/window.h"
#include "plot/ui/beam_check_handler.h"

namespace tessaro {

class ParameterCatalog;

class CDlgBeamCheck : public platform::ui::Dialog {
public:
    static constexpr int kClose = 25008;
    static constexpr int kStartStop = 25260;
    static constexpr int kPlotFrame = 1048;
    static constexpr int kSystemLine = 1113;
    static constexpr int kErrorLine = 1114;
    static constexpr int kFrequencies = 1027;
    static constexpr int kFrequencyLabel = 25257;
    static constexpr int kTimer = 1120;
    static constexpr int32_t kGraphWindowId = 1536;
    static constexpr int32_t kGraphId = 1552;

    // systemLine: "System: <model> (<version>) Serial #: <serial>" as shown.
    CDlgBeamCheck(IBeamCheckLink& link, ParameterCatalog& catalog, std::string systemLine);
    // The utilities program's form: no stored layout, the graph fed by the dialog alone.
    CDlgBeamCheck(IBeamCheckLink& link, IGraphCatalog& catalog, std::string systemLine);
    ~CDlgBeamCheck() override;

    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }

    const BeamCheck& Check() const { return check_; }
    BeamCheckGraphHandler* Graph() { return graph_.get(); }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnTimer(int id) override;
    void OnDestroy() override;

private:
    void Report(BeamCheck::Problem problem);
    void FollowTimer();

    // The moving-boat catalogue with its stored layouts; null in the utilities form.
    ParameterCatalog* catalog_;
    IGraphCatalog& graphCatalog_;
    BeamCheck check_;
    std::string systemLine_;
    platform::ui::Font font_;  // the plot's; it outlives the plot window
    std::unique_ptr<BeamCheckGraphHandler> graph_;
    uint32_t timerMs_ = 0;
    size_t listed_ = 0;
    bool closing_ = false;
};

// The system line of the dialog from the session's system texts.
std::string BeamCheckSystemLine(const std::string& model, const std::string& version,
                                const std::string& serial);

}  // namespace tessaro
