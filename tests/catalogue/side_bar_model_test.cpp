// What the side bar shows, without its windows: the status strip's pictures and frames,
// the indicator cells with their layouts, counts and alert states, the step buttons per
// process and step, the tabular rows and their menu, the compass alert test and the
// places of the side bar's children.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/setup_model.h"
#include "catalogue/side_bar_model.h"
#include "processing/sample_blocks.h"
#include "processing/sample_status_blocks.h"

namespace tessaro {
namespace {

// ---- status strip ----

// A current sample whose raw values the test names (everything else 0).
StatusStripModel::RawReader Sample(std::map<int32_t, double> values) {
    // The map is captured by value because the reader is called after this function has returned
    // and its parameter is gone. An id the test does not name reads as 0, so cells that are not of
    // interest get state 0 rather than no picture.
    return [values](int32_t id) {
        const auto it = values.find(id);
        return it == values.end() ? 0.0 : it->second;
    };
}

// Replaces the strip's clock with the test's own number, so a test moves time by assigning now
// instead of waiting. One strip lives through a whole test, because the frame and blink positions
// carry over from one Render to the next.
class StatusStripTest : public ::testing::Test {
protected:
    void SetUp() override {
        StatusStripModel::SetTickSource([this] { return now; });
    }
    // The tick source belongs to the class, not to one strip. It has to be cleared here because
    // the lambda holds this fixture's address, which is invalid once the test object is destroyed.
    void TearDown() override { StatusStripModel::SetTickSource({}); }
    uint32_t now = 1000;
    StatusStripModel strip;
};

// The frame position is kept in the strip and moves on by one with each Render, even though the
// sample is the same. The six frames run forward and back: 317, 313, 338, 339, 338, 313. The
// seventh call starts again at 317, and eight calls are enough to show the wrap.
TEST_F(StatusStripTest, BottomTrackTwoCyclesThroughItsSixFramesOnSuccessiveSamples) {
    const auto sample = Sample({{10122, 2}});
    std::vector<uint16_t> shown;
    for (int i = 0; i < 8; ++i) shown.push_back(strip.Render(sample, false)[1]);
    EXPECT_EQ(shown, (std::vector<uint16_t>{317, 313, 338, 339, 338, 313, 317, 313}));
}

TEST_F(StatusStripTest, NoSampleShowsStateZeroAndASilentLinkStateOneWhileTheBatteryKeepsItsState) {
    using Row = std::array<uint16_t, 8>;
    // An empty reader stands for having no current sample. Each cell then shows the picture of
    // state 0, or of state 1 when the second argument reports a silent link.
    EXPECT_EQ(strip.Render(StatusStripModel::RawReader{}, false),
              (Row{306, 318, 327, 352, 326, 357, 382, 366}));
    EXPECT_EQ(strip.Render(StatusStripModel::RawReader{}, true),
              (Row{322, 319, 328, 353, 325, 357, 373, 379}))
        << "without a sample the forced value reaches the battery too";
    // The link is silent but a sample exists. Cell 0 shows 322 as in the row above, so the 2 given
    // for 10121 is overridden, while the battery cell shows 376 for its own value 4 instead of the
    // forced 373.
    EXPECT_EQ(strip.Render(Sample({{10127, 4}, {10121, 2}}), true),
              (Row{322, 319, 328, 353, 325, 357, 376, 379}));
}

// A picture id of 0 means that nothing is drawn in that cell. The array keeps its eight fixed
// positions, so an invalid value in one cell must not shift the cells after it.
TEST_F(StatusStripTest, ValuesOutsideTheStatesDrawNothingInTheirPlaceOnly) {
    const auto shown =
        strip.Render(Sample({{10127, 7}, {10121, -1}, {10142, 1}, {10126, 7}}), false);
    EXPECT_EQ(shown[0], 0) << "a negative value";
    EXPECT_EQ(shown[5], 392) << "system states 3 to 7 share one picture";
    EXPECT_EQ(shown[6], 0) << "battery state 7 draws no battery";
    EXPECT_EQ(shown[7], 379) << "the next cell keeps its place";
    // NaN fails every ordered comparison, so a plain range test could let it through to a picture
    // lookup. The expected result is an empty cell 4.
    EXPECT_EQ(strip.Render(Sample({{10123, std::nan("")}}), false)[4], 0);
}

TEST_F(StatusStripTest, GpsQualityFiveBlinksTheGgaCellAtMostEvery500Ms) {
    const auto sample = Sample({{10124, 1}, {10116, 5}});
    std::vector<uint16_t> shown;
    // The cell may flip only when more than 500 ms have passed since the last flip. 1200 is too
    // early, 1501 is 501 ms after the first render and flips to 331, 1700 is too early again, and
    // 2002 is 501 ms after 1501 and flips back to 330. At 2400 only 398 ms have passed, so 330
    // stays.
    for (uint32_t t : {1000u, 1200u, 1501u, 1700u, 2002u, 2400u}) {
        now = t;
        shown.push_back(strip.Render(sample, t == 2400u)[2]);
    }
    EXPECT_EQ(shown, (std::vector<uint16_t>{330, 330, 331, 331, 330, 330}))
        << "whatever the GGA status value, also on a silent link";
}

// ---- indicators ----

TEST(IndicatorsModelTest, LayoutsOfTheThreeCellsByMaskAndRadioFlag) {
    IndicatorsModel plain;
    // SetBits returns whether the mask changed. 0x1C0 asks for all three cells: the two signal
    // cells share the first row, and the compass cell takes a full row below. Each row is 25 high,
    // so Layout returns 50.
    ASSERT_TRUE(plain.SetBits(0x1C0, false));
    EXPECT_EQ(plain.Layout(200), 50);
    ASSERT_EQ(plain.Cells().size(), 3u);
    EXPECT_EQ(plain.Cells()[0].rect, (PanelRect{0, 0, 100, 25}));
    EXPECT_EQ(plain.Cells()[0].text, "RSSI Base ");
    EXPECT_EQ(plain.Cells()[1].rect, (PanelRect{100, 0, 200, 25}));
    EXPECT_EQ(plain.Cells()[1].text, "RSSI Rover ");
    EXPECT_EQ(plain.Cells()[2].rect, (PanelRect{0, 25, 200, 50}));
    EXPECT_EQ(plain.Cells()[2].text, "Compass Alert ");

    IndicatorsModel radio;
    radio.SetRadioFlag(true);
    radio.SetBits(0x1C0, false);
    // With the radio flag set, the signal cells no longer share a row, which makes three rows and
    // a height of 75. The odd width is deliberate: 201 / 2 is 100 in integers, so the rows end at
    // 2 * 100 = 200 and the last pixel column stays unused.
    EXPECT_EQ(radio.Layout(201), 75);
    EXPECT_EQ(radio.Cells()[1].rect, (PanelRect{100, 0, 200, 25})) << "rover alone, right half";
    EXPECT_EQ(radio.Cells()[0].rect, (PanelRect{0, 25, 200, 50}));
    EXPECT_EQ(radio.Cells()[2].rect, (PanelRect{0, 50, 200, 75}));

    IndicatorsModel compassOnly;
    compassOnly.SetBits(0x100, true);
    EXPECT_EQ(compassOnly.Layout(200), 25);
    EXPECT_EQ(compassOnly.Cells()[0].rect, (PanelRect{0, 0, 200, 25}));

    // With an empty mask the height is 0, yet the cell vector is left as it was. Code that needs
    // to know whether anything is visible has to look at the height or the mask, not at the number
    // of cells.
    ASSERT_TRUE(plain.SetBits(0, false));
    EXPECT_EQ(plain.Layout(200), 0);
    EXPECT_EQ(plain.Cells().size(), 3u) << "mask 0 keeps the old cells";
    EXPECT_FALSE(plain.SetBits(0, false)) << "the present mask changes nothing";
}

TEST(IndicatorsModelTest, StatusBytesGiveSignedSignalsAndCountAlerts) {
    IndicatorsModel m;
    m.SetBits(0x1C0, false);
    // The first byte is the rover's signal and the second the base's, the reverse of the cell
    // order. They are signed: 0xC5 is 197, and 197 - 256 gives -59. The third byte, 0x77, appears
    // in no cell text. The last two are the tilt and the magnetic flag.
    m.SetStatus({0x05, 0xC5, 0x77, 0, 0});
    EXPECT_EQ(m.Cells()[0].text, "RSSI Base -59");
    EXPECT_EQ(m.Cells()[1].text, "RSSI Rover 5");
    EXPECT_EQ(m.Cells()[2].text, "Compass Alert 0/0");
    EXPECT_EQ(m.Cells()[2].state, kIndicatorNormal);
    m.SetStatus({0, 0, 0, 1, 1});
    EXPECT_EQ(m.Cells()[2].text, "Compass Alert 1/1") << "both flags count once";
    // Each status with a flag set adds one to that flag's count, so the magnetic count goes from 1
    // to 2 and tilt stays at 1. The counts add up over calls; a status without flags does not
    // clear them.
    m.SetStatus({0, 0, 0, 0, 1});
    EXPECT_EQ(m.Cells()[2].text, "Compass Alert 2/1") << "magnetic first, then tilt";
    EXPECT_EQ(m.Cells()[2].state, kIndicatorAlert);

    // Rebuild creates the cells again for the new radio flag and has to carry the compass counts
    // and alert state across, or a change of radio would silently drop an alert the user has not
    // yet seen.
    m.SetRadioFlag(true);
    m.Rebuild();
    EXPECT_EQ(m.Cells()[2].magneticCount, 2) << "a rebuild keeps the counts";
    EXPECT_EQ(m.Cells()[2].state, kIndicatorAlert);
    m.ResetCompassCounts();
    EXPECT_EQ(m.Cells()[2].magneticCount + m.Cells()[2].tiltCount, 0);
    EXPECT_EQ(m.Cells()[2].state, kIndicatorAlert) << "the state stays";

    // The first call replaces the mask and leaves no compass cell, so its state has nowhere to
    // live. The second, with true, adds 0x100 to the present bits instead of replacing them, which
    // brings back a third cell that starts out normal.
    m.SetBits(0xC0, false);
    m.SetBits(0x100, true);
    EXPECT_EQ(m.Cells()[2].state, kIndicatorNormal) << "rebuilt without a compass cell";
}

TEST(IndicatorsModelTest, AClickAcknowledgesTheAlertAndTheNextAlertTurnsItRedAgain) {
    IndicatorsModel m;
    m.SetBits(0x1C0, false);
    // Hit tests use the rectangles that Layout assigns, so it must run before any tooltip or
    // click. Here the compass cell covers 0 to 200 across and 25 to 50 down.
    m.Layout(200);
    std::string tip;
    ASSERT_TRUE(m.TooltipText(10, 30, &tip)) << "a normal cell still has its tooltip";
    EXPECT_EQ(tip, "Values outside calibration range: \r\nError from calibration/Tilt: 0/0");
    EXPECT_FALSE(m.TooltipText(200, 30, &tip)) << "the right edge is outside";
    EXPECT_FALSE(m.TooltipText(10, 10, &tip)) << "over a signal cell";

    EXPECT_FALSE(m.Click(10, 30)) << "nothing to acknowledge";
    m.SetStatus({0, 0, 0, 1, 0});
    EXPECT_FALSE(m.Click(10, 10));
    // The point (200, 50) is the cell's bottom right corner. Click includes the right and bottom
    // edges while TooltipText excludes the right edge, so the two hit tests are not
    // interchangeable.
    EXPECT_TRUE(m.Click(200, 50)) << "edges count for a click";
    EXPECT_EQ(m.Cells()[2].state, kIndicatorAcknowledged);
    EXPECT_EQ(IndicatorsModel::TextColour(m.Cells()[2].state), (IndicatorColour{190, 65, 85}));
    // Acknowledging lasts only until the next status with a flag set, which puts the cell back
    // into the alert state and its text back to full red.
    m.SetStatus({0, 0, 0, 1, 0});
    EXPECT_EQ(IndicatorsModel::TextColour(m.Cells()[2].state), (IndicatorColour{255, 0, 0}));
    EXPECT_EQ(IndicatorsModel::TextColour(kIndicatorNormal), (IndicatorColour{0, 180, 0}));
}

// ---- step buttons ----

TEST(StepButtonsTest, TextsAndMessagesPerProcessAndStep) {
    // One row of the table: the process and step put in, then the button texts, the message
    // numbers of the first button, whether the second button sends, and whether Start Edge is
    // armed.
    struct Case {
        int32_t process, step;
        const char* first;
        const char* second;
        int32_t firstW, firstL;
        bool secondSends;
        bool armed;
    };
    // The first button sends 3/1 where it starts a measurement or the system, and 1/0 once a step
    // is running. Only process 1 at step 1 arms the edge. Process 1 at step 5 has empty texts
    // although both buttons still send, so an empty text does not mean a button is inactive.
    const Case cases[] = {
        {0, 0, "Start a Measurement[F5]", "", 3, 1, false, false},
        {0, 3, "Start a Measurement[F5]", "", 3, 1, false, false},
        {1, 0, "Start System[F5]", "", 3, 1, false, false},
        {1, 1, "Start Edge[F5]", "Stop System[F8]", 1, 0, true, true},
        {1, 2, "Start Moving[F5]", "Stop System[F8]", 1, 0, true, false},
        {1, 3, "End Edge[F5]", "Stop System[F8]", 1, 0, true, false},
        {1, 4, "End Transect[F5]", "Stop System[F8]", 1, 0, true, false},
        {1, 5, "", "", 1, 0, true, false},
        {2, 0, "Start a Measurement[F5]", "", 3, 1, false, false},
        {2, 1, "Next Station[F5]", "Stop System[F8]", 1, 0, true, false},
        {2, 2, "Collect Data[F5]", "Stop System[F8]", 1, 0, true, false},
        {2, 4, "Next Station[F5]", "Stop System[F8]", 1, 0, true, false},
        {2, 5, "End Transect[F5]", "Stop System[F8]", 1, 0, true, false},
        {2, 6, "Accept[F5]", "Stop System[F8]", 1, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.process) + "/" + std::to_string(c.step));
        const StepButtons b = StepButtonsFor(c.process, c.step);
        EXPECT_EQ(b.first.text, c.first);
        EXPECT_EQ(b.second.text, c.second);
        EXPECT_TRUE(b.first.send);
        EXPECT_EQ(b.first.wParam, c.firstW);
        EXPECT_EQ(b.first.lParam, c.firstL);
        EXPECT_EQ(b.second.send, c.secondSends);
        EXPECT_EQ(b.second.wParam, 0);
        EXPECT_EQ(b.startEdgeArmed, c.armed);
        // The armed flag is to be taken over only for process 1. For the other processes
        // startEdgeArmed is false in the result, but armedChanges tells the caller to leave its
        // own flag alone.
        EXPECT_EQ(b.armedChanges, c.process == 1);
    }
    // Kept out of the table because the loop expects the first button to send in every row, and
    // this is the step where it does not.
    const StepButtons collecting = StepButtonsFor(2, 3);
    EXPECT_FALSE(collecting.first.send) << "button 1 hidden while a station collects";
    EXPECT_EQ(collecting.second.text, "Stop System[F8]");
}

// ---- places ----

TEST(SideBarLayoutTest, PlacesOfficeAndConnectedWithAndWithoutTheQcWindow) {
    SideBarLayoutInput in;
    in.width = 260;
    in.height = 602;  // B - T = 598, a third of 199
    in.indicatorsHeight = 50;
    SideBarPlaces off = LayoutSideBar(in);
    // The inner area runs from 2 to 600, and 598 / 3 is 199, so the plot starts at 600 - 199 =
    // 401. Above it, the status strip is 32 high, the indicators take their given 50, and gaps of
    // 2 separate them, which puts the list's top at 88.
    EXPECT_EQ(off.graph, (PanelRect{2, 401, 258, 600}));
    EXPECT_EQ(off.status, (PanelRect{2, 2, 258, 34}));
    EXPECT_EQ(off.indicators, (PanelRect{2, 36, 258, 86}));
    EXPECT_EQ(off.list, (PanelRect{2, 88, 258, 401})) << "offline the list reaches the plot";
    EXPECT_FALSE(off.firstShown || off.secondShown || off.qcShown);

    in.connected = true;
    in.firstSends = in.secondSends = true;
    SideBarPlaces on = LayoutSideBar(in);
    // The buttons take a strip 24 high directly above the plot, and the list gives up that height.
    // Two buttons split the width of 256 at 130, with one pixel left free on either side of the
    // split.
    EXPECT_EQ(on.list.bottom, 401 - 24);
    EXPECT_EQ(on.first, (PanelRect{2, 377, 129, 401}));
    EXPECT_EQ(on.second, (PanelRect{131, 377, 258, 401}));
    in.secondSends = false;
    EXPECT_EQ(LayoutSideBar(in).first, (PanelRect{2, 377, 258, 401})) << "one button, full width";

    in.showQc = true;
    SideBarPlaces qc = LayoutSideBar(in);
    // With the QC window shown, a is 199 - 24 = 175 and a / 2 is 87 in integers. The list then
    // ends at 240 and v is 153, so the QC window runs from 248 to 376 and the button row begins
    // exactly at its lower edge, 376.
    const int a = 199 - 24;
    EXPECT_TRUE(qc.qcShown);
    EXPECT_EQ(qc.list.bottom, 2 + 32 + 50 + 2 + a / 2 + a - 32 - 50 - 24 - 2);
    const int v = qc.list.bottom - a / 2;
    EXPECT_EQ(qc.qc, (PanelRect{2, v + 8 + a / 2, 258, v + 48 + a}));
    EXPECT_EQ(qc.first.top, v + a + 48);
}

// ---- tabular data and compass alerts ----

class SideBarTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        catalog.unitSystem = kUnitsMetric;
        catalog.AppendDefaultLists();
    }
    // The sample keeps its blocks as raw byte arrays, so a field is changed by loading the block,
    // editing the copy and storing it back. Without the final store the edit would be lost. The
    // array is taken by reference so that its size N stays known.
    template <class Block, size_t N, class Edit>
    static void Change(uint8_t (&bytes)[N], Edit edit) {
        Block b = LoadBlock<Block>(bytes);
        edit(b);
        StoreBlock(b, bytes);
    }
    // A sample with its pitch, roll (0.01 degree), calibrated limits (0.1 degree) and
    // magnetic error.
    SampleRecord CompassSample(int16_t pitch, int16_t roll, float magnetic) {
        SampleRecord s;
        Change<SampleSensorsBlock>(s.data.adpSensors, [&](SampleSensorsBlock& b) {
            b.pitch = pitch;
            b.roll = roll;
        });
        Change<SampleCompassExtrasBlock>(s.data.compassExtras, [&](SampleCompassExtrasBlock& b) {
            b.magError = magnetic;
            b.pitchLimitL = -100;
            b.pitchLimitH = 100;
            b.rollLimitL = -50;
            b.rollLimitH = 50;
        });
        return s;
    }
    // Matches the start of the caption, so text after the name does not matter, and the first
    // match wins. A missing row gives its own text, which keeps it apart from a row that is
    // present with the value "--".
    std::string ValueOf(const std::vector<SideBarRow>& rows, const std::string& caption) {
        for (const SideBarRow& r : rows)
            if (r.caption.rfind(caption, 0) == 0) return r.value;
        return "(no row)";
    }
    // Members are constructed in this order and each one uses those above it: the catalog takes
    // the localizer, the setup model the catalog's entries, and the table the catalog. Reordering
    // them would pass objects that do not exist yet.
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    SetupModel setup{catalog.SetupEntries(), &localizer};
    SideBarTable table{catalog};
};

TEST_F(SideBarTableTest, DefaultListGivesAHeaderPerGroupAndARowPerIdWithVoltage) {
    EXPECT_EQ(table.AvailableIds().size(), 58u);
    // Turns a process number into the index of its parameter list. A process without a list gives
    // -1, and Rows answers that with no rows instead of reading outside the lists.
    EXPECT_EQ(SideBarTable::ProcessIndex(1), 0);
    EXPECT_EQ(SideBarTable::ProcessIndex(2), 2);
    EXPECT_EQ(SideBarTable::ProcessIndex(3), -1);
    EXPECT_TRUE(table.Rows(-1, {}).empty());

    SideBarContext context;
    context.setup = &setup;
    const std::vector<SideBarRow> rows = table.Rows(0, context);
    size_t headers = 0, values = 0;
    for (const SideBarRow& r : rows) (r.header ? headers : values) += 1;
    EXPECT_EQ(values, 23u) << "every id of the default list";
    EXPECT_GE(headers, 4u);
    EXPECT_EQ(rows.size(), headers + values) << "no empty row";
    EXPECT_TRUE(rows.front().header);
    EXPECT_FALSE(rows.front().caption.empty());
    EXPECT_EQ(ValueOf(rows, "Voltage"), "--") << "the list's last id has its row";
    EXPECT_EQ(rows.back().value, "--") << "no current sample";
    EXPECT_EQ(ValueOf(rows, "Loop Corrected Total Q"), "--");

    // An idle instrument's sample names no process: the row says so in words.
    SampleRecord idle;
    idle.data.process = 0;
    context.sample = &idle;
    EXPECT_EQ(ValueOf(table.Rows(0, context), "Process"), "Idle");
    SampleRecord moving;
    moving.data.process = 1;
    context.sample = &moving;
    EXPECT_EQ(ValueOf(table.Rows(0, context), "Process"), "Moving Boat");
}

TEST_F(SideBarTableTest, HeadingsWrapLoopCorrectionShowsAndMagneticErrorNeedsTheNewCompass) {
    // Replaces the default list with five ids, and the table picks this up because it works on the
    // catalog's own lists. Four of them give the values checked below; the fifth has no row until
    // newCompass is set.
    catalog.ParameterLists()[0] = {{10149}, {10150}, {10118}, {20005}, {10192}};
    ASSERT_TRUE(setup.SetValue(20044, ZtsValue(0.5)));
    SampleRecord s;
    // Headings are stored in hundredths of a degree, so 35990 is 359.90. With the 0.5 set above
    // the sum is 360.4, which must be shown as 0.4. The value 65535 marks a missing heading and
    // must not be shown as 655.35.
    Change<SampleSensorsBlock>(s.data.adpSensors, [](SampleSensorsBlock& b) {
        b.heading = 35990;
        b.hdtHeading = 65535;
    });
    SideBarContext context{&s, &setup, false, true, 12.3456};
    std::vector<SideBarRow> rows = table.Rows(0, context);
    EXPECT_EQ(ValueOf(rows, "True North ADP Heading"), "0.4") << "359.9 + 0.5 wraps once";
    EXPECT_EQ(ValueOf(rows, "GPS Compass Heading with Alignment"), "--") << "65535 is none";
    EXPECT_EQ(ValueOf(rows, "Loop Corrected Total Q"), "12.346");
    EXPECT_EQ(ValueOf(rows, "Track Reference"), "Bottom-Track with LC");
    for (const SideBarRow& r : rows) EXPECT_FALSE(r.caption.empty() && !r.header) << "no empty row";

    context.newCompass = true;
    const size_t without = rows.size();
    rows = table.Rows(0, context);
    EXPECT_EQ(rows.size(), without + 1) << "the magnetic error's row";

    table.UpdateAvailable(true);
    // The repeated call is intended: adding the magnetic error a second time must leave one entry,
    // so the count is 59 and not 60.
    table.UpdateAvailable(true);
    EXPECT_EQ(table.AvailableIds().size(), 59u);
    EXPECT_EQ(table.AvailableIds().back(), SideBarTable::kMagneticError);
    table.UpdateAvailable(false);
    EXPECT_EQ(table.AvailableIds().size(), 58u);
}

TEST_F(SideBarTableTest, MenuChecksShownIdsAndItsCommandsEditTheSharedList) {
    // Records each notification from the catalog. It is a local object that the catalog knows by
    // address, so it has to be removed before the test ends.
    struct Listener final : UiEventHandler {
        int32_t OnUiEvent(int32_t code, int32_t value) override {
            events.push_back({code, value});
            return 0;
        }
        std::vector<std::pair<int32_t, int32_t>> events;
    } listener;
    catalog.AddListener(&listener);
    const std::vector<SideBarMenuGroup> menu = table.Menu(0, &setup);
    size_t items = 0, checked = 0;
    bool temperature = false;
    for (const SideBarMenuGroup& g : menu)
        for (const SideBarMenuItem& i : g.items) {
            ++items;
            checked += i.checked;
            temperature |= i.id == 20032;
            EXPECT_NE(i.id, 20033) << "no fixed sound speed in use: its value is not offered";
        }
    EXPECT_TRUE(temperature) << "the measured temperature is not in use: the set one is offered";
    // One less than the 58 available ids, as 20033 is held back. The 23 checked items are the ids
    // of the default list.
    EXPECT_EQ(items, 57u);
    EXPECT_EQ(checked, 23u);

    // 10059 is in the default list and gets removed, while 20002 is not and gets appended, so the
    // size is again 23 and 20002 stands last. An unknown id or the list index -1 is refused and
    // changes nothing.
    EXPECT_TRUE(table.ToggleId(0, 10059));
    EXPECT_TRUE(table.ToggleId(0, 20002));
    EXPECT_FALSE(table.ToggleId(0, 10199));
    EXPECT_FALSE(table.ToggleId(-1, 10059));
    const ParameterColumnList& list = *table.TabularList(0);
    EXPECT_EQ(list.size(), 23u);
    EXPECT_EQ(list.back().parameterId, 20002);
    EXPECT_TRUE(table.AddAll(0));
    EXPECT_EQ(table.TabularList(0)->size(), 58u);
    table.ResetToDefault(0);
    EXPECT_EQ(table.TabularList(0)->size(), 23u);
    // One event for each command that took effect: two toggles, AddAll and the reset. The two
    // refused toggles send none.
    EXPECT_EQ(listener.events.size(), 4u);
    EXPECT_EQ(listener.events.back(), (std::pair<int32_t, int32_t>{7, 0}));
    catalog.RemoveListener(&listener);
}

TEST_F(SideBarTableTest, CompassAlertLimitsAreExclusiveAndARecountMatchesTheAlertedSamples) {
    struct Case {
        int16_t pitch, roll;
        float magnetic;
        bool tilt, mag;
    };
    // The sample limits are 10.0 degrees for pitch and 5.0 for roll, given in tenths, while the
    // readings are in hundredths. A pitch of 1000 is exactly 10.00 and passes, and 1001 is 10.01
    // and alerts. Magnetic error alerts by size, beyond 3.5 in either direction, and NaN does not
    // alert.
    const Case cases[] = {
        {1000, 0, 0.0f, false, false},                                       // pitch at the maximum
        {1001, 0, 0.0f, true, false},        {-1001, 0, 3.5f, true, false},  // 3.5 is no alert
        {0, 501, -3.5f, true, false},        {0, -500, -3.6f, false, true},
        {0, 0, std::nanf(""), false, false},
    };
    CalibratedRange range;
    int tilts = 0, magnetics = 0;
    IndicatorsModel counts;
    // Only the compass cell is requested, so it sits at index 0 here and not at 2 as in the tests
    // with all three cells.
    counts.SetBits(kIndicatorCompass, false);
    for (const Case& c : cases) {
        const SampleRecord s = CompassSample(c.pitch, c.roll, c.magnetic);
        LoadCalibratedRange(catalog, s, range);
        const CompassAlert alert = TestCompassSample(catalog, s, range);
        EXPECT_EQ(alert.tilt, c.tilt) << c.pitch << " " << c.roll;
        EXPECT_EQ(alert.magnetic, c.mag) << c.magnetic;
        tilts += alert.tilt;
        magnetics += alert.magnetic;
        counts.SetStatus({0, 0, 0, uint8_t(alert.tilt), uint8_t(alert.magnetic)});
    }
    EXPECT_DOUBLE_EQ(range.maxPitch, 10.0);
    EXPECT_EQ(counts.Cells()[0].tiltCount, tilts);
    EXPECT_EQ(counts.Cells()[0].magneticCount, magnetics);
    // The table holds one magnetic alert, at -3.6, and three tilt alerts, at pitch 1001 and -1001
    // and roll 501. The magnetic count comes first in the text.
    EXPECT_EQ(counts.Cells()[0].text, "Compass Alert 1/3");
}

}  // namespace
}  // namespace tessaro
