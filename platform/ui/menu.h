// Popup menus that answer the chosen command id.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/types.h"

namespace platform::ui {

class Bitmap;
class Window;

inline constexpr unsigned kMenuChecked = 0x08;
inline constexpr unsigned kMenuDisabled = 0x02;
inline constexpr unsigned kMenuDefault = 0x1000;

class Menu {
public:
    struct Item {
        int id = 0;  // 0 for separators and submenus
        std::string text;
        unsigned flags = 0;
        bool separator = false;
        std::shared_ptr<Menu> submenu;
        std::shared_ptr<const Bitmap> picture;  // shown beside (or, without text, as) the item
    };

    void Append(int id, const std::string& text, unsigned flags = 0);
    // An item with a picture (16 x 16 in the menus that use it) and an optional text.
    void AppendPicture(int id, const Bitmap& picture, const std::string& text = {},
                       unsigned flags = 0);
    void AppendSeparator();
    Menu& AppendSubmenu(const std::string& text);
    void Check(int id, bool checked);   // searches submenus too
    void Enable(int id, bool enabled);
    const Item* Find(int id) const;
    const std::vector<Item>& Items() const { return items_; }
    bool IsEmpty() const { return items_.empty(); }

    // Shows the menu at a screen point and waits for a choice on a nested loop;
    // answers the chosen id, 0 when dismissed. The test hook answers instead when set.
    int Track(Window* owner, Point screen) const;

private:
    std::vector<Item> items_;
};

}  // namespace platform::ui
