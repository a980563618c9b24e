// The parts of a run without a person that go beyond naming commands: keys with
// Ctrl ("Ctrl+O"), pictures of the whole screen at given times ("Shot:<file>"), the
// entries typed into a dialog before it is answered, and the file an open dialog is
// answered with. The program's entry point reads them from the environment (see
// app/program/main.cpp); Application runs them. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform::ui {
class Dialog;
}

namespace tessaro {

// What is typed into the dialog with this caption before its default button is pressed:
// (item id, text) pairs in order.
struct DialogEntries {
    std::string caption;
    std::vector<std::pair<int, std::string>> items;
};

// A key with its modifiers: "Ctrl+", "Alt+" and "Shift+" in any order before "F1".."F12",
// "PageUp", "PageDown", "Tab", "Enter", "Escape", "Backspace", "Insert", "Delete", an arrow
// ("Left", "Right", "Up", "Down") or, with Ctrl or Alt, a letter or digit
// ("Ctrl+Alt+Shift+F1", "Ctrl+Shift+N"): the key code and its modifiers; 0 for any other name.
int AutomationKey(const std::string& name, int64_t* modifiers);

// "Shot:<file>": the file the screen is saved into; "" for any other name.
std::string AutomationShotFile(const std::string& name);

// "Tab:<index>": the page of the active session window to select; -1 for any other name.
int AutomationTabIndex(const std::string& name);

// "Hover:<x>x<y>": the point of the main window (its own pixels, as its screenshot shows
// them) the mouse is moved to; false for any other name or a point that is not two
// numbers at or above 0.
bool AutomationHoverPoint(const std::string& name, int* x, int* y);

// "Click:<id>": the control of the modal dialog open now that is to be pressed; 0 for any
// other name or an id that is not a number above 0.
int AutomationClickItem(const std::string& name);

// "<caption>|<caption>...": the captions of the dialogs a script keeps open for its
// "Click:" steps (empty parts left out).
std::vector<std::string> ParseHeldDialogs(const std::string& text);

// "<caption>:<id>=<text>;<id>=<text>|<caption>:..." (an entry with a bad id is left out).
std::vector<DialogEntries> ParseDialogEntries(const std::string& text);

// Types the entries meant for this dialog (by its caption) into its items; a text
// "#<n>" picks entry n of a list instead, and "!" clicks the item and types nothing after
// it. True when an item was clicked (the default button is then not pressed).
bool TypeDialogEntries(platform::ui::Dialog& dialog, const std::vector<DialogEntries>& entries);

// The most recently written regular file below folder (any depth) whose extension is one
// of the filter's patterns ("Files (*.tsd *.tsdr)"; any file when it names none); "" when
// there is none.
std::string NewestFileFor(const std::string& folder, const std::string& filter);

}  // namespace tessaro
