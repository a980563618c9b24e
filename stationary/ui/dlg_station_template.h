// DlgStationTemplate: the modal station template editor (dialog 403). The user walks the
// stations of a planned section (start edge, stations, end edge), edits each one's
// location, surface conditions, ice and slush depths and transducer depth, adds,
// inserts (through DlgStationLocation) and deletes stations, and saves. What is shown,
// checked, stored, sorted and proposed is the StationTemplateModel's
// (stationary/catalogue/station_template_model.h); the dialog binds it to its controls and shows
// its refusals as warning boxes.
//
// Also here the three operations that open the editor or write a template: a new
// template, editing a template file, and saving a measurement's stations.
// User-interface thread only; the catalogue and the station list are borrowed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/window.h"
#include "stationary/catalogue/station_template_model.h"
#include "stationary/processing/station_sample.h"

namespace tessaro {

class IErrorHandler;
class StationParameterCatalog;
class ZcpSystemInfo;

class DlgStationTemplate : public platform::ui::Dialog {
public:
    static constexpr int kBank = 1007;
    static constexpr int kEdgeLabel = 1248;
    static constexpr int kConditionsLabel = 1256;
    static constexpr int kConditions = 1027;
    static constexpr int kBelowIceLabel = 1261;
    static constexpr int kBelowIce = 1305;
    static constexpr int kPrevious = 27271;
    static constexpr int kNext = 27272;
    static constexpr int kAdd = 27268;
    static constexpr int kInsert = 27270;
    static constexpr int kDelete = 27269;
    static constexpr int kEndEdge = 27172;
    static constexpr int kSaveClose = 25001;
    static constexpr int kCancel = 25002;

    // stations: at least one station.
    DlgStationTemplate(StationParameterCatalog& catalog, std::vector<StationRecord>& stations);
    ~DlgStationTemplate() override;

    static platform::ui::DialogTemplate Template();
    // kIdOk when saved (the list then edited, sorted and stored), kIdCancel otherwise;
    // 0 for an empty list.
    int Run(platform::ui::Window* owner);

    const StationTemplateModel& Model() const { return model_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void LoadControls();
    void ApplyView();
    void ApplyEnables();
    // Shows the refusal; true when there was one.
    bool Refused(const TemplateRefusal& refusal);
    void OnTextChanged(int editId);
    void OnInsert();
    static int EditOf(TemplateField field);

    StationParameterCatalog& catalog_;
    std::vector<StationRecord>& stations_;
    StationTemplateModel model_;
    bool filling_ = false;  // the dialog writes its own controls
};

// A new template: one empty station (the start edge) in the editor; on Save/Close the
// user names the file. 1 when a file was written, 0 when cancelled or not created
// (reported through errors).
int RunNewStationTemplate(platform::ui::Window* owner, StationParameterCatalog& catalog,
                          IErrorHandler* errors);
// Editing a template file the user picks: its stations in the editor, written back to
// the same base name on Save/Close. 1 when the editor ran and nothing failed, else 0.
int RunModifyStationTemplate(platform::ui::Window* owner, StationParameterCatalog& catalog,
                             IErrorHandler* errors, const std::string& initialFolder = {});
// Saving a measurement's active stations as a template file the user names (no editor).
// 1 when written, 0 when cancelled or failed.
int SaveStationsAsTemplate(platform::ui::Window* owner, const std::vector<StationRecord>& stations,
                           const ZcpSystemInfo& system, const std::vector<uint8_t>& siteBytes,
                           uint16_t startEdge, IErrorHandler* errors);

}  // namespace tessaro
