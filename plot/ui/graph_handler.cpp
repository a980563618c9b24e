/*
 * Ties a plot window to its catalogue, session, stored layout and shared menu. Either attach form
 * sets the catalogue side, drops the session and then takes over the window, so SetSession has to
 * follow where a session is wanted. Session events lead to Update, and an update that cannot run
 * yet is remembered in needsUpdate_ until session event 12. Right-click and double-click hit-test
 * the window to find the axis meant for the menu or the scale dialog.
 */
#include "plot/ui/graph_handler.h"

#include "base/localizer.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/menu.h"
#include "plot/axis_menu.h"
#include "plot/contour_layer.h"
#include "plot/legend_layer.h"

namespace tessaro {

namespace ui = platform::ui;

// Both registrations go first, so no event can arrive while the plot window is being torn down.
IGraphHandler::~IGraphHandler() {
    if (catalog_) catalog_->RemoveListener(this);
    if (session_) session_->RemoveEventHandler(this);
    if (graph_) graph_->Destroy();
    graph_.reset();
}

void IGraphHandler::Attach(ParameterCatalog* catalog, std::unique_ptr<IGraph> graph) {
    if (catalog_ && catalog_ != catalog) catalog_->RemoveListener(this);
    catalog_ = catalog;
    if (catalog_) catalog_->AddListener(this);
    menuCatalog_ = catalog_ ? std::make_unique<ParameterCatalogMenu>(*catalog_) : nullptr;
    graphCatalog_ = catalog;
    // A session still holding this handler would call it after its destruction.
    SetSession(nullptr);
    TakePlot(std::move(graph));
}

void IGraphHandler::AttachToGraphCatalog(IGraphCatalog* catalog, std::unique_ptr<IGraph> graph) {
    if (catalog_) catalog_->RemoveListener(this);
    // With no parameter catalogue the base offers no axis menu and its RunScaleDialog opens
    // nothing.
    catalog_ = nullptr;
    menuCatalog_.reset();
    graphCatalog_ = catalog;
    SetSession(nullptr);
    TakePlot(std::move(graph));
}

void IGraphHandler::TakePlot(std::unique_ptr<IGraph> graph) {
    if (graph_ && graph_ != graph) graph_->Destroy();
    graph_ = std::move(graph);
    if (!graph_) return;
    graph_->SetController(this);
    // Layers of an earlier use go here, so a handler adds its own after attaching; added before,
    // they would be lost.
    graph_->RemoveAllLayers();
    if (!graphCatalog_) return;
    const PixelEdges& m = graphCatalog_->GraphMargins();
    const PixelEdges& b = graphCatalog_->GraphAxisSizes();
    graph_->SetMargins(m.left, m.top, m.right, m.bottom);
    graph_->SetAxisBands(b.left, b.top, b.right, b.bottom);
    const Localizer& localizer = graphCatalog_->GraphLanguage();
    graph_->SetLocale(localizer.LanguageId());
    const Localizer::NumberFormat& f = localizer.Format();
    // A null separator falls back to a point for decimals and a comma for thousands.
    graph_->SetNumberFormat(f.numDigits, f.leadingZero, f.grouping,
                            f.decimalSep ? f.decimalSep : u".",
                            f.thousandSep ? f.thousandSep : u",", f.negativeOrder);
}

void IGraphHandler::SetSession(Session* session) {
    // Leaving first, even for the same session, keeps a repeated call from registering the handler
    // twice.
    if (session_) session_->RemoveEventHandler(this);
    session_ = session;
    if (session_) session_->AddEventHandler(this);
}

IAxisMenuCatalog* IGraphHandler::AxisMenuCatalog() { return menuCatalog_.get(); }

int32_t IGraphHandler::AxisMenuCoordinateSystem() const {
    return SessionCoordinateSystem(session_);
}

bool IGraphHandler::ShowAxisMenu(int x, int y, int32_t kind, int32_t components, bool commonX) {
    IAxisMenuCatalog* catalog = AxisMenuCatalog();
    if (!graph_ || !catalog) return false;
    const int32_t hit = graph_->HitTest(x, y);
    AxisMenuSource source;
    source.catalog = catalog;
    source.layout = layout_;
    source.xParameters = &xParameters_;
    source.yParameters = &yParameters_;
    source.zParameters = &zParameters_;
    source.components = components;
    source.coordinateSystem = AxisMenuCoordinateSystem();
    // The contour legend is looked up when there is no LegendLayer; with neither, the source keeps
    // its default corner.
    if (auto* legend = graph_->FindLayerAs<LegendLayer>("legendlayer"))
        source.legendCorner = legend->corner();
    else if (auto* bar = graph_->FindLayerAs<ContourLegendLayer>("contourlegendlayer"))
        source.legendCorner = bar->corner();
    const AxisMenuModel model(source, hit, kind, commonX);
    if (!model.Offered()) return false;
    const ui::Menu menu = model.Build();
    const int command = menu.Track(graph_.get(), graph_->ClientToScreen({x, y}));
    if (command == 0) return false;
    // A listener told of the change may rebuild this handler's plot; nothing here is
    // touched after the copy.
    if (model.Apply(command) == AxisMenuModel::Outcome::kCopy) CopyToClipboard();
    return true;
}

namespace {
IGraphHandler::ScaleDialogRunner& ScaleDialog() {
    // Created on first use, so a runner can be installed whatever the initialisation order; until
    // then it is empty and tests false in RunScaleDialog.
    static IGraphHandler::ScaleDialogRunner runner;
    return runner;
}
}  // namespace

void IGraphHandler::SetScaleDialogRunner(ScaleDialogRunner runner) {
    ScaleDialog() = std::move(runner);
}

bool IGraphHandler::RunScaleDialog(int32_t parameter, int32_t second) {
    if (!graph_ || !catalog_ || !ScaleDialog()) return false;
    ScaleDialog()(*graph_, *catalog_, parameter, second);
    return true;
}

int32_t IGraphHandler::AxisDoubleClick(int x, int y) {
    if (!graph_ || !layout_) return 0;
    const int32_t hit = graph_->HitTest(x, y);
    int32_t parameter = kNoParameter;
    if (hit == kHitLeftBand) parameter = layout_->yAxisLeft;
    else if (hit == kHitBottomBand) parameter = layout_->xAxis;
    if (parameter != kNoParameter) RunScaleDialog(parameter, kNoParameter);
    return 0;
}

bool IGraphHandler::GraphParentVisible() const {
    if (!graph_) return false;
    const ui::Window* parent = graph_->Parent();
    // A child plot follows its parent's visibility; a plot without a parent answers for itself.
    return parent ? parent->IsVisible() : graph_->IsVisible();
}

bool IGraphHandler::ReadyToUpdate() {
    if (session_ && graph_ && GraphParentVisible()) return true;
    needsUpdate_ = true;
    return false;
}

// With guardedEvent 3, event 3 with a = 1 is skipped, while event 3 with a = 0 and event 2 with a
// = 1 update.
void IGraphHandler::UpdateOnSessionEvent(int32_t event, int32_t a, int32_t guardedEvent) {
    if (event == 12) {
        if (needsUpdate_) Update();
    } else if (event >= 1 && event <= 3 && !(event == guardedEvent && a == 1)) {
        Update();
    }
}

bool IGraphHandler::CopyToClipboard() {
    // Picture renders a put-off picture, so a hidden plot can be copied too; it is null for a plot
    // never drawn.
    if (!graph_ || graph_->Picture().IsNull()) return false;
    return ui::SetClipboardImage(graph_->Picture());
}

}  // namespace tessaro
