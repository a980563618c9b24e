/*
 * Turns the text names of scripted steps into values the user interface can act on, and applies
 * prepared entries to an open dialog. Each parser for a single step tests for its own form and
 * reports anything else through a neutral result (0, -1, false or an empty string), so one name
 * can be offered to them in turn. A number in such a name has to use up the rest of the text.
 * ParseDialogEntries produces the groups that TypeDialogEntries later matches by caption. No state
 * is kept between calls.
 */
#include "app/ui/automation_steps.h"

#include <charconv>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace tessaro {

namespace ui = platform::ui;
namespace fs = std::filesystem;

namespace {

// Changes only A to Z. Other bytes, including those of UTF-8 sequences, stay as they are, so the
// result does not depend on the locale.
std::string ToLowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

}  // namespace

// Strips the modifier prefixes from a view of the name, then tries the rest as a named key, a
// single letter or digit, and a function key, in that order. The modifiers are written only
// together with a valid code; after a result of 0 they are 0 as well.
int AutomationKey(const std::string& name, int64_t* modifiers) {
    *modifiers = 0;
    // The modifiers come first, each once, in any order: "Ctrl+Alt+Shift+F1".
    static constexpr std::pair<std::string_view, int64_t> kModifierNames[] = {
        {"Ctrl+", ui::kModControl}, {"Alt+", ui::kModAlt}, {"Shift+", ui::kModShift}};
    std::string_view key = name;
    int64_t held = 0;
    // Passes repeat until one strips nothing, which makes the order free: "Shift+Ctrl+F1" loses
    // "Shift+" in the first pass and "Ctrl+" in the second.
    for (bool found = true; found;) {
        found = false;
        for (const auto& [prefix, bit] : kModifierNames) {
            // A prefix is taken only when something follows it and its bit is not held yet.
            // "Ctrl+" alone and "Ctrl+Ctrl+A" therefore leave a rest that matches no key and end
            // in 0.
            if ((held & bit) == 0 && key.size() > prefix.size() &&
                key.substr(0, prefix.size()) == prefix) {
                held |= bit;
                key.remove_prefix(prefix.size());
                found = true;
            }
        }
    }
    static constexpr std::pair<std::string_view, int> kNamedKeys[] = {
        {"PageDown", ui::kKeyNext}, {"PageUp", ui::kKeyPrior},  {"Tab", ui::kKeyTab},
        {"Enter", ui::kKeyReturn},  {"Escape", ui::kKeyEscape}, {"Backspace", ui::kKeyBack},
        {"Insert", ui::kKeyInsert}, {"Delete", ui::kKeyDelete}, {"Left", ui::kKeyLeft},
        {"Right", ui::kKeyRight},   {"Up", ui::kKeyUp},         {"Down", ui::kKeyDown}};
    int code = 0;
    for (const auto& [keyName, value] : kNamedKeys)
        if (key == keyName) code = value;
    if (code == 0 && key.size() == 1) {
        // A letter or digit only with Ctrl or Alt: a bare one is a command's name.
        const char c = key[0];
        // Shift does not count here: "Shift+A" gives 0.
        if ((held & (ui::kModControl | ui::kModAlt)) == 0) return 0;
        // Both cases of a letter give the upper-case code, so "Ctrl+o" and "Ctrl+O" are the same
        // key; Shift is not added for the capital.
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) code = c;
        else if (c >= 'a' && c <= 'z') code = c - 'a' + 'A';
        else return 0;
    }
    if (code == 0 && key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
        int n = 0;
        const auto [end, err] = std::from_chars(key.data() + 1, key.data() + key.size(), n);
        // The digits must reach the end of the name: "F12" gives kKeyF1 + 11, while "F13" and
        // "F1x" leave the code at 0.
        if (err == std::errc() && end == key.data() + key.size() && n >= 1 && n <= 12)
            code = ui::kKeyF1 + n - 1;
    }
    if (code == 0) return 0;
    *modifiers = held;
    return code;
}

std::string AutomationShotFile(const std::string& name) {
    constexpr const char kShot[] = "Shot:";
    // sizeof counts the terminating zero, so sizeof kShot - 1 is the prefix length 5. A bare
    // "Shot:" without a file counts as no match.
    if (name.size() <= sizeof kShot - 1 || name.compare(0, sizeof kShot - 1, kShot) != 0) return {};
    return name.substr(sizeof kShot - 1);
}

int AutomationTabIndex(const std::string& name) {
    constexpr const char kTab[] = "Tab:";
    if (name.size() <= sizeof kTab - 1 || name.compare(0, sizeof kTab - 1, kTab) != 0) return -1;
    int index = -1;
    const char* end = name.data() + name.size();
    const auto [at, err] = std::from_chars(name.data() + sizeof kTab - 1, end, index);
    // "Tab:2" gives 2. "Tab:-1", "Tab:2x" and a number too large for int all give -1.
    return err == std::errc() && at == end && index >= 0 ? index : -1;
}

// x and y are written only on success, so the caller's values survive a name that does not match.
bool AutomationHoverPoint(const std::string& name, int* x, int* y) {
    constexpr std::string_view kHover = "Hover:";
    if (name.size() <= kHover.size() || name.compare(0, kHover.size(), kHover) != 0) return false;
    const char* end = name.data() + name.size();
    int px = -1, py = -1;
    const auto [comma, e1] = std::from_chars(name.data() + kHover.size(), end, px);
    // The first number has to stop at the letter x, as in "Hover:120x45". The test for the end
    // comes first because the end of the text must not be read as a character of the name.
    if (e1 != std::errc() || comma == end || *comma != 'x') return false;
    const auto [at, e2] = std::from_chars(comma + 1, end, py);
    // A missing second number, as in "Hover:120x", is an error of from_chars and so gives false.
    if (e2 != std::errc() || at != end || px < 0 || py < 0) return false;
    *x = px;
    *y = py;
    return true;
}

int AutomationClickItem(const std::string& name) {
    constexpr std::string_view kClick = "Click:";
    if (name.size() <= kClick.size() || name.compare(0, kClick.size(), kClick) != 0) return 0;
    const char* end = name.data() + name.size();
    int id = 0;
    const auto [at, err] = std::from_chars(name.data() + kClick.size(), end, id);
    // 0 is the answer for no match, so an id of 0 or below cannot be told apart from it and is
    // refused.
    return err == std::errc() && at == end && id > 0 ? id : 0;
}

std::vector<std::string> ParseHeldDialogs(const std::string& text) {
    std::vector<std::string> captions;
    // After the last part, from becomes size + 1 and ends the loop. "A||B" gives "A" and "B"; an
    // empty text runs once and adds nothing.
    for (size_t from = 0; from <= text.size();) {
        size_t to = text.find('|', from);
        if (to == std::string::npos) to = text.size();
        if (to > from) captions.push_back(text.substr(from, to - from));
        from = to + 1;
    }
    return captions;
}

// Splits at "|" into dialogs and at ";" into items. There is no escape for either character, so
// captions and texts cannot contain them. A dialog left without a valid item is dropped.
std::vector<DialogEntries> ParseDialogEntries(const std::string& text) {
    std::vector<DialogEntries> all;
    size_t from = 0;
    while (from < text.size()) {
        size_t to = text.find('|', from);
        if (to == std::string::npos) to = text.size();
        const std::string one = text.substr(from, to - from);
        from = to + 1;
        // The last colon ends the caption, so a caption may contain colons but the item texts may
        // not: "Save: as:1=x" belongs to the caption "Save: as".
        const size_t colon = one.rfind(':');
        if (colon == std::string::npos || colon == 0) continue;
        DialogEntries entries;
        entries.caption = one.substr(0, colon);
        size_t at = colon + 1;
        while (at < one.size()) {
            size_t end = one.find(';', at);
            if (end == std::string::npos) end = one.size();
            const std::string item = one.substr(at, end - at);
            at = end + 1;
            // The first "=" ends the id, so the text may hold more of them: "12=a=b" gives item 12
            // the text "a=b".
            const size_t equals = item.find('=');
            int id = 0;
            if (equals == std::string::npos) continue;
            const auto [stop, err] = std::from_chars(item.data(), item.data() + equals, id);
            // Everything before the "=" must be one number above 0. "1a=x" and "0=x" are passed
            // over, and the items after them are still read.
            if (err != std::errc() || stop != item.data() + equals || id <= 0) continue;
            entries.items.emplace_back(id, item.substr(equals + 1));
        }
        if (!entries.items.empty()) all.push_back(std::move(entries));
    }
    return all;
}

bool TypeDialogEntries(ui::Dialog& dialog, const std::vector<DialogEntries>& entries) {
    const std::string caption = dialog.GetText();
    for (const DialogEntries& e : entries) {
        // Groups with the same caption are all applied, in the order of the list, until one of
        // them clicks an item.
        if (e.caption != caption) continue;
        for (const auto& [id, text] : e.items) {
            // "#<n>" picks the n-th entry of a list, "!" clicks the item and ends the
            // entries (the default button is not pressed after it), anything else is typed.
            int index = -1;
            // A "#" that is not followed by a number, such as "#" alone or "#abc", is typed as
            // ordinary text.
            if (text.size() > 1 && text[0] == '#' &&
                std::from_chars(text.data() + 1, text.data() + text.size(), index).ec ==
                    std::errc()) {
                dialog.SetCurSel(id, index);
            } else if (text == "!") {
                dialog.ClickItem(id);
                return true;
            } else {
                dialog.SetItemText(id, text);
            }
        }
    }
    return false;
}

std::string NewestFileFor(const std::string& folder, const std::string& filter) {
    // The extensions of the filter's "*.ext" patterns, in lower case.
    std::vector<std::string> extensions;
    // The extension keeps its dot, as path::extension() returns it: "Files (*.tsd *.tsdr)" gives
    // ".tsd" and ".tsdr".
    for (size_t at = filter.find("*."); at != std::string::npos; at = filter.find("*.", at + 2)) {
        size_t end = at + 1;
        while (end < filter.size() && filter[end] != ' ' && filter[end] != ')' &&
               filter[end] != ';')
            ++end;
        std::string ext = filter.substr(at + 1, end - at - 1);
        // "*.*" adds nothing. When it is the only pattern the list stays empty, and an empty list
        // accepts every file.
        if (ext != ".*") extensions.push_back(ToLowerAscii(ext));
    }
    std::error_code ec;
    std::string newest;
    fs::file_time_type newestTime{};
    // The error code replaces exceptions. An error on a single entry is reset by the following
    // increment, so only that entry is skipped; a folder that cannot be opened or a failed step
    // ends the walk with the newest file found so far.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string ext = ToLowerAscii(it->path().extension().string());
        bool wanted = extensions.empty();
        for (const std::string& e : extensions) wanted = wanted || e == ext;
        if (!wanted) continue;
        const fs::file_time_type time = it->last_write_time(ec);
        if (ec) continue;
        // The first match is taken whatever its time, because file times can lie before the
        // clock's epoch at which newestTime starts. Of two equal times the one found first stays.
        if (newest.empty() || time > newestTime) {
            newest = it->path().string();
            newestTime = time;
        }
    }
    return newest;
}

}  // namespace tessaro
