/*
 * Shows a hover popup made of two Qt labels, filled either directly through Show or by an event
 * filter on an owner window. On a tooltip event the filter passes the mouse position to the text
 * source, then shows or hides the popup by what comes back. The filter is a child of the owner's
 * widget and is held through a QPointer, so it may go with that widget without leaving a stale
 * pointer here.
 */
#include "platform/ui/tooltip.h"

#include <QtCore/QPointer>
#include <QtGui/QHelpEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include "platform/ui/ui_private.h"

namespace platform::ui {

// Asks the text source when the toolkit reports a hover over the owner.
class TooltipWatcher : public QObject {
public:
    TooltipWatcher(Tooltip& tip, QObject* parent, Tooltip::TextSource source)
        : QObject(parent), tip_(tip), source_(std::move(source)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::ToolTip) {
            auto* he = static_cast<QHelpEvent*>(e);
            std::string title, text;
            if (source_) source_(Point{he->pos().x(), he->pos().y()}, &title, &text);
            // The popup opens 20 pixels below the mouse: a hover at screen (100, 200) places it at
            // (100, 220).
            if (text.empty() && title.empty()) tip_.Hide();
            else tip_.Show(Point{he->globalPos().x(), he->globalPos().y() + 20}, title, text);
            // The event ends here, so the widget does not also show a Qt tooltip of its own.
            return true;
        }
        if (e->type() == QEvent::Leave || e->type() == QEvent::MouseButtonPress || e->type() == QEvent::Hide)
            tip_.Hide();
        return false;
    }

private:
    Tooltip& tip_;
    Tooltip::TextSource source_;
};

struct Tooltip::Impl {
    QWidget* popup = nullptr;
    QLabel* title = nullptr;
    QLabel* text = nullptr;
    QPointer<TooltipWatcher> watcher;
    int maxWidth = 300;
};

Tooltip::Tooltip() : impl_(std::make_unique<Impl>()) {
    auto* popup = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    popup->setAttribute(Qt::WA_ShowWithoutActivating);
    popup->setStyleSheet(QStringLiteral("background-color: #ffffe1; color: black;"));
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(5, 3, 5, 4);
    layout->setSpacing(2);
    impl_->title = new QLabel(popup);
    QFont bold = impl_->title->font();
    bold.setBold(true);
    impl_->title->setFont(bold);
    impl_->text = new QLabel(popup);
    impl_->text->setWordWrap(true);
    impl_->text->setTextFormat(Qt::PlainText);
    impl_->title->setTextFormat(Qt::PlainText);
    layout->addWidget(impl_->title);
    layout->addWidget(impl_->text);
    impl_->popup = popup;
}

Tooltip::~Tooltip() {
    delete impl_->watcher.data();
    delete impl_->popup;
}

void Tooltip::Attach(Window& owner, TextSource source) {
    // A new Attach replaces the earlier one: deleting the old filter also takes it off its widget.
    delete impl_->watcher.data();
    QWidget* w = NativeWidget(owner);
    if (!w) return;
    impl_->watcher = new TooltipWatcher(*this, w, std::move(source));
    w->installEventFilter(impl_->watcher);
}

void Tooltip::SetMaxWidth(int pixels) { impl_->maxWidth = pixels > 0 ? pixels : 300; }

void Tooltip::Show(Point screen, const std::string& title, const std::string& text) {
    impl_->title->setText(ToQt(title));
    impl_->title->setVisible(!title.empty());
    impl_->text->setText(ToQt(text));
    impl_->text->setVisible(!text.empty());
    // The layout has margins of 5 pixels left and right, so the text gets 10 less than the popup:
    // 290 of 300.
    impl_->text->setMaximumWidth(impl_->maxWidth - 10);
    impl_->popup->setMaximumWidth(impl_->maxWidth);
    impl_->popup->adjustSize();
    impl_->popup->move(screen.x, screen.y);
    impl_->popup->show();
}

void Tooltip::Hide() { impl_->popup->hide(); }
bool Tooltip::IsShown() const { return impl_->popup->isVisible(); }
std::string Tooltip::Title() const { return FromQt(impl_->title->text()); }
std::string Tooltip::Text() const { return FromQt(impl_->text->text()); }

Rect Tooltip::Geometry() const {
    const QRect g = impl_->popup->frameGeometry();
    // Built from position plus size, as QRect::right() would give the last pixel inside instead of
    // the edge just outside.
    return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

}  // namespace platform::ui
