/*
 * Opens recordings, CTD casts and background maps for the main frame and runs the moving-bed
 * analyses that follow a test file. Install connects the frame's operations to the methods here;
 * recordings and casts, whether named by a path or chosen in a dialog, all pass through OpenFile,
 * which checks the path, has the container open the window and then starts the loop or SMBA
 * results. An SMBA series spans several files: RunSmbaResults leaves the next file or a finished
 * mark in the members, and LoadSmbaMethodFile reads them. While results are computed the session's
 * references are changed and afterwards put back.
 */
#include "app/ui/file_opener.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/ui/application.h"
#include "app/ui/main_frame.h"
#include "app/ui/session_dialog_hooks.h"
#include "app/ui/session_window.h"
#include "base/localizer.h"
#include "base/log.h"
#include "base/text.h"
#include "base/ui/localizer_ui.h"
#include "platform/kernel/memory.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/system.h"
#include "plot/gis_background_map.h"
#include "zcp/device_scanner.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr const char* kOpenerLogTag = "open";
// Keys of values in the session's SetupModel; SaveReferences reads all three.
constexpr int32_t kSetupCoordinateSystem = 20004;
constexpr int32_t kOpenerTrackReference = 20005;
constexpr int32_t kSetupCompositeTracks = 20042;
// The SMBA method dialog keeps six results per test file; these two feed the correction.

// Set the first time a file is opened in this process.
bool gScannerStopped = false;

// With an error code, a missing or unreadable path gives false instead of an exception.
bool OpenerIsRegularFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

// The references and composite tracks the moving-bed results are computed with, saved
// so that they can be put back.
struct SavedReferences {
    ZtsValue coordinateSystem;
    ZtsValue trackReference;
    ZtsValue compositeTracks;
};

// Has to be called before the first change to the references, since it reads whatever is set at
// that moment.
SavedReferences SaveReferences(Session& session) {
    SavedReferences saved;
    SetupModel& setup = session.Transect().setup;
    setup.GetValue(kSetupCoordinateSystem, saved.coordinateSystem);
    setup.GetValue(kOpenerTrackReference, saved.trackReference);
    setup.GetValue(kSetupCompositeTracks, saved.compositeTracks);
    return saved;
}

// Selects reference 1 and switches composite tracks off. The coordinate system is not touched;
// RunLoopResults sets that itself.
void ForceBottomTrack(Session& session) {
    session.SetReferences(1, false);
    ZtsValue off;
    off.SetByte(0);
    session.Transect().setup.SetValue(kSetupCompositeTracks, off);
}

// Puts back what ForceBottomTrack changed and no more. saved.coordinateSystem is not used here, so
// a caller that changed the coordinate system restores it itself.
void RestoreReferences(Session& session, const SavedReferences& saved) {
    session.SetReferences(uint16_t(saved.trackReference.ToInt32()), false);
    session.Transect().setup.SetValue(kSetupCompositeTracks, saved.compositeTracks);
}

}  // namespace

// Both system calls go through function members. OpenFile tests each one before the call and
// leaves the step out when it is empty.
FileOpener::FileOpener(Application& app, CMainFrame& frame, SessionWindowContainer& container)
    : app_(app), frame_(frame), container_(container) {
    memoryLoad_ = [] { return platform::MemoryLoadPercent(); };
    stopScanner_ = [] { DeviceScanner::Instance().Stop(); };
}

void FileOpener::Install() {
    // Adapts a method without arguments to the form of a hook. Such a hook reports 1 even when the
    // user cancels the dialog; only kOpenFile and kShowQuickStart pass on a real result.
    const auto run = [](std::function<void()> f) {
        return [f = std::move(f)](const std::string&, int) {
            f();
            return 1;
        };
    };
    // The hooks capture this, so Uninstall has to run before the opener is destroyed if the frame
    // may still call them.
    frame_.SetHook(FrameOp::kOpenFile, [this](const std::string& path, int) {
        OpenRequest request;
        request.path = path;
        return OpenFile(request) ? 1 : 0;
    });
    frame_.SetHook(FrameOp::kOpenDataFiles, run([this] { OpenDataFiles(); }));
    frame_.SetHook(FrameOp::kOpenGisShapeFile, run([this] { OpenGisShapeFile(); }));
    frame_.SetHook(FrameOp::kOpenCtdFiles, run([this] { OpenCtdFiles(); }));
    frame_.SetHook(FrameOp::kLoadLoopMethodFile, run([this] { LoadLoopMethodFile(); }));
    frame_.SetHook(FrameOp::kLoadSmbaMethodFile, run([this] { LoadSmbaMethodFile(); }));
    frame_.SetHook(FrameOp::kShowQuickStart,
                   [this](const std::string&, int) { return ShowQuickStart() ? 1 : 0; });
    installed_ = true;
}

void FileOpener::Uninstall() {
    // Without a previous Install nothing is cleared, so hooks set by others stay in place; a
    // second call does nothing.
    if (!installed_) return;
    installed_ = false;
    // Must name the same operations as Install. One left out would keep a hook that points to this
    // opener.
    for (FrameOp op : {FrameOp::kOpenFile, FrameOp::kOpenDataFiles, FrameOp::kOpenGisShapeFile,
                       FrameOp::kOpenCtdFiles, FrameOp::kLoadLoopMethodFile,
                       FrameOp::kLoadSmbaMethodFile, FrameOp::kShowQuickStart})
        frame_.SetHook(op, nullptr);
}

// ---- OpenFile ----

bool FileOpener::OpenFile(const OpenRequest& asked) {
    // An empty path is refused without a message. The checks below each show their own message
    // before they return false.
    if (asked.path.empty()) return false;
    // The flag belongs to the process, not to the opener, so the scanner is stopped once, at the
    // first path that is not empty, even if that file then turns out to be missing.
    if (!gScannerStopped) {
        gScannerStopped = true;
        if (stopScanner_) stopScanner_();
    }
    if (!OpenerIsRegularFile(asked.path)) {
        std::error_code error;
        // Only chooses the message: something that exists but is not a regular file, such as a
        // folder, is reported differently from a missing path.
        const bool there = std::filesystem::exists(std::filesystem::path(asked.path), error);
        LocalizerUi::MessageBox(
            &frame_,
            Localizer::LoadStringUtf8(there ? open_text::kNotAFile : open_text::kFileMissing,
                                      asked.path),
            Localizer::LoadStringUtf8(open_text::kErrorCaption), ui::kMbOk | ui::kMbIconWarning);
        return false;
    }
    // A load exactly at the limit still opens the file; only one above it is refused.
    if (memoryLoad_ && memoryLoad_() > kMemoryLimitPercent) {
        LocalizerUi::MessageBoxFromStrings(&frame_, open_text::kMemoryFull, 0, ui::kMbOk);
        return false;
    }
    // Works on a copy because the caller's request is const. Whatever the caller set, hasDataFile
    // is decided by ctdCast alone and activate is switched on.
    OpenRequest request = asked;
    request.hasDataFile = !asked.ctdCast;
    request.activate = true;
    ISessionWindow* window = container_.OpenSessionWindow(request);
    // No message is shown here; the caller only sees false.
    if (!window) return false;
    Session* session = window->GetSession();
    if (request.ctdCast) {
        // The casts go into the CTD window, which need not be the last one.
        const int ctd = container_.CtdWindowIndex();
        // Without a CTD window the last window is activated.
        container_.Activate(ctd >= 0 ? ctd : container_.GetCount() - 1);
        container_.UpdateLayout();
        frame_.UpdateLayout();
        return true;
    }
    // Passes the address of the record inside the session, so it is good only as long as that
    // session exists.
    if (session) app_.SetCurrentSiteInfo(&session->Transect().siteInfo);
    app_.AddRecentFile(request.path);
    if (session) app_.SetDataFormatVersion(session->SystemInfo().definitionVersion);
    // Takes the last window to be the one just opened. RunSmbaResults uses the same index for its
    // dialog.
    container_.Activate(container_.GetCount() - 1);
    container_.UpdateLayout();
    frame_.UpdateLayout();
    // A window without a session still counts as opened; it just has no results to run.
    if (!session) return true;
    if (session->isLoopTest) RunLoopResults(*session);
    // The results run before OpenFile returns. LoadSmbaMethodFile depends on this, because it
    // looks at smbaNextPending_ directly after the call.
    if (session->isSmbaTest) RunSmbaResults(*session);
    return true;
}

// Changes the coordinate system, track reference and composite tracks for the time of the dialog
// and restores all three afterwards. Without a dialog hook it leaves before anything is changed.
void FileOpener::RunLoopResults(Session& session) {
    const SessionDialogHooks& hooks = app_.SessionDialogs();
    if (!hooks.runLoopResults) {
        Log(LogLevel::Info, kOpenerLogTag, "loop results: the dialog is not available yet");
        return;
    }
    const SavedReferences saved = SaveReferences(session);
    ZtsValue enu;
    enu.SetShort(2);
    session.Transect().setup.SetValue(kSetupCoordinateSystem, enu);
    ForceBottomTrack(session);
    hooks.runLoopResults(&frame_, frame_.Catalog(), session);
    // Restored here because RestoreReferences leaves the coordinate system alone, and SMBA results
    // never change it.
    session.Transect().setup.SetValue(kSetupCoordinateSystem, saved.coordinateSystem);
    RestoreReferences(session, saved);
}

// Runs the dialog for one test file of a series and records in the members how the series goes on.
// The references are put back in both cases.
void FileOpener::RunSmbaResults(Session& session) {
    const SessionDialogHooks& hooks = app_.SessionDialogs();
    if (!hooks.runSmbaResults) {
        Log(LogLevel::Info, kOpenerLogTag, "SMBA results: the dialog is not available yet");
        return;
    }
    const SavedReferences saved = SaveReferences(session);
    ForceBottomTrack(session);
    std::string next;
    const int result =
        hooks.runSmbaResults(&frame_, frame_.Catalog(), session, container_.GetCount() - 1, &next);
    // A result of 1 asks for another test file, named in next. It is only noted here, so that
    // LoadSmbaMethodFile opens it after this OpenFile has returned and the calls do not nest.
    if (result == 1) {
        smbaNextPending_ = true;
        smbaNextFile_ = next;
    } else {
        // Any other result ends the series. From here on LoadSmbaMethodFile asks before it starts
        // again, and the collected records are averaged.
        smbaAnalysisDone_ = true;
        AverageSmbaResults();
    }
    RestoreReferences(session, saved);
}

// Averages the records of the test files and hands both means to the measurements that use the
// correction. Velocities 0.02, -1 and 0.04 with terms 0.01, 0.03 and 0.02 give mean A 0.03 over
// two records and mean B 0.02 over three.
void FileOpener::AverageSmbaResults() {
    // Each mean is taken over the records it sums: a record whose mean moving-bed
    // velocity is negative (no valid test) does not count for mean A.
    DynArray<SmbaResult>& records = app_.SmbaResults();
    double sumA = 0, sumB = 0;
    int countA = 0, countB = 0;
    for (int i = 0; i < records.GetCount(); ++i) {
        const SmbaResult& r = records[i];
        if (r.meanMovingBedVelocity >= 0) {
            sumA += r.meanMovingBedVelocity;
            ++countA;
        }
        sumB += r.correctionTerm;
        ++countB;
    }
    // True only when there are no records at all; the sessions then keep the correction they have.
    if (countA == 0 && countB == 0) return;
    // countA can be 0 although records exist, when every velocity is negative. Mean A is then 0
    // instead of a division by zero.
    const double meanA = countA ? sumA / countA : 0.0;
    const double meanB = countB ? sumB / countB : 0.0;
    for (int i = 0; i < container_.GetCount(); ++i) {
        ISessionWindow* w = container_.GetWindow(i);
        Session* s = w ? w->GetSession() : nullptr;
        // Test files themselves are left out, and so are measurements that are not locked or do
        // not have the correction applied.
        if (s && !s->isSmbaTest && s->locked && s->smbaCorrectionApplied)
            s->ComputeSmbaCorrection(meanA, meanB);
    }
}

// ---- the dialogs ----

std::vector<std::string> FileOpener::AskFiles(uint32_t descriptionId, const char* filter,
                                              const char* folderKey, bool multiple) {
    // The folder is kept in the settings under folderKey, so callers that pass the same key share
    // the remembered folder.
    VexLib::CollectionRef node = app_.Settings().Root().GetNode(kFilesNode);
    std::string folder = node.GetValue(folderKey, VexLib::Variant::Text("")).ToText();
    std::string shown = filter;
    // The part before the first bar goes into the translated description and the rest is kept:
    // "(*.ctd)|*.ctd|" becomes the description followed by "|*.ctd|". A filter without a bar is
    // replaced by the description alone.
    const size_t bar = shown.find('|');
    const std::string description = Localizer::LoadStringUtf8(
        descriptionId, bar == std::string::npos ? shown : shown.substr(0, bar));
    ui::OpenFileOptions ask;
    ask.title = Localizer::LoadStringUtf8(open_text::kSelectFiles);
    ask.filter = description + (bar == std::string::npos ? std::string() : shown.substr(bar));
    ask.initialFolder = folder;
    ask.multiple = multiple;
    std::vector<std::string> chosen = ui::AskOpenFileNames(&frame_, ask);
    // After a cancelled dialog the remembered folder stays as it was.
    if (chosen.empty()) return chosen;
    folder = std::filesystem::path(chosen.front()).parent_path().string();
    // One file from /data is remembered as "/data/", several as "/data". The test of the last
    // character keeps the root folder from getting a second slash.
    if (chosen.size() == 1 && !folder.empty() && folder.back() != '/') folder += '/';
    node.SetValue(folderKey, VexLib::Variant::Text(folder));
    return chosen;
}

std::vector<std::string> FileOpener::SortForOpening(std::vector<std::string> paths) {
    // UTF-8 byte order is the order of the code points, and so the UTF-16 code-unit
    // order for every text without characters above U+FFFF; those are compared as UTF-16.
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        return Utf8ToUtf16(a) < Utf8ToUtf16(b);
    });
    return paths;
}

void FileOpener::OpenDataFiles() {
    // The files are opened one after the other in sorted order. One that fails shows its message
    // and does not stop the others.
    for (const std::string& path :
         SortForOpening(AskFiles(open_text::kDataFiles, kDataFilter, kDefaultPathKey, true))) {
        OpenRequest request;
        request.path = path;
        OpenFile(request);
    }
}

void FileOpener::OpenGisShapeFile() {
    const std::vector<std::string> chosen =
        AskFiles(open_text::kGisFiles, "(*.shp)|*.shp|", kDefaultGisPathKey, true);
    if (chosen.empty()) return;
    ParameterCatalog& catalog = frame_.Catalog();
    // The map object is created at the first use and kept; later files are loaded into the same
    // one.
    if (!catalog.GetBackgroundMap()) catalog.SetBackgroundMap(std::make_unique<GisBackgroundMap>());
    // Only the first map is shown; its UTF-8 path is used as it stands.
    if (catalog.LoadGisMap(chosen.front()) != 0)
        LocalizerUi::MessageBox(
            &frame_, Localizer::LoadStringUtf8(open_text::kMapUnreadable, chosen.front()),
            Localizer::LoadStringUtf8(open_text::kWarningCaption), ui::kMbOk | ui::kMbIconWarning);
}

void FileOpener::OpenCtdFiles() {
    const std::vector<std::string> chosen =
        AskFiles(open_text::kCtdFiles, "(*.ctd)|*.ctd|", kDefaultPathKey, true);
    // The casts are opened in the order the dialog returned them, without the sorting used for
    // recordings. ctdLast marks the end of the group: for three files it is false, false, true.
    for (size_t i = 0; i < chosen.size(); ++i) {
        OpenRequest request;
        request.path = chosen[i];
        request.ctdCast = true;
        request.ctdLast = i + 1 == chosen.size();
        OpenFile(request);
    }
}

void FileOpener::LoadLoopMethodFile() {
    // Loop and SMBA tests exclude each other. As long as SMBA records exist no loop file can be
    // loaded; LoadSmbaMethodFile makes the opposite check.
    if (app_.SmbaResults().GetCount() > 0) {
        LocalizerUi::MessageBoxFromStrings(&frame_, open_text::kSmbaOpen,
                                           open_text::kWarningCaption, ui::kMbOk);
        return;
    }
    const std::vector<std::string> chosen =
        AskFiles(open_text::kDataFiles, kDataFilter, kDefaultPathKey, false);
    if (chosen.empty()) return;
    // The previous loop window is removed only after a file has been chosen, so cancelling the
    // dialog keeps it.
    if (ISessionWindow* loop = container_.GetLoopWindow()) container_.RemoveSessionWindow(loop);
    OpenRequest request;
    request.path = chosen.front();
    request.loopTest = true;
    OpenFile(request);
}

// Works through a whole SMBA series. Suppose the user chooses file A and its dialog asks for B:
// RunSmbaResults sets the pending flag, the loop runs again and opens B without a file dialog. If
// B ends the series, the flag stays false and the loop stops.
void FileOpener::LoadSmbaMethodFile() {
    do {
        if (smbaNextPending_) {
            // Cleared before OpenFile, because that call can set it again for a third file;
            // clearing it afterwards would lose that file.
            smbaNextPending_ = false;
            OpenRequest request;
            request.path = smbaNextFile_;
            request.smbaTest = true;
            OpenFile(request);
            // In a do loop, continue goes to the condition at the bottom, so the flag just set by
            // OpenFile is tested before another round.
            continue;
        }
        if (smbaAnalysisDone_) {
            if (LocalizerUi::MessageBoxFromStrings(&frame_, open_text::kSmbaRestart,
                                                   open_text::kWarningCaption,
                                                   ui::kMbYesNo) != ui::kIdYes)
                return;
            // The old records are dropped so that the new averages do not mix two analyses.
            app_.SmbaResults().RemoveAll();
        }
        if (container_.GetLoopWindow()) {
            LocalizerUi::MessageBoxFromStrings(&frame_, open_text::kLoopOpen,
                                               open_text::kWarningCaption, ui::kMbOk);
            return;
        }
        const std::vector<std::string> chosen =
            AskFiles(open_text::kDataFiles, kDataFilter, kDefaultPathKey, false);
        if (chosen.empty()) return;
        OpenRequest request;
        request.path = chosen.front();
        request.smbaTest = true;
        OpenFile(request);
    } while (smbaNextPending_);
}

bool FileOpener::ShowQuickStart() { return OpenQuickStartGuide(app_, &frame_); }

// Needs only the application and an owner window, so it can be used without a FileOpener. Either
// failure is shown to the owner and returned as false.
bool OpenQuickStartGuide(Application& app, ui::Window* owner) {
    const std::filesystem::path path =
        std::filesystem::path(app.GetProgramFolder()) / FileOpener::kQuickStartFile;
    // Checked before the desktop is asked, so that a missing guide gets its own message and is not
    // reported as a document no program could open.
    if (!OpenerIsRegularFile(path.string())) {
        LocalizerUi::MessageBox(
            owner, Localizer::LoadStringUtf8(open_text::kFileMissing, path.string()),
            Localizer::LoadStringUtf8(open_text::kErrorCaption), ui::kMbOk | ui::kMbIconWarning);
        return false;
    }
    if (ui::OpenWithDesktop(ui::DesktopTarget::Document, path.string())) return true;
    // No program of the desktop takes the document: said as for the manual.
    Log(LogLevel::Warning, kOpenerLogTag, "the desktop could not open %s", path.string().c_str());
    LocalizerUi::MessageBox(owner,
                            Localizer::LoadStringUtf8(open_text::kDesktopNotOpened, path.string()),
                            Localizer::LoadStringUtf8(open_text::kQuickStartCaption),
                            ui::kMbOk | ui::kMbIconWarning);
    return false;
}

}  // namespace tessaro
