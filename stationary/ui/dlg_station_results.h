// DlgStationMeasurementResults: the modal "Measurement Results" dialog (dialog 290) of a measured
// station: mean speed, depth, station and total discharge, percent of rated discharge,
// location and width, read-only. Only its two buttons close it: Accept (kIdOk) and
// Repeat (kIdCancel); Escape and the title bar's close are ignored. What it shows is
// StationResultRowTexts' (stationary/catalogue/station_results.h). User-interface thread only;
// the catalogue and the record are borrowed.
#pragma once

#include "platform/ui/window.h"

namespace tessaro {

class StationParameterCatalog;
struct StationRecord;

class DlgStationMeasurementResults : public platform::ui::Dialog {
public:
    static constexpr int kAccept = 27177;
    static constexpr int kRepeat = 27184;

    DlgStationMeasurementResults(const StationParameterCatalog& catalog,
                                 const StationRecord& record);
    ~DlgStationMeasurementResults() override;
    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnClose() override {}

private:
    const StationParameterCatalog& catalog_;
    const StationRecord& record_;
};

class StationSession;

// The session window's acceptance: the results dialog over the session's last station,
// then, after Accept, the session's acceptance (StationSession::AcceptLastStation).
// 1 after Accept, 0 after Repeat (or without a station).
int AcceptStation(platform::ui::Window* owner, const StationParameterCatalog& catalog,
                  StationSession& session);

}  // namespace tessaro
