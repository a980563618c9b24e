/*
 * Puts Window and Dialog objects on top of Qt widgets. A created window has a Host widget that
 * turns Qt events into calls of its virtual handlers, and controls addressed by integer id whose
 * signals become OnCommand or OnNotify calls. The state lives in Impl, and a registry maps handles
 * back to live windows. Create or Build makes the widget; Destroy and the destructor first cut the
 * widget's way back to the object, then leave it to deleteLater, so a handler may end its own
 * window. Many setters raise a quiet counter so that the program's changes are not reported as the
 * user's.
 */
#include "platform/ui/window.h"

#include <memory>
#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QCursor>
#include <QtGui/QFontInfo>
#include <QtGui/QFontMetrics>
#include <QtGui/QIcon>
#include <QtGui/QKeyEvent>
#include <QtGui/QPixmap>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QResizeEvent>
#include <QtGui/QScreen>
#include <QtGui/QShowEvent>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSlider>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTreeWidget>

#include <algorithm>
#include <map>

#include "platform/ui/graphics.h"
#include "platform/ui/row_storage.h"
#include "platform/ui/ui_private.h"

namespace platform::ui {

namespace {
// One source serves every window of the process; setting another replaces it for later lookups,
// while texts already put into controls stay as they are.
StringSource g_stringSource;
}

void SetStringSource(StringSource source) { g_stringSource = std::move(source); }
// Calling an empty std::function would throw, so before a source is set each id gives an empty
// text.
std::string LoadUiString(uint32_t id) { return g_stringSource ? g_stringSource(id) : std::string(); }

// The length comes from the string and not from a terminator, so a zero byte inside the text does
// not cut it short.
QString ToQt(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::string FromQt(const QString& s) { return s.toStdString(); }

namespace {

// Created at first use, so it does not depend on the order in which static objects are
// initialised. A window is entered when its widget is made and taken out by Destroy, by its
// destructor or when the widget goes away. Handles grow, so walking the map visits windows in the
// order of their creation.
std::map<WindowHandle, Window*>& Registry() {
    static std::map<WindowHandle, Window*> registry;
    return registry;
}
// Counting starts at 1 because Handle() gives 0 for a window without a widget. A handle is not
// given out again after its window ends, so a late lookup finds nothing instead of a newer window.
WindowHandle g_nextHandle = 1;

// A dynamic property on the widget that carries its window's handle; WindowOfWidget reads it to
// get from any Qt widget back to the window object.
const char* const kHandleProperty = "tessaroWindow";

// Window texts use '&' for mnemonics; a label shows them as plain text.
QString LabelText(const std::string& s) {
    // Turns a doubled ampersand into one and drops a single one: "Save && &Quit" becomes "Save &
    // Quit". A lone ampersand at the end of the text is dropped too.
    QString out;
    const QString in = ToQt(s);
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == u'&') {
            // The bound is tested first, as the last character has no neighbour to look at.
            if (i + 1 < in.size() && in[i + 1] == u'&') {
                out += u'&';
                // Steps over the second ampersand of the pair, which would otherwise be looked at
                // again as a mnemonic mark.
                ++i;
            }
            continue;
        }
        out += in[i];
    }
    return out;
}

// The headless platform cannot stack windows and says so on every call.
void Raise(QWidget* w) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) w->raise();
}

// Qt gives fractional positions; the conversion to int cuts the fraction off, so 10.8 becomes 10.
// The wheel distance keeps its default here and is filled in by the wheel handler.
MouseEvent MakeMouse(uint32_t msg, const QPointF& pos, Qt::KeyboardModifiers mods) {
    MouseEvent e;
    e.message = msg;
    e.pos = {int(pos.x()), int(pos.y())};
    e.modifiers = ModifiersFromQt(mods);
    return e;
}

// The colours a whole row was given: kept on the row's first cell, apart from the
// cells' own colours, so that a cell's own colour wins and a cell without one shows
// the row's.
constexpr int kRowTextRole = Qt::UserRole + 2;
// The role just before these two, UserRole + 1, holds the image index of a cell, so a further role
// has to start above this one.
constexpr int kRowBackgroundRole = Qt::UserRole + 3;

// The colour of a cell as drawn: its own, else its row's (invalid when neither).
QVariant CellColour(const QModelIndex& i, int ownRole, int rowRole) {
    const QVariant own = i.data(ownRole);
    return own.isValid() ? own : i.siblingAtColumn(0).data(rowRole);
}

// Report lists: what each column shows and whether the user may change it.
class ListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Kept in step with the list's columns by InsertColumn and DeleteAllColumns. The index is the
    // logical column, which does not change when the user drags a header.
    std::vector<unsigned> formats;  // by column as inserted

    // A column outside the vector, -1 included, has format 0: not editable, no check box, not
    // centred.
    unsigned Format(int column) const {
        return column >= 0 && size_t(column) < formats.size() ? formats[size_t(column)] : 0u;
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o,
                          const QModelIndex& i) const override {
        const unsigned f = Format(i.column());
        // Returning null keeps the view from opening an editor. Check-box and image columns have
        // no text to type, so they are refused even when they are marked editable.
        if (!(f & kColEditable) || (f & (kColCheckBox | kColImage))) return nullptr;
        return QStyledItemDelegate::createEditor(parent, o, i);
    }
    bool editorEvent(QEvent* e, QAbstractItemModel* m, const QStyleOptionViewItem& o,
                     const QModelIndex& i) override {
        // A read-only check box shows its state but does not toggle.
        const unsigned f = Format(i.column());
        // Refusing the event is what makes the column read-only: the base class would toggle a
        // check box here, because the rows carry the user-checkable flag.
        if (!(f & kColEditable)) return false;
        if (!(f & kColCheckBox)) return QStyledItemDelegate::editorEvent(e, m, o, i);
        // The box is drawn in the middle of its cell: a click anywhere in the cell or
        // the space key toggles it.
        bool toggle = false;
        // The state flips on the release of the left button inside the cell. The press and the
        // double click are consumed without a change, so that they neither toggle the box
        // themselves nor reach the base class.
        if (e->type() == QEvent::MouseButtonRelease)
            toggle = static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton &&
                     o.rect.contains(static_cast<QMouseEvent*>(e)->position().toPoint());
        else if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)
            return true;
        else if (e->type() == QEvent::KeyPress)
            toggle = static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space ||
                     static_cast<QKeyEvent*>(e)->key() == Qt::Key_Select;
        // A cell whose check state was taken away by HideCellCheck has no box, so a click on it
        // changes nothing.
        if (!toggle || !i.data(Qt::CheckStateRole).isValid()) return false;
        const bool on = i.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // Going through the model makes the tree emit itemChanged, from which the owner gets
        // kLvnCellChanged with the text "1" or "0".
        return m->setData(i, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& i) const override {
        if (!(Format(i.column()) & kColCheckBox)) return QStyledItemDelegate::paint(p, option, i);
        // A check-box cell: its background (own or the row's) and the box in the middle,
        // drawn in the list's own colours so that it shows on any row colour.
        QStyleOptionViewItem o = option;
        // This call goes to the override below, which puts in the row's colours. Indicator and
        // text are then taken out, so that the panel drawn next is the bare background of the
        // cell.
        initStyleOption(&o, i);
        o.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        o.text.clear();
        const QWidget* w = o.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &o, p, w);
        if (!i.data(Qt::CheckStateRole).isValid()) return;  // a cell without its box
        // A second option for the box alone: it starts again from the option passed in, so the
        // row's colours set in the other one do not reach the indicator.
        QStyleOptionViewItem box = option;
        box.palette = w ? w->palette() : QApplication::palette();
        box.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect r = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &box, w);
        // The style decides the size of the box and only its place is changed. A 13 by 13 box in a
        // cell centred at (50, 10) starts at (50 - 6, 10 - 6) = (44, 4).
        box.rect = QRect(option.rect.center() - QPoint(r.width() / 2, r.height() / 2), r.size());
        // Of the cell's state only the enabled flag is taken over, so selection or hover does not
        // alter the look of the box.
        box.state = (option.state & QStyle::State_Enabled) |
                    (i.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On
                                                                       : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, p, w);
    }

protected:
    // Text cells through the base class and check-box cells through paint above both pass here, so
    // the fall-back from cell colour to row colour is decided in one place. The row's values are
    // read from column 0, whichever column is being drawn.
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override {
        QStyledItemDelegate::initStyleOption(o, i);
        if (Format(i.column()) & kColCenter) o->displayAlignment = Qt::AlignCenter;
        if (!i.data(Qt::BackgroundRole).isValid()) {
            const QVariant row = i.siblingAtColumn(0).data(kRowBackgroundRole);
            if (row.isValid()) o->backgroundBrush = row.value<QBrush>();
        }
        if (!i.data(Qt::ForegroundRole).isValid()) {
            const QVariant row = i.siblingAtColumn(0).data(kRowTextRole);
            if (row.isValid()) o->palette.setBrush(QPalette::Text, row.value<QBrush>());
        }
    }
};

// The widget of a report list. An on-demand list keeps its rows' source here.
class ReportListWidget final : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    // An empty function means an ordinary list; IsOnDemand tests just this. It is called with a
    // row index and fills in a ListRow.
    ListRowSource source;
    // Called with the new inner width when it changed: the list was resized, or its
    // vertical scroll bar came or went (the scroll area shows or hides it only after the
    // change of rows or size that asks for it, so a width read during that change is not
    // yet the one the rows get).
    std::function<void(int)> widthChanged;

protected:
    void resizeEvent(QResizeEvent* e) override {  // the viewport's new size
        QTreeWidget::resizeEvent(e);
        // A change of height alone is not reported. The base class has already taken the new size
        // when the handler runs, so the handler may set column widths from it.
        if (widthChanged && e->oldSize().width() != e->size().width()) widthChanged(e->size().width());
    }
};

// The type number marks which items of a tree are OnDemandRow objects, so that AsOnDemand can cast
// without run-time type information. Qt leaves the values from UserType upwards to the program.
constexpr int kOnDemandRowType = QTreeWidgetItem::UserType + 1;

// A row of an on-demand list: empty until something reads it (the view drawing it, a
// caller asking for a text), then filled once from the list's source. The fill is
// quiet: it is no change the view redraws for or the owner is told of. The row's index
// is kept in it, as the model finds it only by searching the list.
class OnDemandRow final : public QTreeWidgetItem {
public:
    explicit OnDemandRow(int row) : QTreeWidgetItem(kOnDemandRowType), row_(row) {
        // A list's row never has rows under it: the view then lays out a long list
        // without looking each row up among the expanded ones.
        setFlags(flags() | Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren);
    }
    // Reading is const for Qt, yet the first read fetches the row's contents; hence the mutable
    // flag and the const Fill.
    QVariant data(int column, int role) const override {
        if (!filled_) Fill();
        return QTreeWidgetItem::data(column, role);
    }
    // The row is filled before the write. Otherwise the first read afterwards would fetch the row
    // from the source and overwrite the value just set.
    void setData(int column, int role, const QVariant& value) override {
        if (!filled_) Fill();
        QTreeWidgetItem::setData(column, role, value);
    }
    // Must follow each insertion or removal above the row, as the index is what the source is
    // asked with; Renumber does this for the rows that moved.
    void SetIndex(int row) { row_ = row; }
    // Only the mark is cleared: the old contents stay in the item until something reads it, and
    // that read fetches them again.
    void Forget() { filled_ = false; }
    // A day's list makes its rows at once: they come from row storage.
    static void* operator new(size_t bytes) { return RowStorage::Take(bytes); }
    // The size is handed back with the block, so storage learns the same byte count that Take was
    // given.
    static void operator delete(void* row, size_t bytes) noexcept { RowStorage::Give(row, bytes); }

private:
    void Fill() const;
    int row_;
    mutable bool filled_ = false;
};

// A control on its way out (its window or the control destroyed, the widget deleted
// later) asks its owner for nothing more.
void DropRowSource(QWidget* w) {
    // ReportListWidget declares no meta-object of its own, so dynamic_cast is used to tell it from
    // other widgets. For any other control this does nothing. Rows not yet filled then stay empty
    // when they are read.
    if (auto* list = dynamic_cast<ReportListWidget*>(w)) list->source = nullptr;
}

// Gives null for a null item and for an ordinary row, so callers can loop over a tree without
// checking first.
OnDemandRow* AsOnDemand(QTreeWidgetItem* it) {
    return it && it->type() == kOnDemandRowType ? static_cast<OnDemandRow*>(it) : nullptr;
}

// Swallows the keys of a list whose keyboard navigation is off.
class KeyEater : public QObject {
public:
    using QObject::QObject;
    // Key press and release stop here; other events pass, so the mouse still selects and scrolls.
    bool eventFilter(QObject*, QEvent* e) override {
        return e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease;
    }
};

}  // namespace

// The state of one window. It lives as long as the Window object, while the widget may come and
// go: after Destroy the same object can be created again. Signal handlers of the controls hold a
// reference to it, so they must be disconnected before it is freed.
struct Window::Impl {
    struct Control {
        ControlKind kind = ControlKind::Static;
        // Becomes null by itself when Qt deletes the widget; Find then treats the control as
        // absent although its map entry is still there.
        QPointer<QWidget> widget;
        // The group the button was put in by CreateControl; CheckItem needs it to clear a button.
        // Null for other kinds of control.
        QButtonGroup* group = nullptr;  // radio buttons
        // The limits as the caller gave them to SetRange. The widget itself may hold a higher
        // upper limit, see there.
        int low = 0, high = 100;
    };

    Window* self = nullptr;
    // Null before Create and after Destroy; nearly every method tests it first and does nothing
    // without it.
    QPointer<QWidget> widget;
    WindowHandle handle = 0;
    // Not owned. When the parent object is destroyed, its destructor sets this to null in the
    // windows that are still registered.
    Window* parent = nullptr;
    uint32_t style = 0;
    // Set while the OnDestroy handler runs, so that a Destroy called from inside that handler
    // returns at once.
    bool destroying = false;
    std::map<int, Control> controls;
    // The control ids in the order of creation, which the map, sorted by id, does not keep. The
    // default focus and the search for a default button go by this order.
    std::vector<int> order;
    // By the id the program chose. The timers are children of the window's widget, and their
    // handlers hold the Window pointer.
    std::map<int, QTimer*> timers;
    int quiet = 0;  // > 0 while the program itself changes a control: no notification
    // With lastKind this tells CreateControl whether a new radio button continues the group of the
    // control made just before it.
    QButtonGroup* lastRadioGroup = nullptr;
    ControlKind lastKind = ControlKind::Static;
    bool confined = false;  // while captured: mouse positions clamped into confine
    // In client coordinates; as in other rectangles, right and bottom lie outside, so the last
    // position allowed is one less.
    Rect confine;
    // Whether the widget followed the mouse before the capture turned tracking on; ReleaseCapture
    // puts this back.
    bool trackedBeforeCapture = false;

    // Dialog state.
    bool isDialog = false;
    bool modal = false;
    // Points to a loop on the stack of DoModal and is null outside that call. Ending or destroying
    // the dialog calls exit on it to let DoModal return.
    QEventLoop* loop = nullptr;
    int result = 0;
    bool ended = false;  // EndDialog was called since the dialog was built
    // The font size that dialog units are measured with; Build sets it from the template before it
    // maps the first rectangle.
    int fontPoints = 8;

    // Null for an unknown id and for a control whose widget is already deleted, so a non-null
    // result has a live widget.
    Control* Find(int id) {
        auto it = controls.find(id);
        return it == controls.end() || !it->second.widget ? nullptr : &it->second;
    }
    const Control* Find(int id) const { return const_cast<Impl*>(this)->Find(id); }

    // Also null when the control is of another widget class. Methods built on this quietly do
    // nothing for a control of the wrong kind.
    template <class T>
    T* As(int id) const {
        const Control* c = Find(id);
        return c ? qobject_cast<T*>(c->widget.data()) : nullptr;
    }

    void Command(int id, int code) {
        // The counter, unlike a flag, lets one quiet section run inside another: reports start
        // again when the outermost one has ended.
        if (quiet == 0) WindowAccess::Command(*self, id, code);
    }
    // The short way for notifications made of a code, an item and a number. Those that need a text
    // or a rectangle fill their own Notify and have to test quiet themselves.
    void NotifyOwner(int id, int code, int item, int64_t value = 0) {
        if (quiet > 0) return;
        Notify n;
        n.code = code;
        n.item = item;
        n.value = value;
        WindowAccess::Notify(*self, id, n);
    }
    void WidgetGone();
};

// Focus tracking for edit controls (set-focus / kill-focus notifications).
class FocusWatcher : public QObject {
public:
    FocusWatcher(Window::Impl& impl, int id, QObject* parent) : QObject(parent), impl_(impl), id_(id) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) impl_.Command(id_, kEnSetFocus);
        if (e->type() == QEvent::FocusOut) impl_.Command(id_, kEnKillFocus);
        // The event is only watched; the edit must still get it to show or drop its cursor.
        return false;
    }

private:
    Window::Impl& impl_;
    int id_;
};

// A window's controls outlive it until their deferred deletion: they are hidden and go
// with the window's widget later. Cut what leads from them back to the window first (the
// signal handlers and focus watchers hold its Impl), so an event in between (a focus
// change as the window hides, a queued signal) finds nothing to call.
static void DetachControls(Window::Impl& im) {
    for (auto& [id, c] : im.controls) {
        QWidget* w = c.widget.data();
        if (!w) continue;
        // Cuts the connections of the control's own signals to every receiver, including the
        // lambdas that hold the Impl.
        QObject::disconnect(w, nullptr, nullptr, nullptr);
        DropRowSource(w);
        if (auto* list = dynamic_cast<ReportListWidget*>(w)) list->widthChanged = nullptr;
        for (QObject* child : w->children()) {
            if (auto* watcher = dynamic_cast<FocusWatcher*>(child)) {
                // The filter comes off at once, but its deletion waits: it may be the very object
                // whose eventFilter is running now.
                w->removeEventFilter(watcher);
                watcher->deleteLater();
                continue;
            }
            // Handlers on a part's signals (a list's header) run in the control's context.
            QObject::disconnect(child, nullptr, w, nullptr);
        }
    }
}

// The Qt widget behind a window: forwards its events to the window object.
template <class Base>
class Host : public Base {
public:
    explicit Host(Window* owner, QWidget* parent) : Base(parent), owner_(owner) {}
    ~Host() override {
        // An owner still set here means that nobody called Detach: Qt is deleting the widget on
        // its own, most often with its parent. The window object then has to forget it.
        if (owner_) owner_->impl().WidgetGone();
    }
    // From here on events go to the Qt base class alone, and the destructor leaves the window
    // object in peace.
    void Detach() { owner_ = nullptr; }
    Window* owner() const { return owner_; }

protected:
    void paintEvent(QPaintEvent* e) override {
        if (!owner_) return Base::paintEvent(e);
        // The base class paints first, so the window's drawing lies on top. The painter is opened
        // afterwards, since a widget takes one active painter at a time.
        Base::paintEvent(e);
        QPainter painter(this);
        PaintWith(&painter, [this](Graphics& g) { WindowAccess::Paint(*owner_, g); });
    }
    void resizeEvent(QResizeEvent* e) override {
        Base::resizeEvent(e);
        if (owner_) WindowAccess::Size(*owner_, this->width(), this->height());
    }
    void showEvent(QShowEvent* e) override {
        Base::showEvent(e);
        // Spontaneous events come from the window system, for example when the user minimises the
        // window. They are left out, so OnShown reports showing and hiding done by the program.
        if (owner_ && !e->spontaneous()) WindowAccess::Shown(*owner_, true);
    }
    void hideEvent(QHideEvent* e) override {
        Base::hideEvent(e);
        if (owner_ && !e->spontaneous()) WindowAccess::Shown(*owner_, false);
    }
    void closeEvent(QCloseEvent* e) override {
        // The widget does not close by itself: OnClose decides whether the window is destroyed.
        // The event is refused before the handler runs, because the handler may end the window.
        e->ignore();
        if (owner_) WindowAccess::Close(*owner_);
    }
    // A handler may destroy the window object: nothing here touches it afterwards.
    void mousePressEvent(QMouseEvent* e) override {
        if (!owner_) return Base::mousePressEvent(e);
        // The right button has its own message; a press of another button is reported as the left
        // one.
        WindowAccess::Mouse(*owner_, Confined(MakeMouse(e->button() == Qt::RightButton ? kMsgRButtonDown
                                                                                        : kMsgLButtonDown,
                                                        e->position(), e->modifiers())));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!owner_) return Base::mouseReleaseEvent(e);
        WindowAccess::Mouse(*owner_, Confined(MakeMouse(e->button() == Qt::RightButton ? kMsgRButtonUp
                                                                                        : kMsgLButtonUp,
                                                        e->position(), e->modifiers())));
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (!owner_) return Base::mouseDoubleClickEvent(e);
        WindowAccess::Mouse(*owner_, Confined(MakeMouse(kMsgLButtonDblClk, e->position(), e->modifiers())));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!owner_) return Base::mouseMoveEvent(e);
        WindowAccess::Mouse(*owner_, Confined(MakeMouse(kMsgMouseMove, e->position(), e->modifiers())));
    }
    MouseEvent Confined(MouseEvent m) const {
        const Window::Impl& im = owner_->impl();
        // Holds the position inside the confining rectangle while this widget has the mouse. With
        // left 10 and right 110 a move to x = 150 is reported as 109. The std::max keeps the upper
        // bound from falling below the lower one for an empty rectangle, where std::clamp would be
        // undefined.
        if (im.confined && this->mouseGrabber() == this) {
            m.pos.x = std::clamp(m.pos.x, im.confine.left, std::max(im.confine.left, im.confine.right - 1));
            m.pos.y = std::clamp(m.pos.y, im.confine.top, std::max(im.confine.top, im.confine.bottom - 1));
        }
        return m;
    }
    void leaveEvent(QEvent* e) override {
        if (!owner_) return Base::leaveEvent(e);
        // A leave event has no position or modifiers of its own here: handlers get (0, 0) and
        // should not read a place from it.
        WindowAccess::Mouse(*owner_, MakeMouse(kMsgMouseLeave, QPointF(0, 0), Qt::NoModifier));
    }
    void wheelEvent(QWheelEvent* e) override {
        if (!owner_) return Base::wheelEvent(e);
        MouseEvent m = MakeMouse(kMsgMouseWheel, e->position(), e->modifiers());
        // Qt counts in eighths of a degree: a common wheel gives 120 for one notch, positive when
        // it is turned away from the user.
        m.wheelDelta = e->angleDelta().y();
        WindowAccess::Mouse(*owner_, m);
    }
    void keyPressEvent(QKeyEvent* e) override {
        // A handled key ends here. An unhandled one goes to the base class, which for a plain
        // widget leaves it to the parent widget.
        if (owner_ && DispatchKey(kMsgKeyDown, e)) return;
        Base::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        if (owner_ && DispatchKey(kMsgKeyUp, e)) return;
        Base::keyReleaseEvent(e);
    }
    void focusInEvent(QFocusEvent* e) override {
        Base::focusInEvent(e);
        if (owner_) WindowAccess::Focus(*owner_, true);
    }
    void focusOutEvent(QFocusEvent* e) override {
        Base::focusOutEvent(e);
        if (owner_) WindowAccess::Focus(*owner_, false);
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        // The point is passed in screen coordinates, unlike the mouse events, which use client
        // coordinates.
        if (owner_) WindowAccess::ContextMenu(*owner_, {e->globalPos().x(), e->globalPos().y()});
    }

    // Offers a key to the window, and a key down that it declines a second time as a character.
    // Pressing "a" first gives a kMsgKeyDown with its key code and then, if that was not handled,
    // a kMsgChar with key 97. Returns true when the key is used up.
    bool DispatchKey(uint32_t msg, QKeyEvent* e) {
        KeyEvent k;
        k.message = msg;
        k.key = KeyCodeFromQt(e->key(), (e->modifiers() & Qt::KeypadModifier) != 0);
        k.modifiers = ModifiersFromQt(e->modifiers());
        k.autoRepeat = e->isAutoRepeat();
        if (WindowAccess::Key(*owner_, k)) return true;
        if (!owner_) return true;  // the handler destroyed the window
        // Control characters and keys without a text, such as arrows or Backspace, give no
        // character event.
        if (msg == kMsgKeyDown && !e->text().isEmpty() && e->text()[0].isPrint()) {
            KeyEvent c = k;
            c.message = kMsgChar;
            c.key = int(e->text().toUcs4().value(0));
            return WindowAccess::Key(*owner_, c);
        }
        return false;
    }

    // Null once the window object has let go of this widget. The widget may live on until its
    // deferred deletion, so each event handler tests it.
    Window* owner_;
};

using WindowWidget = Host<QWidget>;

// QDialog would hide itself on accept and reject. Here both become commands instead, so the Dialog
// object decides whether it ends, and its result comes from EndDialog and not from Qt.
class DialogWidget : public Host<QDialog> {
public:
    using Host<QDialog>::Host;

    // Escape and the close box arrive here: the dialog sees them as Cancel.
    void reject() override {
        if (owner_) WindowAccess::Command(*owner_, kIdCancel, kBnClicked);
    }
    void accept() override {
        if (owner_) WindowAccess::Command(*owner_, kIdOk, kBnClicked);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (owner_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
            e->modifiers() == Qt::NoModifier) {
            // The dialog's own key handler goes first and may use the Return key for something
            // else.
            if (DispatchKey(kMsgKeyDown, e)) return;
            // Return presses the default button; without one it is OK.
            for (QPushButton* b : findChildren<QPushButton*>()) {
                // Hidden and disabled buttons are passed over, so Return does not trigger a
                // command the user could not click.
                if (b->isDefault() && b->isVisible() && b->isEnabled()) {
                    b->click();
                    return;
                }
            }
            WindowAccess::Command(*owner_, kIdOk, kBnClicked);
            return;
        }
        if (owner_ && e->key() == Qt::Key_Escape) {
            // As with Return, the window may use Escape itself before it counts as Cancel.
            if (DispatchKey(kMsgKeyDown, e)) return;
            reject();
            return;
        }
        Host<QDialog>::keyPressEvent(e);
    }
};

// Called from the destructor of the Host when Qt removes the widget before the Window object has
// let go of it. It reports OnDestroy, unless a teardown is already reporting it, and empties the
// state so that the object could be created anew.
void Window::Impl::WidgetGone() {
    // The widget went away under us (its Qt parent was deleted): forget it.
    if (!destroying) {
        destroying = true;
        WindowAccess::Destroyed(*self);
    }
    for (auto& [id, t] : timers) t->deleteLater();
    timers.clear();
    controls.clear();
    order.clear();
    // Taken out of the registry so that a posted message or FromHandle no longer reaches a window
    // without a widget.
    Registry().erase(handle);
    widget = nullptr;
    // A modal call may be waiting on this dialog; without the exit its loop would go on with no
    // dialog left to end it.
    if (loop) loop->exit(0);
    destroying = false;
}

QWidget* NativeWidget(const Window& w) { return w.impl().widget.data(); }

QCursor ToQtCursor(CursorKind c) {
    switch (c) {
    case CursorKind::Wait: return QCursor(Qt::WaitCursor);
    case CursorKind::Hand: return QCursor(Qt::PointingHandCursor);
    case CursorKind::Move: return QCursor(Qt::SizeAllCursor);
    // Arrow shares the return after the switch, which also serves a value outside the list.
    case CursorKind::Arrow: break;
    }
    return QCursor(Qt::ArrowCursor);
}

QWidget* NativeItem(const Window& w, int id) {
    const Window::Impl::Control* c = w.impl().Find(id);
    return c ? c->widget.data() : nullptr;
}

// Climbs from the widget through its parents to the nearest one that carries a handle. That one
// decides: if its window is no longer registered the answer is null, even when an outer window is
// still alive.
Window* WindowOfWidget(const QWidget* widget) {
    for (const QWidget* p = widget; p; p = p->parentWidget()) {
        const QVariant v = p->property(kHandleProperty);
        if (v.isValid()) return Window::FromHandle(v.toUInt());
    }
    return nullptr;
}

// The object starts without a widget and without a handle; both come with Create or Build.
Window::Window() : impl_(std::make_unique<Impl>()) { impl_->self = this; }

// Does what Destroy does but without OnDestroy, since the derived part of the object is already
// gone. Derived classes that need OnDestroy must have Destroy called before their destructor ends.
Window::~Window() {
    if (impl_->widget) {
        // Too late for virtual calls: detach the widget and let it go once the event
        // that may be running in it (a handler that deletes its own window) is over.
        QWidget* w = impl_->widget.data();
        // Window and dialog hosts are unrelated classes, so each is tried in turn; the cast that
        // does not fit gives null.
        if (auto* h = dynamic_cast<WindowWidget*>(w)) h->Detach();
        if (auto* d = dynamic_cast<DialogWidget*>(w)) d->Detach();
        for (auto& [id, t] : impl_->timers) {
            t->stop();
            // The timeout handler holds the Window pointer, so the connection goes now. The timer
            // object itself is a child of the widget and is deleted with it.
            QObject::disconnect(t, nullptr, nullptr, nullptr);
        }
        impl_->timers.clear();
        DetachControls(*impl_);
        impl_->controls.clear();
        // A grab left behind would keep sending mouse input to a widget that is about to vanish.
        if (w->mouseGrabber() == w) w->releaseMouse();
        w->hide();
        w->deleteLater();
    }
    // Windows that name this one as their parent would otherwise keep a pointer to freed memory.
    for (auto& [h, other] : Registry())
        if (other->impl().parent == this) other->impl().parent = nullptr;
    if (impl_->loop) impl_->loop->exit(0);
    Registry().erase(impl_->handle);
}

// Translates the style bits into Qt window flags. The tool style replaces the base kind, also for
// a dialog; the other two add to it. Changing the flags hides a visible widget in Qt, so both
// callers do this before the first show.
static void ApplyTopLevelFlags(QWidget* w, uint32_t style, bool dialog) {
    Qt::WindowFlags f = dialog ? Qt::Dialog : Qt::Window;
    if (style & kStyleTool) f = Qt::Tool;
    if (!(style & kStyleCaption)) f |= Qt::FramelessWindowHint;
    if (style & kStyleTopmost) f |= Qt::WindowStaysOnTopHint;
    w->setWindowFlags(f);
}

// Makes the widget, registers it, lets OnCreate build the contents and only then shows it. Returns
// false if the window already exists or OnCreate refuses; in the second case the window is
// destroyed again.
bool Window::Create(Window* parent, const Rect& r, const std::string& title, uint32_t style) {
    if (impl_->widget) return false;
    QWidget* qparent = parent ? parent->impl().widget.data() : nullptr;
    // A child sits directly in the parent's widget. Any other window is attached to the parent's
    // top-level window, so that it belongs to that one as a whole and goes away with it.
    auto* w = new WindowWidget(this, (style & kStyleChild) ? qparent : (qparent ? qparent->window() : nullptr));
    if (!(style & kStyleChild)) ApplyTopLevelFlags(w, style, false);
    w->setFocusPolicy(Qt::StrongFocus);
    w->setWindowTitle(ToQt(title));
    impl_->widget = w;
    impl_->parent = parent;
    impl_->style = style;
    // The handle is given and registered before OnCreate runs, so the handler can already post
    // messages to itself, start timers and create controls.
    impl_->handle = g_nextHandle++;
    w->setProperty(kHandleProperty, QVariant(uint(impl_->handle)));
    Registry()[impl_->handle] = this;
    w->setGeometry(r.left, r.top, r.Width(), r.Height());
    if (style & kStyleBorder) w->setStyleSheet(QString());
    if (!OnCreate()) {
        Destroy();
        return false;
    }
    // Showing comes last, so the first painting finds the controls and the size in place.
    if (style & kStyleVisible) w->show();
    return true;
}

// Ends the window while the object stays. The order matters: OnDestroy runs while widget and
// controls still exist, then child windows, timers and controls go, and at last the widget is
// detached, hidden and left for deferred deletion. Calling it twice, or without a widget, does
// nothing.
void Window::Destroy() {
    if (!impl_->widget || impl_->destroying) return;
    impl_->destroying = true;
    OnDestroy();
    // Child windows follow their parent, as the window system does.
    std::vector<Window*> children;
    // The children are collected first because each child's Destroy erases its registry entry,
    // which would upset a loop running over that map. Owned top-level windows are not in the list,
    // as they lack the child style.
    for (auto& [h, w] : Registry())
        if (w->impl().parent == this && (w->impl().style & kStyleChild)) children.push_back(w);
    for (Window* c : children) c->Destroy();
    for (auto& [id, t] : impl_->timers) {
        t->stop();
        // Deferred, as this may be running inside the timeout of one of these timers.
        t->deleteLater();
    }
    impl_->timers.clear();
    DetachControls(*impl_);
    impl_->controls.clear();
    impl_->order.clear();
    Registry().erase(impl_->handle);
    QWidget* w = impl_->widget.data();
    // Without this the widget's later deletion would call WidgetGone on an object that may be gone
    // or may already have a new widget.
    if (auto* h = dynamic_cast<WindowWidget*>(w)) h->Detach();
    if (auto* d = dynamic_cast<DialogWidget*>(w)) d->Detach();
    // Cleared before the hide below, so code that runs in response finds a window that no longer
    // exists.
    impl_->widget = nullptr;
    if (w->mouseGrabber() == w) w->releaseMouse();
    w->hide();
    w->deleteLater();
    // Lets a waiting DoModal return; the result is the one given to EndDialog, or 0 if there was
    // none.
    if (impl_->loop) impl_->loop->exit(impl_->result);
    impl_->destroying = false;
}

bool Window::IsWindow() const { return impl_->widget != nullptr; }
// The stored number outlives the widget, so it is given out only while the widget exists.
WindowHandle Window::Handle() const { return impl_->widget ? impl_->handle : 0; }
Window* Window::Parent() const { return impl_->parent; }

// The way to turn a kept handle back into a window: null when that window has ended in the
// meantime, where a kept pointer would dangle.
Window* Window::FromHandle(WindowHandle h) {
    auto it = Registry().find(h);
    return it == Registry().end() ? nullptr : it->second;
}

void Window::Show(bool show) {
    if (!impl_->widget) return;
    impl_->widget->setVisible(show);
    // Only a top-level window comes to the front; showing a child does not change its place among
    // its siblings.
    if (show && impl_->widget->isWindow()) Raise(impl_->widget);
}
bool Window::IsVisible() const { return impl_->widget && impl_->widget->isVisible(); }
void Window::ShowMaximized() {
    if (!impl_->widget) return;
    impl_->widget->showMaximized();
    if (impl_->widget->isWindow()) Raise(impl_->widget);
}
bool Window::IsMaximized() const { return impl_->widget && impl_->widget->isMaximized(); }
void Window::ShowMinimized() {
    if (impl_->widget) impl_->widget->showMinimized();
}
bool Window::IsMinimized() const { return impl_->widget && impl_->widget->isMinimized(); }
void Window::Restore() {
    if (!impl_->widget) return;
    // Leaves both the maximised and the minimised state and goes back to the normal size.
    impl_->widget->showNormal();
    if (impl_->widget->isWindow()) Raise(impl_->widget);
}
void Window::Enable(bool e) {
    if (impl_->widget) impl_->widget->setEnabled(e);
}
bool Window::IsEnabled() const { return impl_->widget && impl_->widget->isEnabled(); }
void Window::SetText(const std::string& t) {
    // Qt keeps the title for any widget, so a child window, which shows none, still gives back its
    // text in GetText.
    if (impl_->widget) impl_->widget->setWindowTitle(ToQt(t));
}
std::string Window::GetText() const {
    return impl_->widget ? FromQt(impl_->widget->windowTitle()) : std::string();
}

// Adds one more picture to the icon the window already has. Call it once for each size and Qt
// picks the one that fits; a null bitmap is ignored.
void Window::AddIcon(const Bitmap& icon) {
    if (!impl_->widget || icon.IsNull()) return;
    QIcon all = impl_->widget->windowIcon();
    all.addPixmap(QPixmap::fromImage(BitmapImage(icon)));
    impl_->widget->setWindowIcon(all);
}

int Window::IconSizeCount() const {
    return impl_->widget ? int(impl_->widget->windowIcon().availableSizes().size()) : 0;
}

// For a child the rectangle is in its parent's coordinates, for a top-level window on the screen.
// Qt's geometry leaves out the title bar and border.
void Window::Move(const Rect& r) {
    if (impl_->widget) impl_->widget->setGeometry(r.left, r.top, r.Width(), r.Height());
}

void Window::SetMinimumSize(Size size) {
    if (impl_->widget) impl_->widget->setMinimumSize(size.cx, size.cy);
}

// The area inside the frame, in screen coordinates, since the widget's own size does not contain
// the title bar and border.
Rect Window::GetWindowRect() const {
    if (!impl_->widget) return {};
    const QPoint tl = impl_->widget->mapToGlobal(QPoint(0, 0));
    return {tl.x(), tl.y(), tl.x() + impl_->widget->width(), tl.y() + impl_->widget->height()};
}

Rect Window::GetClientRect() const {
    if (!impl_->widget) return {};
    return {0, 0, impl_->widget->width(), impl_->widget->height()};
}

// Without a widget there is nothing to map, and the point comes back unchanged.
Point Window::ClientToScreen(Point p) const {
    if (!impl_->widget) return p;
    const QPoint q = impl_->widget->mapToGlobal(QPoint(p.x, p.y));
    return {q.x(), q.y()};
}

Point Window::ScreenToClient(Point p) const {
    if (!impl_->widget) return p;
    const QPoint q = impl_->widget->mapFromGlobal(QPoint(p.x, p.y));
    return {q.x(), q.y()};
}

// A top-level window is centred over its visible parent, or on the primary screen when there is
// none; a child is centred inside its parent widget. A 400 by 300 window over a parent at (100,
// 100) of 800 by 600 goes to (100 + 200, 100 + 150) = (300, 250). One larger than the area sticks
// out evenly on both sides.
void Window::CenterOnParent() {
    QWidget* w = impl_->widget.data();
    if (!w) return;
    QRect area;
    QWidget* p = impl_->parent ? impl_->parent->impl().widget.data() : nullptr;
    if (w->isWindow()) {
        if (p && p->isVisible())
            area = QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
        else if (QScreen* s = QGuiApplication::primaryScreen())
            area = s->availableGeometry();
    } else if (w->parentWidget()) {
        area = w->parentWidget()->rect();
    }
    if (area.isEmpty()) return;
    w->move(area.x() + (area.width() - w->width()) / 2, area.y() + (area.height() - w->height()) / 2);
}

// Gives a top-level window another owner, or none for null. Children are left alone, and so is a
// window asked to own itself.
void Window::SetOwner(Window* owner) {
    QWidget* w = impl_->widget.data();
    if (!w || !w->isWindow() || owner == this) return;
    QWidget* q = owner && owner->impl().widget ? owner->impl().widget->window() : nullptr;
    impl_->parent = owner;
    if (w->parentWidget() == q) return;
    // Qt hides a widget that gets a new parent and takes its position anew, so visibility, place
    // and flags are saved here and put back afterwards.
    const bool visible = w->isVisible();
    const QRect place = w->geometry();
    const Qt::WindowFlags flags = w->windowFlags();
    w->setParent(q, flags);
    w->setGeometry(place);
    if (visible) w->show();
}

void Window::BringToTop() {
    if (!impl_->widget) return;
    Raise(impl_->widget);
    if (impl_->widget->isWindow()) impl_->widget->activateWindow();
}

void Window::SetFocus() {
    if (impl_->widget) impl_->widget->setFocus();
}

// True also when the focus is in a control or child window inside this one, not just on the widget
// itself.
bool Window::HasFocus() const {
    QWidget* f = QApplication::focusWidget();
    return f && impl_->widget && (f == impl_->widget || impl_->widget->isAncestorOf(f));
}

void Window::Invalidate() {
    // Only asks for a repaint: several calls before the next event round are merged into one
    // painting.
    if (impl_->widget) impl_->widget->update();
}
void Window::Update() {
    // Paints before it returns, for progress that must be seen while the program is busy.
    if (impl_->widget) impl_->widget->repaint();
}
// Switched off around a large change, it spares the painting of each step. Nothing drawn in
// between is made up for by itself, so switching on asks for one full repaint.
void Window::SetRedraw(bool enabled) {
    if (!impl_->widget) return;
    impl_->widget->setUpdatesEnabled(enabled);
    if (enabled) impl_->widget->update();
}

void Window::SetTimer(int id, uint32_t ms) {
    if (!impl_->widget) return;
    // The reference is to the map entry, which is made empty when the id is new. A known id keeps
    // its timer and connection and merely starts again with the new interval; a second connection
    // would report each tick twice.
    QTimer*& t = impl_->timers[id];
    if (!t) {
        t = new QTimer(impl_->widget.data());
        QObject::connect(t, &QTimer::timeout, t, [this, id] { WindowAccess::Timer(*this, id); });
    }
    // The timer repeats until KillTimer or the end of the window.
    t->start(int(ms));
}

// May be called from the timer's own handler, hence the deferred deletion. With the entry gone, a
// later SetTimer with this id makes a new timer.
void Window::KillTimer(int id) {
    auto it = impl_->timers.find(id);
    if (it == impl_->timers.end()) return;
    it->second->stop();
    it->second->deleteLater();
    impl_->timers.erase(it);
}

// Queued under the handle and not the pointer, so the message does not depend on the object still
// being there. False without an Application or a widget.
bool Window::PostMessage(uint32_t id, int64_t a, int64_t b) {
    Application* app = Application::Instance();
    return app && impl_->widget && app->PostMessage(impl_->handle, id, a, b);
}

// A direct call on the caller's thread: it returns when OnMessage is done. Whether the message was
// handled is not passed on, just the value.
int64_t Window::SendMessage(uint32_t id, int64_t a, int64_t b) {
    bool handled = false;
    return OnMessage(id, a, b, handled);
}

// The answer of a window that does not care about notifications.
int64_t Window::OnNotify(int, Notify&) { return 0; }

void Window::SetCursor(CursorKind cursor) {
    if (impl_->widget) impl_->widget->setCursor(ToQtCursor(cursor));
}

void Window::SetMouseTracking(bool track) {
    if (impl_->widget) impl_->widget->setMouseTracking(track);
}

// Grabs the mouse; a null rectangle means no confinement. Calling it again while the mouse is held
// may change the rectangle, but it does not save the tracking state anew: that would store the
// tracking switched on here, and ReleaseCapture would then leave it on.
void Window::SetCapture(const Rect* confine) {
    if (!impl_->widget) return;
    impl_->confined = confine != nullptr;
    if (confine) impl_->confine = *confine;
    // A captured window sees every move, with or without a pressed button.
    if (!HasCapture()) impl_->trackedBeforeCapture = impl_->widget->hasMouseTracking();
    impl_->widget->setMouseTracking(true);
    impl_->widget->grabMouse();
}

void Window::ReleaseCapture() {
    // The confinement ends even when the grab was already lost, so it cannot carry over to a later
    // capture.
    impl_->confined = false;
    if (!HasCapture()) return;
    impl_->widget->releaseMouse();
    impl_->widget->setMouseTracking(impl_->trackedBeforeCapture);
}

bool Window::HasCapture() const { return impl_->widget && QWidget::mouseGrabber() == impl_->widget; }

// ---------------------------------------------------------------- controls

bool Window::CreateControl(ControlKind kind, int id, const Rect& r, const std::string& text,
                           uint32_t style) {
    // Controls are children of the window's widget, so the window must be created first.
    QWidget* parent = impl_->widget.data();
    if (!parent) return false;
    // The handlers below hold this reference and a copy of the id. Each uses the control, or the
    // timer-free part it belongs to, as its context, and DetachControls cuts them before the Impl
    // goes away.
    Impl& im = *impl_;
    Impl::Control c;
    c.kind = kind;
    QWidget* w = nullptr;
    switch (kind) {
    case ControlKind::Static: {
        auto* l = new QLabel(LabelText(text), parent);
        l->setWordWrap(true);
        Qt::Alignment a = Qt::AlignTop;
        // Right wins over centre when both bits are given; without either the text stands on the
        // left.
        a |= (style & kCtlRight) ? Qt::AlignRight : (style & kCtlCenter) ? Qt::AlignHCenter : Qt::AlignLeft;
        l->setAlignment(a);
        w = l;
        break;
    }
    case ControlKind::Frame: {
        auto* f = new QFrame(parent);
        f->setFrameStyle(QFrame::Box | QFrame::Plain);
        QPalette p = f->palette();
        // A plain frame draws its line in the window text colour, so this makes the line black
        // whatever the theme uses.
        p.setColor(QPalette::WindowText, Qt::black);
        f->setPalette(p);
        w = f;
        break;
    }
    case ControlKind::GroupBox:
        w = new QGroupBox(LabelText(text), parent);
        break;
    case ControlKind::Edit:
        if (style & kCtlMultiline) {
            auto* e = new QPlainTextEdit(ToQt(text), parent);
            e->setReadOnly(style & kCtlReadOnly);
            // Qt emits this for changes by the program as well. SetItemText and AppendItemText do
            // not raise the quiet counter for an edit, so they are reported as kEnChange too.
            QObject::connect(e, &QPlainTextEdit::textChanged, e, [&im, id] { im.Command(id, kEnChange); });
            w = e;
        } else {
            auto* e = new QLineEdit(ToQt(text), parent);
            e->setReadOnly(style & kCtlReadOnly);
            if (style & kCtlPassword) e->setEchoMode(QLineEdit::Password);
            if (style & kCtlRight) e->setAlignment(Qt::AlignRight);
            QObject::connect(e, &QLineEdit::textChanged, e, [&im, id] { im.Command(id, kEnChange); });
            // The limit's notification: the user's typing filled the edit, or was refused
            // because it is full (a limit set with SetItemTextLimit only).
            QObject::connect(e, &QLineEdit::textEdited, e, [&im, id, e] {
                if (e->property("tessaroLimit").toBool() && e->text().size() >= e->maxLength())
                    im.Command(id, kEnMaxText);
            });
            QObject::connect(e, &QLineEdit::inputRejected, e, [&im, id, e] {
                if (e->property("tessaroLimit").toBool() && e->text().size() >= e->maxLength())
                    im.Command(id, kEnMaxText);
            });
            w = e;
        }
        // The watcher is a child of the edit it watches, so it is deleted with it; DetachControls
        // finds it among the children.
        w->installEventFilter(new FocusWatcher(im, id, w));
        break;
    case ControlKind::Button:
    case ControlKind::DefButton:
    case ControlKind::PushCheckBox: {
        auto* b = new QPushButton(ToQt(text), parent);
        // In a QDialog an auto-default button becomes the default when it gets the focus. Switched
        // off, the button created as DefButton remains the one that Return presses.
        b->setAutoDefault(false);
        b->setDefault(kind == ControlKind::DefButton);
        b->setCheckable(kind == ControlKind::PushCheckBox);
        // Emitted for a click by the user and for click(), but not for setChecked, so setting the
        // state from the program raises no command.
        QObject::connect(b, &QPushButton::clicked, b, [&im, id] { im.Command(id, kBnClicked); });
        w = b;
        break;
    }
    case ControlKind::CheckBox: {
        auto* b = new QCheckBox(ToQt(text), parent);
        QObject::connect(b, &QCheckBox::clicked, b, [&im, id] { im.Command(id, kBnClicked); });
        w = b;
        break;
    }
    case ControlKind::Radio: {
        auto* b = new QRadioButton(ToQt(text), parent);
        // Consecutive radio buttons form one group unless one starts a new group.
        if (!im.lastRadioGroup || im.lastKind != ControlKind::Radio || (style & kCtlGroup)) {
            // A new group is needed after any other kind of control, too: a label between two
            // radio buttons separates them. The group belongs to the window's widget.
            im.lastRadioGroup = new QButtonGroup(parent);
            im.lastRadioGroup->setExclusive(true);
        }
        im.lastRadioGroup->addButton(b);
        // Remembered for CheckItem, which must loosen the group to clear its checked button.
        c.group = im.lastRadioGroup;
        QObject::connect(b, &QRadioButton::clicked, b, [&im, id] { im.Command(id, kBnClicked); });
        w = b;
        break;
    }
    case ControlKind::ComboBox:
    case ControlKind::ComboEdit: {
        auto* cb = new QComboBox(parent);
        cb->setEditable(kind == ControlKind::ComboEdit);
        if (kind == ControlKind::ComboEdit) cb->setEditText(ToQt(text));
        // Emitted when the user picks an entry, even the one already chosen, but not for
        // setCurrentIndex. ChooseItem therefore emits it by hand.
        QObject::connect(cb, &QComboBox::activated, cb, [&im, id](int) { im.Command(id, kCbnSelChange); });
        if (kind == ControlKind::ComboEdit)
            QObject::connect(cb, &QComboBox::editTextChanged, cb, [&im, id](const QString&) { im.Command(id, 5); });
        w = cb;
        break;
    }
    case ControlKind::ListBox: {
        auto* lb = new QListWidget(parent);
        // In a sorted list a new entry may land elsewhere than asked; InsertItemString returns the
        // row it really got.
        if (style & kCtlSort) lb->setSortingEnabled(true);
        QObject::connect(lb, &QListWidget::itemSelectionChanged, lb, [&im, id] { im.Command(id, kLbnSelChange); });
        QObject::connect(lb, &QListWidget::itemDoubleClicked, lb, [&im, id](QListWidgetItem*) { im.Command(id, kLbnDblClk); });
        w = lb;
        break;
    }
    case ControlKind::Progress: {
        auto* p = new QProgressBar(parent);
        p->setRange(0, 100);
        p->setValue(0);
        p->setTextVisible(false);
        if (style & kCtlVertical) p->setOrientation(Qt::Vertical);
        w = p;
        break;
    }
    case ControlKind::Slider: {
        auto* s = new QSlider((style & kCtlVertical) ? Qt::Vertical : Qt::Horizontal, parent);
        s->setRange(0, 100);
        // A slider has no items, so the item is -1 and the position travels in the value. It fires
        // for each change, including those by the program, which SetPos and SetRange keep quiet.
        QObject::connect(s, &QSlider::valueChanged, s, [&im, id](int v) { im.NotifyOwner(id, kSliderPosChanged, -1, v); });
        w = s;
        break;
    }
    case ControlKind::DateTime: {
        auto* d = new QDateTimeEdit(parent);
        if (style & kCtlTimeOnly) {
            d->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        } else {
            d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            d->setCalendarPopup(true);
        }
        // Set before the signal is connected, so the starting value is not reported as a change.
        d->setDateTime(QDateTime::currentDateTime());
        QObject::connect(d, &QDateTimeEdit::dateTimeChanged, d, [&im, id](const QDateTime&) { im.NotifyOwner(id, kDtnDateTimeChange, -1); });
        w = d;
        break;
    }
    case ControlKind::TabStrip: {
        auto* t = new QTabBar(parent);
        t->setDrawBase(true);
        t->setExpanding(false);
        if (style & kCtlTabsBottom) t->setShape(QTabBar::RoundedSouth);
        if (style & kCtlNoFocus) t->setFocusPolicy(Qt::NoFocus);
        // Qt also emits this when the first tab is added and becomes current, or when a removal
        // moves the current tab; the methods that edit the strip raise the quiet counter for that
        // reason.
        QObject::connect(t, &QTabBar::currentChanged, t, [&im, id](int i) { im.NotifyOwner(id, kTcnSelChange, i); });
        w = t;
        break;
    }
    case ControlKind::ListView: {
        auto* t = new ReportListWidget(parent);
        t->setRootIsDecorated(false);
        t->setColumnCount(0);
        // Lets the view measure one row and take its height for all, which keeps long lists quick
        // to lay out. It also means that rows cannot differ in height.
        t->setUniformRowHeights(true);
        t->setIconSize(QSize(16, 16));
        t->header()->setStretchLastSection(false);
        t->header()->setSectionsMovable(style & kCtlHeaderDrag);
        t->header()->setSectionsClickable(false);
        t->header()->setMinimumSectionSize(8);  // check-box and icon columns are 18 pixels
        t->setHorizontalScrollBarPolicy((style & kCtlHScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        // The delegate holds the column formats, so Delegate() must find this class on the list;
        // the list owns it as its child.
        t->setItemDelegate(new ListDelegate(t));
        t->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
        t->setSelectionMode((style & kCtlMultiSelect) ? QAbstractItemView::ExtendedSelection
                                                      : QAbstractItemView::SingleSelection);
        if (style & kCtlNoHeader) t->setHeaderHidden(true);
        if (style & kCtlTwoLineHeader)
            t->header()->setMinimumHeight(2 * QFontMetrics(t->header()->font()).height() + 6);
        // Works on the list widget itself, and the list owns the filter.
        if (style & kCtlNoKeyboard) t->installEventFilter(new KeyEater(t));
        t->setContextMenuPolicy(Qt::CustomContextMenu);
        // Reports the row under the mouse, or -1 on the empty part of the list. The position is
        // relative to the viewport and not the list with its header, so it is mapped from there;
        // the rectangle has no size and only carries the screen point for a menu.
        QObject::connect(t, &QWidget::customContextMenuRequested, t, [&im, id, t](const QPoint& pos) {
            if (im.quiet > 0) return;
            QTreeWidgetItem* it = t->itemAt(pos);
            Notify n;
            n.code = kNmRClick;
            n.item = it ? t->indexOfTopLevelItem(it) : -1;
            const QPoint screen = t->viewport()->mapToGlobal(pos);
            n.rect = {screen.x(), screen.y(), screen.x(), screen.y()};
            WindowAccess::Notify(*im.self, id, n);
        });
        // Runs for each change of a cell, not just for editing, so setters that touch an item must
        // raise the quiet counter. The row is in the item, the column in the value; a check-box
        // column gives "1" or "0" as text, another its new text.
        QObject::connect(t, &QTreeWidget::itemChanged, t, [&im, id, t](QTreeWidgetItem* it, int column) {
            if (im.quiet > 0) return;
            auto* d = dynamic_cast<ListDelegate*>(t->itemDelegate());
            Notify n;
            n.code = kLvnCellChanged;
            n.item = t->indexOfTopLevelItem(it);
            n.value = column;
            n.text = d && (d->Format(column) & kColCheckBox) ? (it->checkState(column) == Qt::Checked ? "1" : "0")
                                                              : FromQt(it->text(column));
            WindowAccess::Notify(*im.self, id, n);
        });
        // The two numbers are positions on the screen, before and after the move, not logical
        // columns: item is the old one, value the new one.
        QObject::connect(t->header(), &QHeaderView::sectionMoved, t, [&im, id](int, int from, int to) {
            im.NotifyOwner(id, kLvnColumnMoved, from, to);
        });
        // Reports the current row, which need not be among the selected ones in a list with
        // multiple selection; -1 when there is none. GetSelectedRows tells the selection itself.
        QObject::connect(t, &QTreeWidget::itemSelectionChanged, t, [&im, id, t] {
            im.NotifyOwner(id, kLvnItemChanged, t->currentIndex().row());
        });
        QObject::connect(t, &QTreeWidget::itemClicked, t, [&im, id, t](QTreeWidgetItem* it, int column) {
            im.NotifyOwner(id, kNmClick, t->indexOfTopLevelItem(it), column);
        });
        QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [&im, id, t](QTreeWidgetItem* it, int column) {
            im.NotifyOwner(id, kNmDblClk, t->indexOfTopLevelItem(it), column);
        });
        w = t;
        break;
    }
    }
    // Recorded for every kind, so the next radio button can tell whether it follows another radio
    // button directly.
    im.lastKind = kind;
    if (style & kCtlDisabled) w->setEnabled(false);
    w->setGeometry(r.left, r.top, r.Width(), r.Height());
    w->setVisible(style & kStyleVisible);
    c.widget = w;
    // An id stands for one control: the old one under this id goes first, and with it its place in
    // the order, so the id is listed once, at the end.
    if (im.controls.count(id)) DestroyItem(id);
    im.controls[id] = c;
    im.order.push_back(id);
    return true;
}

bool Window::HasItem(int id) const { return impl_->Find(id) != nullptr; }

// An unknown id also gives Static; HasItem tells the two cases apart.
ControlKind Window::ItemKind(int id) const {
    const Impl::Control* c = impl_->Find(id);
    return c ? c->kind : ControlKind::Static;
}

std::vector<int> Window::ItemIds() const { return impl_->order; }

// Hidden at once and deleted later, because the call may come from a signal of this very control.
// The id is free again immediately.
void Window::DestroyItem(int id) {
    auto it = impl_->controls.find(id);
    if (it == impl_->controls.end()) return;
    if (it->second.widget) {
        DropRowSource(it->second.widget);
        it->second.widget->hide();
        it->second.widget->deleteLater();
    }
    impl_->controls.erase(it);
    impl_->order.erase(std::remove(impl_->order.begin(), impl_->order.end(), id), impl_->order.end());
}

// Chooses by the widget's class what its text is: label, contents of an edit, caption of a button,
// title of a group, or the choice of a combo box.
void Window::SetItemText(int id, const std::string& text) {
    Impl::Control* c = impl_->Find(id);
    if (!c) return;
    QWidget* w = c->widget;
    if (auto* l = qobject_cast<QLabel*>(w)) l->setText(LabelText(text));
    else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(ToQt(text));
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) pe->setPlainText(ToQt(text));
    else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(ToQt(text));
    else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(LabelText(text));
    else if (auto* cb = qobject_cast<QComboBox*>(w)) {
        if (cb->isEditable()) cb->setEditText(ToQt(text));
        else {
            // A combo box without an edit field can show none but its own entries, so the one with
            // this text is selected. An unknown text gives -1 from findText and leaves nothing
            // selected.
            ++impl_->quiet;
            cb->setCurrentIndex(cb->findText(ToQt(text)));
            --impl_->quiet;
        }
    } else {
        // Controls without a text of their own keep it as an unseen window title, which
        // GetItemText reads back.
        w->setWindowTitle(ToQt(text));
    }
}

// Adds text at the end of a multi-line edit and, with maxChars above 0, drops the oldest
// characters beyond that number. Any other control gets its whole text set again, without a limit.
void Window::AppendItemText(int id, const std::string& text, int maxChars) {
    Impl::Control* c = impl_->Find(id);
    if (!c) return;
    auto* pe = qobject_cast<QPlainTextEdit*>(c->widget);
    if (!pe) {
        SetItemText(id, GetItemText(id) + text);
        return;
    }
    // A pane that is appended to keeps no undo history: it would grow with every chunk.
    if (pe->document()->isUndoRedoEnabled()) pe->document()->setUndoRedoEnabled(false);
    // A cursor apart from the visible one, so the insertion does not depend on where the user has
    // placed theirs. The edit block makes insertion and trimming one change of the document.
    QTextCursor cursor(pe->document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(ToQt(text));
    // The document counts one more character than its text (the closing paragraph).
    const int excess = pe->document()->characterCount() - 1 - maxChars;
    // With a limit of 1000, 50 characters added to 980 make a count of 1031, an excess of 1031 - 1
    // - 1000 = 30, and the first 30 characters go. The cut follows the count and may fall inside a
    // line.
    if (maxChars > 0 && excess > 0) {
        cursor.movePosition(QTextCursor::Start);
        cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, excess);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
    // Moves the visible cursor to the end as well, so the newest text scrolls into view.
    pe->moveCursor(QTextCursor::End);
    pe->ensureCursorVisible();
}

// The counterpart of SetItemText, class by class. For a label and a group box the result is the
// shown text, without the mnemonic marks that were taken out when it was set.
std::string Window::GetItemText(int id) const {
    const Impl::Control* c = impl_->Find(id);
    if (!c) return {};
    QWidget* w = c->widget;
    if (auto* l = qobject_cast<QLabel*>(w)) return FromQt(l->text());
    if (auto* e = qobject_cast<QLineEdit*>(w)) return FromQt(e->text());
    if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) return FromQt(pe->toPlainText());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return FromQt(b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) return FromQt(g->title());
    if (auto* cb = qobject_cast<QComboBox*>(w)) return FromQt(cb->currentText());
    // The value as displayed, in the format chosen at creation; GetDateTime gives the numbers.
    if (auto* d = qobject_cast<QDateTimeEdit*>(w)) return FromQt(d->text());
    return FromQt(w->windowTitle());
}

// The height a label needs for its present text at the given width, or at its own width when that
// is 0 or less. Controls other than labels give 0.
int Window::ItemTextHeight(int id, int width) const {
    const Impl::Control* c = impl_->Find(id);
    auto* l = c ? qobject_cast<QLabel*>(c->widget.data()) : nullptr;
    if (!l) return 0;
    const QFontMetrics fm(l->font());
    // The label's frame and margins around its contents.
    const QRect inner = l->contentsRect();
    const int frameW = l->width() - inner.width(), frameH = l->height() - inner.height();
    // The frame is taken off before wrapping: a width of 200 with 4 pixels of frame leaves 196. At
    // least one pixel remains, so a very narrow label still has a width to wrap in.
    const int w = std::max(1, (width > 0 ? width : l->width()) - frameW);
    const QString text = l->text();
    if (text.isEmpty()) return frameH;
    // The rectangle is made very tall, 1 << 20 pixels, so that nothing but the width limits the
    // layout and the measured height is the one needed.
    return fm.boundingRect(QRect(0, 0, w, 1 << 20), int(Qt::TextWordWrap | l->alignment()), text).height() +
           frameH;
}

// Finds labels, group boxes and buttons whose text does not fit. Each entry gives the pixels
// needed and those there are: widths, except for a label whose words fit one by one, where they
// are heights. Hidden controls and empty texts are skipped.
std::vector<Window::ClippedText> Window::ClippedTexts() const {
    std::vector<ClippedText> out;
    for (const auto& [id, c] : impl_->controls) {
        QWidget* w = c.widget;
        if (!w || w->isHidden()) continue;
        const QFontMetrics fm(w->font());
        QStyle* style = w->style();
        // A button text may have several lines, and the longest one decides the width.
        const auto width = [&](const QString& text) {
            int widest = 0;
            for (const QString& line : text.split(u'\n')) widest = std::max(widest, fm.horizontalAdvance(line));
            return widest;
        };
        int need = 0, have = 0;
        QString text;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            text = l->text();
            // Rich text holds tags that a plain measurement would count as visible characters.
            if (text.isEmpty() || l->textFormat() == Qt::RichText) continue;
            const QRect r = l->contentsRect();
            // The widest word must fit the width, the wrapped lines the height.
            int widestWord = 0;
            for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                widestWord = std::max(widestWord, fm.horizontalAdvance(word));
            // Wrapping cannot break inside a word, so a word wider than the label is cut off
            // however tall the label is; that is tested before the height.
            if (widestWord > r.width()) {
                need = widestWord;
                have = r.width();
            } else {
                need = fm.boundingRect(r, int(Qt::TextWordWrap | l->alignment()), text).height();
                have = r.height();
            }
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            text = g->title();
            if (text.isEmpty()) continue;
            // Allows two average characters beside the title, since the frame line needs some room
            // to go on next to it.
            need = fm.horizontalAdvance(text) + 2 * fm.averageCharWidth();
            have = g->width();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            text = b->text();
            // Removes each ampersand not followed by another: "A && &B" becomes "A & B", the text
            // as the button shows it.
            text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
            if (text.isEmpty()) continue;
            need = width(text);
            // The indicator and its gap take room beside the text of check boxes and radio
            // buttons; a push button needs its margin on both sides instead.
            if (qobject_cast<QCheckBox*>(w))
                need += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
                        style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
            else if (qobject_cast<QRadioButton*>(w))
                need += style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
                        style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
            else
                need += 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w);
            have = w->width();
        } else {
            continue;
        }
        if (need > have) out.push_back({id, FromQt(text), need, have});
    }
    return out;
}

void Window::SetItemInt(int id, int64_t v) { SetItemText(id, std::to_string(v)); }

// The whole text has to be a number, apart from blanks around it: " 12 " gives 12, while "12a" or
// an empty text gives 0 with ok set to false. The caller needs ok to tell such a 0 from a real
// one.
int64_t Window::GetItemInt(int id, bool* ok) const {
    bool good = false;
    const qlonglong v = ToQt(GetItemText(id)).trimmed().toLongLong(&good);
    if (ok) *ok = good;
    return good ? v : 0;
}

void Window::ShowItem(int id, bool show) {
    if (Impl::Control* c = impl_->Find(id)) c->widget->setVisible(show);
}

bool Window::IsItemVisible(int id) const {
    const Impl::Control* c = impl_->Find(id);
    // Visible to the program: its own flag, whether or not the window is shown yet.
    return c && !c->widget->isHidden();
}

void Window::SetItemTooltip(int id, const std::string& text) {
    if (Impl::Control* c = impl_->Find(id)) c->widget->setToolTip(ToQt(text));
}

std::string Window::GetItemTooltip(int id) const {
    const Impl::Control* c = impl_->Find(id);
    return c ? FromQt(c->widget->toolTip()) : std::string();
}

namespace {

QFont WindowItemQFont(const Font& f) {
    QFont q(QString::fromStdString(f.family));
    // The size field holds pixels when pixelSize is set and points otherwise. Qt refuses sizes of
    // 0 or less, so pixels are raised to at least 1 and a missing point size becomes 8.
    if (f.pixelSize) q.setPixelSize(std::max(1, int(f.pointSize)));
    else q.setPointSizeF(f.pointSize > 0 ? f.pointSize : 8.0);
    q.setBold(f.style & kFontBold);
    q.setItalic(f.style & kFontItalic);
    q.setUnderline(f.style & kFontUnderline);
    return q;
}

Font WindowItemFont(const QFont& q) {
    Font f;
    f.family = FromQt(q.family());
    // Qt gives -1 as pixel size for a font set in points, so the sign tells which unit the font
    // was made with.
    f.pixelSize = q.pixelSize() > 0;
    f.pointSize = f.pixelSize ? float(q.pixelSize()) : float(q.pointSizeF());
    f.style = (q.bold() ? kFontBold : 0) | (q.italic() ? kFontItalic : 0) |
              (q.underline() ? kFontUnderline : 0);
    return f;
}

}  // namespace

Font DefaultGuiFont() {
    // In pixels, the unit a caller scales and truncates.
    QFont q = QApplication::font();
    // QFontInfo tells the size the font is really drawn with, also when it was set in points and
    // the font itself knows no pixel size.
    q.setPixelSize(std::max(1, QFontInfo(q).pixelSize()));
    return WindowItemFont(q);
}

void Window::SetItemFont(int id, const Font& font) {
    if (Impl::Control* c = impl_->Find(id)) c->widget->setFont(WindowItemQFont(font));
}

Font Window::GetItemFont(int id) const {
    const Impl::Control* c = impl_->Find(id);
    return c ? WindowItemFont(c->widget->font()) : Font();
}

void Window::EnableItem(int id, bool e) {
    if (Impl::Control* c = impl_->Find(id)) c->widget->setEnabled(e);
}

// False also while the window around the control is disabled, as Qt passes that state down to the
// children.
bool Window::IsItemEnabled(int id) const {
    const Impl::Control* c = impl_->Find(id);
    return c && c->widget->isEnabled();
}

void Window::MoveItem(int id, const Rect& r) {
    if (Impl::Control* c = impl_->Find(id)) c->widget->setGeometry(r.left, r.top, r.Width(), r.Height());
}

Rect Window::GetItemRect(int id) const {
    const Impl::Control* c = impl_->Find(id);
    if (!c) return {};
    const QRect g = c->widget->geometry();
    // In the window's client coordinates, the form MoveItem takes.
    return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

// For single-line edits; 0 or less takes the limit away by going back to 32767, the default of
// QLineEdit. A text already longer is cut.
void Window::SetItemTextLimit(int id, int maxChars) {
    auto* e = impl_->As<QLineEdit>(id);
    if (!e) return;
    e->setMaxLength(maxChars > 0 ? maxChars : 32767);
    // The handlers that report kEnMaxText look at this mark, so an edit that merely reaches the
    // default length is not reported.
    e->setProperty("tessaroLimit", maxChars > 0);
}

void Window::SelectAllItemText(int id) {
    if (auto* e = impl_->As<QLineEdit>(id)) e->selectAll();
}

// Sends one key press and release for each character straight to a single-line edit. The text thus
// goes the way of typing, with its limit and its kEnMaxText, which SetItemText would pass by. Each
// event is handled before the next is sent.
void Window::TypeItemText(int id, const std::string& text) {
    auto* e = impl_->As<QLineEdit>(id);
    if (!e) return;
    const QString typed = ToQt(text);
    for (const QChar ch : typed) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(e, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(e, &release);
    }
}

void Window::FocusItem(int id) {
    if (Impl::Control* c = impl_->Find(id)) c->widget->setFocus();
}

// The focus is often on a part inside a control, such as the edit field of a combo box or the cell
// editor of a list, so descendants count as the control. 0 when none of the controls has it.
int Window::FocusedItem() const {
    QWidget* f = QApplication::focusWidget();
    for (const auto& [id, c] : impl_->controls)
        if (c.widget && f && (c.widget == f || c.widget->isAncestorOf(f))) return id;
    return 0;
}

// Sets the state without a command to the owner. Checking a radio button still unchecks the others
// of its group, which Qt does by itself.
void Window::CheckItem(int id, bool checked) {
    auto* b = impl_->As<QAbstractButton>(id);
    if (!b) return;
    ++impl_->quiet;
    if (auto* r = qobject_cast<QRadioButton*>(b); r && !checked && impl_->Find(id)->group) {
        // An exclusive group does not let its checked button be cleared directly.
        QButtonGroup* g = impl_->Find(id)->group;
        // Loosened just for the one change: afterwards the group is exclusive again, with no
        // button checked until the next click.
        g->setExclusive(false);
        r->setChecked(false);
        g->setExclusive(true);
    } else {
        b->setChecked(checked);
    }
    --impl_->quiet;
}

bool Window::IsItemChecked(int id) const {
    auto* b = impl_->As<QAbstractButton>(id);
    return b && b->isChecked();
}

// Acts as the user's click: the state toggles and kBnClicked is sent. A disabled button does not
// react.
void Window::ClickItem(int id) {
    if (auto* b = impl_->As<QAbstractButton>(id)) b->click();
}

// Acts as a choice made by the user, so the owner is told, in contrast to SetCurSel. For a list
// the notification comes from the change of selection, so choosing a row already selected tells
// nothing.
void Window::ChooseItem(int id, int index) {
    if (auto* cb = impl_->As<QComboBox>(id)) {
        cb->setCurrentIndex(index);
        Q_EMIT cb->activated(index);
    } else if (auto* t = impl_->As<QTreeWidget>(id)) {
        if (QTreeWidgetItem* it = t->topLevelItem(index)) t->setCurrentItem(it);
    }
}

void Window::UpdateItem(int id) {
    if (Impl::Control* c = impl_->Find(id)) c->widget->repaint();
}

int Window::AddItemString(int id, const std::string& text) { return InsertItemString(id, -1, text); }

// Puts an entry into a combo box, a list box or a tab strip and returns its index, or -1 for other
// controls. A negative index appends; for combo and list boxes one beyond the end does so too. The
// quiet counter is needed because the first entry may become the current one.
int Window::InsertItemString(int id, int index, const std::string& text) {
    ++impl_->quiet;
    int r = -1;
    if (auto* cb = impl_->As<QComboBox>(id)) {
        const int at = index < 0 || index > cb->count() ? cb->count() : index;
        cb->insertItem(at, ToQt(text));
        r = at;
    } else if (auto* lb = impl_->As<QListWidget>(id)) {
        auto* item = new QListWidgetItem(ToQt(text));
        const int at = index < 0 || index > lb->count() ? lb->count() : index;
        lb->insertItem(at, item);
        // Asked of the list and not taken from the wanted index, as a sorted list places the entry
        // itself.
        r = lb->row(item);
    } else if (auto* t = impl_->As<QTabBar>(id)) {
        r = t->insertTab(index < 0 ? t->count() : index, ToQt(text));
    }
    --impl_->quiet;
    return r;
}

void Window::SetItemString(int id, int index, const std::string& text) {
    ++impl_->quiet;
    if (auto* cb = impl_->As<QComboBox>(id)) {
        if (index >= 0 && index < cb->count()) cb->setItemText(index, ToQt(text));
    } else if (auto* lb = impl_->As<QListWidget>(id)) {
        if (QListWidgetItem* item = lb->item(index)) item->setText(ToQt(text));
    } else if (auto* t = impl_->As<QTabBar>(id)) {
        if (index >= 0 && index < t->count()) t->setTabText(index, ToQt(text));
    }
    --impl_->quiet;
}

// takeItem hands the entry over to the caller, hence the delete; for a row that does not exist it
// gives null, and deleting null does nothing. The selection may move to a neighbour, which stays
// quiet.
void Window::DeleteItemString(int id, int index) {
    ++impl_->quiet;
    if (auto* cb = impl_->As<QComboBox>(id)) cb->removeItem(index);
    else if (auto* lb = impl_->As<QListWidget>(id)) delete lb->takeItem(index);
    else if (auto* t = impl_->As<QTabBar>(id)) t->removeTab(index);
    --impl_->quiet;
}

// A tab strip has no call to empty it, so its tabs are removed from the front until none is left.
void Window::ResetItemContent(int id) {
    ++impl_->quiet;
    if (auto* cb = impl_->As<QComboBox>(id)) cb->clear();
    else if (auto* lb = impl_->As<QListWidget>(id)) lb->clear();
    else if (auto* t = impl_->As<QTabBar>(id)) while (t->count()) t->removeTab(0);
    --impl_->quiet;
}

// Sets a least height through a style sheet: 24 gives "min-height: 24px". 0 or less takes it away.
// For a combo box it concerns the rows of the drop-down list, not the closed box.
void Window::SetItemHeight(int id, int height) {
    if (auto* t = impl_->As<QTabBar>(id)) {
        const int h = height > 0 ? height : 0;
        // Kept as a property, since the number cannot be read back from the style sheet;
        // GetItemHeight returns this.
        t->setProperty("tessaroItemHeight", h);
        t->setStyleSheet(h ? QString("QTabBar::tab { min-height: %1px; }").arg(h) : QString());
        return;
    }
    QAbstractItemView* view = nullptr;
    if (auto* cb = impl_->As<QComboBox>(id)) view = cb->view();
    else if (auto* lb = impl_->As<QListWidget>(id)) view = lb;
    if (!view) return;
    const int h = height > 0 ? height : 0;
    view->setProperty("tessaroItemHeight", h);
    view->setStyleSheet(h ? QString("QAbstractItemView::item { min-height: %1px; }").arg(h) : QString());
}

int Window::GetItemHeight(int id) const {
    if (auto* t = impl_->As<QTabBar>(id)) return t->property("tessaroItemHeight").toInt();
    QAbstractItemView* view = nullptr;
    if (auto* cb = impl_->As<QComboBox>(id)) view = cb->view();
    else if (auto* lb = impl_->As<QListWidget>(id)) view = lb;
    return view ? view->property("tessaroItemHeight").toInt() : 0;
}

int Window::GetItemCount(int id) const {
    if (auto* cb = impl_->As<QComboBox>(id)) return cb->count();
    if (auto* lb = impl_->As<QListWidget>(id)) return lb->count();
    if (auto* t = impl_->As<QTabBar>(id)) return t->count();
    if (auto* tv = impl_->As<QTreeWidget>(id)) return tv->topLevelItemCount();
    return 0;
}

// An index outside the list gives an empty text, as does a report list, whose cells are read with
// GetRowText.
std::string Window::GetItemString(int id, int index) const {
    if (auto* cb = impl_->As<QComboBox>(id)) return FromQt(cb->itemText(index));
    if (auto* lb = impl_->As<QListWidget>(id)) {
        QListWidgetItem* it = lb->item(index);
        return it ? FromQt(it->text()) : std::string();
    }
    if (auto* t = impl_->As<QTabBar>(id)) return FromQt(t->tabText(index));
    return {};
}

// One 64-bit number for each entry, for the program's own use; it moves along with its entry.
// GetItemData gives 0 where none was set.
void Window::SetItemData(int id, int index, int64_t data) {
    if (auto* cb = impl_->As<QComboBox>(id)) cb->setItemData(index, QVariant(qlonglong(data)));
    else if (auto* lb = impl_->As<QListWidget>(id)) {
        if (QListWidgetItem* it = lb->item(index)) it->setData(Qt::UserRole, QVariant(qlonglong(data)));
    } else if (auto* t = impl_->As<QTabBar>(id)) t->setTabData(index, QVariant(qlonglong(data)));
}

int64_t Window::GetItemData(int id, int index) const {
    if (auto* cb = impl_->As<QComboBox>(id)) return cb->itemData(index).toLongLong();
    if (auto* lb = impl_->As<QListWidget>(id)) {
        QListWidgetItem* it = lb->item(index);
        return it ? it->data(Qt::UserRole).toLongLong() : 0;
    }
    if (auto* t = impl_->As<QTabBar>(id)) return t->tabData(index).toLongLong();
    return 0;
}

// Selects without telling the owner. A negative index clears the selection; in a report list, an
// index past the end leaves it as it is.
void Window::SetCurSel(int id, int index) {
    ++impl_->quiet;
    if (auto* cb = impl_->As<QComboBox>(id)) cb->setCurrentIndex(index);
    else if (auto* lb = impl_->As<QListWidget>(id)) {
        if (index < 0) lb->clearSelection();
        lb->setCurrentRow(index);
    } else if (auto* t = impl_->As<QTabBar>(id)) t->setCurrentIndex(index);
    else if (auto* tv = impl_->As<QTreeWidget>(id)) {
        if (index < 0) tv->clearSelection();
        else if (QTreeWidgetItem* it = tv->topLevelItem(index)) tv->setCurrentItem(it);
    }
    --impl_->quiet;
}

int Window::GetCurSel(int id) const {
    if (auto* cb = impl_->As<QComboBox>(id)) return cb->currentIndex();
    // The list remembers a current row even when nothing is selected, so the selection is tested
    // first. The report list below does the same with its current item.
    if (auto* lb = impl_->As<QListWidget>(id)) return lb->selectedItems().isEmpty() ? -1 : lb->currentRow();
    if (auto* t = impl_->As<QTabBar>(id)) return t->currentIndex();
    if (auto* tv = impl_->As<QTreeWidget>(id)) {
        QTreeWidgetItem* it = tv->currentItem();
        return it && it->isSelected() ? tv->indexOfTopLevelItem(it) : -1;
    }
    return -1;
}

// Compares exactly, capitals included, and returns the first match, or -1.
int Window::FindItemString(int id, const std::string& text) const {
    const int n = GetItemCount(id);
    for (int i = 0; i < n; ++i)
        if (GetItemString(id, i) == text) return i;
    return -1;
}

// The widget is given an upper limit not below the lower one, but GetRange returns what was asked:
// after (10, 5) the control runs from 10 to 10 and GetRange gives 10 and 5.
void Window::SetRange(int id, int low, int high) {
    Impl::Control* c = impl_->Find(id);
    if (!c) return;
    c->low = low;
    c->high = high;
    ++impl_->quiet;
    if (auto* p = qobject_cast<QProgressBar*>(c->widget.data())) p->setRange(low, std::max(low, high));
    else if (auto* s = qobject_cast<QSlider*>(c->widget.data())) s->setRange(low, std::max(low, high));
    --impl_->quiet;
}

void Window::GetRange(int id, int* low, int* high) const {
    const Impl::Control* c = impl_->Find(id);
    if (low) *low = c ? c->low : 0;
    if (high) *high = c ? c->high : 0;
}

void Window::SetPos(int id, int pos) {
    ++impl_->quiet;
    // QProgressBar ignores a value outside its range and would stay where it was, so the position
    // is clamped first: 120 in a range of 0 to 100 shows a full bar. A slider clamps by itself.
    if (auto* p = impl_->As<QProgressBar>(id)) p->setValue(std::clamp(pos, p->minimum(), p->maximum()));
    else if (auto* s = impl_->As<QSlider>(id)) s->setValue(pos);
    --impl_->quiet;
}

// The palette gets the colour without its alpha, while the property keeps all 32 bits, so
// GetItemBarColor returns exactly the value set.
void Window::SetItemBarColor(int id, Color color) {
    auto* p = impl_->As<QProgressBar>(id);
    if (!p) return;
    QPalette palette = p->palette();
    palette.setColor(QPalette::Highlight, QColor(color.R(), color.G(), color.B()));
    p->setPalette(palette);
    p->setProperty("tessaroBarColor", QVariant::fromValue(uint32_t(color.argb)));
}

Color Window::GetItemBarColor(int id) const {
    auto* p = impl_->As<QProgressBar>(id);
    // Colour 0, fully transparent, stands for "none set" and for a control that is no progress
    // bar.
    if (!p) return Color(0u);
    const QVariant v = p->property("tessaroBarColor");
    return v.isValid() ? Color(v.value<uint32_t>()) : Color(0u);
}

int Window::GetPos(int id) const {
    if (auto* p = impl_->As<QProgressBar>(id)) return p->value();
    if (auto* s = impl_->As<QSlider>(id)) return s->value();
    return 0;
}

void Window::SetDateTime(int id, const DateTime& v) {
    auto* d = impl_->As<QDateTimeEdit>(id);
    if (!d) return;
    ++impl_->quiet;
    d->setDateTime(QDateTime(QDate(v.year, v.month, v.day), QTime(v.hour, v.minute, v.second, v.millisecond)));
    --impl_->quiet;
}

// For a control that is no date field the result is a default DateTime.
DateTime Window::GetDateTime(int id) const {
    DateTime r;
    auto* d = impl_->As<QDateTimeEdit>(id);
    if (!d) return r;
    const QDateTime t = d->dateTime();
    r.year = t.date().year();
    r.month = t.date().month();
    r.day = t.date().day();
    // Qt counts Monday as 1 up to Sunday as 7; the remainder makes Sunday 0 and leaves Monday to
    // Saturday as 1 to 6.
    r.dayOfWeek = t.date().dayOfWeek() % 7;
    r.hour = t.time().hour();
    r.minute = t.time().minute();
    r.second = t.time().second();
    r.millisecond = t.time().msec();
    return r;
}

// Stores the pictures with the list; rows refer to them by index. The icon is looked up when an
// image is set, so rows inserted before this call keep the icon they have.
void Window::SetImageList(int id, const ImageList& images) {
    auto* t = impl_->As<QTreeWidget>(id);
    if (!t) return;
    QVariantList icons;
    for (int i = 0; i < images.Count(); ++i)
        icons.push_back(QVariant::fromValue(QPixmap::fromImage(BitmapImage(images.Image(i)))));
    t->setProperty("tessaroImages", icons);
    t->setIconSize(QSize(images.Cx(), images.Cy()));
}

namespace {
// Accepts null, so callers can pass the result of a failed lookup straight on.
ListDelegate* Delegate(QTreeWidget* t) { return t ? dynamic_cast<ListDelegate*>(t->itemDelegate()) : nullptr; }

// Alpha 0 means no colour at all and gives an empty brush, not a transparent one.
QBrush BrushOf(Color c) { return c.A() == 0 ? QBrush() : QBrush(QColor(c.R(), c.G(), c.B(), c.A())); }

Color ColorOf(const QVariant& v) {
    if (!v.isValid()) return Color(0u);
    const QColor q = v.value<QBrush>().color();
    return Color(uint8_t(q.alpha()), uint8_t(q.red()), uint8_t(q.green()), uint8_t(q.blue()));
}

// Asks the list's source for this row and copies the answer into the item. A row with fewer cells
// than the list has columns gets empty texts and unticked boxes for the rest; extra cells are
// ignored.
void OnDemandRow::Fill() const {
    filled_ = true;  // before the source runs: a read of this row from there finds it empty
    auto* list = dynamic_cast<ReportListWidget*>(treeWidget());
    if (!list || !list->source) return;
    ListRow row;
    list->source(row_, row);
    auto* self = const_cast<OnDemandRow*>(this);
    // Blocks the model's signals while the item is written: without that each value would be
    // announced as a change, asking for a redraw in the middle of drawing and reaching the owner
    // as an edited cell.
    const QSignalBlocker quiet(list->model());
    const ListDelegate* d = Delegate(list);
    for (int c = 0; c < list->columnCount(); ++c) {
        const ListCell* cell = size_t(c) < row.cells.size() ? &row.cells[size_t(c)] : nullptr;
        const bool boxColumn = d && (d->Format(c) & kColCheckBox);
        // A box comes from the column's format or from the cell itself, so single cells of an
        // ordinary column can have one.
        if (boxColumn || (cell && cell->checkBox))
            self->QTreeWidgetItem::setData(c, Qt::CheckStateRole,
                                           cell && cell->checked ? Qt::Checked : Qt::Unchecked);
        if (!cell || !cell->checkBox)
            self->QTreeWidgetItem::setData(c, Qt::DisplayRole, cell ? ToQt(cell->text) : QString());
    }
    // An invalid value removes a colour, so a row filled a second time does not keep the old one.
    const auto colour = [](Color c) { return c.A() ? QVariant(BrushOf(c)) : QVariant(); };
    self->QTreeWidgetItem::setData(0, kRowTextRole, colour(row.text));
    self->QTreeWidgetItem::setData(0, kRowBackgroundRole, colour(row.background));
}

// The rows of an on-demand list from first on take their index again.
void Renumber(QTreeWidget* t, int first) {
    // Needed after an insertion or removal, because each row asks the source by its stored index:
    // after row 2 of 5 is removed, the rows now at 2 and 3 still hold 3 and 4.
    for (int r = std::max(first, 0); r < t->topLevelItemCount(); ++r)
        if (OnDemandRow* it = AsOnDemand(t->topLevelItem(r))) it->SetIndex(r);
}

bool IsOnDemand(const QTreeWidget* t) {
    const auto* list = dynamic_cast<const ReportListWidget*>(t);
    return list && list->source;
}
}  // namespace

// Turns a list into an on-demand one and empties it. SetRowCount then gives it rows, which works
// only once a source is set. An empty source makes it an ordinary list again.
void Window::SetRowSource(int id, ListRowSource source) {
    auto* list = dynamic_cast<ReportListWidget*>(impl_->As<QTreeWidget>(id));
    if (!list) return;
    ++impl_->quiet;
    list->clear();
    list->source = std::move(source);
    --impl_->quiet;
}

// Adds or removes rows at the end; those that remain keep their contents, so ForgetRows is needed
// when their data changed. A negative count counts as 0. Lists without a row source are left
// alone.
void Window::SetRowCount(int id, int count) {
    auto* t = impl_->As<QTreeWidget>(id);
    if (!t || !IsOnDemand(t)) return;
    count = std::max(count, 0);
    ++impl_->quiet;
    const int n = t->topLevelItemCount();
    if (count == 0 && n > 0) {
        t->clear();
    } else if (count < n) {
        // Taken from the end, so no remaining row changes its index and none has to be numbered
        // again.
        for (int r = n - 1; r >= count; --r) delete t->takeTopLevelItem(r);
    } else if (count > n) {
        QList<QTreeWidgetItem*> rows;
        rows.reserve(count - n);
        // New rows know their index but no contents: going from 3 to 5 makes rows 3 and 4, and the
        // source is not asked until they are read. Adding them in one call spares the view a
        // layout for each row.
        for (int r = n; r < count; ++r) rows.push_back(new OnDemandRow(r));
        t->addTopLevelItems(rows);
    }
    --impl_->quiet;
}

// Marks the rows from first to last, both included, for fetching again. The range is cut to the
// rows there are: -2 to 100 in a list of 10 means 0 to 9. The source is asked later, for visible
// rows by the redraw requested at the end.
void Window::ForgetRows(int id, int first, int last) {
    auto* t = impl_->As<QTreeWidget>(id);
    if (!t || !IsOnDemand(t)) return;
    last = std::min(last, t->topLevelItemCount() - 1);
    for (int r = std::max(first, 0); r <= last; ++r)
        if (OnDemandRow* it = AsOnDemand(t->topLevelItem(r))) it->Forget();
    t->viewport()->update();
}

// Returns the place the column got, or -1 when the control is no report list. A negative index, or
// one beyond the last column, puts it at the end.
int Window::InsertColumn(int id, int index, const std::string& title, int width, unsigned format) {
    auto* t = impl_->As<QTreeWidget>(id);
    if (!t) return -1;
    const int n = t->columnCount();
    const int at = index < 0 || index > n ? n : index;
    QStringList labels;
    for (int i = 0; i < n; ++i) labels << t->headerItem()->text(i);
    // Qt only adds columns at the end, so the titles are written anew around the inserted one: A,
    // B with C at 1 becomes A, C, B.
    labels.insert(at, ToQt(title));
    ++impl_->quiet;
    t->setColumnCount(n + 1);
    t->setHeaderLabels(labels);
    t->setColumnWidth(at, width);
    if (format & kColCenter) t->headerItem()->setTextAlignment(at, Qt::AlignCenter);
    if (ListDelegate* d = Delegate(t)) {
        // Brought to the old number of columns first, so that the insertion point exists and the
        // formats behind it move along with the titles.
        d->formats.resize(size_t(n), 0u);
        d->formats.insert(d->formats.begin() + at, format);
    }
    // The box is drawn only for a cell with a check state, so rows already there get one. In an
    // on-demand list this write fills each row from the source; adding the columns before the rows
    // avoids that.
    if (format & kColCheckBox)
        for (int r = 0; r < t->topLevelItemCount(); ++r) t->topLevelItem(r)->setCheckState(at, Qt::Unchecked);
    --impl_->quiet;
    return at;
}

int Window::GetColumnCount(int id) const {
    auto* t = impl_->As<QTreeWidget>(id);
    return t ? t->columnCount() : 0;
}

void Window::SetColumnTitle(int id, int column, const std::string& title) {
    auto* t = impl_->As<QTreeWidget>(id);
    if (!t || column < 0 || column >= t->columnCount()) return;
    ++impl_->quiet;
    t->headerItem()->setText(column, ToQt(title));
    --impl_->quiet;
}

std::string Window::GetColumnTitle(int id, int column) const {
    auto* t = impl_->As<QTreeWidget>(id);
    if (!t || column < 0 || column >= t->columnCount()) return {};
    return FromQt(t->headerItem()->text(column));
}

// Takes the rows away as well. The formats have to go with the columns, or the next columns
// inserted would stand beside old entries.
void Window::DeleteAllColumns(int id) {
    auto* t = impl_->As<QTreeWidget>(id);
    if (!t) return;
    ++impl_->quiet;
    t->clear();
    t->setColumnCount(0);
    if (ListDelegate* d = Delegate(t)) d->formats.clear();
    --impl_->quiet;
}

// 0 when the header is hidden. Before the first layout the header has no height yet, and the size
// it asks for is returned instead.
int Window::GetHeaderHeight(int id) const {
    auto* t = impl_->As<QTreeWidget>(id);
    if (!t || t->isHeaderHidden()) return 0;
    const int shown = t->header()->height();
    return shown > 0 ? shown : t->header()->sizeHint().height();
}

// Where a column stands now, counted from the left, after the user may have dragged it; the other
// methods go on using its original index.
int Window::GetColumnPosition(int id, int column) const {
    auto* t = impl_->As<QTreeWidget>(id);
    return t ? t->header()->visualIndex(column) : -1;
}

// The text colour also draws the line between the columns. Alpha is ignored, as the style sheet
// gets plain RGB names.
void Window::SetHeaderColors(int id, Color text, Color background) {
    auto* t = impl_->As<QTreeWidget>(id);
    if (!t) return;
    const QString css = QStringLiteral("QHeaderView::section { color: %1; background-color: %2; border: none;"
                                       " border-right: 1px solid %1; padding: 1px 3px; }")
                            .arg(QColor(text.R(), text.G(), text.B()).name(),
                                 QColor(background.R(), background.G(), background.B()).name());
    t->header()->setStyleSheet(css);
}

void Window::DeleteRow(int id, int row) {
    auto* t = impl_->As<QTreeWidget>(id);
    if (!t || row < 0 || row >= t->topLevelItemCount()) return;
    ++impl_->quiet;
    // Taking the row out passes ownership here, so it has to be deleted; in an on-demand list the
    // rows below move up and are numbered again from this place.
    delete t->takeTopLevelItem(row);
    if (IsOnDemand(t)) Renumber(t, row);
    --impl_->quiet;
}

void Window::SetCellImage(int id, int row, int column, int image) {
    auto* t = impl_->As<QTreeWidget>(id);
    QTreeWidgetItem* it = t ? t->topLevelItem(row) : nullptr;
    if (!it) return;
    ++impl_->quiet;
    // The number is kept even when the list has no such picture, in which case the cell merely
    // shows no icon. GetRowImage reads it back for column 0.
    it->setData(column, Qt::UserRole + 1, image);
    const QVariantList icons = t->property("tessaroImages").toList();
    it->setIcon(column, image >= 0 && image < icons.size() ? QIcon(icons[image].value<QPixmap>()) : QIcon());
    --impl_->quiet;
}

// A negative column colours the whole row, another just one cell. A colour with alpha 0 removes
// what was set, so the cell falls back to its row's colour and the row to the list's.
void Window::SetCellColors(int id, int row, int column, Color text, Color background) {
    auto* t = impl_->As<QTreeWidget>(id);
    QTreeWidgetItem* it = t ? t->topLevelItem(row) : nullptr;
    if (!it) return;
    ++impl_->quiet;
    const auto colour = [](Color c) { return c.A() ? QVariant(BrushOf(c)) : QVariant(); };
    if (column < 0) {
        // The whole row: its colours, and no cell keeps a colour of its own.
        it->setData(0, kRowTextRole, colour(text));
        it->setData(0, kRowBackgroundRole, colour(background));
        for (int c = 0; c < t->columnCount(); ++c) {
            it->setData(c, Qt::ForegroundRole, QVariant());
            it->setData(c, Qt::BackgroundRole, QVariant());
        }
    } else {
        it->setData(column, Qt::ForegroundRole, colour(text));
        it->setData(column, Qt::BackgroundRole, colour(background));
    }
    --impl_->quiet;
}

// The colour as it is drawn: the cell's own or else the row's. Colour 0 means that neither is set
// or that there is no such row.
Color Window::GetCellTextColor(int id, int row, int column) const {
    auto* t = impl_->As<QTreeWidget>(id);
    QTreeWidgetItem* it = t ? t->topLevelItem(row) : nullptr;
    if (!it) return Color(0u);
    return ColorOf(CellColour(t->model()->index(row, column), Qt::ForegroundRole, kRowTextRole));
}

Color Window::GetCellBackground(int id, int row, int column) const {
    auto* t = impl_->As<QTreeWidget>(id);
    QTreeWidgetItem* it = t ? t->topLevelItem(row) : nullptr;
    if (!it) return Color(0u);
    return ColorOf(
        CellColour(t->model()->index(row, column), Qt::BackgroundRole, kRowBackgroundRole));
}

// Starts from the list's font each time, so the style replaces an earlier one and does not add to
// it. Style 0 removes the font, and the cell follows the list again.
void Window::SetCellStyle(int id, int row, int column, unsigned style) {
    auto* t = impl_->As<QTreeWidget>(id);
    QTreeWidgetItem* it = t ? t->topLevelItem(row) : nullptr;
    if (!it) return;
    ++impl_->quiet;
    if (style == 0) {
        it->setData(column, Qt::FontRole, QVariant());
    } else {
        QFont font = t->font();
        font.setItalic((style & kCellItalic) != 0);
        font.setUnderline((style & kCellLink) != 0);
        it->setData(column, Qt::FontRole, font);
    }
    --impl_->quiet;
}

unsigned Window::GetCellStyle(int id, int row, int column) const {
    auto* t = impl_->As<QTreeWidget>(id);
    QTreeWidgetItem* it = t ? t->topLevelItem(row) : nullptr;
    if (!it) return 0;
    const QVariant v = it->data(column, Qt::FontRole);
    if (!v.isValid()) return 0;
    const QFont font = v.value<QFont>();
    // The style is read back from the font itself: italic and underline are the two marks it
    // knows.
    return (font.italic() ? kCellItalic : 0u) | (font.underline() ? kCellLink : 0u);
}

void Window::SetCellCheck(int id, int row, int column, bool checked) {
    auto* t = impl_->As<QTreeWidget>(id);
    QTreeWidgetItem* it = t ? t->topLevelItem(row) : nullptr;
    if (!it) return;
    ++impl_->quiet;
    it->setCheckState(column, checked ? Qt::Checked : Qt::Unchecked);
    --impl_->quiet;
}

void Window::HideCellCheck(int id, int row, int column) {
    auto* t = impl_->As<QTreeWidget>(id);
    QTreeWidgetItem* it = t ? t->topLevelItem(row) : nullptr;
    if (!it) return;
    ++impl_->quiet;
    // A cell with no check state at all is neither drawn with a box nor toggled by a click.
    // SetCellCheck brings the box back.
    it->setData(column, Qt::CheckStateRole, QVariant());
    --impl_->quiet;
}

bool Window::IsCellChecked(int id, int row, int column) const {
    auto* t = impl_->As<QTreeWidget>(id);
    QTreeWidgetItem* it = t ? t->topLevelItem(row) : nullptr;
    return it && it->checkState(column) == Qt::Checked;
}

// Opens the editor as a double click would. The test is the one createEditor makes, so columns the
// user may not edit cannot be opened by the program either.
void Window::EditCell(int id, int row, int column) {
    auto* t = impl_->As<QTreeWidget>(id);
    QTreeWidgetItem* it = t ? t->topLevelItem(row) : nullptr;
    ListDelegate* d = Delegate(t);
    if (!it || !d || !(d->Format(column) & kColEditable) || (d->Format(column) & (kColCheckBox | kColImage))) return;
    t->editItem(it, column);
}

void Window::SelectRow(int id, int row, bool selected) {
    auto* t = impl_->As<QTreeWidget>(id);
    QTreeWidgetItem* it = t ? t->topLevelItem(row) : nullptr;
    if (!it) return;
    ++impl_->quiet;
    // With single selection the row also becomes the current one, so the keyboard goes on from
    // there and GetCurSel finds it. Otherwise only this row's mark changes and other selected rows
    // stay.
    if (selected && t->selectionMode() == QAbstractItemView::SingleSelection) t->setCurrentItem(it);
    else it->setSelected(selected);
    --impl_->quiet;
}

// In ascending order, whatever the order in which the user selected them.
std::vector<int> Window::GetSelectedRows(int id) const {
    std::vector<int> rows;
    auto* t = impl_->As<QTreeWidget>(id);
    if (!t) return rows;
    for (int r = 0; r < t->topLevelItemCount(); ++r)
        if (t->topLevelItem(r)->isSelected()) rows.push_back(r);
    return rows;
}

void Window::SetColumnWidth(int id, int column, int width) {
    if (auto* t = impl_->As<QTreeWidget>(id)) t->setColumnWidth(column, width);
}

int Window::GetColumnWidth(int id, int column) const {
    auto* t = impl_->As<QTreeWidget>(id);
    return t ? t->columnWidth(column) : 0;
}

// The width the widest measured content of the column asks for, or 0 without rows. The cast is
// needed because QTreeView makes this method protected while its base class has it public.
int Window::ColumnContentWidth(int id, int column) const {
    auto* t = impl_->As<QTreeWidget>(id);
    if (!t || t->topLevelItemCount() == 0) return 0;
    // The view's own measure, with the margins its delegate draws the cells with.
    return std::max(0, static_cast<const QAbstractItemView*>(t)->sizeHintForColumn(column));
}

// Inserts a row and returns its index, or -1 when the control is no report list. A row below 0 or
// beyond the end is appended. An on-demand list ignores text and image, since its source supplies
// the contents.
int Window::InsertRow(int id, int row, const std::string& text, int image) {
    auto* t = impl_->As<QTreeWidget>(id);
    if (!t) return -1;
    if (IsOnDemand(t)) {
        const int n = t->topLevelItemCount();
        const int at = row < 0 || row > n ? n : row;
        ++impl_->quiet;
        t->insertTopLevelItem(at, new OnDemandRow(at));
        // The rows behind the new one moved down by one and need their new index before they are
        // next read.
        Renumber(t, at + 1);
        --impl_->quiet;
        return at;
    }
    // The item is completed before it enters the list, so setting it up causes no change
    // notifications.
    auto* it = new QTreeWidgetItem();
    it->setFlags(it->flags() | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    it->setText(0, ToQt(text));
    it->setData(0, Qt::UserRole + 1, image);
    if (ListDelegate* d = Delegate(t))
        for (size_t c = 0; c < d->formats.size(); ++c)
            if (d->formats[c] & kColCheckBox) it->setCheckState(int(c), Qt::Unchecked);
    const QVariantList icons = t->property("tessaroImages").toList();
    if (image >= 0 && image < icons.size()) it->setIcon(0, QIcon(icons[image].value<QPixmap>()));
    const int n = t->topLevelItemCount();
    const int at = row < 0 || row > n ? n : row;
    ++impl_->quiet;
    t->insertTopLevelItem(at, it);
    --impl_->quiet;
    return at;
}

void Window::SetRowText(int id, int row, int column, const std::string& text) {
    auto* t = impl_->As<QTreeWidget>(id);
    ++impl_->quiet;
    if (QTreeWidgetItem* it = t ? t->topLevelItem(row) : nullptr) it->setText(column, ToQt(text));
    --impl_->quiet;
}

std::string Window::GetRowText(int id, int row, int column) const {
    auto* t = impl_->As<QTreeWidget>(id);
    QTreeWidgetItem* it = t ? t->topLevelItem(row) : nullptr;
    return it ? FromQt(it->text(column)) : std::string();
}

int Window::GetRowImage(int id, int row) const {
    auto* t = impl_->As<QTreeWidget>(id);
    QTreeWidgetItem* it = t ? t->topLevelItem(row) : nullptr;
    // The index given to InsertRow or SetCellImage; -1 for a row that does not exist.
    return it ? it->data(0, Qt::UserRole + 1).toInt() : -1;
}

void Window::DeleteAllRows(int id) {
    ++impl_->quiet;
    if (auto* t = impl_->As<QTreeWidget>(id)) t->clear();
    --impl_->quiet;
}

void Window::EnsureRowVisible(int id, int row) {
    auto* t = impl_->As<QTreeWidget>(id);
    if (QTreeWidgetItem* it = t ? t->topLevelItem(row) : nullptr) t->scrollToItem(it);
}

// Replaces the earlier handler, and an empty function ends the reports. The window's teardown
// clears it too, so it is not called for a list on its way out.
void Window::SetListWidthHandler(int id, std::function<void(int)> handler) {
    if (auto* t = dynamic_cast<ReportListWidget*>(impl_->As<QTreeWidget>(id))) t->widthChanged = std::move(handler);
}

int Window::ItemClientWidth(int id) const {
    auto* t = impl_->As<QTreeWidget>(id);
    if (!t) return 0;
    // Before the list is first shown its viewport has not been laid out yet.
    return t->isVisible() ? t->viewport()->width() : t->contentsRect().width();
}

// ---------------------------------------------------------------- dialogs

Dialog::Dialog() { impl().isDialog = true; }
Dialog::~Dialog() = default;

// Turns dialog units into pixels for the application's font at the given size. With an average
// width of 6 and a height of 13, 100 units across give (600 + 2) / 4 = 150 pixels, and 14 units
// down give (182 + 4) / 8 = 23.
Rect Dialog::MapDialogRect(const Rect& du, int fontPoints) {
    // Dialog units: a quarter of the font's average character width across, an
    // eighth of its height down.
    QFont font = QApplication::font();
    font.setPointSize(fontPoints);
    const QFontMetrics fm(font);
    // The sum of 52 letters divided by 26 is twice the average, and adding 1 before halving rounds
    // it: a width of 320 gives 12, then 13 / 2 = 6.
    const int avg = (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
    const int height = fm.height();
    // Adds half the divisor, with the sign of the value, so halves are rounded away from zero: one
    // unit at an average of 6 is 1.5 and becomes 2, minus one becomes -2. The 64-bit product
    // cannot overflow for int values.
    auto mx = [avg](int v) { return int((int64_t(v) * avg + (v >= 0 ? 2 : -2)) / 4); };
    auto my = [height](int v) { return int((int64_t(v) * height + (v >= 0 ? 4 : -4)) / 8); };
    return {mx(du.left), my(du.top), mx(du.right), my(du.bottom)};
}

Rect Dialog::MapDialogRect(const Rect& du) const { return MapDialogRect(du, impl().fontPoints); }

// Common part of Create and DoModal: makes the widget hidden, fills it from the template, then
// lets the dialog initialise itself. False if it already has a widget, if OnCreate refuses or if
// the dialog is destroyed during OnInitDialog.
bool Dialog::Build(Window* owner, const DialogTemplate& tmpl, bool modal) {
    Impl& im = impl();
    if (im.widget) return false;
    QWidget* qowner = owner && owner->impl().widget ? owner->impl().widget->window() : nullptr;
    auto* d = new DialogWidget(this, qowner);
    ApplyTopLevelFlags(d, tmpl.style, true);
    d->setWindowTitle(ToQt(tmpl.captionId ? LoadUiString(tmpl.captionId) : tmpl.caption));
    // Modality is set by DoModal itself, right before it shows the dialog.
    d->setModal(false);
    im.widget = d;
    im.parent = owner;
    im.style = tmpl.style;
    im.modal = modal;
    im.fontPoints = tmpl.fontPoints;
    // Result and ended mark are reset, since the same object may be built again after an earlier
    // run.
    im.result = 0;
    im.ended = false;
    im.handle = g_nextHandle++;
    d->setProperty(kHandleProperty, QVariant(uint(im.handle)));
    Registry()[im.handle] = this;
    // Set before the controls are made, so that they take over the dialog's font, the one their
    // rectangles are measured with.
    if (tmpl.fontPoints != 8) {
        QFont f = QApplication::font();
        f.setPointSize(tmpl.fontPoints);
        d->setFont(f);
    }
    const Rect size = MapDialogRect({0, 0, tmpl.cx, tmpl.cy});
    d->resize(size.Width(), size.Height());
    // Both edges of an item are mapped, not its size, so two items that touch in dialog units also
    // touch in pixels and rounding leaves no gap between them.
    for (const DialogItem& item : tmpl.items)
        CreateControl(item.kind, item.id, MapDialogRect({item.x, item.y, item.x + item.cx, item.y + item.cy}),
                      item.stringId ? LoadUiString(item.stringId) : item.text, item.style);
    // Done before the handlers run, so OnInitDialog may still move the dialog elsewhere.
    CenterOnParent();
    if (!OnCreate()) {
        Destroy();
        return false;
    }
    const bool defaultFocus = OnInitDialog();
    // The handler may have destroyed the dialog; nothing after this would have a widget to work
    // on.
    if (!im.widget) return false;
    if (defaultFocus) {
        // Gives the focus to the first control, in template order, that can use it. Labels, groups
        // and bare frames are passed over. The frame is told by its exact class, because lists and
        // multi-line edits also derive from QFrame and must stay eligible.
        for (int id : im.order) {
            QWidget* w = NativeItem(*this, id);
            if (w && !w->isHidden() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus &&
                !qobject_cast<QLabel*>(w) && !qobject_cast<QGroupBox*>(w) &&
                w->metaObject() != &QFrame::staticMetaObject) {
                w->setFocus();
                break;
            }
        }
    }
    return true;
}

// Opens the dialog without waiting: the caller goes on at once, and the object has to live as long
// as the dialog is open.
bool Dialog::Create(Window* owner, const DialogTemplate& tmpl) {
    if (!Build(owner, tmpl, false)) return false;
    if (tmpl.style & kStyleVisible) Show(true);
    return true;
}

// Builds and shows the dialog, runs an event loop of its own until something calls exit on it,
// then destroys the widget and returns the result. -1 means that the dialog could not be built.
int Dialog::DoModal(Window* owner, const DialogTemplate& tmpl) {
    if (!Build(owner, tmpl, true)) return -1;
    Impl& im = impl();
    QWidget* w = im.widget.data();
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    Raise(w);
    QEventLoop loop;
    im.loop = &loop;
    // The hook runs once the loop runs. A dialog that ends before that (in its
    // initialisation) may leave the queued call behind, with the widget deleted later
    // and this object gone: the call then finds the dialog over and does nothing.
    const auto running = std::make_shared<bool>(true);
    if (const DialogHook& hook = CurrentDialogHook()) {
        // A copy, so the queued call still has its hook if the current one is changed before the
        // loop gets to it.
        DialogHook h = hook;
        QTimer::singleShot(0, w, [this, h, running] {
            if (*running) h(*this);
        });
    }
    {
        const ModalInputScope input;
        loop.exec(QEventLoop::DialogExec);
    }
    *running = false;
    // The loop lives on this stack frame and has ended; cleared here, so that Destroy does not
    // call exit on it again.
    im.loop = nullptr;
    const int result = im.result;
    Destroy();
    return result;
}

// Stores the result and lets a modal loop end; the widget is then destroyed by DoModal. A dialog
// without a loop is merely hidden: its widget and controls stay readable until Destroy.
void Dialog::EndDialog(int result) {
    Impl& im = impl();
    im.result = result;
    im.ended = true;
    if (im.loop) im.loop->exit(result);
    else if (im.widget) im.widget->hide();
}

// True only while the loop of DoModal runs, so it is still false during OnInitDialog.
bool Dialog::IsModal() const { return impl().modal && impl().loop != nullptr; }

bool Dialog::Ended() const { return impl().ended; }

// Looks in the order of creation and returns 0 when no push button is the default; Return then
// counts as OK.
int Dialog::DefaultButtonId() const {
    for (int id : impl().order) {
        const auto* button = qobject_cast<QPushButton*>(NativeItem(*this, id));
        if (button && button->isDefault()) return id;
    }
    return 0;
}

// OK and Cancel end the dialog with their own id as the result. A derived dialog that checks its
// input overrides this and calls it when the input is accepted.
bool Dialog::OnCommand(int id, int code) {
    if ((id == kIdOk || id == kIdCancel) && code == kBnClicked) {
        EndDialog(id);
        return true;
    }
    return false;
}

// The call is virtual, so a derived dialog meets the closing of its window in the same place as
// its Cancel button.
void Dialog::OnClose() { OnCommand(kIdCancel, kBnClicked); }

}  // namespace platform::ui
