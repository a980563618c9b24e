/*
 * Builds a menu as a plain list of items and shows it as a Qt popup. Append and its relatives fill
 * the list, Check and Enable change flags by id, and Track copies the tree into a QMenu and
 * returns the chosen id. Changes made after Track has started do not reach the menu on screen.
 */
#include "platform/ui/menu.h"

#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QMenu>

#include "platform/ui/graphics.h"
#include "platform/ui/ui_private.h"

namespace platform::ui {

void Menu::Append(int id, const std::string& text, unsigned flags) {
    Item it;
    it.id = id;
    it.text = text;
    it.flags = flags;
    items_.push_back(std::move(it));
}

void Menu::AppendPicture(int id, const Bitmap& picture, const std::string& text, unsigned flags) {
    Append(id, text, flags);
    items_.back().picture = std::make_shared<const Bitmap>(picture);
}

void Menu::AppendSeparator() {
    Item it;
    it.separator = true;
    items_.push_back(std::move(it));
}

Menu& Menu::AppendSubmenu(const std::string& text) {
    Item it;
    it.text = text;
    it.submenu = std::make_shared<Menu>();
    items_.push_back(it);
    // The reference stays valid when more items are appended, since the submenu lives on the heap
    // and not in the vector.
    return *items_.back().submenu;
}

// Searches depth first in menu order; with duplicate ids the first match wins. Separators and
// submenu entries never match.
const Menu::Item* Menu::Find(int id) const {
    for (const Item& it : items_) {
        if (!it.separator && !it.submenu && it.id == id) return &it;
        if (it.submenu)
            if (const Item* f = it.submenu->Find(id)) return f;
    }
    return nullptr;
}

void Menu::Check(int id, bool checked) {
    // An unknown id changes nothing.
    if (auto* it = const_cast<Item*>(Find(id))) it->flags = checked ? (it->flags | kMenuChecked) : (it->flags & ~kMenuChecked);
}

void Menu::Enable(int id, bool enabled) {
    if (auto* it = const_cast<Item*>(Find(id))) it->flags = enabled ? (it->flags & ~kMenuDisabled) : (it->flags | kMenuDisabled);
}

static void Fill(QMenu& q, const Menu& m) {
    for (const Menu::Item& it : m.Items()) {
        if (it.separator) {
            q.addSeparator();
        } else if (it.submenu) {
            QMenu* sub = q.addMenu(ToQt(it.text));
            Fill(*sub, *it.submenu);
        } else {
            QAction* a = q.addAction(ToQt(it.text));
            a->setData(it.id);
            if (it.picture && !it.picture->IsNull())
                a->setIcon(QIcon(QPixmap::fromImage(BitmapImage(*it.picture))));
            // Only checked items are checkable, so an unchecked one shows no empty box.
            a->setCheckable(it.flags & kMenuChecked);
            a->setChecked(it.flags & kMenuChecked);
            a->setEnabled(!(it.flags & kMenuDisabled));
            if (it.flags & kMenuDefault) {
                QFont f = a->font();
                f.setBold(true);
                a->setFont(f);
            }
        }
    }
}

int Menu::Track(Window* owner, Point screen) const {
    // A hook, when set, answers in place of the popup.
    if (const MenuHook& hook = CurrentMenuHook()) return hook(*this);
    // No toolkit parent: the owner may be destroyed by something that runs during
    // the nested loop, and the menu must not go with it while it is shown.
    (void)owner;
    QMenu q;
    Fill(q, *this);
    QAction* chosen = q.exec(QPoint(screen.x, screen.y));
    // Closing the menu without a choice gives 0, so an item with id 0 could not be told from that.
    return chosen ? chosen->data().toInt() : 0;
}

}  // namespace platform::ui
