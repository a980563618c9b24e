// Tablet (touch) mode: whether the program runs in it, decided once at start-up by the
// application, the main window that the tablet-mode routines work on, and the helpers
// that give every window the same larger list items, larger panel text and guard
// against double taps. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>

namespace platform::ui {
class Window;
class HtmlElement;
}  // namespace platform::ui

namespace tessaro {

// The item height of lists and combo boxes in tablet mode (also the side bar's step
// buttons and the frame's tab strip), and the panel text size.
inline constexpr uint16_t kTabletItemHeight = 38;
inline constexpr const char* kTabletFontSize = "11pt";
// Taps closer together than this (milliseconds) count once.
inline constexpr uint32_t kTabletTapInterval = 1000;

// True when the program runs in tablet mode.
bool IsTabletMode();
void SetTabletMode(bool tablet);

// The main window recorded for the tablet-mode routines (null in desktop mode).
platform::ui::Window* TabletWindow();
void SetTabletWindow(platform::ui::Window* window);

// Tablet mode only: gives the listed combo boxes (comboBoxes) or list boxes of owner the
// tablet item height.
void ApplyTabletItemHeight(platform::ui::Window& owner, std::initializer_list<int> ids,
                           bool comboBoxes);
// A tap handler asks TabletClickAllowed first, does nothing on false, and otherwise
// calls NoteTabletClick and acts. Outside tablet mode every tap is allowed. The last tap
// time is shared by all windows.
void NoteTabletClick();
bool TabletClickAllowed();
// (Built with the HTML layer, in the moving-boat shell's window library.)
// Tablet mode only: the first element under root with each id that has its own
// "font-size" in its "style" attribute gets the tablet font size there.
void ApplyTabletFontSize(platform::ui::HtmlElement* root, std::initializer_list<const char*> ids);
void ApplyTabletFontSize(platform::ui::HtmlElement* root, std::span<const char* const> ids);

// The tick source of the tap guard (milliseconds, wrapping); tests replace it, an empty
// function restores the steady clock. The last tap time restarts at 0.
void SetTabletTickSource(std::function<uint32_t()> ticks);

}  // namespace tessaro
