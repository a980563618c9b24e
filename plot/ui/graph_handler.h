// IGraphHandler: the base of every graph handler. It owns its plot window, listens to
// the measurement Session and to the parameter catalogue, keeps the parameters it
// offers per axis and the graph's stored layout, and shares the context menu, the range
// padding and the clipboard copy of the parameter plots.
//
// Lifecycle: constructed -> the handler's layer step calls Attach (catalogue listener,
// plot window taken over) -> SetSession (session listener) -> events rebuild the plot ->
// destroyed: both registrations go and the plot window with its layers is destroyed.
// A handler must not outlive its catalogue or its session while registered.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "catalogue/display_settings.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/session.h"
#include "plot/axis_menu.h"
#include "plot/axis_range.h"
#include "plot/ui/graph.h"

namespace tessaro {

// The parameter id that stands for no parameter ("None").
inline constexpr int32_t kNoParameter = 10000;

class IGraphHandler : public SessionEventHandler, public UiEventHandler, public IGraphController {
public:
    IGraphHandler() = default;
    virtual ~IGraphHandler();
    IGraphHandler(const IGraphHandler&) = delete;
    IGraphHandler& operator=(const IGraphHandler&) = delete;

    // Registers with the catalogue (leaving a previous one), takes over the plot window,
    // makes this handler its controller, removes its layers and copies the catalogue's
    // margins, axis bands, language and number format into it. Any session
    // registration is dropped: SetSession follows.
    void Attach(ParameterCatalog* catalog, std::unique_ptr<IGraph> graph);
    // The form of a graph fed by its dialog alone (the utilities program's): the plot
    // window is taken over and set up from the graph catalogue as above, without a
    // catalogue listener or a session.
    void AttachToGraphCatalog(IGraphCatalog* catalog, std::unique_ptr<IGraph> graph);
    // Leaves the previous session and registers with the new one (null: none).
    void SetSession(Session* session);
    IGraph* GetGraph() const { return graph_.get(); }
    ParameterCatalog* GetCatalog() const { return catalog_; }
    // Captions, legend items and plot settings: the catalogue of either Attach.
    IGraphCatalog* GetGraphCatalog() const { return graphCatalog_; }
    Session* GetSession() const { return session_; }
    // Rebuilds the plot from the handler's data; the base does nothing.
    virtual void Update() {}

    void SetLayout(GraphLayout* layout) { layout_ = layout; }
    GraphLayout* layout() const { return layout_; }

    // The right-click menu of the parameter plots at a client point: kind selects the
    // axis choices of the plot area (AxisMenuKind), components the component items per
    // parameter (below 2: grouped by catalogue group), commonX lets an X choice on the
    // bottom or top band set the catalogue's common x-axis parameter. True when a
    // command was chosen.
    bool ShowAxisMenu(int x, int y, int32_t kind, int32_t components, bool commonX);
    // Puts the plot window's last picture on the clipboard; false when there is none or
    // the clipboard cannot take it.
    bool CopyToClipboard();

    // The axis-scale dialog, run modally over the plot window for a parameter and a
    // second one (10000: none). The dialogs library installs the runner at start-up;
    // without one nothing opens. Answers whether a dialog ran.
    using ScaleDialogRunner = std::function<void(IGraph& graph, ParameterCatalog& catalog,
                                                 int32_t parameter, int32_t second)>;
    static void SetScaleDialogRunner(ScaleDialogRunner runner);
    virtual bool RunScaleDialog(int32_t parameter, int32_t second);
    // The standard double-click of the parameter plots: over the left y-axis band the
    // layout's left y parameter, over the bottom band its x parameter gets the scale
    // dialog (10000 "None" gets none). Answers 0.
    int32_t AxisDoubleClick(int x, int y);

    const std::vector<int32_t>& xParameters() const { return xParameters_; }
    const std::vector<int32_t>& yParameters() const { return yParameters_; }
    const std::vector<int32_t>& zParameters() const { return zParameters_; }
    bool needsUpdate() const { return needsUpdate_; }

protected:
    // The catalogue the context menu reads and tells of a choice (the moving-boat
    // catalogue of Attach; null without one: no menu), and the coordinate system of its
    // component labels (the session's set-up, 0 without a session).
    virtual IAxisMenuCatalog* AxisMenuCatalog();
    virtual int32_t AxisMenuCoordinateSystem() const;
    // Whether the plot window's parent is shown (a plot of a hidden page defers its
    // updates); false without a plot window.
    bool GraphParentVisible() const;
    // The start of every update: false, with the pending-update flag set, without a
    // session, a plot window or a shown parent.
    bool ReadyToUpdate();
    // The session events of the sample plots: 1, 2 and 3 update, but the guarded one
    // (2 or 3) not when a is 1; 12 updates when an update is pending.
    void UpdateOnSessionEvent(int32_t event, int32_t a, int32_t guardedEvent);

    std::vector<int32_t> xParameters_;
    std::vector<int32_t> yParameters_;
    std::vector<int32_t> zParameters_;
    bool needsUpdate_ = false;
    AxisRange xRange_, yRange_, zRange_;

private:
    // Takes over the plot window and copies the graph catalogue's settings into it.
    void TakePlot(std::unique_ptr<IGraph> graph);

    ParameterCatalog* catalog_ = nullptr;
    std::unique_ptr<ParameterCatalogMenu> menuCatalog_;
    IGraphCatalog* graphCatalog_ = nullptr;
    Session* session_ = nullptr;
    std::unique_ptr<IGraph> graph_;
    GraphLayout* layout_ = nullptr;
};

}  // namespace tessaro
