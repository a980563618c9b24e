// Small system services: the warning beep, the cursor shown over every window, the
// cursor position and the high-contrast display setting.
// User-interface thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/types.h"
#include "platform/ui/window.h"

namespace platform::ui {

// The short warning sound.
void Beep();
// How many beeps the program asked for (tests).
int BeepCount();

// Shows cursor over every window of the program until RestoreCursor (they nest).
void OverrideCursor(CursorKind cursor);
void RestoreCursor();
// The cursor kind the program shows over every window now, Arrow when none.
CursorKind OverriddenCursor();

// Shows the wait cursor for its lifetime.
class WaitCursor {
public:
    WaitCursor() { OverrideCursor(CursorKind::Wait); }
    ~WaitCursor() { RestoreCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The mouse position in screen coordinates.
Point CursorPos();

// Moves the mouse to that point of the screen (the windows under it see the move).
void SetCursorPos(Point screen);

// True when the keyboard focus is in a control that edits text: an edit field that is
// not read-only, an editable combo box or spin field, or a window whose own focused
// element takes text keys (Window::HasEditableFocus, e.g. an HTML input).
bool FocusIsEditable();

// True when the desktop runs a high-contrast theme (GTK_THEME names one, e.g.
// "HighContrast" or "HighContrastInverse").
bool IsHighContrastMode();

// What the desktop opener may be asked to open.
enum class DesktopTarget { WebAddress, Document, Folder };
// Hands the target to the desktop's own opener (the user's browser, the viewer of the
// document's type, the file manager) without a shell: nothing in the text is run. A
// web address must be http or https; a document or folder must exist. False when the
// target is refused or the desktop has no opener for it.
bool OpenWithDesktop(DesktopTarget kind, const std::string& target);
// True for an address of the form "http://..." or "https://..." with a host.
bool IsWebAddress(const std::string& text);
// Tests answer the opener themselves: the hook gets what would be opened (after the
// checks) and answers the result. An empty hook gives back the desktop.
using DesktopOpenHook = std::function<bool(DesktopTarget, const std::string&)>;
void SetDesktopOpenHook(DesktopOpenHook hook);

}  // namespace platform::ui
