// The main frame's command tables: the 42 named commands with the operation each one
// runs, the accelerator keys with the window commands they give, and the operations
// the frame reaches through the session windows or through hooks that the windows
// and dialogs still to come fill in.
//
// The tables are constant data. What is run is decided by CMainFrame (main_frame.cpp);
// an operation whose target does not exist yet is "not yet available" there and does
// nothing. No state, any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tessaro {

// What the frame runs itself or through a hook of a later window or dialog.
enum class FrameOp : int32_t {
    kNone,
    kOpenDataFiles,           // the open dialog for measurement files
    kOpenFile,                // open one file (argument: the path)
    kNewConnectionAuto,       // connect with automatic detection
    kNewConnectionManual,     // connect with a manual choice
    kToggleDischargeTools,    // built in: show or hide the discharge tool window
    kToggleDischargeSummary,  // built in: show or hide the discharge summary window
    kShowAppSettings,         // the program settings dialog
    kShowQuickStart,          // "QuickStart.pdf"
    kShowManual,              // the online manual
    kChangeUnits,             // the program settings dialog, with an active session
    kToggleUiModeAndRestart,  // built in
    kCompressActiveFiles,
    kShowFileManager,
    kShowAbout,
    kEditDebugSample,
    kShowAdminMode,
    kResetSettings,
    kToggleDiagnosticsMode,
    kDischargeSummaryReport,
    kPitchRollReport,
    kOpenGisShapeFile,
    kOpenCtdFiles,
    kLoadLoopMethodFile,
    kLoadSmbaMethodFile,
    kArchiveMenu,             // the drop-down of the archive button
    kAskCyclePeriod,          // the period dialog of session cycling (argument: ms proposed)
    kHideDischargeSummary,    // built in: hide the discharge summary window
    kCreateStationTemplate,   // a new station template
    kModifyStationTemplate,   // edit a station template file
    kDischargeSummaryExport,  // the discharge summary window's text export
    kCount
};

// What the frame asks of the active session window.
enum class SessionOp : int32_t {
    kNone,
    kDownloadRecorderFiles,  // argument: mode 0, 1 (both every file) or 2 (the selected)
    kFormatRecorder,
    kUpdateFirmware,
    kSetInstrumentTime,
    kCalibrateCompass,
    kRunBeamCheck,
    kRunLoopTest,
    kEditSiteInformation,
    kEditSystemSettings,
    kEditDisplaySettings,
    kEditMeasurementSettings,
    kChangeProcessStep,  // a = command (3 start), b = its argument (1 the transect)
    kRunSmbaTest,
    kChooseMeasurementMethod,
    kToggleRawRecording,
    kToggleRawDownload,
    kRunSystemTest,
    kChooseGpsApplication,
    kToggleRecorderFile,  // argument: file number
    kToggleCtdFile,       // argument: cast number
    kEditEdgeSettings,
    kEditExtrapolationSettings,
    kChooseGpsSelect,
    kChooseCompositeTracks,
    kChooseHeadingSource,
    kOpenSiteInformation,
    kSaveSiteInformation,
    kOpenCompassCalibration,
    kConfigureManually,
    kTrimSamplesBeforeCursor,
    kSyncStationsAndShowSamples,
    kCycleTrackReference,    // a stored measurement's track reference 1, 2, 3, 1, ...
    kChangeMeasurementType,  // argument: the new measurement type; then event 10
    kStationTemplate,        // connected: load a template; else save the stations as one
};

// How a named command takes its first argument.
enum class CommandArgument : uint8_t {
    kNone,
    kText,     // as a text (a missing argument is empty)
    kDecimal,  // a text read as a decimal integer (no digits: 0)
};

enum class CommandTarget : uint8_t {
    kFrame,          // the frame itself (or its hook)
    kActiveWindow,   // the active session window; nothing when there is none
    kStart,          // "Start": the window's method status picks the operation
};

struct FrameCommandEntry {
    int32_t number;
    const char* name;
    CommandTarget target;
    FrameOp frameOp;
    SessionOp sessionOp;
    int32_t mode;                 // kDownloadRecorderFiles: its mode
    CommandArgument argument;
    bool notifyCatalog;           // afterwards the catalogue tells its listeners (code 1)
    bool resultFromHook = false;  // the command answers its hook's result, not 1
};

// What a window command (button, key, menu item) runs.
enum class WindowAction : uint8_t {
    kTaken,        // handled, nothing done
    kFrameOp,      // the frame's operation (built in or its hook)
    kExit,         // close the frame
    kCloseWindow,  // close the active session window
    kNextWindow,
    kPrevWindow,
    kNextPage,  // the active window's next tab page
    kPrevPage,
    kCycleSessions,
    kSessionOp,  // the active session window's operation (nothing without one)
};

struct WindowCommandEntry {
    int id;
    WindowAction action;
    FrameOp frameOp = FrameOp::kNone;
    SessionOp sessionOp = SessionOp::kNone;
};

// The moving-boat program's window commands.
std::span<const WindowCommandEntry> FrameWindowCommands();
const WindowCommandEntry* FindWindowCommand(std::span<const WindowCommandEntry> table, int id);

// The 42 named commands in number order; FindFrameCommand answers null for an unknown
// number (in the moving-boat table unless another is given).
std::span<const FrameCommandEntry> FrameCommandTable();
const FrameCommandEntry* FindFrameCommand(int32_t number);
const FrameCommandEntry* FindFrameCommand(std::span<const FrameCommandEntry> table, int32_t number);

// Window command identifiers.
namespace cmd {
inline constexpr int kAppExit = 57665;
inline constexpr int kNewConnection = 27250;
inline constexpr int kNewConnectionAuto = 27380;
inline constexpr int kNewConnectionManual = 27381;  // Ctrl+Shift+N, as the start page says
inline constexpr int kOpenFiles = 26753;
inline constexpr int kCompressFiles = 27370;
inline constexpr int kFileManager = 27371;
inline constexpr int kAbout = 57664;
inline constexpr int kCloseWindow = 27252;
inline constexpr int kNextWindow = 57680;
inline constexpr int kPrevWindow = 57681;
inline constexpr int kNextPage = 32830;
inline constexpr int kPrevPage = 32831;
inline constexpr int kCycleSessions = 32864;
inline constexpr int kDebugSample = 32852;
inline constexpr int kTrimSamples = 32841;
inline constexpr int kCycleTrackReference = 32847;
inline constexpr int kSyncStations = 32779;
inline constexpr int kAdminMode = 32856;
inline constexpr int kResetSettings = 32861;
inline constexpr int kDiagnosticsMode = 32858;
inline constexpr int kSummaryReport = 27253;
inline constexpr int kToolWindow = 26756;
inline constexpr int kToolWindowButton = 32776;
inline constexpr int kSummaryWindow = 26757;
inline constexpr int kSummaryWindowButton = 32777;
inline constexpr int kPitchRoll = 32866;
inline constexpr int kGisFile = 27251;
inline constexpr int kCtdFiles = 27259;
inline constexpr int kMethodFile = 27258;
inline constexpr int kAppSettings = 26762;
inline constexpr int kDocumentation = 27145;
inline constexpr int kLanguage = 32804;
inline constexpr int kArchive = 27388;
// Keys of the table that the frame does not handle (consumed, no effect).
inline constexpr int kEnter = 32833;
inline constexpr int kEditCopy = 57634;
inline constexpr int kEditCut = 57635;
inline constexpr int kEditPaste = 57637;
inline constexpr int kEditUndo = 57643;
// Items of the drop-down menus.
inline constexpr int kMenuManual = 102;
inline constexpr int kMenuQuickStart = 103;
inline constexpr int kMenuLoopFile = 104;
inline constexpr int kMenuSmbaFile = 105;
inline constexpr int kMenuLanguageFirst = 1001;  // + language number
}  // namespace cmd

struct Accelerator {
    int key;          // key code (platform/ui/application.h)
    int64_t modifiers;  // exact kMod* bits
    int command;
};

// The frame's accelerator keys (the moving-boat program's unless a table is given).
std::span<const Accelerator> FrameAccelerators();
// The command of a key with exactly these modifiers; 0 for none. The first entry of
// the table wins when a key is bound twice.
int FindAccelerator(int key, int64_t modifiers);
int FindAccelerator(std::span<const Accelerator> table, int key, int64_t modifiers);
// True for the keys that edit text (copy, cut, paste, undo, Return): the frame takes
// them only while no editable control has the focus.
bool IsTextEditingKey(int key, int64_t modifiers);
bool IsTextEditingKey(std::span<const Accelerator> table, int key, int64_t modifiers);

// A language of a program's language menu.
struct FrameLanguage {
    const char* name;     // in its own language
    const char* culture;  // the file manager's culture name
    bool flag;            // it has a flag picture
};
// The moving-boat program's languages.
std::span<const FrameLanguage> FrameLanguages();

// The languages of the language menu (0..16): their own names and culture names.
inline constexpr int kFrameLanguages = 17;
const char* LanguageName(int language);
const char* LanguageCulture(int language);
// Whether a language has a flag picture (12 to 14 have none).
bool LanguageHasFlag(int language);

}  // namespace tessaro
