#include "platform/ui/html/html_panel.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QStyle>
#include <QStyleOption>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "platform/ui/html/html_layout.h"
#include "platform/ui/ui_private.h"

namespace platform::ui {

namespace {

QRect ToQ(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

bool Contains(HtmlElement* root, const HtmlElement* wanted) {
    bool found = false;
    root->Walk([&](HtmlElement* e) {
        found = e == wanted;
        return !found;
    });
    return found;
}

// Paints every visible form control of a laid-out document, shifted by (dx, dy).
void PaintControls(QPainter* p, QWidget* widget, HtmlDocument& doc, const HtmlLayout& layout, int dx, int dy,
                   const HtmlElement* pressed) {
    QStyle* style = widget ? widget->style() : QApplication::style();
    doc.Root()->Walk([&](HtmlElement* e) {
        const std::string type = e->ControlType();
        if (type.empty()) return true;
        Rect box = layout.BoxOf(e);
        if (box.Width() <= 0 || box.Height() <= 0) return true;
        const QRect r = ToQ(box).translated(dx, dy);
        const bool enabled = !e->HasAttribute("disabled");
        QStyle::State state = enabled ? QStyle::State_Enabled : QStyle::State_None;
        if (type == "button") {
            QStyleOptionButton opt;
            opt.rect = r;
            opt.state = state | (pressed == e ? QStyle::State_Sunken : QStyle::State_Raised);
            opt.text = QString::fromStdString(e->Tag() == "button" ? e->InnerText() : e->GetValueText());
            opt.palette = QApplication::palette();
            style->drawControl(QStyle::CE_PushButton, &opt, p, widget);
        } else if (type == "checkbox" || type == "radio") {
            QStyleOptionButton opt;
            opt.rect = r;
            opt.state = state | (e->IsChecked() ? QStyle::State_On : QStyle::State_Off);
            opt.palette = QApplication::palette();
            style->drawPrimitive(type == "radio" ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox,
                                 &opt, p, widget);
        } else if (type == "select") {
            QStyleOptionComboBox opt;
            opt.rect = r;
            opt.state = state;
            opt.palette = QApplication::palette();
            const auto options = e->Options();
            const int i = e->SelectedIndex();
            opt.currentText = i >= 0 ? QString::fromStdString(options[static_cast<size_t>(i)]->InnerText()) : QString();
            opt.editable = false;
            style->drawComplexControl(QStyle::CC_ComboBox, &opt, p, widget);
            style->drawControl(QStyle::CE_ComboBoxLabel, &opt, p, widget);
        } else {
            QStyleOptionFrame opt;
            opt.rect = r;
            opt.state = state | QStyle::State_Sunken;
            opt.lineWidth = 1;
            opt.palette = QApplication::palette();
            p->fillRect(r, opt.palette.base());
            style->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, p, widget);
            p->setPen(opt.palette.text().color());
            p->setFont(QApplication::font());
            p->drawText(r.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                        QString::fromStdString(e->GetValueText()));
        }
        return true;
    });
}

}  // namespace

class PanelWidget : public QWidget {
public:
    PanelWidget(QWidget* parent, HtmlPanel* panel) : QWidget(parent), panel_(panel) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    std::function<void(QPainter*, const QRect&)> paint;
    std::function<void(int)> wheel;
    std::function<void()> resized;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        if (paint) paint(&p, event->rect());
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) panel_->MouseDown(Point{e->position().toPoint().x(), e->position().toPoint().y()});
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) panel_->MouseUp(Point{e->position().toPoint().x(), e->position().toPoint().y()});
    }
    void wheelEvent(QWheelEvent* e) override {
        if (wheel) wheel(e->angleDelta().y());
    }
    void resizeEvent(QResizeEvent*) override {
        if (resized) resized();
    }

private:
    HtmlPanel* panel_;
};

struct HtmlPanel::Impl {
    HtmlPanel* self = nullptr;
    HtmlDocument document;
    HtmlLayout layout{"screen"};
    std::string baseFolder;
    QPointer<PanelWidget> widget;  // cleared when the parent destroys the window first
    QLineEdit* editor = nullptr;
    HtmlElement* editing = nullptr;
    IHtmlEventSink* sink = nullptr;
    int renderedWidth = -1;
    int contentHeight = 0;
    int rootWidth = -1, rootHeight = -1;
    int scroll = 0;
    bool inRootSize = false;
    HtmlElement* pressed = nullptr;
    std::unique_ptr<QPrinter> printer;
    std::string printFile;
    std::vector<int> printedPages;

    int ViewWidth() const { return widget ? widget->width() : 800; }
    int ViewHeight() const { return widget ? widget->height() : 600; }

    void EnsureLayout() {
        const bool rebuilt = layout.Build(document, baseFolder);
        if (!rebuilt && renderedWidth == ViewWidth()) return;
        renderedWidth = ViewWidth();
        contentHeight = layout.Render(renderedWidth);
        ClampScroll();
        const int w = layout.Width(), h = layout.Height();
        if ((w != rootWidth || h != rootHeight) && sink && !inRootSize) {
            rootWidth = w;
            rootHeight = h;
            inRootSize = true;
            sink->OnRootSize(document.Root());
            inRootSize = false;
        }
    }
    void ClampScroll() { scroll = std::clamp(scroll, 0, std::max(0, contentHeight - ViewHeight())); }

    void Paint(QPainter* p, const QRect& clip) {
        EnsureLayout();
        p->fillRect(clip, Qt::white);
        layout.Paint(p, 0, -scroll, Rect{clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1});
        PaintControls(p, widget, document, layout, 0, -scroll, pressed);
    }

    // The element an event goes to: the nearest control, or link with an href.
    HtmlElement* Target(Point p, bool* isLink) {
        EnsureLayout();
        const HtmlElement* hit = layout.HitTest(Point{p.x, p.y + scroll});
        *isLink = false;
        for (auto* e = const_cast<HtmlElement*>(hit); e; e = e->Parent()) {
            if (!e->ControlType().empty()) return e;
            if (e->Tag() == "a" && e->HasAttribute("href")) {
                *isLink = true;
                return e;
            }
        }
        return nullptr;
    }

    void Raise(HtmlElement* target, int type) {
        if (sink) sink->OnBehaviorEvent(target, type);
        if (widget) widget->update();
    }

    void StartEditing(HtmlElement* e) {
        if (!widget) return;
        if (!editor) {
            editor = new QLineEdit(widget);
            QObject::connect(editor, &QLineEdit::editingFinished, widget, [this] {
                if (editing && Contains(document.Root(), editing))
                    editing->SetValueText(editor->text().toStdString());
                editing = nullptr;
                editor->hide();
                widget->update();
            });
        }
        editing = e;
        editor->setText(QString::fromStdString(e->GetValueText()));
        editor->setGeometry(ToQ(layout.BoxOf(e)).translated(0, -scroll));
        editor->show();
        editor->setFocus();
    }
};

HtmlPanel::HtmlPanel() : impl_(std::make_unique<Impl>()) { impl_->self = this; }

HtmlPanel::~HtmlPanel() {
    // The window calls back into this object, so it goes with it.
    delete impl_->widget.data();
}

void HtmlPanel::Create(Window& parent, const Rect& rect) {
    delete impl_->widget.data();  // a second Create replaces the first window
    auto* w = new PanelWidget(NativeWidget(parent), this);
    impl_->widget = w;
    w->setGeometry(ToQ(rect));
    w->paint = [this](QPainter* p, const QRect& clip) { impl_->Paint(p, clip); };
    w->wheel = [this](int delta) { ScrollTo(impl_->scroll - delta / 2); };
    w->resized = [this] { impl_->widget->update(); };
}

void HtmlPanel::SetEventSink(IHtmlEventSink* sink) { impl_->sink = sink; }

bool HtmlPanel::LoadFile(const std::string& path) {
    const bool ok = impl_->document.LoadFile(path);
    const size_t slash = path.rfind('/');
    impl_->baseFolder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    impl_->pressed = nullptr;
    impl_->scroll = 0;
    Update();
    return ok;
}

HtmlDocument& HtmlPanel::Document() { return impl_->document; }

void HtmlPanel::Update() {
    impl_->EnsureLayout();
    if (impl_->widget) impl_->widget->update();
}

Rect HtmlPanel::Geometry() const {
    if (!impl_->widget) return Rect{};
    const QRect g = impl_->widget->geometry();
    return Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void HtmlPanel::SetSize(int width, int height) {
    if (impl_->widget) impl_->widget->resize(width, height);
    impl_->EnsureLayout();
}

int HtmlPanel::ParentClientWidth() const {
    if (!impl_->widget || !impl_->widget->parentWidget()) return 0;
    return impl_->widget->parentWidget()->contentsRect().width();
}

int HtmlPanel::MinHeight(int width) {
    impl_->layout.Build(impl_->document, impl_->baseFolder);
    const int h = impl_->layout.Render(width);
    impl_->renderedWidth = width;  // the next layout for the window's own width renders again
    return h;
}

int HtmlPanel::ScrollOffset() const { return impl_->scroll; }

void HtmlPanel::ScrollTo(int y) {
    impl_->EnsureLayout();
    impl_->scroll = y;
    impl_->ClampScroll();
    if (impl_->widget) impl_->widget->update();
}

Rect HtmlPanel::ElementRect(const HtmlElement* element) {
    impl_->EnsureLayout();
    Rect r = impl_->layout.BoxOf(element);
    if (r.Width() <= 0) return Rect{};
    r.top -= impl_->scroll;
    r.bottom -= impl_->scroll;
    return r;
}

void HtmlPanel::MouseDown(Point p) {
    bool isLink = false;
    HtmlElement* target = impl_->Target(p, &isLink);
    impl_->pressed = target;
    if (!target || target->HasAttribute("disabled")) return;
    if (isLink) return;  // links act on release
    const std::string type = target->ControlType();
    if (type == "button" || type == "checkbox" || type == "radio") {
        impl_->Raise(target, kHtmlButtonPress);
    } else if (type == "select") {
        impl_->pressed = nullptr;
        if (!impl_->widget) return;
        QMenu menu(impl_->widget);
        const auto options = target->Options();
        for (size_t i = 0; i < options.size(); ++i)
            menu.addAction(QString::fromStdString(options[i]->InnerText()))->setData(static_cast<int>(i));
        const Rect box = ElementRect(target);
        QAction* chosen = menu.exec(impl_->widget->mapToGlobal(QPoint(box.left, box.bottom)));
        if (chosen && Contains(impl_->document.Root(), target)) ChooseOption(target, chosen->data().toInt());
    } else if (type == "text") {
        impl_->pressed = nullptr;
        impl_->StartEditing(target);
    }
}

void HtmlPanel::MouseUp(Point p) {
    HtmlElement* pressed = impl_->pressed;
    impl_->pressed = nullptr;
    // The press handler may have rebuilt the page: only an element still in it counts.
    if (!pressed || !Contains(impl_->document.Root(), pressed)) return;
    bool isLink = false;
    HtmlElement* target = impl_->Target(p, &isLink);
    if (target != pressed || pressed->HasAttribute("disabled")) {
        if (impl_->widget) impl_->widget->update();
        return;
    }
    const std::string type = target->ControlType();
    if (isLink) {
        impl_->Raise(target, kHtmlHyperlinkClick);
    } else if (type == "checkbox") {
        target->SetChecked(!target->IsChecked());
    } else if (type == "radio") {
        const std::string* name = target->GetAttribute("name");
        if (name)
            impl_->document.Root()->Walk([&](HtmlElement* e) {
                const std::string* n = e->GetAttribute("name");
                if (e->ControlType() == "radio" && n && *n == *name) e->SetChecked(false);
                return true;
            });
        target->SetChecked(true);
    }
    if (impl_->widget) impl_->widget->update();
}

void HtmlPanel::ChooseOption(HtmlElement* select, int index) {
    if (!select || !select->IsSelect() || index < 0 || index >= static_cast<int>(select->Options().size())) return;
    if (select->SelectedIndex() == index && select->Options()[static_cast<size_t>(index)]->HasAttribute("selected"))
        return;
    select->SetSelectedIndex(index);
    impl_->Raise(select, kHtmlSelectSelectionChanged);
}

int HtmlPanel::PrintDocument(const HtmlDocument& document, const std::string& jobName) {
    Impl& m = *impl_;
    m.printedPages.clear();
    if (!m.printer) m.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrinter& printer = *m.printer;
    if (!m.printFile.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(m.printFile));
    } else {
        QPrintDialog dialog(&printer, m.widget ? m.widget : QApplication::activeWindow());
        dialog.setMinMax(1, 1000);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        if (dialog.exec() != QDialog::Accepted) return 1;  // the printer and its settings stay as they were
    }
    HtmlLayout layout("print");
    layout.Build(document, m.baseFolder);

    printer.setFullPage(true);
    printer.setDocName(QString::fromStdString(jobName));
    const int dpi = printer.resolution();
    const QRect page = printer.pageLayout().fullRectPixels(dpi);
    // 10 mm margins; the layout width is the printable width in 96-per-inch pixels.
    const int mx = static_cast<int>(std::lround(dpi * 10.0 / 25.4)), my = mx;
    const double pageWidthHimetric = page.width() * 2540.0 / dpi;
    const int layoutWidth = static_cast<int>((pageWidthHimetric - 2000.0) / 2540.0 * 96.0);
    const QRect target(mx, my, page.width() - 2 * mx, page.height() - 2 * my);
    if (layoutWidth <= 0 || target.width() <= 0 || target.height() <= 0) return 0;
    const int height = layout.Render(layoutWidth);
    const double scale = static_cast<double>(target.width()) / layoutWidth;
    const int pageHeight = std::max(1, static_cast<int>(target.height() / scale));
    const int pages = std::max(1, (height + pageHeight - 1) / pageHeight);

    QPainter painter;
    if (!painter.begin(&printer)) return 0;
    HtmlDocument& printed = const_cast<HtmlDocument&>(document);
    for (int i = 0; i < pages; ++i) {
        if (i > 0) printer.newPage();
        painter.save();
        painter.translate(target.left(), target.top());
        painter.scale(scale, scale);
        painter.setClipRect(QRect(0, 0, layoutWidth, pageHeight));
        const int top = i * pageHeight;
        layout.Paint(&painter, 0, -top, Rect{0, 0, layoutWidth, pageHeight});
        PaintControls(&painter, m.widget, printed, layout, 0, -top, nullptr);
        painter.restore();
        m.printedPages.push_back(i);
    }
    painter.end();
    return 1;
}

void HtmlPanel::SetPrintFileForTests(const std::string& pdfPath) { impl_->printFile = pdfPath; }
const std::vector<int>& HtmlPanel::LastPrintedPages() const { return impl_->printedPages; }

bool HtmlPanel::ResizeClient(Window& window, int width, int height) {
    QWidget* w = NativeWidget(window);
    if (!w) return false;
    // Qt sizes widgets by their client area, so the frame's outer size follows.
    w->resize(width, height);
    w->update();
    return true;
}

bool HtmlPanel::SaveScreenshot(const std::string& pngPath) {
    if (!impl_->widget) return false;
    return impl_->widget->grab().save(QString::fromStdString(pngPath), "PNG");
}

}  // namespace platform::ui
