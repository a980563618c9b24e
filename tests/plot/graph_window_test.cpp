// The plot window and the graph-handler base: registrations with session and
// catalogue, the tooltip, keys and wheel through the message filter, the shared
// context menu (answered through the menu hook) and the clipboard copy.
#include <gtest/gtest.h>

#include <malloc.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/session.h"
#include "platform/ui/application.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/menu.h"
#include "plot/legend_layer.h"
#include "plot/ui/demo/demo_scene.h"
#include "plot/ui/graph_handler.h"
#include "tests/support/clipboard_picture.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// Drives a plot through a small handler that records the keys and wheel steps it receives. The
// fixture builds a catalogue, a graph of 300 x 200 and a handler that owns the graph, then draws
// once, because menu clicks are resolved against the laid-out bands. Click puts a hook in the
// place of the user: it inspects the menu and returns a command id, after which a test compares
// the changed GraphLayout or LegendItem with the notices sent by the catalogue. Other tests cover
// registrations, the tooltip, the message filter, the clipboard, drawing while hidden and memory
// use.
class TestHandler : public IGraphHandler {
public:
    void CreateLayers(ParameterCatalog& catalog, std::unique_ptr<IGraph> graph) {
        Attach(&catalog, std::move(graph));
        // The graph has been moved into the handler, so from here on it is reached through
        // GetGraph.
        GetGraph()->AddLayer("legendlayer", std::make_unique<LegendLayer>(&catalog, nullptr));
        GetGraph()->SetRanges(&xRange_, &yRange_);
        // The axis menus offer their choices from these lists: tests look for 10035 on the x band,
        // 10053 on the right band and 10012 in the colour menu.
        xParameters_ = {10045, 10035};
        yParameters_ = {10000, 10053, 10059};
        zParameters_ = {10001, 10012};
    }
    int32_t OnSessionEvent(int32_t, int32_t, int32_t) override { return 0; }
    int32_t OnUiEvent(int32_t, int32_t) override { return 0; }
    // Every key is recorded but only 'Z' is consumed, so a test can tell a key that was seen from
    // one that was also swallowed.
    int32_t OnKeyDown(int key, int64_t, bool* consume) override {
        keys.push_back(key);
        *consume = key == 'Z';
        return 0;
    }
    int32_t OnMouseWheel(int, int, int delta, bool* consume) override {
        wheel.push_back(delta);
        return 0;
    }
    std::vector<int> keys, wheel;
};

// What the catalogue told its listeners.
struct Notices : UiEventHandler {
    int32_t OnUiEvent(int32_t code, int32_t value) override {
        // Arrival order is kept, so comparing the whole list also catches a repeated or extra
        // notice. In these tests code 3 comes with the graph's id 3073, or -5 for the common x
        // axis, and code 5 with the parameter whose legend changed.
        seen.emplace_back(code, value);
        return 0;
    }
    std::vector<std::pair<int32_t, int32_t>> seen;
};

// The id of the item reached through submenus by their texts, 0 when there is none.
int FindId(const ui::Menu& menu, std::initializer_list<std::string> path) {
    const ui::Menu* at = &menu;
    for (auto it = path.begin(); it != path.end(); ++it) {
        const ui::Menu::Item* found = nullptr;
        // The loop runs on after a match, so of several items with the same text the last one
        // counts.
        for (const ui::Menu::Item& item : at->Items())
            if (!item.separator && item.text == *it) found = &item;
        if (!found) return 0;
        // A path must end on a plain item: one that opens a submenu gives 0, as does a plain item
        // in the middle of the path.
        if (std::next(it) == path.end()) return found->submenu ? 0 : found->id;
        if (!found->submenu) return 0;
        at = found->submenu.get();
    }
    return 0;
}

class GraphHandlerTest : public ::testing::Test {
protected:
    GraphHandlerTest() : catalog_(localizer_, 0) {
        localizer_.SetLanguage(0);
        catalog_.BuildLegendItems();
        // The last argument turns the tooltip on; the tooltip test makes its plain graph with
        // false.
        auto graph = CreateGraph(nullptr, &font_, true);
        graph->Move({0, 0, 300, 200});
        handler_ = std::make_unique<TestHandler>();
        handler_->CreateLayers(catalog_, std::move(graph));
        // The address of the catalogue's own layout is kept, so a test sees what a menu choice
        // changed. It starts with 10045 on x, 10053 on the left, 10059 on the right and 10001 for
        // the colour.
        layout_ = &catalog_.GetDisplaySettings().GetTabWindowLayout(3072).GetGraphLayout(
            3073, 10045, 10053, 10059, 10001, -2);
        handler_->SetLayout(layout_);
        handler_->GetGraph()->Redraw();  // lays out the plot: 40..261 x 5..171 of 300 x 200
        // Listening starts last, so that notices_ holds only what the test itself causes.
        catalog_.AddListener(&notices_);
    }
    // The order matters. The hook refers to objects of a finished test and goes first; notices_ is
    // declared after catalog_ and would be destroyed before it, so it has to leave the listener
    // list here. The handler goes while the catalogue it unregisters from still exists.
    ~GraphHandlerTest() override {
        ui::ClearTestHooks();
        catalog_.RemoveListener(&notices_);
        handler_.reset();
        ui::Application::Instance()->ProcessPendingEvents();
    }
    // Right-clicks through the menu hook, which sees the menu and picks from it.
    bool Click(int x, int y, int32_t kind, int32_t components, bool commonX,
               const std::function<int(const ui::Menu&)>& pick) {
        // Cleared on each click, so afterwards it tells whether this click opened a menu.
        shown_ = false;
        ui::SetMenuHook([&](const ui::Menu& m) {
            shown_ = true;
            return pick(m);
        });
        // The id returned by pick counts as the chosen item, and 0 stands for a dismissed menu.
        return handler_->ShowAxisMenu(x, y, kind, components, commonX);
    }

    const ui::Font font_{"Liberation Sans", 10, ui::kFontRegular, true};
    // Declared before catalog_, which is constructed with it and must be destroyed first.
    Localizer localizer_;
    ParameterCatalog catalog_;
    std::unique_ptr<TestHandler> handler_;
    GraphLayout* layout_ = nullptr;
    Notices notices_;
    bool shown_ = false;
};

TEST_F(GraphHandlerTest, SessionAndCatalogueRegistrationsFollowTheHandler) {
    Session first(u"a", u"a", nullptr, nullptr), second(u"b", u"b", nullptr, nullptr);
    // The handler and notices_ are registered already, so later counts are compared with this one
    // and not with fixed numbers.
    const size_t listeners = catalog_.ListenerCount();
    handler_->SetSession(&first);
    handler_->SetSession(&second);
    EXPECT_EQ(first.HandlerCount(), 0u);
    EXPECT_EQ(second.HandlerCount(), 1u);
    EXPECT_EQ(handler_->GetGraph()->controller(), handler_.get());

    // Attaching again (a rebuilt plot) leaves the session: SetSession follows.
    handler_->CreateLayers(catalog_, CreateGraph(nullptr, &font_, false));
    EXPECT_EQ(second.HandlerCount(), 0u);
    EXPECT_EQ(catalog_.ListenerCount(), listeners) << "registered with the catalogue once";
    handler_->SetSession(&second);
    // Destroying the handler has to remove it from the session and the catalogue alike, or both
    // would keep a pointer to a dead object.
    handler_.reset();
    EXPECT_EQ(second.HandlerCount(), 0u);
    EXPECT_EQ(catalog_.ListenerCount(), listeners - 1);
}

TEST_F(GraphHandlerTest, TooltipChangesOnlyForADifferentTextIgnoringCase) {
    IGraph& graph = *handler_->GetGraph();
    graph.SetToolTip("Depth", "2.50 m");
    // Only the case differs, so the call is dropped and the first spelling of title and text
    // stays.
    graph.SetToolTip("DEPTH", "2.50 M");
    EXPECT_EQ(graph.toolTipTitle(), "Depth");
    EXPECT_EQ(graph.toolTipText(), "2.50 m");
    graph.SetToolTip("Depth", "2.60 m");
    EXPECT_EQ(graph.toolTipText(), "2.60 m");

    auto plain = CreateGraph(nullptr, &font_, false);
    // A graph made without a tooltip discards the text instead of storing it for later.
    plain->SetToolTip("Depth", "1 m");
    EXPECT_FALSE(plain->HasToolTip());
    EXPECT_EQ(plain->toolTipText(), "");
}

TEST_F(GraphHandlerTest, KeysAndTheWheelReachTheControllerThroughTheFilter) {
    IGraph& graph = *handler_->GetGraph();
    EXPECT_FALSE(graph.PreTranslateMessage({graph.Handle(), ui::kMsgKeyDown, 'A', 0}));
    EXPECT_TRUE(graph.PreTranslateMessage({graph.Handle(), ui::kMsgKeyDown, 'Z', 0}))
        << "the controller consumed it";
    // The release of a consumed key is neither swallowed nor recorded, which is why 'Z' appears
    // only once below.
    EXPECT_FALSE(graph.PreTranslateMessage({graph.Handle(), ui::kMsgKeyUp, 'Z', 0}));
    // The step travels in the upper 32 bits. Passing through uint32_t keeps the bits of -120,
    // 0xFFFFFF88, without a sign extension to 64 bits.
    const int64_t wheelDown = int64_t(uint64_t(uint32_t(-120)) << 32);
    graph.PreTranslateMessage(
        {graph.Handle(), ui::kMsgMouseWheel, (int64_t(20) << 32) | 10, wheelDown});
    EXPECT_EQ(handler_->keys, (std::vector<int>{'A', 'Z'}));
    EXPECT_EQ(handler_->wheel, (std::vector<int>{-120}));

    // With no controller nobody can consume 'Z', and the filter has to cope with the null pointer.
    graph.SetController(nullptr);
    EXPECT_FALSE(graph.PreTranslateMessage({graph.Handle(), ui::kMsgKeyDown, 'Z', 0}));
}

TEST_F(GraphHandlerTest, RightBandOfALeftAxisPlotOffersTheRightAxisParametersOnly) {
    // The plot ends at x 261, so 280 lies in the right band.
    EXPECT_TRUE(Click(280, 50, kMenuLeftY, 0, false, [&](const ui::Menu& m) {
        // No "Left Axis" / "Right Axis" sub-menus with a single choice.
        EXPECT_EQ(FindId(m, {"Right Axis", "Style", "Lines"}), 0);
        // The items carry the parameter ids of the first choice (no offset).
        EXPECT_NE(m.Find(10053), nullptr);
        EXPECT_EQ(m.Find(kChoiceOffset + 10053), nullptr);
        EXPECT_NE(m.Find(kCmdStyleFirst + 1), nullptr) << "the legend style of the right parameter";
        return 10053;
    }));
    // The band that was clicked decides the axis: 10053 carries no offset here and still sets the
    // right one.
    EXPECT_EQ(layout_->yAxisRight, 10053);
    EXPECT_EQ(layout_->yAxisLeft, 10053) << "unchanged";
    EXPECT_EQ(layout_->component, 0);
    EXPECT_EQ(notices_.seen, (std::vector<std::pair<int32_t, int32_t>>{{3, 3073}}));
}

TEST_F(GraphHandlerTest, LinesOfTheSecondChoiceChangeTheRightParametersLegend) {
    LegendItem* right = catalog_.FindLegendItem(10059);
    LegendItem* left = catalog_.FindLegendItem(10053);
    ASSERT_TRUE(right && left);
    // Both styles start at 0, so that a change to the wrong item would show.
    right->drawStyle = 0;
    left->drawStyle = 0;
    int sent = 0;
    EXPECT_TRUE(Click(150, 100, kMenuBothY, 0, true, [&](const ui::Menu& m) {
        // With two choices, the commands of the second are raised by kChoiceOffset; that is how
        // equal commands of the left and right axis are told apart.
        sent = FindId(m, {"Right Axis", "Style", "Lines"});
        EXPECT_NE(FindId(m, {"Left Axis", "Style", "Columns"}), 0);
        return sent;
    }));
    EXPECT_EQ(sent, 1003002);
    EXPECT_EQ(right->drawStyle, 1);
    EXPECT_EQ(left->drawStyle, 0);
    EXPECT_EQ(notices_.seen, (std::vector<std::pair<int32_t, int32_t>>{{5, 10059}}));

    // The colour sub-menu shows seven pictures; choosing one sets the first stop.
    EXPECT_TRUE(Click(150, 100, kMenuBothY, 0, true, [&](const ui::Menu& m) {
        const ui::Menu::Item* red = m.Find(kChoiceOffset + 4002);
        // The && guards the pointers: a missing item or picture fails the check instead of being
        // dereferenced.
        EXPECT_TRUE(red && red->picture && red->picture->Width() == 16);
        return kChoiceOffset + 4002;
    }));
    EXPECT_EQ(right->stops.front().colour, 1);
}

TEST_F(GraphHandlerTest, AComponentChoiceSetsTheParameterAndItsComponent) {
    int sent = 0;
    EXPECT_TRUE(Click(150, 100, kMenuColor, 4, true, [&](const ui::Menu& m) {
        EXPECT_NE(m.Find(10012), nullptr) << "a parameter without components is a plain item";
        EXPECT_EQ(m.Find(kCmdStyleFirst), nullptr) << "no legend menus with components";
        // The id holds both choices: 2 * 100000 + 10001 = 210001 is component 2 of parameter
        // 10001. If no submenu has it, sent stays 0, the menu counts as dismissed and the check on
        // Click fails.
        for (const ui::Menu::Item& item : m.Items())
            if (item.submenu && item.submenu->Find(210001)) sent = 210001;
        return sent;
    }));
    EXPECT_EQ(sent, 210001);
    EXPECT_EQ(layout_->zAxis, 10001);
    EXPECT_EQ(layout_->component, 2);
    EXPECT_EQ(notices_.seen, (std::vector<std::pair<int32_t, int32_t>>{{3, 3073}}));
}

TEST_F(GraphHandlerTest, BottomBandWithCommonXSetsTheCatalogueXAxis) {
    // The plot ends at y 171, so 190 lies in the bottom band and the x parameters are offered even
    // for kMenuBothY.
    EXPECT_TRUE(Click(150, 190, kMenuBothY, 0, true, [](const ui::Menu& m) {
        EXPECT_NE(m.Find(10035), nullptr);
        return 10035;
    }));
    EXPECT_EQ(catalog_.GetDisplaySettings().xAxisParameter, 10035);
    // The common axis is kept in the display settings, so the graph's own x axis must stay as it
    // was.
    EXPECT_EQ(layout_->xAxis, 10045);
    // Without common x the graph's own x axis changes.
    EXPECT_TRUE(Click(150, 190, kMenuBothY, 0, false, [](const ui::Menu&) { return 10035; }));
    EXPECT_EQ(layout_->xAxis, 10035);
    EXPECT_EQ(notices_.seen, (std::vector<std::pair<int32_t, int32_t>>{{3, -5}, {3, 3073}}));
}

TEST_F(GraphHandlerTest, LegendPositionAndNoMenuOutsideThePlot) {
    EXPECT_TRUE(Click(150, 100, kMenuX, 0, false, [](const ui::Menu& m) {
        // The position items are numbered by corner from kCmdLegendFirst, so a corner's value
        // added to it gives the command.
        const ui::Menu::Item* checked = m.Find(kCmdLegendFirst + kCornerTopLeft);
        EXPECT_TRUE(checked && (checked->flags & ui::kMenuChecked)) << "the legend layer's corner";
        return kCmdLegendFirst + kCornerTopRight;
    }));
    EXPECT_EQ(layout_->legendPos, kCornerTopRight);
    EXPECT_EQ(notices_.seen, (std::vector<std::pair<int32_t, int32_t>>{{3, 3073}}));

    // A setup parameter or a dismissed menu changes nothing and tells nobody.
    EXPECT_TRUE(Click(150, 100, kMenuX, 0, false, [](const ui::Menu&) { return 20005; }));
    // False stands for a dismissed menu only; the click before returned true although its choice
    // changed nothing.
    EXPECT_FALSE(Click(150, 100, kMenuX, 0, false, [](const ui::Menu&) { return 0; }));
    EXPECT_EQ(notices_.seen.size(), 1u);

    // Below the left band there is nothing to choose: no menu at all.
    EXPECT_FALSE(Click(10, 195, kMenuX, 0, false, [](const ui::Menu&) { return 10035; }));
    // Click would also return false for a dismissed menu; only shown_ proves that no menu was
    // opened.
    EXPECT_FALSE(shown_);
}

TEST_F(GraphHandlerTest, SaveToClipboardPutsTheLastPictureThere) {
    IGraph& graph = *handler_->GetGraph();
    LegendItem* speed = catalog_.UpdateCaption(10053);
    graph.FindLayerAs<LegendLayer>("legendlayer")->Add(speed);
    // The new legend entry reaches the picture only with this redraw, and the copy is compared
    // with that picture.
    graph.Redraw();
    EXPECT_TRUE(Click(150, 100, kMenuBothY, 0, true, [](const ui::Menu& m) {
        EXPECT_NE(m.Find(kCmdCopy), nullptr);
        return kCmdCopy;
    }));
    test::ExpectClipboardPicture(graph.Picture());
}

TEST_F(GraphHandlerTest, AHiddenPlotDrawsWhenShownThePlotAsItIsThenAtItsSize) {
    IGraph& graph = *handler_->GetGraph();
    auto* legend = graph.FindLayerAs<LegendLayer>("legendlayer");
    graph.Show(false);
    legend->Add(catalog_.UpdateCaption(10053));
    // This redraw falls into the hidden time and still has the old size. After Show the picture
    // must have both the new legend entry and the new 240 x 150.
    graph.Redraw();
    graph.Move({0, 0, 240, 150});  // resized while hidden
    graph.Show();
    const ui::Bitmap& shown = graph.Picture();
    ui::Bitmap expected;
    // A fresh rendering of the current state serves as the reference for the picture shown.
    graph.RenderInto(expected, kRenderAll);
    // Fatal checks, because the loop below reads 240 x 150 pixels from both pictures.
    ASSERT_EQ(shown.Width(), 240) << "the picture of the old size is shown";
    ASSERT_EQ(shown.Height(), 150);
    int differing = 0;
    // Differences are counted, so a mismatch gives one message instead of up to 36000.
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 240; ++x)
            differing += shown.GetPixel(x, y).argb != expected.GetPixel(x, y).argb;
    EXPECT_EQ(differing, 0) << "the redraw made while hidden is not the one shown";
}

TEST_F(GraphHandlerTest, RedrawingOnEverySampleKeepsMemoryFlat) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator does not report through mallinfo2";
#else
    IGraph& graph = *handler_->GetGraph();
    demo::DemoSceneData data;
    demo::BuildDemoScene(graph, data, 200);
    auto* legend = graph.FindLayerAs<LegendLayer>("legendlayer");
    auto redraw = [&](int times) {
        for (int i = 0; i < times; ++i) {
            // As a handler rebuilds: the legend refilled, the picture rendered anew.
            legend->Clear();
            // The legend is handed addresses inside data, which therefore has to outlive the
            // redraws.
            legend->Add(&data.speed);
            legend->Add(&data.roll);
            graph.Redraw();
        }
    };
    // Buffers and caches that are allocated once get filled in these rounds, before the first
    // measurement.
    redraw(100);
    const size_t before = mallinfo2().uordblks;
    redraw(3000);  // five minutes of samples at 10 Hz
    const size_t after = mallinfo2().uordblks;
    // 64 KiB over 3000 redraws is about 22 bytes each, so even a small block lost on every redraw
    // exceeds the limit.
    EXPECT_LT(after, before + 64 * 1024) << before << " -> " << after;
#endif
}

}  // namespace
}  // namespace tessaro
