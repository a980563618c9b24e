/*
 * Keeps the frame's commands, keys and languages as constant tables and looks rows up in them;
 * nothing here runs a command. A keystroke takes two lookups: FindAccelerator turns key and
 * modifiers into a command id, and FindWindowCommand turns that id into the action to run. Named
 * commands go by number through FindFrameCommand instead and end in the same FrameOp and SessionOp
 * values. IsTextEditingKey is a separate question about a keystroke, to be asked before its
 * command is run. The lookups scan from the top and change no state, so row order matters only
 * where a key or id occurs twice.
 */
#include "app/ui/frame_commands.h"

#include "base/localizer.h"
#include "platform/ui/application.h"

namespace tessaro {

namespace {

namespace ui = platform::ui;

using T = CommandTarget;
using F = FrameOp;
using S = SessionOp;
using A = CommandArgument;

// The target says which operation column counts: frame rows fill FrameOp, window rows SessionOp.
// ChangeUnits is the exception, with an active-window target but a FrameOp, so that it depends on
// an open session. The mode column differs only in the three download rows: DownloadAll 0,
// DownloadNew 1, DownloadSelected 2. The last value is notifyCatalog; resultFromHook is left out
// and so stays false in every row.
constexpr FrameCommandEntry kCommands[] = {
    {1, "FileOpen", T::kFrame, F::kOpenDataFiles, S::kNone, 0, A::kNone, false},
    {2, "OpenDataFile", T::kFrame, F::kOpenFile, S::kNone, 0, A::kText, false},
    {3, "FileNew", T::kFrame, F::kNewConnectionAuto, S::kNone, 0, A::kNone, false},
    {4, "FileNewManual", T::kFrame, F::kNewConnectionManual, S::kNone, 0, A::kNone, false},
    {5, "DischargeTools", T::kFrame, F::kToggleDischargeTools, S::kNone, 0, A::kNone, false},
    {6, "DischargeSummary", T::kFrame, F::kToggleDischargeSummary, S::kNone, 0, A::kNone, false},
    {7, "AppSettings", T::kFrame, F::kShowAppSettings, S::kNone, 0, A::kNone, false},
    {8, "DownloadAll", T::kActiveWindow, F::kNone, S::kDownloadRecorderFiles, 0, A::kNone, false},
    {9, "DownloadNew", T::kActiveWindow, F::kNone, S::kDownloadRecorderFiles, 1, A::kNone, false},
    {10, "DownloadSelected", T::kActiveWindow, F::kNone, S::kDownloadRecorderFiles, 2, A::kNone,
     false},
    {11, "FormatRecorder", T::kActiveWindow, F::kNone, S::kFormatRecorder, 0, A::kNone, false},
    {12, "UpdateFirmware", T::kActiveWindow, F::kNone, S::kUpdateFirmware, 0, A::kNone, false},
    {13, "SetTime", T::kActiveWindow, F::kNone, S::kSetInstrumentTime, 0, A::kNone, true},
    {14, "CompassCalibration", T::kActiveWindow, F::kNone, S::kCalibrateCompass, 0, A::kNone, true},
    {15, "BeamCheck", T::kActiveWindow, F::kNone, S::kRunBeamCheck, 0, A::kNone, false},
    {16, "LoopMethod", T::kActiveWindow, F::kNone, S::kRunLoopTest, 0, A::kNone, false},
    {17, "SiteInformation", T::kActiveWindow, F::kNone, S::kEditSiteInformation, 0, A::kNone, true},
    {18, "SystemSettings", T::kActiveWindow, F::kNone, S::kEditSystemSettings, 0, A::kNone, false},
    {19, "DisplaySettings", T::kActiveWindow, F::kNone, S::kEditDisplaySettings, 0, A::kNone, false},
    {20, "DischargeMeasurement", T::kActiveWindow, F::kNone, S::kEditMeasurementSettings, 0,
     A::kNone, false},
    {21, "Start", T::kStart, F::kNone, S::kChangeProcessStep, 0, A::kNone, false},
    {22, "ChangeMeasurementMethod", T::kActiveWindow, F::kNone, S::kChooseMeasurementMethod, 0,
     A::kNone, false},
    {23, "RecordRawData", T::kActiveWindow, F::kNone, S::kToggleRawRecording, 0, A::kNone, false},
    {24, "DownloadRawData", T::kActiveWindow, F::kNone, S::kToggleRawDownload, 0, A::kNone, false},
    {25, "SystemTest", T::kActiveWindow, F::kNone, S::kRunSystemTest, 0, A::kNone, true},
    {26, "ChooseGpsApp", T::kActiveWindow, F::kNone, S::kChooseGpsApplication, 0, A::kNone, false},
    {27, "SelectFile", T::kActiveWindow, F::kNone, S::kToggleRecorderFile, 0, A::kDecimal, false},
    {28, "ShowQuickStart", T::kFrame, F::kShowQuickStart, S::kNone, 0, A::kNone, false},
    {29, "ShowManual", T::kFrame, F::kShowManual, S::kNone, 0, A::kNone, false},
    {30, "SelectCtdFile", T::kActiveWindow, F::kNone, S::kToggleCtdFile, 0, A::kDecimal, false},
    {31, "EdgeSettings", T::kActiveWindow, F::kNone, S::kEditEdgeSettings, 0, A::kNone, false},
    {32, "ProfileExtrapolationSettings", T::kActiveWindow, F::kNone, S::kEditExtrapolationSettings,
     0, A::kNone, false},
    // The settings dialog, only while a session is open.
    {33, "ChangeUnits", T::kActiveWindow, F::kChangeUnits, S::kNone, 0, A::kNone, false},
    {34, "ChangeGpsSelect", T::kActiveWindow, F::kNone, S::kChooseGpsSelect, 0, A::kNone, false},
    {35, "ChangeCompositeTracks", T::kActiveWindow, F::kNone, S::kChooseCompositeTracks, 0,
     A::kNone, false},
    {36, "SmbaMethod", T::kActiveWindow, F::kNone, S::kRunSmbaTest, 0, A::kNone, false},
    {37, "ChangeHeadingSource", T::kActiveWindow, F::kNone, S::kChooseHeadingSource, 0, A::kNone,
     false},
    {38, "OpenSiteInformation", T::kActiveWindow, F::kNone, S::kOpenSiteInformation, 0, A::kNone,
     true},
    {39, "SaveSiteInformation", T::kActiveWindow, F::kNone, S::kSaveSiteInformation, 0, A::kNone,
     true},
    {40, "OpenCompassCal", T::kActiveWindow, F::kNone, S::kOpenCompassCalibration, 0, A::kNone,
     true},
    {41, "ManualConfiguration", T::kActiveWindow, F::kNone, S::kConfigureManually, 0, A::kNone,
     false},
    {42, "hRestart", T::kFrame, F::kToggleUiModeAndRestart, S::kNone, 0, A::kNone, false},
};
// Stops the build when a row is added or lost. It checks the count only: a number used twice would
// still compile, and FindFrameCommand would then never reach the second row.
static_assert(sizeof kCommands / sizeof kCommands[0] == 42);

// Short names keep the key table readable. They are bit masks joined with |, so C | Sh is one
// exact combination and not a choice of two. C without quotes is the Ctrl mask, while 'C' in
// quotes is the letter key.
constexpr int64_t C = ui::kModControl;
constexpr int64_t Sh = ui::kModShift;
constexpr int64_t Al = ui::kModAlt;
// The other function keys are written as offsets, which relies on their key codes being
// consecutive: F1 + 2 is F3, F1 + 3 is F4 and F1 + 8 is F9.
constexpr int F1 = ui::kKeyF1;

// Letters are listed by their capital's code, whatever the Shift state, so Ctrl+N is 'N' with C
// and Ctrl+Shift+N is 'N' with C | Sh. Several keys may share a command, as Ctrl+X and
// Shift+Delete do for cut. An id with no row in kWindowCommands, such as 57607 or the edit
// commands, still counts as an accelerator, but FindWindowCommand answers null for it.
constexpr Accelerator kAccelerators[] = {
    {'N', C, cmd::kNewConnection},
    {'N', C | Sh, cmd::kNewConnectionManual},
    {'O', C, cmd::kOpenFiles},
    {'C', C, cmd::kCompressFiles},
    {'M', C, cmd::kFileManager},
    {F1 + 3, C, cmd::kCloseWindow},
    {ui::kKeyTab, C, cmd::kNextWindow},
    {ui::kKeyTab, C | Sh, cmd::kPrevWindow},
    {ui::kKeyNext, 0, cmd::kNextPage},
    {ui::kKeyPrior, 0, cmd::kPrevPage},
    {F1 + 2, 0, cmd::kCycleSessions},
    {F1 + 8, C | Sh, cmd::kDebugSample},
    {'X', C | Sh, cmd::kTrimSamples},
    {'T', C | Sh, cmd::kSyncStations},
    {'A', C | Al | Sh, cmd::kAdminMode},
    {F1, C | Al | Sh, cmd::kResetSettings},
    {'D', C | Al | Sh, cmd::kDiagnosticsMode},
    {'R', C, cmd::kSummaryReport},
    {'T', C, cmd::kToolWindow},
    {'S', C, cmd::kSummaryWindow},
    {'C', C | Sh, cmd::kPitchRoll},
    // Keys of the table the frame has no command for: taken, no effect.
    {F1 + 4, C, 32827},
    {F1 + 7, C, 32828},
    {ui::kKeyReturn, 0, cmd::kEnter},
    {ui::kKeyRight, C, 32783},
    {'Z', C | Al | Sh, 32839},
    {'1', C, 32808},
    {ui::kKeyInsert, C, cmd::kEditCopy},
    {ui::kKeyDelete, Sh, cmd::kEditCut},
    {'X', C, cmd::kEditCut},
    {'V', C, cmd::kEditPaste},
    {ui::kKeyInsert, Sh, cmd::kEditPaste},
    {ui::kKeyBack, Al, cmd::kEditUndo},
    {'Z', C, cmd::kEditUndo},
    {'P', C, 57607},
};

// A row's position is its language number, which the menu adds to cmd::kMenuLanguageFirst: Deutsch
// is number 6, so its item is 1007. Inserting or reordering rows therefore changes the meaning of
// existing numbers; new languages belong at the end, together with a larger kFrameLanguages. With
// too few rows the array would be filled up with null names.
constexpr FrameLanguage kLanguages[kFrameLanguages] = {
    {"English(US)", "en-US", true},
    {"English(UK)", "en-GB", true},
    {"Español", "es", true},
    {"Català", "ca", true},
    {"中文", "cn", true},
    {"Français", "fr", true},
    {"Deutsch", "de", true},
    {"Italiano", "it", true},
    {"한국어", "ko", true},
    {"日本語", "ja", true},
    {"Português (Br)", "pt-br", true},
    {"Türkçe", "tr", true},
    {"Magyar", "hu", false},
    {"Afrikaans", "af", false},
    {"Español(Mexico)", "es-mx", false},
    {"Polski", "pl", true},
    {"Русский", "ru", true},
};

using W = WindowAction;

// Operation columns a row leaves out default to kNone, so session rows have to write F::kNone to
// reach the fourth column. Two ids may lead to one operation, as with the tool window's command
// and its button. A row with kTaken differs from having no row: the lookup finds it and the
// command counts as handled.
constexpr WindowCommandEntry kWindowCommands[] = {
    {cmd::kAppExit, W::kExit},
    {cmd::kNewConnection, W::kFrameOp, F::kNewConnectionAuto},
    {cmd::kNewConnectionAuto, W::kFrameOp, F::kNewConnectionAuto},
    {cmd::kNewConnectionManual, W::kFrameOp, F::kNewConnectionManual},
    {cmd::kOpenFiles, W::kFrameOp, F::kOpenDataFiles},
    {cmd::kCompressFiles, W::kFrameOp, F::kCompressActiveFiles},
    {cmd::kFileManager, W::kFrameOp, F::kShowFileManager},
    {cmd::kAbout, W::kFrameOp, F::kShowAbout},
    {cmd::kCloseWindow, W::kCloseWindow},
    {cmd::kNextWindow, W::kNextWindow},
    {cmd::kPrevWindow, W::kPrevWindow},
    {cmd::kNextPage, W::kNextPage},
    {cmd::kPrevPage, W::kPrevPage},
    {cmd::kCycleSessions, W::kCycleSessions},
    {cmd::kDebugSample, W::kFrameOp, F::kEditDebugSample},
    {cmd::kTrimSamples, W::kSessionOp, F::kNone, S::kTrimSamplesBeforeCursor},
    {cmd::kCycleTrackReference, W::kSessionOp, F::kNone, S::kCycleTrackReference},
    {cmd::kSyncStations, W::kSessionOp, F::kNone, S::kSyncStationsAndShowSamples},
    {cmd::kAdminMode, W::kFrameOp, F::kShowAdminMode},
    {cmd::kResetSettings, W::kFrameOp, F::kResetSettings},
    {cmd::kDiagnosticsMode, W::kFrameOp, F::kToggleDiagnosticsMode},
    {cmd::kSummaryReport, W::kFrameOp, F::kDischargeSummaryReport},
    {cmd::kToolWindow, W::kFrameOp, F::kToggleDischargeTools},
    {cmd::kToolWindowButton, W::kFrameOp, F::kToggleDischargeTools},
    {cmd::kSummaryWindow, W::kFrameOp, F::kToggleDischargeSummary},
    {cmd::kSummaryWindowButton, W::kFrameOp, F::kToggleDischargeSummary},
    {cmd::kPitchRoll, W::kFrameOp, F::kPitchRollReport},
    {cmd::kGisFile, W::kFrameOp, F::kOpenGisShapeFile},
    {cmd::kCtdFiles, W::kFrameOp, F::kOpenCtdFiles},
    {cmd::kMethodFile, W::kFrameOp, F::kLoadLoopMethodFile},
    {cmd::kAppSettings, W::kFrameOp, F::kShowAppSettings},
    {cmd::kDocumentation, W::kTaken},  // its drop-down carries the items
};

// The keystrokes that edit text inside a field.
bool IsEditingKeyStroke(int key, int64_t modifiers) {
    // Matched by keystroke and not by command id, because a key can mean one thing to the frame
    // and another in a field: Ctrl+C is bound to kCompressFiles here, yet copies text while a
    // field is being edited.
    constexpr struct {
        int key;
        int64_t modifiers;
    } kStrokes[] = {
        {'C', C},  // Ctrl+C is copy inside a text field
        {ui::kKeyReturn, 0},
        {ui::kKeyInsert, C},
        {ui::kKeyDelete, Sh},
        {'X', C},
        {'V', C},
        {ui::kKeyInsert, Sh},
        {ui::kKeyBack, Al},
        {'Z', C},
    };
    // Modifiers must be equal, not merely contained: Ctrl+X matches as cut, while Ctrl+Shift+X
    // does not and stays the frame's key for trimming samples.
    for (const auto& s : kStrokes)
        if (s.key == key && s.modifiers == modifiers) return true;
    return false;
}

}  // namespace

// The span views the constant table without copying it, so it and pointers to its rows stay valid
// for the whole run.
std::span<const FrameCommandEntry> FrameCommandTable() { return kCommands; }

// Looks in the built-in table; number 21, for example, gives the "Start" row, and 0 or 43 gives
// null.
const FrameCommandEntry* FindFrameCommand(int32_t number) {
    return FindFrameCommand(kCommands, number);
}

// Compares the number field and does not use it as an index, so a caller's table may have gaps or
// another order. The pointer refers into that table and is good only as long as the table lives.
const FrameCommandEntry* FindFrameCommand(std::span<const FrameCommandEntry> table,
                                          int32_t number) {
    for (const FrameCommandEntry& e : table)
        if (e.number == number) return &e;
    return nullptr;
}

std::span<const WindowCommandEntry> FrameWindowCommands() { return kWindowCommands; }

// Null means the table has no row for the id, which callers must check before reading the action.
// If an id is listed twice, the first row wins.
const WindowCommandEntry* FindWindowCommand(std::span<const WindowCommandEntry> table, int id) {
    for (const WindowCommandEntry& e : table)
        if (e.id == id) return &e;
    return nullptr;
}

std::span<const Accelerator> FrameAccelerators() { return kAccelerators; }

int FindAccelerator(int key, int64_t modifiers) {
    return FindAccelerator(kAccelerators, key, modifiers);
}

// Since 0 means "no such key", a table must not use 0 as a command id.
int FindAccelerator(std::span<const Accelerator> table, int key, int64_t modifiers) {
    for (const Accelerator& a : table)
        if (a.key == key && a.modifiers == modifiers) return a.command;
    return 0;
}

bool IsTextEditingKey(int key, int64_t modifiers) {
    return IsTextEditingKey(kAccelerators, key, modifiers);
}

// Both conditions are needed: a keystroke the given table does not bind is false even if it edits
// text, and a bound key that edits nothing is false too. With the built-in table Ctrl+Z gives
// true, while Ctrl+Right is bound but not an editing stroke, so it gives false.
bool IsTextEditingKey(std::span<const Accelerator> table, int key, int64_t modifiers) {
    return FindAccelerator(table, key, modifiers) != 0 && IsEditingKeyStroke(key, modifiers);
}

std::span<const FrameLanguage> FrameLanguages() { return kLanguages; }

// A number outside 0 to 16 gives an empty text and not null, so the result can be used as a string
// unchecked.
const char* LanguageName(int language) {
    return language >= 0 && language < kFrameLanguages ? kLanguages[language].name : "";
}
const char* LanguageCulture(int language) {
    return language >= 0 && language < kFrameLanguages ? kLanguages[language].culture : "";
}
// The range tests come first and short-circuit, so the table is never read with a bad index; -1
// and 17 simply have no flag.
bool LanguageHasFlag(int language) {
    return language >= 0 && language < kFrameLanguages && kLanguages[language].flag;
}

}  // namespace tessaro
