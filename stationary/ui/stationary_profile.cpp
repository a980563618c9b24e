/*
 * Describes the stationary program to the frame as constant tables, and hands them out through two
 * accessors. StationaryProfile gathers the commands, shortcuts, toolbars, pictures, languages and
 * start-page texts into one object, while StationaryProgramStringModule joins the program's string
 * tables into one list. A shortcut or toolbar button carries a command id, and the window command
 * table turns that id into an action, with a frame or session operation where one is needed.
 * Several tables refer to each other by position or number, so an entry added to one often needs a
 * partner in another. The joined objects are built on first use and then shared unchanged.
 */
#include "stationary/ui/stationary_profile.h"

#include <array>

#include "app/ui/frame_icons.h"
#include "platform/ui/application.h"
#include "stationary/catalogue/station_strings.h"

namespace tessaro {

namespace {

namespace ui = platform::ui;
namespace sc = stationary_cmd;

using T = CommandTarget;
using F = FrameOp;
using S = SessionOp;
using A = CommandArgument;
using W = WindowAction;

// A row's target decides which operation column counts: kFrame rows carry a FrameOp and S::kNone,
// kActiveWindow rows a SessionOp and F::kNone. The number after the session operation tells apart
// rows that share one: DownloadAll, DownloadNew and DownloadSelected all run
// kDownloadRecorderFiles, with 0, 1 and 2. Only OpenDataFile takes a text argument;
// ChangeMeasurementType, SelectFile and SelectCtdFile take a decimal one. The leading numbers run
// from 1 to 35 without a gap, and kRegistrationOrder refers to them.
constexpr FrameCommandEntry kCommands[] = {
    {1, "FileOpen", T::kFrame, F::kOpenDataFiles, S::kNone, 0, A::kNone, false},
    {2, "OpenDataFile", T::kFrame, F::kOpenFile, S::kNone, 0, A::kText, false},
    {3, "FileNew", T::kFrame, F::kNewConnectionAuto, S::kNone, 0, A::kNone, false},
    {4, "FileNewManual", T::kFrame, F::kNewConnectionManual, S::kNone, 0, A::kNone, false},
    {5, "DischargeTools", T::kFrame, F::kToggleDischargeTools, S::kNone, 0, A::kNone, false},
    {6, "DischargeSummary", T::kFrame, F::kHideDischargeSummary, S::kNone, 0, A::kNone, false},
    {7, "AppSettings", T::kFrame, F::kShowAppSettings, S::kNone, 0, A::kNone, false},
    {8, "DownloadAll", T::kActiveWindow, F::kNone, S::kDownloadRecorderFiles, 0, A::kNone, false},
    {9, "DownloadNew", T::kActiveWindow, F::kNone, S::kDownloadRecorderFiles, 1, A::kNone, false},
    {10, "DownloadSelected", T::kActiveWindow, F::kNone, S::kDownloadRecorderFiles, 2, A::kNone,
     false},
    {11, "FormatRecorder", T::kActiveWindow, F::kNone, S::kFormatRecorder, 0, A::kNone, false},
    {12, "UpdateFirmware", T::kActiveWindow, F::kNone, S::kUpdateFirmware, 0, A::kNone, false},
    {13, "SetTime", T::kActiveWindow, F::kNone, S::kSetInstrumentTime, 0, A::kNone, false},
    {14, "CompassCalibration", T::kActiveWindow, F::kNone, S::kCalibrateCompass, 0, A::kNone,
     false},
    {15, "BeamCheck", T::kActiveWindow, F::kNone, S::kRunBeamCheck, 0, A::kNone, false},
    {16, "SiteInformation", T::kActiveWindow, F::kNone, S::kEditSiteInformation, 0, A::kNone,
     false},
    {17, "SystemSettings", T::kActiveWindow, F::kNone, S::kEditSystemSettings, 0, A::kNone, false},
    {18, "DisplaySettings", T::kActiveWindow, F::kNone, S::kEditDisplaySettings, 0, A::kNone,
     false},
    {19, "DischargeMeasurement", T::kActiveWindow, F::kNone, S::kEditMeasurementSettings, 0,
     A::kNone, false},
    // The window's step command 1 with its session's measurement type.
    {20, "Start", T::kActiveWindow, F::kNone, S::kChangeProcessStep, 1, A::kNone, false},
    {21, "ChangeMeasurementType", T::kActiveWindow, F::kNone, S::kChangeMeasurementType, 0,
     A::kDecimal, false},
    {22, "RecordRawData", T::kActiveWindow, F::kNone, S::kToggleRawRecording, 0, A::kNone, false},
    {23, "DownloadRawData", T::kActiveWindow, F::kNone, S::kToggleRawDownload, 0, A::kNone, false},
    {24, "SystemTest", T::kActiveWindow, F::kNone, S::kRunSystemTest, 0, A::kNone, false},
    {25, "ChooseGpsApp", T::kActiveWindow, F::kNone, S::kChooseGpsApplication, 0, A::kNone, false},
    {26, "SelectFile", T::kActiveWindow, F::kNone, S::kToggleRecorderFile, 0, A::kDecimal, false},
    {27, "SelectCtdFile", T::kActiveWindow, F::kNone, S::kToggleCtdFile, 0, A::kDecimal, false},
    {28, "ShowQuickStart", T::kFrame, F::kShowQuickStart, S::kNone, 0, A::kNone, false},
    {29, "ShowManual", T::kFrame, F::kShowManual, S::kNone, 0, A::kNone, false},
    {30, "StationTemplate", T::kActiveWindow, F::kNone, S::kStationTemplate, 0, A::kNone, false},
    {31, "CreateTemplate", T::kFrame, F::kCreateStationTemplate, S::kNone, 0, A::kNone, false,
     true},
    {32, "ModifyTemplate", T::kFrame, F::kModifyStationTemplate, S::kNone, 0, A::kNone, false,
     true},
    {33, "OpenSiteInformation", T::kActiveWindow, F::kNone, S::kOpenSiteInformation, 0, A::kNone,
     true},
    {34, "SaveSiteInformation", T::kActiveWindow, F::kNone, S::kSaveSiteInformation, 0, A::kNone,
     true},
    {35, "hRestart", T::kFrame, F::kToggleUiModeAndRestart, S::kNone, 0, A::kNone, false},
};
// A new command needs a row here, its number in kRegistrationOrder and a higher
// kStationaryCommandCount; the build stops if one of the three counts differs. Only the counts are
// compared, so a number used twice would still compile.
static_assert(sizeof kCommands / sizeof kCommands[0] == kStationaryCommandCount);

// Holds command numbers, not row positions, each from 1 to 35 exactly once. The order departs from
// the table in two places: 24 and 25 come between 15 and 16, and 35 comes between 29 and 30.
constexpr int32_t kRegistrationOrder[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                          13, 14, 15, 24, 25, 16, 17, 18, 19, 20, 21, 22,
                                          23, 26, 27, 28, 29, 35, 30, 31, 32, 33, 34};
static_assert(sizeof kRegistrationOrder / sizeof kRegistrationOrder[0] == kStationaryCommandCount);

// Modifier bits for the table below, combined with |; a row with 0 asks for no modifier. The same
// key may stand with different sets: Ctrl+T gives kToolWindow, Ctrl+Shift+T gives kSyncStations.
constexpr int64_t C = ui::kModControl;
constexpr int64_t Sh = ui::kModShift;
constexpr int64_t Al = ui::kModAlt;
// Other function keys are written as an offset from this one, which relies on their key codes
// being consecutive: F1 + 4 is F5 and F1 + 8 is F9.
constexpr int F1 = ui::kKeyF1;

// In the order of the program's table: Ctrl+S is bound twice and the first entry wins.
constexpr Accelerator kAccelerators[] = {
    {F1 + 4, C, 32827},
    {F1 + 7, C, 32828},
    {ui::kKeyReturn, 0, cmd::kEnter},
    {'A', C | Al | Sh, cmd::kAdminMode},
    {F1, C | Al | Sh, cmd::kResetSettings},
    {'S', C, cmd::kSummaryWindow},
    {'T', C, cmd::kToolWindow},
    {'R', C, cmd::kSummaryReport},
    {'T', C | Sh, cmd::kSyncStations},
    {'X', C | Sh, cmd::kTrimSamples},
    {F1 + 8, C | Sh, cmd::kDebugSample},
    {'D', C | Al | Sh, cmd::kDiagnosticsMode},
    {'C', C, sc::kCompressFiles},
    {ui::kKeyInsert, C, cmd::kEditCopy},
    {ui::kKeyDelete, Sh, cmd::kEditCut},
    {'X', C, cmd::kEditCut},
    {'V', C, cmd::kEditPaste},
    {ui::kKeyInsert, Sh, cmd::kEditPaste},
    {ui::kKeyBack, Al, cmd::kEditUndo},
    {'Z', C, cmd::kEditUndo},
    {'P', C, 57607},
    {'S', C, 57603},
    {'1', C, 32808},
    {ui::kKeyTab, C, cmd::kNextWindow},
    {ui::kKeyNext, 0, cmd::kNextPage},
    {ui::kKeyTab, C | Sh, cmd::kPrevWindow},
    {ui::kKeyPrior, 0, cmd::kPrevPage},
    {ui::kKeyRight, C, 32783},
    {'Z', C | Al | Sh, 32839},
    {'O', C, cmd::kOpenFiles},
    {F1 + 3, C, cmd::kCloseWindow},
    {'N', C, cmd::kNewConnection},
    {'N', C | Sh, sc::kConnectManual},
    {'M', C, sc::kFileManager},
};

// Maps a command id to what the frame does with it, wherever the id came from. Ctrl+N and the
// connect button both send cmd::kNewConnection, which runs kNewConnectionAuto, the same operation
// as the FileNew command. Operations are given by position, so a kSessionOp row has to write
// F::kNone before its session operation. Rows with kTaken name no operation at all.
constexpr WindowCommandEntry kWindowCommands[] = {
    {cmd::kAppExit, W::kExit},
    {cmd::kNewConnection, W::kFrameOp, F::kNewConnectionAuto},
    {sc::kConnectManual, W::kFrameOp, F::kNewConnectionManual},
    {cmd::kOpenFiles, W::kFrameOp, F::kOpenDataFiles},
    {cmd::kAbout, W::kFrameOp, F::kShowAbout},
    {cmd::kCloseWindow, W::kCloseWindow},
    {sc::kCloseAll, W::kTaken},
    {cmd::kNextWindow, W::kNextWindow},
    {cmd::kPrevWindow, W::kPrevWindow},
    {cmd::kNextPage, W::kNextPage},
    {cmd::kPrevPage, W::kPrevPage},
    {cmd::kDebugSample, W::kFrameOp, F::kEditDebugSample},
    // The active window removes its stations before the current one.
    {cmd::kTrimSamples, W::kSessionOp, F::kNone, S::kTrimSamplesBeforeCursor},
    {cmd::kAdminMode, W::kFrameOp, F::kShowAdminMode},
    {cmd::kResetSettings, W::kFrameOp, F::kResetSettings},
    {cmd::kDiagnosticsMode, W::kFrameOp, F::kToggleDiagnosticsMode},
    {cmd::kSummaryReport, W::kFrameOp, F::kDischargeSummaryReport},
    {sc::kSummaryExport, W::kFrameOp, F::kDischargeSummaryExport},
    {cmd::kToolWindow, W::kFrameOp, F::kToggleDischargeTools},
    {cmd::kToolWindowButton, W::kFrameOp, F::kToggleDischargeTools},
    {cmd::kSummaryWindow, W::kFrameOp, F::kHideDischargeSummary},
    {cmd::kSummaryWindowButton, W::kFrameOp, F::kHideDischargeSummary},
    {cmd::kGisFile, W::kTaken},
    {sc::kCtdFiles, W::kFrameOp, F::kOpenCtdFiles},
    {sc::kTaken32814, W::kTaken},
    {cmd::kDocumentation, W::kTaken},  // its drop-down carries the items
    {cmd::kAppSettings, W::kFrameOp, F::kShowAppSettings},
    {sc::kCompressFiles, W::kFrameOp, F::kCompressActiveFiles},
    {sc::kFileManager, W::kFrameOp, F::kShowFileManager},
    // The active window shows its "Samples" page (made first when it has none).
    {cmd::kSyncStations, W::kSessionOp, F::kNone, S::kSyncStationsAndShowSamples},
    {cmd::kCycleTrackReference, W::kSessionOp, F::kNone, S::kCycleTrackReference},
};

// The toolbar image list: eleven pictures, then the languages from image 11 on.
enum StationImage : int {
    // Each value is the position of its picture in kImages, starting at 0, so both lists must keep
    // the same order. Swapping two entries in only one of them would compile and give buttons the
    // wrong pictures.
    kSiOpen,
    kSiConnect,
    kSiTools,
    kSiExport,
    kSiReport,
    kSiCtd,
    kSiSettings,
    kSiCompress,
    kSiFileManager,
    kSiDocumentation,
    kSiCloseWindow,
    // Comes out as 11, the number of pictures before it. A picture added above moves it along,
    // provided kImages gains its entry at the same place.
    kSiLanguageFirst,
};
// The language pictures must leave out the same entry as kMovingBoatLanguage. This program's
// language 15, for example, has its picture at position 11 + 15 = 26, which holds
// kImgLanguageFirst + 16.
constexpr int kImages[] = {
    kImgOpen,
    kImgConnect,
    kImgTools,
    kImgTextExport,
    kImgReport,
    kImgCtdFile,
    kImgSettings,
    kImgArchive,
    kImgFileManager,
    kImgDocumentation,
    kImgCloseWindow,
    // The languages in this program's order (the moving-boat order without Polish).
    kImgLanguageFirst + 0,
    kImgLanguageFirst + 1,
    kImgLanguageFirst + 2,
    kImgLanguageFirst + 3,
    kImgLanguageFirst + 4,
    kImgLanguageFirst + 5,
    kImgLanguageFirst + 6,
    kImgLanguageFirst + 7,
    kImgLanguageFirst + 8,
    kImgLanguageFirst + 9,
    kImgLanguageFirst + 10,
    kImgLanguageFirst + 11,
    kImgLanguageFirst + 12,
    kImgLanguageFirst + 13,
    kImgLanguageFirst + 14,
    kImgLanguageFirst + 16,
};
// Eleven button pictures and sixteen languages make 27. The 16 must agree with the array size in
// Languages().
static_assert(sizeof kImages / sizeof kImages[0] == kSiLanguageFirst + 16);

// The rows with command 0 divide the buttons into groups. Their image 0 is also the position of
// kSiOpen, so only the command tells them apart from a button.
constexpr ToolBarButton kMainToolBar[] = {
    {cmd::kOpenFiles, kSiOpen},
    {cmd::kNewConnection, kSiConnect},
    {0, 0},
    {cmd::kToolWindow, kSiTools},
    {sc::kSummaryExport, kSiExport},
    {cmd::kSummaryReport, kSiReport},
    {0, 0},
    {sc::kCtdFiles, kSiCtd},
    {0, 0},
    {cmd::kAppSettings, kSiSettings},
    {cmd::kLanguage, kSiLanguageFirst, true},
    {0, 0},
    {sc::kCompressFiles, kSiCompress},
    {sc::kFileManager, kSiFileManager},
    {0, 0},
    {cmd::kDocumentation, kSiDocumentation, true},
};
constexpr ToolBarButton kSecondToolBar[] = {{cmd::kCloseWindow, kSiCloseWindow}};

// The languages in this program's order: the moving-boat ones without Polish (15).
constexpr int kMovingBoatLanguage[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16};

// Picks this program's languages out of the moving-boat list, in the order of the toolbar
// pictures. The span points into a static array, so it stays valid after the call.
std::span<const FrameLanguage> Languages() {
    static const std::array<FrameLanguage, 16> languages = [] {
        std::array<FrameLanguage, 16> list{};
        // Position 14 takes moving-boat language 14, but position 15 takes 16. FrameLanguages()
        // must therefore hold at least 17 entries, as the index is not checked here.
        for (size_t i = 0; i < list.size(); ++i)
            list[i] = FrameLanguages()[size_t(kMovingBoatLanguage[i])];
        return list;
    }();
    return languages;
}

// Start-page texts of this program.
enum ProgramString : uint32_t {
    kStationaryProfileStrCaption = 128,
    kStrConnect = 27353,
    kStrConnectManual = 27354,
    // The two restart texts are passed to StartPageTexts by position, the PC one first. Both are
    // plain string numbers, so exchanging them would still compile.
    kStrRestartInPc = 27350,
    kStrRestartInTablet = 27351,
    kStrCtdFile = 27258,
    kStrCompress = 27336,
    kStrFileManager = 27337,
    kStrAbout = 27147,
};

constexpr PanelText kStartConnectTexts[] = {
    {"divConnectionOptions", 26750},
    {"aConnect", kStrConnect},
    {"aConnectManual", kStrConnectManual},
};
constexpr PanelText kStartTemplateTexts[] = {
    {"divSubtitle", kStrStartSubtitle},
    {"divStationTemplates", kStrStartStationTemplates},
    {"aCreateTemplate", kStrStartCreateTemplate},
    {"aModifyTemplate", kStrStartModifyTemplate},
};
// Joined at compile time, with this program's seven rows ahead of the shared ones.
constexpr auto kStartTexts =
    JoinPanelTexts(kStartConnectTexts, kStartTemplateTexts, kSharedStartPageTexts);
// These names must match the links of the start page. Some also stand in the text tables above or
// in kHidden, so renaming a link means changing each list that has it.
constexpr const char* kTabletLinks[] = {
    "aConnect",
    "aConnectManual",
    "aFileOpen",
    "aCreateTemplate",
    "aModifyTemplate",
    "aShowHideProcessingTools",
    "aShowHideDischargeSummary",
    "aShowQuickStart",
    "aShowManual",
    "aRestart",
    "aChangeProgramSettings",
};
constexpr const char* kHidden[] = {"aShowHideDischargeSummary", "aShowQuickStart"};

}  // namespace

const ProgramProfile& StationaryProfile() {
    // Members are filled by position, so the order must follow ProgramProfile's declaration.
    // Building it on the first call also runs Languages() only then, and every caller gets the
    // same object.
    static const ProgramProfile profile{
        "TessaroStationary",
        "Tessaro Stationary Dido",
        2.13,
        5,
        kCommands,
        kRegistrationOrder,
        kAccelerators,
        kWindowCommands,
        kMainToolBar,
        kSecondToolBar,
        kImages,
        Languages(),
        kSiLanguageFirst,
        StartPageTexts{kStartTexts, kStrRestartInPc, kStrRestartInTablet, kTabletLinks, kHidden},
        false,
        kStationFileManagerExtensions,
    };
    return profile;
}

const StringModule& StationaryProgramStringModule() {
    static const StringModule module = [] {
        // Starts from a copy of the program's own tables, so the insertion below changes neither
        // source.
        StringModule m = StationaryProgramOwnStringTables();
        const StringModule& stationary = StationaryStringModule();
        // The catalogue's tables go behind the program's own, and both groups keep their inner
        // order.
        m.insert(m.end(), stationary.begin(), stationary.end());
        return m;
    }();
    return module;
}

}  // namespace tessaro
