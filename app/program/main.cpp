// The entry point of Tessaro: prepares the process (the toolkit, the library's debug
// console locks, the clock), builds the one Application on its stack and runs it.
//
// The command line is not used. Scripts and tests drive a run without a person
// through the environment:
//   TESSARO_CLOSE_AFTER_MS=<ms>   the main window closes itself after that time (the
//                                 normal way out: settings are saved). A restarted
//                                 program inherits it.
//   TESSARO_RUN_COMMAND=<names>   named commands ("hRestart", or several separated by
//                                 ",") are raised once the loop runs; removed from the
//                                 environment at once, so a restarted program does not
//                                 raise them again.
//   TESSARO_OPEN_FILES=<paths>    measurement files (separated by "|") opened into
//                                 session windows once the loop runs, a ".ctd" file
//                                 as a cast into the CTD window; removed.
//   TESSARO_SESSION_PAGE=<kind>[@<ms>]  after the files are opened (or that many
//                                 milliseconds after the start), the active session window
//                                 shows its page of that kind (2304: "Navigation"), as
//                                 PageDown would reach it; removed.
//   TESSARO_GIS_FILE=<path>       a shapefile loaded as the track plots' background map
//                                 at start-up, as "Load GIS Shape File" does; removed.
//   TESSARO_SCREENSHOT=<file>     the main window is saved as a PNG once it is drawn;
//                                 removed from the environment like the command.
//   TESSARO_DIALOG_SCREENSHOT=<file>  the first modal dialog (one that TESSARO_RUN_COMMAND
//                                 opens) is saved as a PNG once it is drawn and then
//                                 cancelled; removed like the command.
//   TESSARO_DIALOG_SCREENSHOT_AFTER=[<id>@]<ms>  before that dialog is saved, its control
//                                 id is clicked (when given) and the dialog runs <ms>
//                                 longer, so it shows what it received; removed.
//   TESSARO_ANSWER_DIALOGS=1      every modal dialog is answered with its default button
//                                 and every message box with its default answer; removed.
//   TESSARO_UI_MODE=tablet|PC     stored as the user-interface mode before the mode
//                                 is decided (kept for the next start); removed.
//   TESSARO_LANGUAGE=<n>          stored as the language choice (its place in the
//                                 language menu) before the texts load; removed.
//   TESSARO_CONNECT_PORT=<port>[@<baud>]  new connections take this serial port (a
//                                 device path such as "/dev/pts/3" or a COM number, at
//                                 57600 baud unless given) without their dialogs; removed.
//                                 "btmodem:<port>[@<baud>]": a Bluetooth serial modem on
//                                 that port, its systems listed in "Select a System".
//   TESSARO_RUN_COMMANDS=<name>@<ms>,...  named commands raised that many milliseconds
//                                 after the start ("FileNewManual@300"); a key name
//                                 presses that key instead ("F5@6000", "PageDown",
//                                 "Ctrl+O@30000", "Ctrl+Alt+Shift+F1": modifiers "Ctrl+",
//                                 "Alt+", "Shift+" before F1-F12, PageUp, PageDown, Tab,
//                                 Enter, Escape, Backspace, Insert, Delete, an arrow, or a
//                                 letter or digit with Ctrl or Alt); "Shot:<file>" saves
//                                 the whole screen as a PNG then, "Tab:<index>" selects
//                                 that page of the active session window, "Hover:<x>x<y>"
//                                 moves the mouse to that point of the main window,
//                                 "Click:<id>" presses that control of the modal dialog
//                                 open then (waiting for one that has it); removed. The
//                                 screenshot then waits for the last of them.
//   TESSARO_DIALOG_ENTRIES=<caption>:<id>=<text>;...|...  with TESSARO_ANSWER_DIALOGS,
//                                 the texts typed into the items of the dialog with that
//                                 caption before its default button ("Edge Inputs:1185=4";
//                                 "#<n>" picks entry n of a list, "!" clicks the item
//                                 instead of the default button);
//                                 removed.
//   TESSARO_HOLD_DIALOGS=<caption>|...  with TESSARO_ANSWER_DIALOGS, the dialogs with
//                                 these captions are left open for the "Click:" steps;
//                                 removed.
//   TESSARO_OPEN_DIALOG_FOLDER=<folder>  every open-file dialog is answered with the
//                                 newest file below that folder that its filter takes;
//                                 removed.
//   TESSARO_SAVE_DIALOG_FOLDER=<folder>  every save dialog is answered with the name it
//                                 offers in that folder; removed.
//   TESSARO_SUMMARY_COMMAND=<id>@<ms>  the discharge summary window runs its command
//                                 (27253 the report, 27255 the text export) that many
//                                 milliseconds after the start; removed. With it:
//   TESSARO_SUMMARY_REPORT_PDF=<file>, TESSARO_SUMMARY_REPORT_SHOT=<file>,
//   TESSARO_RESULTS_SHOT=<file>   the report dialog prints into the PDF and is saved as
//                                 a PNG, the results dialog is saved; both then close.
#include "app/program/program_windows.h"
#include "app/ui/application.h"
#include "base/time_base.h"
#include "dialogs/ui/session_dialogs.h"
#include "link/debug_console.h"
#include "platform/kernel/process.h"
#include "platform/ui/application.h"

int main(int argc, char** argv) {
    // A file-size limit fails the write, which the recording reports, and ends nothing.
    platform::IgnoreFileSizeLimitSignal();
    platform::ui::Application toolkit(argc, argv);
    tessaro::AttachDebugConsole(nullptr);
    tessaro::InitClock(false);
    tessaro::ProgramWindows windows;
    {
        tessaro::Application app;
        app.SetAutomation(tessaro::AutomationFromEnvironment());
        const tessaro::ProgramStart start = tessaro::ProgramStartFromEnvironment();
        app.SetGpsReceiverMaker(&tessaro::MakeGpsReceiverSetup);
        app.SetFrameReady([&windows, start](tessaro::Application& a) { windows.Attach(a, start); });
        app.Init();
        app.Run();
    }
    return 0;
}
