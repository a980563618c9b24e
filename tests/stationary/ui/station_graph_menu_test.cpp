// The station graphs' context menu: the shared menu model read through the stationary
// catalogue (the contour's colour choices with their components, the profile's grouped
// horizontal choices with the legend's style and colour, what a choice writes and tells
// the catalogue's listeners), and the menu opened by the right button of the running
// handlers, where "Save to Clipboard" copies the picture.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "plot/axis_menu.h"
#include "plot/contour_layer.h"
#include "plot/graph_canvas.h"
#include "plot/legend_layer.h"
#include "plot/plot_font.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/graphs/station_axis_menu.h"
#include "stationary/measurement/station_session.h"
#include "stationary/ui/station_contour_handler.h"
#include "stationary/ui/station_percent_handler.h"
#include "stationary/ui/station_profile_handler.h"
#include "tests/support/clipboard_picture.h"
#include "tests/support/station_section.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;
using namespace station_id;

// What the catalogue's listeners were told, as (code, value).
struct Told : StationUiEventHandler {
    int32_t OnUiEvent(int32_t code, int32_t value,
                      const std::shared_ptr<const std::u16string>&) override {
        // Events are kept in the order they arrive, and the tests compare the whole list, so one
        // event too many fails as surely as a missing one.
        seen.emplace_back(code, value);
        return 0;
    }
    std::vector<std::pair<int32_t, int32_t>> seen;
};

// Looks at the top level only and gives the first match, or null. The pointer leads into the
// menu's own items, so the menu must outlive it.
const ui::Menu::Item* Titled(const ui::Menu& menu, const std::string& text) {
    for (const ui::Menu::Item& item : menu.Items())
        if (!item.separator && item.text == text) return &item;
    return nullptr;
}

// Menu texts are UTF-8 and catalogue texts UTF-16; expected captions are converted here before
// they are compared.
std::string Text(const std::u16string& s) { return Utf16ToUtf8(s); }

// The tests build an AxisMenuModel from a Source and a graph layout, look at the menu it builds,
// and then apply command ids directly, as if the item had been picked. The effects show in the
// layout, the catalogue and the events in told.
class StationMenuTest : public ::testing::Test {
protected:
    StationMenuTest() {
        SetProgramStringModule(&StationaryStringModule());
        localizer.SetLanguage(0);
        catalog.BuildDefaultLegends();
        // Added last, so that events raised while the legends are built do not appear in
        // told.seen.
        catalog.AddListener(&told);
    }
    ~StationMenuTest() override {
        // The catalogue holds the listener by address, and told, declared after it, is destroyed
        // first; it has to be taken off while both exist.
        catalog.RemoveListener(&told);
        SetProgramStringModule(nullptr);
    }
    // The source only points at the lists and the layout, so they must outlive the model made from
    // it, and a choice writes straight into the caller's layout. z may be null and components 0,
    // as for the profile, which has no colour axis.
    AxisMenuSource Source(const std::vector<int32_t>* x, const std::vector<int32_t>* z,
                          GraphLayout* l, int32_t components, int32_t corner) {
        AxisMenuSource s;
        s.catalog = &menuCatalog;
        s.layout = l;
        s.xParameters = x;
        s.yParameters = &depth;
        s.zParameters = z;
        s.components = components;
        s.coordinateSystem = 2;  // earth
        s.legendCorner = corner;
        return s;
    }

    Localizer localizer;
    StationParameterCatalog catalog{localizer, 0};
    StationAxisMenuCatalog menuCatalog{catalog};
    Told told;
    // These lists are members because Source hands out their addresses. The vertical choice is the
    // depth for both graphs; colours serves the contour as its colour axis and the profile as its
    // horizontal one.
    const std::vector<int32_t> location{kLocation};
    const std::vector<int32_t> depth{kDepth};
    const std::vector<int32_t> colours{kVelocity, kSnr,       kVelStdDev,     kCorrelation,
                                       kSpeed,    kDirection, kNormalVelocity};
};

TEST_F(StationMenuTest, ContourPlotOffersTheColourQuantitiesWithTheirComponents) {
    // The first value is the graph's id, which comes back as the value of the code 3 events; the
    // colour quantity is velocity, component 0.
    GraphLayout layout{0x0E01, kLocation, kDepth, kNone, kVelocity, 0, kCornerBottomRight};
    const AxisMenuModel model(Source(&location, &colours, &layout, 4, kCornerBottomRight), kHitPlot,
                              kMenuColor, true);
    ASSERT_TRUE(model.Offered());
    const ui::Menu menu = model.Build();
    EXPECT_EQ(menu.Find(kCmdStyleFirst), nullptr) << "no legend menus with components";
    // Every colour quantity is offered, by its caption; a per-component one as a sub-menu
    // of the earth system's component labels, the current component checked.
    for (int32_t id : colours) {
        const ParameterEntry* entry = catalog.FindEntry(id);
        ASSERT_NE(entry, nullptr) << id;
        const ui::Menu::Item* item =
            Titled(menu, Text(catalog.GetCaption(entry, false, false, -2, 0)));
        ASSERT_NE(item, nullptr) << id;
        // Kind 4 marks the entries with a value per component; the others get a plain item whose
        // command is the parameter's id.
        if (entry->kind == 4) {
            ASSERT_TRUE(item->submenu) << id;
            ASSERT_EQ(item->submenu->Items().size(), 4u) << id;
            const ui::Menu::Item& third = item->submenu->Items()[2];
            // A command id carries both parts of the choice: the parameter's id plus the component
            // times kComponentOffset. The third item is component 2, hence twice the offset.
            EXPECT_EQ(third.id, id + 2 * kComponentOffset);
            EXPECT_EQ(third.text, Text(catalog.GetComponentLabel(id, 2, 2)));
        } else {
            EXPECT_EQ(item->id, id) << "a plain item";
        }
    }
    // Component 0 adds no offset, so its item is found under the parameter's bare id.
    const ui::Menu::Item* east = menu.Find(kVelocity);
    ASSERT_NE(east, nullptr) << "velocity has components";
    EXPECT_TRUE(east->flags & ui::kMenuChecked) << "component 0 of the current parameter";
    const ui::Menu::Item* corner = menu.Find(kCmdLegendFirst + kCornerBottomRight);
    ASSERT_NE(corner, nullptr);
    EXPECT_TRUE(corner->flags & ui::kMenuChecked);
    ASSERT_NE(menu.Find(kCmdCopy), nullptr);

    // Component 2 of SNR: the layout's colour quantity and component, then code 3 with the
    // graph's id.
    EXPECT_EQ(model.Apply(kSnr + 2 * kComponentOffset), AxisMenuModel::Outcome::kChanged);
    EXPECT_EQ(layout.zAxis, kSnr);
    EXPECT_EQ(layout.component, 2);
    EXPECT_EQ(model.Apply(kCmdLegendFirst + kCornerTopLeft), AxisMenuModel::Outcome::kChanged);
    EXPECT_EQ(layout.legendPos, kCornerTopLeft);
    // The model does not copy anything itself; it returns kCopy for its caller to act on.
    EXPECT_EQ(model.Apply(kCmdCopy), AxisMenuModel::Outcome::kCopy);
    // Two events, for the colour and the legend corner; copying changes nothing and tells nobody.
    EXPECT_EQ(told.seen, (std::vector<std::pair<int32_t, int32_t>>{{3, 0x0E01}, {3, 0x0E01}}));
}

TEST_F(StationMenuTest, AChoiceOnTheBottomAxisSetsTheCommonHorizontalParameter) {
    GraphLayout layout{0x0E01, kLocation, kDepth, kNone, kVelocity, 0, kCornerBottomRight};
    catalog.GetDisplaySettings().xAxisParameter = 10035;
    const AxisMenuModel model(Source(&location, &colours, &layout, 4, kCornerBottomRight),
                              kHitBottomBand, kMenuColor, true);
    const ui::Menu menu = model.Build();
    ASSERT_NE(menu.Find(kLocation), nullptr) << "the horizontal choices";
    EXPECT_EQ(menu.Find(kVelocity), nullptr);
    // The horizontal parameter is common to the graphs, so the choice goes into the display
    // settings and not into this layout, and the event carries -5 in place of a graph id.
    EXPECT_EQ(model.Apply(kLocation), AxisMenuModel::Outcome::kChanged);
    EXPECT_EQ(catalog.GetDisplaySettings().xAxisParameter, kLocation);
    EXPECT_EQ(told.seen, (std::vector<std::pair<int32_t, int32_t>>{{3, -5}}));
    // The left band offers the depth.
    const AxisMenuModel left(Source(&location, &colours, &layout, 4, kCornerBottomRight),
                             kHitLeftBand, kMenuColor, true);
    EXPECT_NE(left.Build().Find(kDepth), nullptr);
}

TEST_F(StationMenuTest, ProfilePlotGroupsItsChoicesAndChangesTheLegendStyle) {
    GraphLayout layout{0x0E03, kNormalVelocity, kDepth, kNone, kNone, 0, kCornerBottomRight};
    // No colour list and no components, so each parameter is a plain item inside its group, and
    // the legend's style and colour are offered.
    const AxisMenuModel model(Source(&colours, nullptr, &layout, 0, kCornerBottomRight), kHitPlot,
                              kMenuX, false);
    ASSERT_TRUE(model.Offered());
    const ui::Menu menu = model.Build();
    // The parameters sit in sub-menus named after their catalogue groups.
    for (int32_t id : colours) {
        const ui::Menu::Item* group =
            Titled(menu, Text(catalog.GetGroupName(catalog.GetGroup(id))));
        ASSERT_TRUE(group && group->submenu) << id;
        const ui::Menu::Item* item = group->submenu->Find(id);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_EQ(item->text, Text(catalog.GetCaptionById(id, false, false, -2, 0)));
        // Exactly one item is checked, the parameter on the layout's horizontal axis.
        EXPECT_EQ(bool(item->flags & ui::kMenuChecked), id == kNormalVelocity);
    }
    // Style and colour of the normal velocity's legend.
    LegendItem* legend = catalog.UpdateCaption(kNormalVelocity);
    ASSERT_NE(legend, nullptr);
    // Set to 0 so that style 1, the offset from kCmdStyleFirst, is a visible change.
    legend->drawStyle = 0;
    ASSERT_NE(menu.Find(kCmdStyleFirst + 1), nullptr);
    EXPECT_EQ(model.Apply(kCmdStyleFirst + 1), AxisMenuModel::Outcome::kChanged);
    EXPECT_EQ(legend->drawStyle, 1);
    EXPECT_EQ(model.Apply(kCmdColorFirst + 3), AxisMenuModel::Outcome::kChanged);
    // The colour is the offset from kCmdColorFirst, here 3, written to the legend's first stop.
    EXPECT_EQ(legend->stops.front().colour, 3);
    // The axis is changed after the legend choices, because those go to the parameter the layout
    // shows, still the normal velocity at that point.
    EXPECT_EQ(model.Apply(kVelocity), AxisMenuModel::Outcome::kChanged);
    EXPECT_EQ(layout.xAxis, kVelocity);
    // A legend change is told as code 5 with the parameter's id, a change of axis as code 3 with
    // the graph's id.
    EXPECT_EQ(told.seen, (std::vector<std::pair<int32_t, int32_t>>{
                             {5, kNormalVelocity}, {5, kNormalVelocity}, {3, 0x0E03}}));
    // A set-up id is listed by its caption but changes nothing.
    EXPECT_EQ(menuCatalog.MenuSetupCaption(20001).empty(), false);
    // By the stationary entry's own text, not its label id's ("Open System Test File").
    EXPECT_EQ(menuCatalog.MenuSetupCaption(20034), u"Speed of Sound");
    EXPECT_EQ(model.Apply(20001), AxisMenuModel::Outcome::kNothing);
}

// The handlers on a plot window: the right button opens the menu through the test hook.
class StationMenuHandlerTest : public StationMenuTest {
protected:
    static constexpr int kWidth = 700, kHeight = 300;
    void SetUp() override {
        // The window and the stations are ready before a test creates its handler, since Start
        // draws the first picture from them.
        parent.Create(nullptr, {0, 0, kWidth, kHeight}, "Graphs", ui::kStyleVisible);
        session.Model().stations.records =
            test::MakeStations(test::SectionLayout(12, 2.0, 3.5, 8, 2));
        session.Model().stations.cursor = 3;
    }
    void TearDown() override { ui::ClearTestHooks(); }
    // The handler on its layout and the session, with its first picture drawn.
    void Start(StationGraphHandler& handler, GraphLayout& layout) {
        // The layout and the session are set before the notification, because drawing needs both:
        // which quantities to show and the stations to take them from.
        handler.SetLayout(&layout);
        handler.SetStationSession(&session);
        session.Notify(2);
    }
    // Gives null when no graph could be created. The caller passes the graph on to the handler,
    // which owns it from then on; it is sized here so that the plot has a middle to click.
    std::unique_ptr<IGraph> NewGraph() {
        auto graph = CreateGraph(&parent, &font, true);
        if (graph) graph->Move({0, 0, kWidth, kHeight});
        return graph;
    }
    // Right-clicks the middle of the plot; pick answers the menu (0 dismisses it).
    bool RightClick(IGraphController& handler, IGraph& graph,
                    const std::function<int(const ui::Menu&)>& pick) {
        bool shown = false;
        // The hook stands in for the menu on screen: pick sees the finished menu, and the id it
        // returns counts as the user's choice. If the handler opens no menu, the hook is not
        // called and shown stays false.
        ui::SetMenuHook([&](const ui::Menu& m) {
            shown = true;
            return pick(m);
        });
        const ui::Rect plot = graph.plotRect();
        bool handled = false;
        handler.OnRButtonDown((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2, &handled);
        // The lambda refers to shown and pick, which end with this call, so it must not stay
        // installed.
        ui::SetMenuHook({});
        return shown;
    }

    // The handlers are local to the tests and so are destroyed before these members; the window,
    // font and session they point to outlive them.
    ui::Window parent;
    ui::Font font = PlotFont(catalog.Font());
    StationSession session;
};

TEST_F(StationMenuHandlerTest, TheContourMenuRebuildsTheGraphAndCopiesItsPicture) {
    StationContourHandler handler;
    // The layers come first: the handler needs its graph before Start makes it draw.
    handler.CreateLayers(&catalog, NewGraph());
    GraphLayout layout{0x0E01, kLocation, kDepth, kNone, kVelocity, 0, kCornerBottomRight};
    Start(handler, layout);
    IGraph& graph = *handler.GetGraph();
    // A copy of the title, since the legend layer changes its own when another quantity is chosen.
    const std::u16string velocityTitle = handler.legendLayer()->title();

    EXPECT_TRUE(RightClick(handler, graph, [](const ui::Menu& m) {
        EXPECT_NE(m.Find(kSpeed), nullptr);
        return kSpeed;
    }));
    // Nothing is notified by the test between the click and these checks: the choice alone has to
    // change the layout and, through the catalogue's event, the legend's title.
    EXPECT_EQ(layout.zAxis, kSpeed);
    EXPECT_NE(handler.legendLayer()->title(), velocityTitle) << "the graph followed (code 3)";

    EXPECT_TRUE(RightClick(handler, graph, [](const ui::Menu&) { return kCmdCopy; }));
    // Compared with the picture after the change to speed, the one on display when the copy was
    // chosen.
    test::ExpectClipboardPicture(graph.Picture());
}

TEST_F(StationMenuHandlerTest, TheProfileHasTheMenuAndThePercentStripNone) {
    StationProfileHandler profile;
    profile.CreateLayers(&catalog, NewGraph());
    GraphLayout layout{0x0E03, kNormalVelocity, kDepth, kNone, kNone, 0, kCornerBottomRight};
    Start(profile, layout);
    EXPECT_TRUE(RightClick(profile, *profile.GetGraph(), [](const ui::Menu& m) {
        EXPECT_NE(m.Find(kCmdLegendFirst + kCornerBottomRight), nullptr) << "its legend's corner";
        return kCmdLegendFirst + kCornerTopLeft;
    }));
    EXPECT_EQ(layout.legendPos, kCornerTopLeft);

    GraphLayout percentLayout{0x0E02, kLocation, kPercentDischarge, kNone, kNone, 0, 0};
    // This handler gets its layout, session and graph from the factory, so Start is not used; only
    // the size is still to be set.
    auto percent =
        CreatePercentTimeSeriesHandler(&catalog, &parent, &session, &percentLayout, &font);
    ASSERT_TRUE(percent && percent->GetGraph());
    percent->GetGraph()->Move({0, 0, kWidth, kHeight});
    // The lambda would choose a copy, but it is never asked: false means that the right button
    // opened no menu.
    EXPECT_FALSE(
        RightClick(*percent, *percent->GetGraph(), [](const ui::Menu&) { return kCmdCopy; }));
}

}  // namespace
}  // namespace tessaro
