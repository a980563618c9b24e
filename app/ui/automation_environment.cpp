// The automation of a run from the environment, shared by the programs' entry points
// (see app/program/main.cpp for the variables).
#include <charconv>
#include <cstdlib>
#include <string>

#include "app/ui/application.h"

namespace tessaro {

// The value is copied before unsetenv, which may invalidate the pointer from getenv. An unset
// variable and an empty one both give "".
std::string TakeEnvironment(const char* name, bool remove) {
    const char* value = std::getenv(name);
    std::string text = value ? value : "";
    if (remove) unsetenv(name);
    return text;
}

// Parsing never throws: a number that cannot be read leaves the field's default in place.
Automation AutomationFromEnvironment() {
    Automation a;
    const std::string close = TakeEnvironment("TESSARO_CLOSE_AFTER_MS", false);
    int ms = -1;
    const auto [end, ec] = std::from_chars(close.data(), close.data() + close.size(), ms);
    // The whole text must be a number: "500" sets 500, while "500ms" and "-5" leave -1.
    if (!close.empty() && ec == std::errc() && end == close.data() + close.size() && ms >= 0)
        a.closeAfterMs = ms;
    a.command = TakeEnvironment("TESSARO_RUN_COMMAND", true);
    a.screenshot = TakeEnvironment("TESSARO_SCREENSHOT", true);
    a.dialogShot = TakeEnvironment("TESSARO_DIALOG_SCREENSHOT", true);
    if (const std::string after = TakeEnvironment("TESSARO_DIALOG_SCREENSHOT_AFTER", true);
        !after.empty()) {
        // "12@500" clicks control 12 and waits 500 ms; "500" without "@" is only a wait, with
        // control 0. A negative wait becomes 0.
        const size_t at = after.find('@');
        int id = 0, ms = 0;
        if (at != std::string::npos) std::from_chars(after.data(), after.data() + at, id);
        const char* msFrom = after.data() + (at == std::string::npos ? 0 : at + 1);
        std::from_chars(msFrom, after.data() + after.size(), ms);
        a.dialogShotClick = id;
        a.dialogShotWaitMs = ms > 0 ? ms : 0;
    }
    // Only the exact text "1" switches this on.
    a.answerDialogs = TakeEnvironment("TESSARO_ANSWER_DIALOGS", true) == "1";
    a.uiMode = TakeEnvironment("TESSARO_UI_MODE", true);
    if (const std::string language = TakeEnvironment("TESSARO_LANGUAGE", true); !language.empty()) {
        int n = -1;
        const auto [at, err] = std::from_chars(language.data(), language.data() + language.size(), n);
        // Trailing characters reject the value, so "3" sets 3 and "3x" leaves -1.
        if (err == std::errc() && at == language.data() + language.size()) a.language = n;
    }
    a.connectPort = TakeEnvironment("TESSARO_CONNECT_PORT", true);
    a.dialogEntries = ParseDialogEntries(TakeEnvironment("TESSARO_DIALOG_ENTRIES", true));
    a.heldDialogs = ParseHeldDialogs(TakeEnvironment("TESSARO_HOLD_DIALOGS", true));
    a.openDialogFolder = TakeEnvironment("TESSARO_OPEN_DIALOG_FOLDER", true);
    a.saveDialogFolder = TakeEnvironment("TESSARO_SAVE_DIALOG_FOLDER", true);
    const std::string timed = TakeEnvironment("TESSARO_RUN_COMMANDS", true);
    for (size_t at = 0; at < timed.size();) {
        size_t end = timed.find(',', at);
        if (end == std::string::npos) end = timed.size();
        const std::string item = timed.substr(at, end - at);
        // The last "@" splits the item, so a name may itself contain one: "a@b@100" is "a@b" at
        // 100 ms.
        const size_t sign = item.rfind('@');
        int when = 0;
        if (sign != std::string::npos) {
            const bool afterLink = sign + 1 < item.size() && item[sign + 1] == '+';
            // The "+" is stepped over because from_chars does not accept a leading plus sign.
            const char* first = item.data() + sign + 1 + (afterLink ? 1 : 0);
            const char* last = item.data() + item.size();
            const auto [stop, err] = std::from_chars(first, last, when);
            // Items with no name, a negative time or trailing characters are dropped without a
            // message, and the rest still count. "Open@+250" gives "Open", 250 and afterLink true.
            if (err == std::errc() && stop == last && when >= 0 && sign > 0)
                a.timedCommands.push_back({item.substr(0, sign), when, afterLink});
        }
        // Moves past the comma; after the last item this exceeds the size and ends the loop.
        at = end + 1;
    }
    return a;
}

}  // namespace tessaro
