// DischargeSeriesHandler: a per-transect series as bars. For every transect of a
// transect list one bar whose height is a summary quantity of that transect (total
// discharge by default), coloured by the value through the quantity's legend, on a left
// and an optional right y axis; the x axis counts the transects (10035) or spans their
// times (10006).
//
// A ready class: a page that shows it creates the plot window, calls CreateLayers,
// SetLayout and SetSession, and hands it the transect list with SetTransectList. The
// list is borrowed and must outlive the handler or be replaced by null first; the
// layers belong to the plot window. Updates follow the session and the catalogue and
// are deferred while the plot's page is hidden. The stationary program builds it over
// its own catalogue (the second CreateLayers, SetStationaryEvents; stationary/ui).
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "plot/ui/two_axis_handler.h"

namespace tessaro {

class TransectList;

class DischargeSeriesHandler : public TwoAxisGraphHandler {
public:
    DischargeSeriesHandler() = default;

    // Attach, no transect list, the layers "gridlayerleft", "gridlayerright",
    // "elementlayerleft", "elementlayerright", "linelayerleft", "linelayerright" and
    // "legendlayer", all ranges 0 to 0 with step 1 and 1 decimal, and the parameter
    // choices: x 10035 and 10006, y 10000 and 10053.
    void CreateLayers(ParameterCatalog* catalog, std::unique_ptr<IGraph> graph);
    // The same over a catalogue that calls its listeners its own way (the stationary
    // one): values, captions and ranges read from values, the legends and the plot set-up
    // from graphs, the common x-axis parameter from display; no catalogue listener (the
    // owner hands its events to OnUiEvent). All three must outlive the handler.
    void CreateLayers(ParameterTable* values, IGraphCatalog* graphs, DisplaySettings* display,
                      std::unique_ptr<IGraph> graph);
    // The transects to draw (null: none); updates.
    void SetTransectList(TransectList* list);
    TransectList* transectList() const { return list_; }

    // Events 1, 2 and 3 update (the moving-boat form not event 3 with a = 1), 12 when an
    // update is pending; the legend follows the session.
    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override;
    // The stationary program's form: event 3 updates whatever its argument.
    void SetStationaryEvents(bool stationary) { stationaryEvents_ = stationary; }
    // Without a list or with the page hidden only marks an update pending.
    void Update() override;

    // Over the left y band the left y parameter, over the right band the right one,
    // gets the scale dialog (10000 "None" gets none).
    int32_t OnLButtonDblClk(int x, int y, bool* handled) override;
    // The graph menu with both y axes and the common x axis.
    int32_t OnRButtonDown(int x, int y, bool* handled) override;

    ElementLayer* leftBars() const { return elementsLeft_; }
    ElementLayer* rightBars() const { return elementsRight_; }

protected:
    bool TakesCommonX(int32_t parameter) const override;

private:
    void DrawSeries(const Side& side);
    void SetChoices();

    ParameterTable* values_ = nullptr;
    TransectList* list_ = nullptr;
    bool stationaryEvents_ = false;
};

}  // namespace tessaro
