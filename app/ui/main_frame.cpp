/*
 * Runs the program's main window: it places the tool bars, session tabs and panes, and turns
 * commands into work. Named commands, window commands and accelerators are looked up in the
 * profile's tables and end in a method of the frame, a hook or a call on the active session
 * window. Operations that the frame can't do itself go through hooks_, which SetHook fills and the
 * button states follow. The session container may be set before or after the window is created;
 * its order decides the order of the tabs. UpdateLayout is the one place that positions the child
 * windows, so code that shows or hides a pane calls it afterwards.
 */
#include "app/ui/main_frame.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <vector>

#include "app/pitch_roll_report.h"
#include "app/ui/frame_icons.h"
#include "app/ui/host_mgr.h"
#include "app/ui/program_icon.h"
#include "app/ui/program_profile.h"
#include "app/ui/registered_messages.h"
#include "app/ui/tablet_mode.h"
#include "base/collection_data.h"
#include "base/localizer.h"
#include "base/log.h"
#include "measurement/session.h"
#include "platform/ui/graphics.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/system.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr const char* kFrameLogTag = "frame";
constexpr uint32_t kStringCaption = 128;
constexpr uint32_t kStringDischargeSummary = 27086;
constexpr uint32_t kStringQuickStart = 27146;
constexpr uint32_t kStringDocumentation = 27145;
constexpr uint32_t kStringAbout = 27147;
constexpr uint32_t kFrameStringLoopFile = 27258;
constexpr uint32_t kFrameStringSmbaFile = 27260;
constexpr uint32_t kStringMethodFileTip = 27191;
constexpr const char* kAdminModeNeeded = "Please enable Admin mode";
// Handed to the kAskCyclePeriod hook as the proposed value; the hook's answer is what reaches
// SetTimer.
constexpr int kCyclePeriodProposed = 2000;
// The codes of the numeric keypad's digits are consecutive, so 1 to 9 are 0x61 to 0x69.
constexpr int kVkNumpad1 = 0x61;

const ui::Color kBandLine = ui::Color::Rgb(0x69, 0x69, 0x69);
const ui::Color kFace = ui::Color::Rgb(0xF0, 0xF0, 0xF0);

// The first two arguments of a named command as texts (missing ones are empty).
std::string ArgumentText(VexLib::CollectionData* arguments, int index) {
    if (!arguments) return {};
    VexLib::CollectionRef ref(nullptr);
    ref.Attach(arguments);
    // An index past the last argument gives an empty text, so callers need not check the count
    // first.
    return index < ref.Count() ? ref.GetValueAt(index).ToText() : std::string();
}

// A decimal integer at the start of a text; 0 when it has no digits.
int DecimalOf(const std::string& text) {
    int value = 0;
    const char* first = text.data();
    while (first < text.data() + text.size() && *first == ' ') ++first;
    // Parsing stops at the first character that is no digit, so " 12ab" gives 12. On failure
    // from_chars leaves value as it was, so a text without digits, a leading '+' or a number too
    // large for int gives 0.
    std::from_chars(first, text.data() + text.size(), value);
    return value;
}

// Adding count once more brings a negative remainder back into range: Wrap(-1, 4) is (-1 + 4) % 4
// = 3, and Wrap(4, 4) is 0. The count must not be 0; both callers return earlier in that case.
int Wrap(int index, int count) { return ((index % count) + count) % count; }

}  // namespace

// The areas of the frame that later windows fill: the session-window container, the
// discharge tool window and the discharge summary window. Until their windows come,
// each draws its background and, for the summary, its title strip.
class FramePane : public ui::Window {
public:
    explicit FramePane(bool titled) : titled_(titled) {}
    // Must run in this class's destructor, while its overrides and members still exist.
    ~FramePane() override { Destroy(); }
    static constexpr int kTitleHeight = 20;
    // The window that fills the area once it exists (not owned).
    ui::Window* content = nullptr;

    // Where the content goes: below the title strip of a titled area that has a title
    // (the summary's toolbar and tabs would otherwise be drawn over it), else all of it.
    ui::Rect ContentRect() const {
        ui::Rect r = GetClientRect();
        // The min keeps the rectangle from turning inside out in a very low pane: with a client
        // height of 12 the top becomes 12, not 20, and the content gets no height.
        if (titled_ && !GetText().empty()) r.top = std::min(r.bottom, r.top + kTitleHeight);
        return r;
    }
    // Runs on each size change and whenever new content is set. Content that is null or has no
    // window yet is passed over, so it must be placed again after its window is created.
    void PlaceContent() {
        if (content && content->IsWindow()) content->Move(ContentRect());
    }

protected:
    void OnSize(int, int) override { PlaceContent(); }
    void OnPaint(ui::Graphics& g) override {
        const ui::Rect r = GetClientRect();
        g.Clear(titled_ ? ui::Color::Rgb(0xFF, 0xFF, 0xFF) : ui::Color::Rgb(0xE4, 0xE9, 0xEF));
        if (titled_) {
            // The strip is painted even when the title is empty; the content then starts at the
            // top and lies over it.
            g.FillRectangle(ui::Brush::Solid(ui::Color::Rgb(0xD6, 0xDE, 0xE8)),
                            {0, 0, float(r.Width()), float(kTitleHeight)});
            ui::Font font;
            ui::StringFormat f;
            f.lineAlign = ui::StringAlignment::Center;
            g.DrawString(GetText(), font, ui::Brush::Solid(ui::Color::Rgb(0x20, 0x2A, 0x36)),
                         {6, 0, float(r.Width() - 12), float(kTitleHeight)}, f);
        }
        // One pixel less in width and height keeps the right and bottom lines inside the client
        // area.
        g.DrawRectangle(ui::Pen(kBandLine, 1.0f),
                        {0, 0, float(r.Width() - 1), float(r.Height() - 1)});
    }

private:
    bool titled_;
};

// Makes the catalogue and the pane objects but no windows; those come in OnCreate. The panes
// therefore exist for the whole life of the frame, and other methods use their pointers without a
// null check, testing just for a window.
CMainFrame::CMainFrame(IFrameHost& app)
    : app_(app), catalog_(std::make_unique<ParameterCatalog>(app.Language(), app.GetLanguage())),
      containerPane_(std::make_unique<FramePane>(false)),
      toolPane_(std::make_unique<FramePane>(true)),
      summaryPane_(std::make_unique<FramePane>(true)) {
    // Registers all of the program's message names at once.
    toolWindowCloseMsg_ = GetRegisteredMessages().toolWindowClose;
    // Both message numbers are known only at run time, which is why OnMessage compares them in an
    // if chain instead of a switch.
    toolWindowMinimizeMsg_ = GetRegisteredMessages().toolWindowMinimize;
}

CMainFrame::~CMainFrame() {
    // The window goes first, while the panes and the catalogue that its handlers use still exist.
    Destroy();
    // The areas in the order the windows they stand for are released.
    summaryPane_.reset();
    toolPane_.reset();
    containerPane_.reset();
    catalog_.reset();
}

ui::Window& CMainFrame::ContainerWindow() { return *containerPane_; }
ui::Window& CMainFrame::DischargeToolWindow() { return *toolPane_; }
ui::Window& CMainFrame::DischargeSummaryWindow() { return *summaryPane_; }

// Null takes a window out of its pane. The panes don't own their content, so whoever destroys such
// a window must first clear it here or through the single setters below.
void CMainFrame::SetToolWindowContents(ui::Window* tools, ui::Window* summary) {
    toolPane_->content = tools;
    summaryPane_->content = summary;
    for (FramePane* pane : {toolPane_.get(), summaryPane_.get()}) pane->PlaceContent();
}

void CMainFrame::SetToolPaneContent(ui::Window* tools) {
    toolPane_->content = tools;
    toolPane_->PlaceContent();
}

void CMainFrame::SetSummaryPaneContent(ui::Window* summary) {
    summaryPane_->content = summary;
    summaryPane_->PlaceContent();
}

bool CMainFrame::CreateFrame() {
    // The default place: a large window centred on the primary screen.
    ui::Size screen{1280, 1024};
    // Without a toolkit instance the assumed size of 1280 x 1024 stands.
    if (ui::Application* toolkit = ui::Application::Instance()) screen = toolkit->ScreenSize();
    // Leaves 160 pixels free within fixed limits. A 1920 x 1080 screen gives w = min(1760, 1200) =
    // 1200 and h = min(920, 820) = 820, so the frame starts at x = 360, y = 130.
    const int w = std::clamp(screen.cx - 160, 640, 1200);
    const int h = std::clamp(screen.cy - 160, 480, 820);
    // On a screen narrower than the 640 minimum the centred position would be negative; the max
    // keeps the left edge visible. The next line does the same for the top.
    const int x = std::max(0, (screen.cx - w) / 2);
    const int y = std::max(0, (screen.cy - h) / 2);
    // Tablet mode: no caption and no sizing border; the frame fills the screen.
    const uint32_t style = IsTabletMode() ? 0u : ui::kStyleCaption | ui::kStyleResizable;
    if (!Create(nullptr, {x, y, x + w, y + h}, Localizer::LoadStringUtf8(kStringCaption), style))
        return false;
    for (int size : {16, 24, 32, 48, 64, 128}) AddIcon(DrawProgramIcon(size));
    // Never so narrow that the toolbars run into the tool window.
    SetMinimumSize(
        {std::max(kMinimumWidth, mainBar_.Width() + secondBar_.Width() + kToolWindowWidth + 16),
         kMinimumHeight});
    // The stored placement replaces the default one before the children are laid out, so the
    // layout works on the final client area.
    ApplyPlacement();
    UpdateLayout();
    return true;
}

bool CMainFrame::OnCreate() {
    const ui::Rect client = GetClientRect();
    // The splitter comes first because it is the parent of the container pane and the summary
    // pane. The tool pane is a child of the frame itself and docks outside the splitter.
    splitter_.Create(this, client, true);
    containerPane_->Create(&splitter_, client, "SessionWindowContainer",
                           ui::kStyleChild | ui::kStyleVisible);
    // The tool windows: the discharge tool window docks at the right edge, the
    // discharge summary window is the splitter's lower pane; both start hidden.
    toolPane_->Create(this, {0, 0, kToolWindowWidth, client.Height()}, "",
                      ui::kStyleChild | ui::kStyleBorder);
    summaryPane_->Create(&splitter_, client, Localizer::LoadStringUtf8(kStringDischargeSummary),
                         ui::kStyleChild);
    toolPane_->Show(false);
    summaryPane_->Show(false);
    CreateSessionTabs();
    CreateToolBars();
    if (IsTabletMode()) CreateTabletBoxes();
    splitter_.SetPanes(containerPane_.get(), summaryPane_.get());
    // The position counts from the top, so this leaves kSummaryHeight for the lower pane.
    // UpdateLayout later reads that distance from the bottom back and preserves it.
    splitter_.SetSplitterPos(client.Height() - kSummaryHeight);
    containerPane_->SetFocus();
    // A container set before the window existed was just stored by SetSessionWindows; its window
    // and the event subscription are made up for here.
    if (container_) {
        containerPane_->content = container_->CreateIn(*containerPane_);
        container_->AddEventHandler(this);
    }
    return true;
}

void CMainFrame::CreateTabletBoxes() {
    systemMenu_ = ui::Menu();
    systemMenu_.Append(int(kScRestore), "&Restore");
    systemMenu_.Append(int(kScMinimize), "Mi&nimize");
    systemMenu_.Append(int(kScMaximize), "Ma&ximize");
    systemMenu_.AppendSeparator();
    systemMenu_.Append(int(DrawHelp::kScClose), "&Close");
    // Loaded just for their sizes, which become the sizes of the boxes; UpdateLayout keeps those
    // sizes and changes the positions.
    const ui::Bitmap menuImage = DrawHelp::Image(kImageMenuBox),
                     closeImage = DrawHelp::Image(kImageCloseBox);
    menuBox_ = std::make_unique<DrawHelp::PictureBox>();
    if (menuBox_->Create(this, {0, 0, menuImage.Width(), menuImage.Height()}, "sisi",
                         ui::kStyleChild | ui::kStyleVisible)) {
        menuBox_->Setup(kImageMenuBox, false, DrawHelp::PictureBox::kModeMenu, 0, 0xF0F0F0);
        menuBox_->SetTransparentColour(0xFFFFFF);
        // The box gets the address of the menu, so the menu is a member and must outlive the box's
        // use of it.
        menuBox_->SetMenu(&systemMenu_);
    }
    closeBox_ = std::make_unique<DrawHelp::PictureBox>();
    if (closeBox_->Create(this, {0, 0, closeImage.Width(), closeImage.Height()}, "big sisi",
                          ui::kStyleChild | ui::kStyleVisible)) {
        closeBox_->Setup(kImageCloseBox, false, DrawHelp::PictureBox::kModeMinimise, 0, 0xF0F0F0);
        closeBox_->SetTransparentColour(0xFFFFFF);
    }
}

void CMainFrame::CreateSessionTabs() {
    // The height is what counts here: UpdateLayout reads it back from the strip and computes the
    // position and width anew.
    const int height = IsTabletMode() ? kTabletItemHeight : kTabHeight;
    CreateControl(ui::ControlKind::TabStrip, kTabStripId, {0, 0, 95, height}, "",
                  ui::kStyleVisible);
}

void CMainFrame::CreateToolBars() {
    const int size = IsTabletMode() ? 32 : 16;
    const ProgramProfile& profile = app_.Profile();
    ui::ImageList images(size, size);
    // A profile that names no images gets the standard set, and the loop below then adds nothing.
    // Otherwise the list starts empty and follows the profile's order, so a button's image number
    // is an index into that order.
    if (profile.toolBarImages.empty()) images = MakeFrameImages(size);
    for (const int image : profile.toolBarImages) images.Add(DrawFrameImage(image, size));
    const auto fill = [this, &profile](ui::ToolBar& bar, std::span<const ToolBarButton> buttons) {
        for (const ToolBarButton& b : buttons) {
            // Command 0 in the button table stands for a separator.
            if (b.command == 0) {
                bar.AddSeparator();
                continue;
            }
            // The language button shows the image for the current language: with a first image of
            // 10, language 2 gets image 12. SwitchLanguage uses the same sum, so the two must
            // change together.
            const int image = b.command == cmd::kLanguage
                                  ? profile.languageImageFirst + app_.GetLanguage()
                                  : b.image;
            bar.AddButton(b.command, image, b.dropDown ? ui::kTbWholeDropDown : 0u);
        }
    };
    mainBar_.Create(this, kMainToolBarId, {0, 0, 400, size + 8}, images);
    fill(mainBar_, profile.mainToolBar);
    secondBar_.Create(this, kSecondToolBarId, {0, 0, 40, size + 8}, images);
    fill(secondBar_, profile.secondToolBar);
    // The buttons must exist before their states can be set, and hooks installed before this point
    // take effect on the buttons here.
    UpdateCommandStates();
    mainBar_.Show(true);
    secondBar_.Show(true);
}

void CMainFrame::ApplyPlacement() {
    VexLib::CollectionRef wp = app_.Settings().Root().GetNode("WP");
    const auto peek = [&](const char* name) {
        // The default of -1 marks an absent entry, which the test of x, w and h below then
        // catches.
        return static_cast<int>(wp.PeekValue(name, VexLib::Variant::I4(-1)).ToInt64());
    };
    const int x = peek("x"), y = peek("y"), w = peek("w"), h = peek("h");
    int show =
        static_cast<int>(wp.GetValue("showCmd", VexLib::Variant::Int(kShowMaximized)).ToInt64());
    // Anything but normal or maximized, a stored minimized state for instance, opens maximized.
    if (show != kShowNormal && show != kShowMaximized) show = kShowMaximized;
    placementShow_ = show;
    // Without a usable rectangle placementNormal_ is left alone; ApplyTabletPlacement checks its
    // width for that reason.
    if (x == -1 || w <= 0 || h <= 0) {
        placementShow_ = kShowMaximized;
        ShowMaximized();
    } else {
        // The settings hold a size, not the far corner: x = 100 and w = 800 give a right edge of
        // 900.
        placementNormal_ = {x, y, x + w, y + h};
        Move(placementNormal_);
        if (show == kShowMaximized) ShowMaximized();
        else Show(true);
    }
    // Tablet mode opens maximized whatever was stored.
    if (IsTabletMode()) ShowOnWorkArea();
}

void CMainFrame::ShowOnWorkArea() {
    // The work area also where no window manager maximizes.
    ui::Size screen{1280, 1024};
    if (ui::Application* toolkit = ui::Application::Instance()) screen = toolkit->ScreenSize();
    // The move gives the frame the full screen size by itself, so the result doesn't depend on
    // what the maximize request does.
    Move({0, 0, screen.cx, screen.cy});
    ShowMaximized();
}

void CMainFrame::StorePlacement() {
    // Looked up with FindNode and tested for null, in contrast to ApplyPlacement, so that settings
    // cleared while the program ran are not written again at its end.
    VexLib::CollectionRef wp = app_.Settings().Root().FindNode("WP");
    if (wp.IsNull()) return;  // the settings were reset meanwhile
    const ui::Rect r = GetWindowRect();
    wp.SetValue("x", VexLib::Variant::I4(r.left));
    wp.SetValue("y", VexLib::Variant::I4(r.top));
    wp.SetValue("w", VexLib::Variant::I4(r.Width()));
    wp.SetValue("h", VexLib::Variant::I4(r.Height()));
    // Two states are stored; a window that is not maximized counts as normal, minimized ones
    // included.
    wp.SetValue("showCmd", VexLib::Variant::Int(IsMaximized() ? kShowMaximized : kShowNormal));
}

void CMainFrame::OnDestroy() {
    // Ends session cycling first, so that no tick activates a session while the frame is being
    // taken down.
    KillTimer(kCycleTimerId);
    cycleTimer_ = 0;
    // Must happen here, while the window still has a rectangle and a maximized state to read.
    StorePlacement();
    // The device search reports to windows and uses scanners that go with them.
    if (services_.stopDeviceScanner) services_.stopDeviceScanner();
    // The container isn't owned by the frame and may live on; without this it would keep a handler
    // pointer to a frame that is gone.
    if (container_) container_->RemoveEventHandler(this);
    // The frame's end is the end of the message loop.
    if (ui::Application* toolkit = ui::Application::Instance()) toolkit->PostQuit(0);
}

void CMainFrame::OnSize(int, int) { UpdateLayout(); }

void CMainFrame::UpdateLayout() {
    // Size changes can arrive while the children are still being created. Nothing is placed until
    // the main tool bar exists.
    if (!IsWindow() || !mainBar_.IsWindow()) return;
    // Redrawing is off while the children move and must be switched on again below; a new early
    // return in between would leave the frame frozen.
    SetRedraw(false);
    const ui::Rect client = GetClientRect();
    const bool tablet = IsTabletMode();
    const int tabHeight = GetItemRect(kTabStripId).Height();
    const int buttonHeight = mainBar_.ButtonHeight();
    // The lower edge of the band that holds the tool bars and tabs. With a button height of 24 and
    // the client top at 0 it is 26, and a strip 20 high sits from 6 to 26, its bottom on that
    // edge.
    const int bandBottom = client.top + buttonHeight + 2;
    const int mainLeft = client.left + (tablet ? kTabletToolBarIndent : 0);
    mainBar_.Move(
        {mainLeft, client.top + 1, mainLeft + mainBar_.Width(), client.top + 1 + buttonHeight});

    int right = client.right;
    // Tablet mode: the minimise-or-close box at the band's right edge, the menu box in
    // the band's indent.
    int bandRight = client.right;
    if (closeBox_ && closeBox_->IsWindow()) {
        const int w = closeBox_->GetClientRect().Width(), h = closeBox_->GetClientRect().Height();
        closeBox_->Move({client.right - w, client.top, client.right, client.top + h});
        bandRight = client.right - w;
    }
    if (menuBox_ && menuBox_->IsWindow()) {
        const int w = menuBox_->GetClientRect().Width(), h = menuBox_->GetClientRect().Height();
        menuBox_->Move({client.left + 4, client.top, client.left + 4 + w, client.top + h});
    }
    // A visible tool pane keeps its width and takes it from the right side; the splitter gets what
    // is left. In tablet mode it starts below the band, where the close box has its place, and
    // otherwise at the top of the client area.
    if (toolPane_->IsWindow() && toolPane_->IsVisible()) {
        const int width = toolPane_->GetWindowRect().Width();
        const int top = tablet ? bandBottom - 1 : client.top;
        toolPane_->Move({client.right - width, top, client.right, client.bottom});
        right = client.right - width;
    }
    const int secondWidth = secondBar_.Width();
    // The second bar ends at whichever comes first from the left, the tool pane or the close box.
    // In a client 1000 wide, a pane of 300 and a box of 40 give min(700, 960) = 700.
    const int bandEnd = std::min(right, bandRight);
    secondBar_.Move(
        {bandEnd - secondWidth, client.top + 1, bandEnd, client.top + 1 + buttonHeight});
    const int tabLeft = std::max(client.left, mainLeft + mainBar_.Width());
    // The tabs fill the space between the two bars. In a very narrow frame the right edge is held
    // at the left one, so the width becomes 0 and not negative.
    MoveItem(kTabStripId, {tabLeft, bandBottom - tabHeight,
                           std::max(tabLeft, bandEnd - secondWidth), bandBottom});
    SyncSessionTabs();
    // The summary pane keeps its distance from the bottom edge, but takes at most half
    // of a smaller window.
    const int oldHeight = splitter_.GetClientRect().Height();
    // Must be read before the splitter moves, since it comes from the old height. An old height of
    // 600 with the bar at 420 gives 180; a new height of 800 then puts the bar at 620, and one of
    // 300 at 300 - min(180, 150) = 150.
    const int fromBottom = std::max(ui::Splitter::kBarSize, oldHeight - splitter_.GetSplitterPos());
    splitter_.Move({client.left, bandBottom, right, client.bottom});
    // -1 shows both panes; 0 leaves just the first, the container, when the summary is hidden.
    splitter_.SetSinglePane(summaryPane_->IsWindow() && summaryPane_->IsVisible() ? -1 : 0);
    const int height = std::max(0, client.bottom - bandBottom);
    if (height > 0) splitter_.SetSplitterPos(height - std::min(fromBottom, height / 2));
    if (container_) {
        // Tabs may have been added or removed above, so the selection is set again from the
        // container, which decides what is active.
        const int active = container_->GetActiveIndex();
        if (active >= 0 && active < GetItemCount(kTabStripId)) SetCurSel(kTabStripId, active);
    }
    splitter_.Show(true);
    SetRedraw(true);
    Invalidate();
}

void CMainFrame::SyncSessionTabs() {
    const int n = container_ ? container_->GetCount() : 0;
    int t = GetItemCount(kTabStripId);
    while (t > n) DeleteItemString(kTabStripId, --t);
    while (t < n) InsertItemString(kTabStripId, t++, "");
    // Keeps tabImages_ exactly as long as the strip. OnSwcEvent checks an index against the
    // strip's count and then uses it in this vector, so the two must change together. Tabs are
    // added and removed at the end, which is why the loop below rewrites every title and image.
    tabImages_.assign(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        ISessionWindow* window = container_->GetAt(i);
        SetItemString(kTabStripId, i, window ? window->GetTitle() : std::string());
        tabImages_[static_cast<size_t>(i)] = window ? window->ProcessNumber() : 0;
    }
    // Without sessions both the strip and the second tool bar disappear.
    ShowItem(kTabStripId, n > 0);
    secondBar_.Show(n > 0);
}

int CMainFrame::TabImage(int index) const {
    // -1 stands for no image and is returned for an index outside the strip.
    return index >= 0 && index < static_cast<int>(tabImages_.size())
               ? tabImages_[static_cast<size_t>(index)]
               : -1;
}

void CMainFrame::OnPaint(ui::Graphics& g) {
    const ui::Rect r = GetClientRect();
    g.Clear(kFace);
    const ui::Rect tabs = GetItemRect(kTabStripId);
    // The frame line encloses the band down to the lower of two edges, the tabs' bottom or the
    // bar's height plus 2, so it still fits when the tab strip has no useful place.
    const float bottom = float(std::max(tabs.bottom, mainBar_.ButtonHeight() + 2));
    g.DrawRectangle(ui::Pen(kBandLine, 1.0f), {0, 0, float(r.Width() - 1), bottom});
}

// Works from placementShow_, the state the user asked for, and not from the window's actual state.
// It is the second half of ToggleTabletMaximize and does nothing outside tablet mode.
void CMainFrame::ApplyTabletPlacement() {
    if (!IsTabletMode()) return;
    if (placementShow_ == kShowMaximized) {
        ShowOnWorkArea();
    } else {
        Show(true);
        // Width 0 means no normal rectangle was stored; the frame then stays where it is.
        if (placementNormal_.Width() > 0) Move(placementNormal_);
    }
}

void CMainFrame::ToggleTabletMaximize() {
    if (placementShow_ == kShowNormal) placementShow_ = kShowMaximized;
    else if (placementShow_ == kShowMaximized) placementShow_ = kShowNormal;
    ApplyTabletPlacement();
}

// ---- sessions ----

void CMainFrame::SetSessionWindows(ISessionWindowContainer* container) {
    // The handler is registered only once the frame has a window, so it is removed under the same
    // condition. Before that the pointer is merely kept, and OnCreate connects it.
    if (container_ && IsWindow()) container_->RemoveEventHandler(this);
    container_ = container;
    // Cleared before the new window is made, so that a size change in between can't move the old
    // container's window.
    containerPane_->content = nullptr;
    if (container_ && IsWindow()) {
        containerPane_->content = container_->CreateIn(*containerPane_);
        container_->AddEventHandler(this);
    }
    UpdateLayout();
}

void CMainFrame::SelectSessionTab(int index) {
    if (!container_ || index < 0 || index >= container_->GetCount()) return;
    // Selecting the tab and activating the session are two steps. A click on a tab has already
    // done the first, so OnNotify performs just the second.
    SetCurSel(kTabStripId, index);
    container_->Activate(index);
}

void CMainFrame::ActivateNextSession(int step) {
    if (!container_) return;
    const int count = container_->GetCount();
    if (count <= 0) return;
    // With no active session the count starts at 0. Stepping wraps at both ends: of 3 sessions, +1
    // from the last goes to 0 and -1 from the first goes to 2.
    const int active = std::max(0, container_->GetActiveIndex());
    SelectSessionTab(Wrap(active + step, count));
}

void CMainFrame::ShowNextTabPage(int step) {
    ISessionWindow* window = container_ ? container_->Active() : nullptr;
    if (!window) return;
    const int count = window->TabCount();
    if (count <= 0) return;
    const int index = Wrap(window->SelectedTab() + step, count);
    window->SelectTab(index);
    // The session is told of the new page as well, with the page index as the event's argument.
    window->NotifySession(kSessionEventViewSelection, index, 0);
}

void CMainFrame::OnClose() {
    // Recordings are ended before the base class closes the window, unless stopClose_ is set. The
    // close request message and the tablet close box come through here too.
    if (container_ && !stopClose_) container_->EndRecordings();
    Window::OnClose();
}

void CMainFrame::CloseActiveSession() {
    if (!container_) return;
    // The mutex is recursive, so a close that leads back here on the same thread doesn't lock
    // itself out.
    std::lock_guard<std::recursive_mutex> lock(closeLock_);
    container_->CloseActive();
    UpdateLayout();
    // The active index is read again after the removal, because indexes may have shifted. When no
    // session is left the range check skips the activation.
    const int active = container_->GetActiveIndex();
    if (active >= 0 && active < container_->GetCount()) container_->Activate(active);
}

void CMainFrame::ToggleSessionCycling() {
    // Admin mode is tested before the running timer, so it is needed for stopping the cycle as
    // well as for starting it.
    if (app_.GetAdminMode() < kAdminCycling) {
        ui::MessageBox(this, kAdminModeNeeded, "", ui::kMbOk);
        return;
    }
    // A second call while the timer runs stops it and asks for nothing.
    if (cycleTimer_ != 0) {
        KillTimer(kCycleTimerId);
        cycleTimer_ = 0;
        return;
    }
    // RunHook answers 0 when no hook is set, so cycling then doesn't start. A hook can cancel the
    // same way, with 0 or a negative period.
    const int period = RunHook(FrameOp::kAskCyclePeriod, {}, kCyclePeriodProposed);
    if (period <= 0) return;
    SetTimer(kCycleTimerId, static_cast<uint32_t>(period));
    cycleTimer_ = kCycleTimerId;
}

void CMainFrame::OnTimer(int id) {
    if (id == kCycleTimerId) ActivateNextSession(1);
}

void CMainFrame::OnSwcEvent(int32_t event, int32_t a, int32_t b) {
    if (!container_) return;
    if (event == kSwcLinkAnimation) {
        ISessionWindow* window = container_->GetAt(a);
        // An event for a session whose tab doesn't exist yet is dropped; the next UpdateLayout
        // fills in the title and image.
        if (!window || a >= GetItemCount(kTabStripId)) return;
        SetItemString(kTabStripId, a, window->GetTitle());
        // An animation frame is shown only for a live link with b above 0. Frame 9 then gives
        // image 9, while 0 returns the tab to its process number.
        tabImages_[static_cast<size_t>(a)] =
            window->HasLiveLink() && b > 0 ? b : window->ProcessNumber();
    } else if (event == kSwcStepChanged) {
        ISessionWindow* window = container_->GetAt(a);
        const int active = container_->GetActiveIndex();
        if (!window || active < 0 || active >= GetItemCount(kTabStripId)) return;
        SetItemString(kTabStripId, active, window->GetTitle());
        tabImages_[static_cast<size_t>(active)] = window->ProcessNumber();
    }
}

// ---- tool windows ----

void CMainFrame::ToggleDischargeToolWindow() {
    // The visibility must change before the layout, which reads it to decide whether the pane
    // takes space from the splitter.
    toolPane_->Show(!toolPane_->IsVisible());
    UpdateLayout();
}

void CMainFrame::ToggleDischargeSummaryWindow() {
    summaryPane_->Show(!summaryPane_->IsVisible());
    UpdateLayout();
}

void CMainFrame::HideDischargeSummaryWindow() {
    summaryPane_->Show(false);
    UpdateLayout();
}

int CMainFrame::ShowCompassStatistics() {
    if (!container_ || container_->GetCount() == 0) return 0;
    ISessionWindow* window = container_->Active();
    Session* session = window ? window->GetSession() : nullptr;
    if (!session) return 0;
    PitchRollStatistics statistics;
    // Nothing is shown when the statistics can't be computed from the active samples.
    if (!ComputePitchRollStatistics(*catalog_, session->Transect().ActiveSamples(), statistics))
        return 0;
    // An empty separator falls back to "." so that the numbers in the report keep a decimal mark.
    const std::string separator = Utf16ToUtf8(app_.Language().DecimalSeparator());
    ui::MessageBox(this, PitchRollReportText(statistics, separator.empty() ? "." : separator),
                   kPitchRollReportCaption, ui::kMbOk);
    return 0;
}

// ---- hooks ----

void CMainFrame::SetHook(FrameOp op, FrameHook hook) {
    // An operation beyond the table is ignored. Setting an empty hook takes the operation away
    // again, and the button states follow at once.
    const auto index = static_cast<size_t>(op);
    if (index < hooks_.size()) hooks_[index] = std::move(hook);
    UpdateCommandStates();
}

namespace {}  // namespace

void CMainFrame::UpdateCommandStates() {
    // Hooks may be set before the window exists; CreateToolBars calls this again when the bars are
    // ready.
    if (!mainBar_.IsWindow()) return;
    const ProgramProfile& profile = app_.Profile();
    // A button that runs an operation of the frame is enabled while it is available.
    for (const ToolBarButton& b : profile.mainToolBar) {
        // Buttons for other actions, such as session operations, are left in the state they have.
        const WindowCommandEntry* entry = FindWindowCommand(profile.windowCommands, b.command);
        if (entry && entry->action == WindowAction::kFrameOp)
            mainBar_.EnableButton(b.command, IsAvailable(entry->frameOp));
    }
    if (!profile.movingBoat) return;
    // The moving-boat drop-downs: the archive menu, and either kind of method file.
    mainBar_.EnableButton(cmd::kArchive, IsAvailable(FrameOp::kArchiveMenu));
    mainBar_.EnableButton(cmd::kMethodFile, IsAvailable(FrameOp::kLoadLoopMethodFile) ||
                                                IsAvailable(FrameOp::kLoadSmbaMethodFile));
}

// The five named operations are carried out by the frame itself and need no hook. They must match
// the cases of RunFrameOp: an operation handled there but not listed here would have a disabled
// button.
bool CMainFrame::IsAvailable(FrameOp op) const {
    switch (op) {
        case FrameOp::kToggleDischargeTools:
        case FrameOp::kToggleDischargeSummary:
        case FrameOp::kHideDischargeSummary:
        case FrameOp::kToggleUiModeAndRestart:
        case FrameOp::kPitchRollReport: return true;
        default: {
            const auto index = static_cast<size_t>(op);
            return index < hooks_.size() && static_cast<bool>(hooks_[index]);
        }
    }
}

int CMainFrame::RunHook(FrameOp op, const std::string& text, int value) {
    const auto index = static_cast<size_t>(op);
    // The result 0 serves both for an operation out of range and for one without a hook, so
    // callers can't tell these from a hook that returned 0.
    if (index >= hooks_.size()) return 0;
    if (!hooks_[index]) {
        // Not yet available: nothing is done, and that is said once.
        if (!toldUnavailable_[index]) {
            toldUnavailable_[index] = true;
            Log(LogLevel::Info, kFrameLogTag, "command %d: not available yet", int(index));
        }
        return 0;
    }
    // A copy: the hook may replace itself.
    const FrameHook hook = hooks_[index];
    return hook(text, value);
}

// Operations of the frame itself report 1, whatever came of them; for the others the hook's own
// result is passed on.
int CMainFrame::RunFrameOp(FrameOp op, const std::string& text) {
    switch (op) {
        case FrameOp::kToggleDischargeTools: ToggleDischargeToolWindow(); return 1;
        case FrameOp::kToggleDischargeSummary: ToggleDischargeSummaryWindow(); return 1;
        case FrameOp::kHideDischargeSummary: HideDischargeSummaryWindow(); return 1;
        case FrameOp::kToggleUiModeAndRestart: ToggleUiModeAndRestart(); return 1;
        case FrameOp::kPitchRollReport: ShowCompassStatistics(); return 1;
        default: return RunHook(op, text);
    }
}

void CMainFrame::NotifyCatalog() {
    // The catalogue's listeners hear of the change before the optional displayChanged service
    // does.
    catalog_->Notify(kUiDisplayChanged, 0);
    if (services_.displayChanged) services_.displayChanged();
}

void CMainFrame::ConnectSessionExports(Session& session) {
    // The qualified name is needed: inside the method the plain one would find the method itself
    // and not the free function.
    tessaro::ConnectSessionExports(session, exportWriters_, *catalog_, &app_.StatusBridge());
}

// ---- named commands ----

int CMainFrame::OnCommand(int number, VexLib::CollectionData* arguments) {
    // Returns 0 for a number the profile doesn't know. Known ones return 1, or the result of the
    // operation where the table entry asks for it, so a caller must read the value according to
    // the command.
    const FrameCommandEntry* entry = FindFrameCommand(app_.Profile().commands, number);
    if (!entry) return 0;
    const std::string text = ArgumentText(arguments, 0);
    if (entry->target == CommandTarget::kFrame) {
        const int result = RunFrameOp(entry->frameOp, text);
        return entry->resultFromHook ? result : 1;
    }
    ISessionWindow* window = container_ ? container_->Active() : nullptr;
    if (!window) return 1;  // handled, nothing to do without a window
    if (entry->target == CommandTarget::kStart) {
        // The start command depends on the measurement method: status 2 runs the loop test and 3
        // the SMBA test; other values change the process step with the arguments 3 and 1.
        switch (window->MeasurementMethodStatus()) {
            case 2: window->Run(SessionOp::kRunLoopTest, 0, 0); break;
            case 3: window->Run(SessionOp::kRunSmbaTest, 0, 0); break;
            default: window->Run(SessionOp::kChangeProcessStep, 3, 1); break;
        }
        return 1;
    }
    // An entry for a session window may still name a frame operation. It goes straight to the
    // hook, without the frame's built-in cases, but only if a session window is active.
    if (entry->frameOp != FrameOp::kNone) {
        RunHook(entry->frameOp, text);
    } else {
        // The table's fixed mode is the argument unless the entry takes a decimal from the
        // command, where the text "12" gives 12 and an empty text gives 0.
        int a = entry->mode;
        if (entry->argument == CommandArgument::kDecimal) a = DecimalOf(text);
        window->Run(entry->sessionOp, a, 0);
    }
    if (entry->notifyCatalog) NotifyCatalog();
    return 1;
}

void CMainFrame::ToggleUiModeAndRestart() {
    VexLib::CollectionRef tablet = app_.Settings().Root().GetNode("Tablet");
    // Writes the mode opposite to the current one, which is read after the restart. The restart
    // flag is set before the close is posted, so it is in place when the frame ends.
    tablet.SetValue("UiMode", VexLib::Variant::Text(IsTabletMode() ? "PC" : "tablet"));
    app_.SetRestart(true);
    PostClose();
}

// ---- window commands ----

bool CMainFrame::OnCommand(int id, int code) { return RunWindowCommand(id); }

bool CMainFrame::RunWindowCommand(int id) {
    const WindowCommandEntry* entry = FindWindowCommand(app_.Profile().windowCommands, id);
    // An unknown id is normally reported as not handled. The range 65280 to 65533, both ends
    // included, counts as handled though nothing is done.
    if (!entry) return id >= 65280 && id <= 65533;  // handled, nothing done
    ISessionWindow* window = container_ ? container_->Active() : nullptr;
    switch (entry->action) {
        case WindowAction::kTaken: return true;
        case WindowAction::kFrameOp: RunFrameOp(entry->frameOp, {}); return true;
        case WindowAction::kExit: PostClose(); return true;
        case WindowAction::kCloseWindow: CloseActiveSession(); return true;
        case WindowAction::kNextWindow: ActivateNextSession(1); return true;
        case WindowAction::kPrevWindow: ActivateNextSession(-1); return true;
        case WindowAction::kNextPage: ShowNextTabPage(1); return true;
        case WindowAction::kPrevPage: ShowNextTabPage(-1); return true;
        case WindowAction::kCycleSessions: ToggleSessionCycling(); return true;
        case WindowAction::kSessionOp:
            // Without an active session the command does nothing but still counts as handled.
            if (window) window->Run(entry->sessionOp, 0, 0);
            return true;
    }
    return true;
}

// ---- menus ----

int64_t CMainFrame::OnNotify(int id, ui::Notify& notify) {
    if (notify.code == ui::kTtnGetDispInfo) {
        // A button's command number is also the number of its tip text. The method file button of
        // the moving-boat program is the exception and has a text number of its own.
        const bool methodFile = app_.Profile().movingBoat && notify.item == cmd::kMethodFile;
        const int command = methodFile ? int(kStringMethodFileTip) : notify.item;
        notify.text = Localizer::LoadStringUtf8(static_cast<uint32_t>(command));
        notify.maxText = Localizer::kMaxString;
        return 1;
    }
    if (notify.code == ui::kTbnDropDown) {
        ui::Window* bar = id == kSecondToolBarId ? static_cast<ui::Window*>(&secondBar_)
                                                 : static_cast<ui::Window*>(&mainBar_);
        // The button's rectangle is relative to its bar, so the right bar must convert it; the
        // lower left corner is where the menu opens.
        const ui::Point screen = bar->ClientToScreen({notify.rect.left, notify.rect.bottom});
        const bool movingBoat = app_.Profile().movingBoat;
        switch (notify.item) {
            case cmd::kDocumentation: ShowDocumentationMenu(screen); break;
            case cmd::kMethodFile:
                if (movingBoat) ShowMethodFileMenu(screen);
                break;
            case cmd::kArchive: {
                if (!movingBoat) break;
                // Compress Files (27389) and Decompress Files (27390); the hook runs the choice.
                ui::Menu menu;
                menu.Append(27389, Localizer::LoadStringUtf8(29085));
                menu.Append(27390, Localizer::LoadStringUtf8(29086));
                if (const int chosen = menu.Track(this, screen))
                    RunHook(FrameOp::kArchiveMenu, {}, chosen);
                break;
            }
            case cmd::kLanguage: ShowLanguageMenu(screen); break;
            default: break;
        }
        return 1;
    }
    if (notify.code == ui::kTcnSelChange && id == kTabStripId) {
        // The index comes from the strip and is checked against the container, whose count may
        // differ until the next layout.
        if (container_ && notify.item >= 0 && notify.item < container_->GetCount())
            container_->Activate(notify.item);
        return 1;
    }
    return ui::Window::OnNotify(id, notify);
}

void CMainFrame::ShowDocumentationMenu(ui::Point screen) {
    ui::Menu menu;
    // The stationary program has no quick start item.
    if (app_.Profile().movingBoat)
        menu.Append(cmd::kMenuQuickStart, Localizer::LoadStringUtf8(kStringQuickStart));
    menu.Append(cmd::kMenuManual, Localizer::LoadStringUtf8(kStringDocumentation));
    menu.AppendSeparator();
    menu.Append(cmd::kAbout, Localizer::LoadStringUtf8(kStringAbout));
    // Availability is read each time the menu opens, so a hook set since the last time counts
    // without further updating.
    menu.Enable(cmd::kMenuQuickStart, IsAvailable(FrameOp::kShowQuickStart));
    menu.Enable(cmd::kMenuManual, IsAvailable(FrameOp::kShowManual));
    menu.Enable(cmd::kAbout, IsAvailable(FrameOp::kShowAbout));
    switch (menu.Track(this, screen)) {
        case cmd::kMenuQuickStart: RunHook(FrameOp::kShowQuickStart); break;
        case cmd::kMenuManual: RunHook(FrameOp::kShowManual); break;
        case cmd::kAbout: RunHook(FrameOp::kShowAbout); break;
        default: break;
    }
}

void CMainFrame::ShowMethodFileMenu(ui::Point screen) {
    ui::Menu menu;
    menu.Append(cmd::kMenuLoopFile, Localizer::LoadStringUtf8(kFrameStringLoopFile));
    menu.Append(cmd::kMenuSmbaFile, Localizer::LoadStringUtf8(kFrameStringSmbaFile));
    menu.Enable(cmd::kMenuLoopFile, IsAvailable(FrameOp::kLoadLoopMethodFile));
    menu.Enable(cmd::kMenuSmbaFile, IsAvailable(FrameOp::kLoadSmbaMethodFile));
    switch (menu.Track(this, screen)) {
        case cmd::kMenuLoopFile: RunHook(FrameOp::kLoadLoopMethodFile); break;
        case cmd::kMenuSmbaFile: RunHook(FrameOp::kLoadSmbaMethodFile); break;
        default: break;
    }
}

void CMainFrame::ShowLanguageMenu(ui::Point screen) {
    ui::Menu menu;
    const int current = app_.GetLanguage();
    const std::span<const FrameLanguage> languages = app_.Profile().languages;
    const int count = static_cast<int>(languages.size());
    for (int n = 0; n < count; ++n) {
        menu.Append(cmd::kMenuLanguageFirst + n, languages[size_t(n)].name,
                    n == current ? ui::kMenuChecked : 0u);
    }
    // The item numbers are the first language's number plus the index, so subtracting gives the
    // index back. The range check drops a result that belongs to no entry, as when the menu is
    // dismissed.
    const int chosen = menu.Track(this, screen) - cmd::kMenuLanguageFirst;
    if (chosen >= 0 && chosen < count) SwitchLanguage(chosen);
}

void CMainFrame::SwitchLanguage(int language) {
    const ProgramProfile& profile = app_.Profile();
    if (language < 0 || language >= static_cast<int>(profile.languages.size())) return;
    // The application and the catalogue change first, because the services, the listeners and the
    // texts below are to work with the new language. ApplyTexts comes last, as it loads strings
    // from the tables the catalogue has just switched.
    app_.SetLanguage(static_cast<uint8_t>(language));
    // The catalogue sets the language of the string tables and rebuilds its texts.
    catalog_->SetLanguage(language);
    if (services_.languageChanged) services_.languageChanged(language);
    if (services_.setFileManagerCulture)
        services_.setFileManagerCulture(ProfileCulture(profile, language));
    NotifyCatalog();
    if (container_) container_->RefreshStartPage();
    mainBar_.SetButtonImage(cmd::kLanguage, profile.languageImageFirst + language);
    ApplyTexts();
}

void CMainFrame::ApplyTexts() {
    SetText(Localizer::LoadStringUtf8(kStringCaption));
    summaryPane_->SetText(Localizer::LoadStringUtf8(kStringDischargeSummary));
    // The pane paints its title itself from the window text, so a new text needs a repaint to
    // show.
    summaryPane_->Invalidate();
    Invalidate();
}

// ---- messages and the filter ----

int64_t CMainFrame::OnMessage(uint32_t id, int64_t a, int64_t b, bool& handled) {
    if (id == kMsgCloseRequest) {
        handled = true;
        OnClose();
    } else if (id == kMsgToggleTabletMaximize) {
        handled = true;
        ToggleTabletMaximize();
    } else if (id == toolWindowCloseMsg_) {
        handled = true;
        // A tool window that hid itself takes its area with it; shown again with it.
        for (FramePane* pane : {toolPane_.get(), summaryPane_.get()}) {
            if (pane->content && pane->content->IsWindow() && !pane->content->IsVisible()) {
                pane->Show(false);
                pane->content->Show(true);
            }
        }
        UpdateLayout();
    } else if (id == toolWindowMinimizeMsg_) {
        // Claimed as handled without any action, so it goes no further.
        handled = true;
    } else if (id == DrawHelp::kMsgSysCommand) {
        // The tablet boxes' system commands.
        handled = true;
        // Calls OnClose directly, so recordings end on this way out too. A command that matches
        // none of the four is dropped but still counts as handled.
        if (a == DrawHelp::kScClose) OnClose();
        else if (a == kScMinimize) ShowMinimized();
        else if (a == kScMaximize) ShowMaximized();
        else if (a == kScRestore) Restore();
    }
    return 0;
}

bool CMainFrame::IsOwnMessage(const ui::Message& msg) const {
    // Climbs from the target through its parents, so messages for a child at any depth belong to
    // the frame and those of unrelated windows don't.
    for (const ui::Window* w = ui::Window::FromHandle(msg.target); w; w = w->Parent())
        if (w == this) return true;
    return false;
}

bool CMainFrame::OpenRecentFile(int position) {
    const VexLib::CollectionRef recent = app_.Settings().Root().FindNode("RecentFiles");
    // Positions start at 1 and the list at 0, so position 1 reads entry 0. False, for an absent
    // list, an unused position or an empty path, lets the key go on to other handling.
    if (recent.IsNull() || position < 1 || position > recent.Count()) return false;
    const std::string path = recent.GetValueAt(position - 1).ToText();
    if (path.empty()) return false;
    RunHook(FrameOp::kOpenFile, path);
    return true;
}

int CMainFrame::OpenLegacyFolder(const std::string& folder) {
    std::error_code error;
    std::vector<std::filesystem::path> adp, sds;
    // With the error code a folder that can't be opened yields an empty loop instead of an
    // exception, and the method returns 0.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error)) continue;
        std::string extension = entry.path().extension().string();
        // Lower case makes ".ADP" match too. The cast avoids passing a negative char to tolower,
        // which is undefined.
        for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (extension == ".adp") adp.push_back(entry.path());
        else if (extension == ".sds") sds.push_back(entry.path());
    }
    // Directory order is unspecified, so sorting makes the order of opening repeatable. The .adp
    // files are handed over before the .sds files, each group sorted by path.
    std::sort(adp.begin(), adp.end());
    std::sort(sds.begin(), sds.end());
    int handed = 0;
    for (const auto* files : {&adp, &sds})
        for (const std::filesystem::path& file : *files) {
            RunHook(FrameOp::kOpenFile, file.string());
            // Counts files handed to the hook, not files that were opened; the hook's result isn't
            // looked at.
            ++handed;
        }
    if (container_ && container_->GetCount() > 0) container_->Activate(container_->GetCount() - 1);
    UpdateLayout();
    return handed;
}

bool CMainFrame::PreTranslateMessage(const ui::Message& msg) {
    if (!IsWindow() || !IsOwnMessage(msg)) return false;
    // 1. The accelerators. The keys that edit text stay with an editable control that
    // has the focus (an edit field, an HTML input).
    if (msg.id == ui::kMsgKeyDown) {
        const int key = static_cast<int>(msg.a);
        // Keeps just Shift, Ctrl and Alt, so other bits in the message can't spoil the comparison
        // with the table.
        const int64_t mods = msg.b & (ui::kModShift | ui::kModControl | ui::kModAlt);
        const std::span<const Accelerator> keys = app_.Profile().accelerators;
        const int command = FindAccelerator(keys, key, mods);
        if (command != 0 && !(IsTextEditingKey(keys, key, mods) && ui::FocusIsEditable())) {
            // The key is used up even when the command reports that it was not handled.
            RunWindowCommand(command);
            return true;
        }
    }
    // 2. The container's filter, unless the file manager has the focus.
    const bool fileManagerFocus = services_.fileManagerHasFocus && services_.fileManagerHasFocus();
    if (container_ && !fileManagerFocus && container_->FilterMessage(msg)) return true;
    // 3. Ctrl+1..9 released: the recent file at that position (1 = newest).
    if (msg.id == ui::kMsgKeyUp && (msg.b & ui::kModControl)) {
        const int key = static_cast<int>(msg.a);
        int position = 0;
        // Both digit rows give the same position: '3' - '0' is 3, and keypad 3 is 0x63 - 0x61 + 1
        // = 3. Other keys leave 0, which opens nothing.
        if (key >= '1' && key <= '9') position = key - '0';
        else if (key >= kVkNumpad1 && key < kVkNumpad1 + 9) position = key - kVkNumpad1 + 1;
        if (position > 0 && OpenRecentFile(position)) return true;
    }
    return false;
}

bool CMainFrame::OnIdle() { return false; }

// ---- the file manager's files ----

void CMainFrame::OnFileManagerFiles(const std::string& text) {
    FileManagerActions actions;
    actions.extensions = Profile().fileManagerExtensions;
    actions.open = [this](const std::string& path) { RunHook(FrameOp::kOpenFile, path); };
    actions.compress = [this](const std::vector<std::string>& paths) {
        RunHook(FrameOp::kCompressActiveFiles, JoinChosenFiles(paths, false));
    };
    // Parsed beforehand to learn which request this is: the file manager is hidden after files
    // were opened but stays up after a compress request.
    const bool compress = ParseChosenFiles(text).compress;
    HandleFileManagerFiles(this, text, actions);
    if (!compress && services_.hideFileManager) services_.hideFileManager();
}

}  // namespace tessaro
