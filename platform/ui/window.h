// Windows, their id-addressed child controls, timers and notifications.
//
// A Window object owns its on-screen window from Create to Destroy (or to its own
// destruction). Child controls are created by id and addressed by id afterwards,
// the way dialog code expects. A handler may destroy its own window, or delete the
// window object: the toolkit widget then goes once the event that ran it is over.
// Everything here runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/graphics.h"
#include "platform/ui/types.h"

namespace platform::ui {

class Bitmap;
class Graphics;
class ImageList;

// Window style bits.
inline constexpr uint32_t kStyleChild = 0x0001;     // lives inside its parent
inline constexpr uint32_t kStyleVisible = 0x0002;   // shown at creation
inline constexpr uint32_t kStyleCaption = 0x0004;   // top level: title bar
inline constexpr uint32_t kStyleTopmost = 0x0008;   // top level: stays above others
inline constexpr uint32_t kStyleBorder = 0x0010;    // thin border
inline constexpr uint32_t kStyleTool = 0x0020;      // top level: tool window
inline constexpr uint32_t kStyleResizable = 0x0040; // top level: sizing frame

// Kinds of child controls.
enum class ControlKind {
    Static,       // text label
    Frame,        // black frame (placeholder rectangle)
    GroupBox,
    Edit,
    Button,       // push button
    DefButton,    // default push button (Return)
    CheckBox,
    PushCheckBox, // check box drawn as a push button
    Radio,
    ComboBox,     // drop-down list
    ComboEdit,    // drop-down with an edit field
    ListBox,
    Progress,
    Slider,
    DateTime,
    TabStrip,
    ListView,     // report list: columns, rows, a 16x16 image per row
};

// Control style bits (in addition to kStyleVisible).
inline constexpr uint32_t kCtlGroup = 0x0100;      // radio: starts a new group
inline constexpr uint32_t kCtlMultiline = 0x0200;  // edit: several lines
inline constexpr uint32_t kCtlReadOnly = 0x0400;   // edit
inline constexpr uint32_t kCtlPassword = 0x0800;   // edit
inline constexpr uint32_t kCtlNumber = 0x1000;     // edit: digits only
inline constexpr uint32_t kCtlRight = 0x2000;      // static/edit: right-aligned
inline constexpr uint32_t kCtlCenter = 0x4000;     // static: centred
inline constexpr uint32_t kCtlSort = 0x8000;       // combo/list box: sorted
inline constexpr uint32_t kCtlVertical = 0x10000;  // slider/progress: vertical
inline constexpr uint32_t kCtlTimeOnly = 0x20000;  // date-time: time of day only
inline constexpr uint32_t kCtlDisabled = 0x40000;
inline constexpr uint32_t kCtlNoHeader = 0x80000;  // list view: no column header
inline constexpr uint32_t kCtlMultiSelect = 0x100000;    // list view: several rows may be selected
inline constexpr uint32_t kCtlNoKeyboard = 0x200000;     // list view: keys do not move the selection
inline constexpr uint32_t kCtlHeaderDrag = 0x400000;     // list view: columns reorder by header drag
inline constexpr uint32_t kCtlTwoLineHeader = 0x800000;  // list view: header two text lines high
inline constexpr uint32_t kCtlTabsBottom = 0x1000000;    // tab strip: tabs hang below the strip's edge
inline constexpr uint32_t kCtlNoFocus = 0x2000000;       // tab strip: never takes the keyboard focus
inline constexpr uint32_t kCtlHScroll = 0x4000000;       // list view: scrolls sideways when its columns are wider

// Column formats of list views (InsertColumn).
inline constexpr unsigned kColCenter = 0x02;    // text centred
inline constexpr unsigned kColCheckBox = 0x04;  // cells show a check box
inline constexpr unsigned kColEditable = 0x08;  // the user edits the text or toggles the box
inline constexpr unsigned kColImage = 0x10;     // cells show an image of the list's image list

// List-view cell styles (Window::SetCellStyle).
inline constexpr unsigned kCellItalic = 0x01;
inline constexpr unsigned kCellLink = 0x02;  // underlined, as a link

// Notification codes passed to OnCommand (code) by simple controls.
inline constexpr int kBnClicked = 0;
inline constexpr int kCbnSelChange = 1;
inline constexpr int kLbnSelChange = 1;
inline constexpr int kLbnDblClk = 2;
inline constexpr int kEnSetFocus = 0x100;
inline constexpr int kEnKillFocus = 0x200;
inline constexpr int kEnChange = 0x300;
// A single-line edit with a text limit: the user's typing filled it to the limit, or a
// key was refused because it is full.
inline constexpr int kEnMaxText = 0x501;

// Notification codes passed to OnNotify by the richer controls.
inline constexpr int kNmClick = -2;   // list view: item = row, value = column
inline constexpr int kNmDblClk = -3;  // list view: item = row, value = column
inline constexpr int kNmRClick = -5;           // list view; item = row or -1, rect.left/top = screen point
inline constexpr int kLvnItemChanged = -101;   // list view selection; item = row
inline constexpr int kLvnCellChanged = -1510;  // list view; item = row, value = column, text = new text
                                               // ("1"/"0" for a check box)
inline constexpr int kLvnColumnMoved = -1511;  // list view header drag; item = from, value = to (positions)
inline constexpr int kTcnSelChange = -551;     // tab strip; item = new tab
inline constexpr int kDtnDateTimeChange = -759;
inline constexpr int kTbnDropDown = -710;      // toolbar; item = button id
inline constexpr int kTtnGetDispInfo = -530;   // tooltip text request
inline constexpr int kSliderPosChanged = -1500; // slider; value = position

// What a notification carries. For kTtnGetDispInfo the receiver fills text (the
// layer cuts it to maxText characters).
struct Notify {
    int code = 0;
    int item = -1;
    int64_t value = 0;
    Rect rect;  // kTbnDropDown: the button in the owner's client coordinates
    std::string text;
    int maxText = 80;
};

// One row of an on-demand list view as its source gives it: per column as inserted, a
// text, or for a check-box cell the box's state; and the colours of the whole row (zero
// alpha: the list's own). A column without a cell shows nothing (a check-box column an
// unticked box).
struct ListCell {
    std::string text;
    bool checkBox = false;
    bool checked = false;
};
struct ListRow {
    std::vector<ListCell> cells;
    Color text = Color(0u);
    Color background = Color(0u);
};
// Fills the row of the index.
using ListRowSource = std::function<void(int row, ListRow& out)>;

// Calendar time of a date-time control (local, no zone).
struct DateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayOfWeek = 0;  // 0 Sunday .. 6 Saturday (filled when read)
};

struct MouseEvent {
    uint32_t message = 0;  // kMsgMouseMove, kMsgLButtonDown, ...
    Point pos;             // client coordinates
    int64_t modifiers = 0;
    int wheelDelta = 0;    // kMsgMouseWheel: multiples of 120
};

struct KeyEvent {
    uint32_t message = 0;  // kMsgKeyDown, kMsgKeyUp, kMsgChar
    int key = 0;           // key code (kMsgChar: the character as UTF-32)
    int64_t modifiers = 0;
    bool autoRepeat = false;
};

enum class CursorKind { Arrow, Wait, Hand, Move };

class Window {
public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the window. A child window (kStyleChild) lives inside parent; any other
    // window is top level and, with a parent, owned by it (stays above it).
    bool Create(Window* parent, const Rect& rect, const std::string& title, uint32_t style);
    // Destroys the window and its controls (OnDestroy runs first). Safe to repeat.
    void Destroy();
    bool IsWindow() const;
    WindowHandle Handle() const;
    Window* Parent() const;
    static Window* FromHandle(WindowHandle handle);

    void Show(bool show = true);
    bool IsVisible() const;
    // A top-level window filling the screen's work area, and whether it does now.
    void ShowMaximized();
    bool IsMaximized() const;
    // A top-level window shrinks to its icon; Restore brings it back as it was.
    void ShowMinimized();
    bool IsMinimized() const;
    void Restore();
    void Enable(bool enable);
    bool IsEnabled() const;
    void SetText(const std::string& text);
    std::string GetText() const;
    // The picture the title bar and the task switcher show for a top-level window;
    // each call adds one size of it (the desktop picks the size it needs).
    void AddIcon(const Bitmap& icon);
    // How many sizes the window's picture has (0: none set).
    int IconSizeCount() const;
    // Parent client coordinates for a child; screen coordinates for a top-level window.
    void Move(const Rect& rect);
    // The smallest size the user can give a top-level window (its outer size).
    void SetMinimumSize(Size size);
    Rect GetWindowRect() const;  // screen coordinates
    Rect GetClientRect() const;  // (0, 0, width, height)
    Point ClientToScreen(Point p) const;
    Point ScreenToClient(Point p) const;
    void CenterOnParent();
    // A top-level window moves under another owner (null: none), keeping its place and
    // size; a visible window is shown again. A window owned by a modal dialog takes
    // input while that dialog blocks every other window.
    void SetOwner(Window* owner);
    void BringToTop();
    void SetFocus();
    bool HasFocus() const;  // this window or one of its controls has the focus

    // Schedules a repaint; Update paints what is pending at once.
    void Invalidate();
    void Update();
    // While locked the window does not repaint; unlocking repaints it.
    void SetRedraw(bool enabled);

    // Timers fire OnTimer(id) until killed; setting an existing id restarts it.
    void SetTimer(int id, uint32_t ms);
    void KillTimer(int id);

    bool PostMessage(uint32_t id, int64_t a = 0, int64_t b = 0);
    int64_t SendMessage(uint32_t id, int64_t a = 0, int64_t b = 0);

    // The cursor shown while the mouse is over this window.
    void SetCursor(CursorKind cursor);
    // Mouse moves without a pressed button reach OnMouse too.
    void SetMouseTracking(bool track);
    // All mouse input goes to this window until ReleaseCapture (drags). With confine
    // (client coordinates) the positions it reports stay inside that rectangle.
    void SetCapture(const Rect* confine = nullptr);
    void ReleaseCapture();
    bool HasCapture() const;

    // ---- child controls, addressed by id ----
    // rect in client pixels.
    bool CreateControl(ControlKind kind, int id, const Rect& rect, const std::string& text,
                       uint32_t style = kStyleVisible);
    bool HasItem(int id) const;
    ControlKind ItemKind(int id) const;
    std::vector<int> ItemIds() const;  // creation order
    void DestroyItem(int id);

    void SetItemText(int id, const std::string& text);
    // The text shown while the mouse rests on the control (empty: none).
    void SetItemTooltip(int id, const std::string& text);
    std::string GetItemTooltip(int id) const;
    // The font a control draws its text in (one never given its own has the window's);
    // a missing control gives the default font.
    void SetItemFont(int id, const Font& font);
    Font GetItemFont(int id) const;
    // A multi-line edit: appends the text at the end, keeps at most maxChars characters
    // (0: all; a line break counts as one), scrolls to the end; the edit keeps no undo
    // history from then on. Other controls get the text appended to their text.
    void AppendItemText(int id, const std::string& text, int maxChars = 0);
    std::string GetItemText(int id) const;
    // A visible control whose caption its size cuts: the pixels its text needs and
    // those it has (a wrapping label: the height of its wrapped lines against its own).
    struct ClippedText {
        int id = 0;
        std::string text;
        int need = 0, have = 0;
    };
    // The labels, buttons, check boxes, radio buttons and group boxes of this window whose
    // text does not fit them in the font they are drawn with.
    std::vector<ClippedText> ClippedTexts() const;
    // The height in pixels a wrapping label needs to show its whole text at the given
    // width (its own when width is 0); 0 for any other control.
    int ItemTextHeight(int id, int width = 0) const;
    void SetItemInt(int id, int64_t value);
    int64_t GetItemInt(int id, bool* ok = nullptr) const;
    void ShowItem(int id, bool show);
    bool IsItemVisible(int id) const;
    void EnableItem(int id, bool enable);
    bool IsItemEnabled(int id) const;
    void MoveItem(int id, const Rect& rect);
    Rect GetItemRect(int id) const;  // client pixels
    void FocusItem(int id);
    int FocusedItem() const;  // 0 when none
    // Single-line edits: the most characters the user may type (0: the toolkit's own
    // limit; texts set by the program are cut to it too), selecting the whole text, and
    // typing as the user does at the cursor (tests and scripts; key by key, so limits
    // and their notification apply).
    void SetItemTextLimit(int id, int maxChars);
    void SelectAllItemText(int id);
    void TypeItemText(int id, const std::string& text);
    // Check boxes, radio buttons and push check boxes.
    void CheckItem(int id, bool checked);
    bool IsItemChecked(int id) const;
    // Acts as a user click on a button, check box or radio button.
    void ClickItem(int id);
    // Acts as the user choosing the entry of a drop-down list (the selection change,
    // kCbnSelChange, follows) or the row of a list view (kLvnItemChanged follows).
    void ChooseItem(int id, int index);
    // Redraws one control at once.
    void UpdateItem(int id);

    // Combo boxes, list boxes and tab strips (items by index).
    int AddItemString(int id, const std::string& text);  // index, -1 on failure
    int InsertItemString(int id, int index, const std::string& text);
    void DeleteItemString(int id, int index);
    // Replaces the text of one item of a combo box, list box or tab strip.
    void SetItemString(int id, int index, const std::string& text);
    void ResetItemContent(int id);
    int GetItemCount(int id) const;
    std::string GetItemString(int id, int index) const;
    void SetItemData(int id, int index, int64_t data);
    int64_t GetItemData(int id, int index) const;
    void SetCurSel(int id, int index);  // -1 clears
    int GetCurSel(int id) const;
    int FindItemString(int id, const std::string& text) const;  // exact, -1 when absent
    // Height in pixels of the items of a combo box's list, of a list box or of the tabs
    // of a tab strip (tablet mode makes them taller); 0 gives back the toolkit's own height.
    void SetItemHeight(int id, int height);
    int GetItemHeight(int id) const;  // 0 when never set

    // Progress bars and sliders.
    void SetRange(int id, int low, int high);
    void GetRange(int id, int* low, int* high) const;
    void SetPos(int id, int pos);
    int GetPos(int id) const;
    // The colour of a progress bar's bar, drawn plainly (no theme); GetItemBarColor gives
    // back what was set (zero alpha: never set).
    void SetItemBarColor(int id, Color color);
    Color GetItemBarColor(int id) const;

    // Date-time controls.
    void SetDateTime(int id, const DateTime& value);
    DateTime GetDateTime(int id) const;

    // List views. Columns are addressed by the index they were inserted at, also
    // after the user dragged them elsewhere. A title may hold "\n" (two lines).
    void SetImageList(int id, const ImageList& images);
    int InsertColumn(int id, int index, const std::string& title, int width, unsigned format = 0);
    int GetColumnCount(int id) const;
    void SetColumnTitle(int id, int column, const std::string& title);
    std::string GetColumnTitle(int id, int column) const;
    // Removes every column and every row; columns inserted afterwards are shown in the
    // order they are inserted, whatever the user dragged before.
    void DeleteAllColumns(int id);
    // The height of the column header in pixels (0 when hidden or no list view).
    int GetHeaderHeight(int id) const;
    void SetColumnWidth(int id, int column, int width);
    int GetColumnWidth(int id, int column) const;
    // The width in pixels a column needs to show each of its cells whole (text, picture
    // and margins); 0 for an empty list or no list view.
    int ColumnContentWidth(int id, int column) const;
    // Where a column is shown now (0 = leftmost).
    int GetColumnPosition(int id, int column) const;
    // Header colours drawn by the list itself instead of the theme.
    void SetHeaderColors(int id, Color text, Color background);
    int InsertRow(int id, int row, const std::string& text, int image = -1);  // row index
    void DeleteRow(int id, int row);
    void SetRowText(int id, int row, int column, const std::string& text);
    std::string GetRowText(int id, int row, int column) const;
    int GetRowImage(int id, int row) const;
    void SetCellImage(int id, int row, int column, int image);
    // Text and background of one cell, or of the whole row with column -1. A colour
    // with zero alpha gives back the list's own colour.
    void SetCellColors(int id, int row, int column, Color text, Color background);
    Color GetCellTextColor(int id, int row, int column) const;
    Color GetCellBackground(int id, int row, int column) const;
    // The font style of one cell: italic, and a link's underline (a link cell's colour is
    // set with SetCellColors; its clicks come as kNmClick with the column).
    void SetCellStyle(int id, int row, int column, unsigned style);
    unsigned GetCellStyle(int id, int row, int column) const;
    // Check-box cells. A cell of a check-box column shows its box until HideCellCheck
    // (SetCellCheck shows it again).
    void SetCellCheck(int id, int row, int column, bool checked);
    void HideCellCheck(int id, int row, int column);
    bool IsCellChecked(int id, int row, int column) const;
    // Opens the editor of an editable text cell, as a double click does.
    void EditCell(int id, int row, int column);
    void SelectRow(int id, int row, bool selected = true);
    std::vector<int> GetSelectedRows(int id) const;  // ascending
    void DeleteAllRows(int id);
    void EnsureRowVisible(int id, int row);
    int ItemClientWidth(int id) const;  // the inner width of a list view
    // Calls handler with the list view's inner width each time it changes: the list was
    // resized, or its vertical scroll bar came or went, which the list does only after
    // the change of rows or size that asks for it (a width read during that change is
    // not yet the rows' own). One handler a list; an empty one removes it. The handler
    // is let go with the window.
    void SetListWidthHandler(int id, std::function<void(int)> handler);

    // On-demand list views, for lists of many thousand rows of which a window shows a
    // few dozen: the list holds its rows without their cells and asks the source for a
    // row's texts, boxes and colours the first time the row is drawn or read (GetRowText,
    // IsCellChecked and the like read it too). What it was given stays, as the cells of
    // any list do (the user's box toggles and the cell calls above change it), until the
    // row is forgotten. The source may change column widths; it must not add or remove
    // rows. Setting a source (or none: an ordinary list again) removes every row.
    void SetRowSource(int id, ListRowSource source);
    // The rows of an on-demand list: rows past count go, missing rows are appended
    // empty (the source fills them when they show). InsertRow on such a list inserts an
    // empty row too (its text and image are not used); DeleteRow removes one.
    void SetRowCount(int id, int count);
    // Rows first to last of an on-demand list are asked for again the next time they are
    // drawn or read; shown rows among them are redrawn.
    void ForgetRows(int id, int first, int last);

protected:
    // Called once the window exists; false destroys it again and fails Create.
    virtual bool OnCreate() { return true; }
    virtual void OnDestroy() {}
    virtual void OnSize(int width, int height) {}
    virtual void OnPaint(Graphics& g) {}
    // The window became visible or hidden, by its own Show or by an ancestor's (a top-level
    // window's minimizing is neither).
    virtual void OnShown(bool shown) {}
    // A control reported code; true when handled.
    virtual bool OnCommand(int id, int code) { return false; }
    virtual int64_t OnNotify(int id, Notify& notify);
    virtual void OnTimer(int id) {}
    // Posted and sent messages; set handled to answer.
    virtual int64_t OnMessage(uint32_t id, int64_t a, int64_t b, bool& handled) { return 0; }
    // The user asked to close a top-level window; the default destroys it.
    virtual void OnClose() { Destroy(); }
    virtual void OnMouse(const MouseEvent& e) {}
    // True when handled (the key then goes no further).
    virtual bool OnKey(const KeyEvent& e) { return false; }
    virtual void OnFocus(bool gained) {}
    virtual void OnContextMenu(Point screen) {}

public:
    // True when the window's own focused element takes text keys (copy, paste, undo,
    // Return) itself, as a text field drawn by the window does. Edit controls of the
    // layer need no answer here: FocusIsEditable knows them.
    virtual bool HasEditableFocus() const { return false; }

public:
    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    friend struct WindowAccess;
    std::unique_ptr<Impl> impl_;
};

// The program's default font for controls, its size in pixels.
Font DefaultGuiFont();

// Where texts given by string id come from (dialog items, captions, toolbar tooltips).
// The application installs its string loader; without one such texts stay empty.
using StringSource = std::function<std::string(uint32_t id)>;
void SetStringSource(StringSource source);
std::string LoadUiString(uint32_t id);

// One control of a dialog template; position and size in dialog units. A non-zero
// stringId gives the text from the string source instead of text.
struct DialogItem {
    ControlKind kind = ControlKind::Static;
    int id = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string text;
    uint32_t style = kStyleVisible;
    uint32_t stringId = 0;
};

// A dialog as data: caption (or its string id), size in dialog units, style and
// controls in tab order.
struct DialogTemplate {
    std::string caption;
    uint32_t captionId = 0;
    int cx = 0, cy = 0;
    uint32_t style = kStyleCaption;
    int fontPoints = 8;
    std::vector<DialogItem> items;
};

class Dialog : public Window {
public:
    Dialog();
    ~Dialog() override;

    // Modeless: creates the dialog and its controls, runs OnInitDialog, shows it when
    // the template has kStyleVisible.
    bool Create(Window* owner, const DialogTemplate& tmpl);
    // Modal: runs a nested loop until EndDialog; answers its result (-1 when the
    // dialog could not be created). Timers of other windows keep running.
    int DoModal(Window* owner, const DialogTemplate& tmpl);
    // Ends a modal dialog with result (a modeless one is hidden).
    void EndDialog(int result);
    bool IsModal() const;
    // True once EndDialog was called (the modal loop may still be returning).
    bool Ended() const;
    // The id of the button Enter presses (0: none).
    int DefaultButtonId() const;

    // Dialog units to pixels for this dialog's font.
    Rect MapDialogRect(const Rect& du) const;
    static Rect MapDialogRect(const Rect& du, int fontPoints);

protected:
    // Controls exist; answer true to give the first tab stop the focus.
    virtual bool OnInitDialog() { return true; }
    // Default: OK and Cancel end a modal dialog with their id.
    bool OnCommand(int id, int code) override;
    // The title-bar close acts as Cancel.
    void OnClose() override;

private:
    friend struct WindowAccess;
    bool Build(Window* owner, const DialogTemplate& tmpl, bool modal);
};

}  // namespace platform::ui
