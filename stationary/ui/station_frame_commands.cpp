/*
 * Carries out the frame commands that open data files, connect to an instrument or pack files into
 * a zip. Install points the frame's hooks at this object, and a command ends in OpenDataFile,
 * NewConnection or CompressFiles. The open dialogs pass their paths one by one to OpenDataFile,
 * which checks each before asking the container for a window. The commands share the container's
 * list of windows, which StillOpen searches after steps during which the user may close one.
 */
#include "stationary/ui/station_frame_commands.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/file_manager_model.h"
#include "app/ui/application.h"
#include "app/ui/main_frame.h"
#include "base/localizer.h"
#include "base/log.h"
#include "base/ui/localizer_ui.h"
#include "measurement/measurement_archive.h"
#include "platform/kernel/memory.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/system.h"
#include "stationary/ui/station_session_window.h"
#include "zcp/device_scanner.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr const char* kStationFrameCommandsLogTag = "stations";

// The error_code overload makes a missing or unreadable path come back as false instead of
// throwing.
bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// Meant for a path that failed the regular-file test: a directory gets the folder text, and
// everything else, including a path whose status cannot be read, gets the missing-file text.
std::string station_open_text::NotAFileText(const std::string& path) {
    std::error_code ec;
    return Localizer::LoadStringUtf8(
        std::filesystem::is_directory(path, ec) ? kPathIsFolder : kFileMissing, path);
}

StationFrameCommands::StationFrameCommands(Application& app, CMainFrame& frame,
                                           StationWindowContainer& container)
    : app_(app), frame_(frame), container_(container) {
    // Asked at each open, not once here, so the limit in OpenDataFile follows the current load.
    memoryLoad_ = [] { return platform::MemoryLoadPercent(); };
}

StationFrameCommands::~StationFrameCommands() = default;

// Each hook captures this, so every FrameOp set here must also be in the list in Uninstall, or the
// frame would keep a callback into a destroyed object.
void StationFrameCommands::Install() {
    frame_.SetHook(FrameOp::kOpenFile, [this](const std::string& path, int) {
        return OpenDataFile(path, false, false);
    });
    frame_.SetHook(FrameOp::kOpenDataFiles, [this](const std::string&, int) {
        OpenMeasurementFiles();
        return 1;
    });
    frame_.SetHook(FrameOp::kOpenCtdFiles, [this](const std::string&, int) {
        OpenCtdFiles();
        return 1;
    });
    frame_.SetHook(FrameOp::kNewConnectionAuto,
                   [this](const std::string&, int) { return NewConnection(false) ? 1 : 0; });
    frame_.SetHook(FrameOp::kNewConnectionManual,
                   [this](const std::string&, int) { return NewConnection(true) ? 1 : 0; });
    // No text: the open measurements' files; else the file manager's "|"-joined files.
    frame_.SetHook(FrameOp::kCompressActiveFiles, [this](const std::string& text, int) {
        return CompressFiles(text.empty() ? CollectOpenFiles() : ParseChosenFiles(text).paths) ? 1
                                                                                               : 0;
    });
    installed_ = true;
}

void StationFrameCommands::Uninstall() {
    if (!installed_) return;
    installed_ = false;
    for (FrameOp op : {FrameOp::kOpenFile, FrameOp::kOpenDataFiles, FrameOp::kOpenCtdFiles,
                       FrameOp::kNewConnectionAuto, FrameOp::kNewConnectionManual,
                       FrameOp::kCompressActiveFiles})
        frame_.SetHook(op, nullptr);
}

StationSessionWindow* StationFrameCommands::ActiveWindow() {
    // The cast gives null for no window and for a window of another type, so callers test the
    // result before use.
    return dynamic_cast<StationSessionWindow*>(container_.GetWindow(container_.GetActiveIndex()));
}

// Compares addresses without dereferencing the argument, so it can be asked about a window that
// has already left the container.
bool StationFrameCommands::StillOpen(const IStationSessionWindow* window) {
    for (int i = 0; i < container_.GetCount(); ++i)
        if (container_.GetWindow(i) == window) return true;
    return false;
}

// ---- opening files ----

int StationFrameCommands::OpenDataFile(const std::string& path, bool intoActiveSession,
                                       bool lastOfGroup) {
    if (path.empty()) return 0;
    if (!IsRegularFile(path)) {
        LocalizerUi::MessageBox(&frame_, station_open_text::NotAFileText(path),
                                Localizer::LoadStringUtf8(station_open_text::kErrorCaption),
                                ui::kMbOk | ui::kMbIconWarning);
        return 0;
    }
    // The limit itself refuses: a load of 90 passes and 91 does not. An empty function turns the
    // check off.
    if (memoryLoad_ && memoryLoad_() >= kMemoryRefusePercent) {
        LocalizerUi::MessageBox(&frame_, kMemoryText, "", ui::kMbOk);
        LocalizerUi::MessageBoxFromStrings(&frame_, station_open_text::kMemoryFull, 0, ui::kMbOk);
        return 0;
    }
    StationOpenRequest request;
    request.path = path;
    request.openFile = true;
    request.activate = true;
    request.intoActiveSession = intoActiveSession;
    request.lastOfGroup = lastOfGroup;
    IStationSessionWindow* window = container_.OpenSessionWindow(request);
    if (!window) return 0;
    // A file loaded into the current session stays off the recent list; one opened for itself goes
    // on it, but only after the container returned a window.
    if (!intoActiveSession) app_.AddRecentFile(path);
    container_.Activate(container_.GetCount() - 1);
    container_.Refresh();
    frame_.UpdateLayout();
    return 1;
}

std::vector<std::string> StationFrameCommands::SortForOpening(std::vector<std::string> paths) {
    // Whole paths are compared, not bare names, so the folder counts first: /a/z.sta opens before
    // /b/c.sta.
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::string> StationFrameCommands::AskFiles(uint32_t descriptionId, const char* filter,
                                                        bool multiple) {
    // The replacement answers before any setting is read, so it neither uses nor changes the
    // remembered folder.
    if (askFiles) return askFiles(filter, multiple);
    VexLib::CollectionRef node = app_.Settings().Root().GetNode(kFilesNode);
    std::string folder = node.GetValue(kDefaultPathKey, VexLib::Variant::Text("")).ToText();
    const std::string shown = filter;
    // The part before the first bar goes into the localized description and the rest is kept, bar
    // included: "(*.sta)|*.sta|" gives "(*.sta)" and "|*.sta|". A filter must contain a bar, since
    // substr throws when the position is past the end.
    const size_t bar = shown.find('|');
    ui::OpenFileOptions ask;
    ask.title = Localizer::LoadStringUtf8(station_open_text::kSelectFiles);
    ask.filter = Localizer::LoadStringUtf8(descriptionId, shown.substr(0, bar)) + shown.substr(bar);
    ask.initialFolder = folder;
    ask.multiple = multiple;
    std::vector<std::string> chosen = ui::AskOpenFileNames(&frame_, ask);
    if (chosen.empty()) return chosen;
    folder = std::filesystem::path(chosen.front()).parent_path().string();
    // The folder is stored with a trailing slash: /data/x.sta gives /data/. The root already ends
    // in one, and a bare file name gives an empty folder, which is left empty.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    node.SetValue(kDefaultPathKey, VexLib::Variant::Text(folder));
    return chosen;
}

void StationFrameCommands::OpenMeasurementFiles() {
    DeviceScanner::Instance().Stop();
    // When the active window's session has an instrument file name, the file dialog is reached
    // only if the measurement is finished and neither continued from a file nor started. The order
    // matters for the message: a continued measurement is refused as such even when it is also
    // started. An unfinished one ends the command whether the user answers yes or no.
    if (StationSessionWindow* active = ActiveWindow();
        active && !active->GetStationSession()->instrumentFileName.empty()) {
        const StationStepMachine& steps = active->Steps();
        if (steps.continuedFromFile) {
            LocalizerUi::MessageBoxFromStrings(&frame_, station_open_text::kPreviousFileOpen, 0,
                                               ui::kMbOk);
            return;
        }
        if (steps.started) {
            LocalizerUi::MessageBoxFromStrings(&frame_, station_open_text::kAlreadyStarted, 0,
                                               ui::kMbOk);
            return;
        }
        if (!steps.finished) {
            if (LocalizerUi::MessageBoxFromStrings(&frame_, station_open_text::kContinueIncomplete,
                                                   0,
                                                   ui::kMbYesNo | ui::kMbIconWarning) == ui::kIdYes)
                active->ContinueFromFile(true);
            return;
        }
    }
    for (const std::string& path :
         SortForOpening(AskFiles(station_open_text::kStationFiles, kStationFilter, true)))
        OpenDataFile(path, false, false);
}

void StationFrameCommands::OpenCtdFiles() {
    const std::vector<std::string> chosen =
        AskFiles(station_open_text::kCtdFiles, kCtdFilter, true);
    // The files load in the order the dialog gave them. The last flag is set for the final index
    // alone: with three files, i = 2 gives 3 == 3.
    for (size_t i = 0; i < chosen.size(); ++i)
        OpenDataFile(chosen[i], true, i + 1 == chosen.size());
}

// ---- connections ----

StationSessionWindow* StationFrameCommands::NewConnection(bool manual) {
    StationOpenRequest request;
    request.path = StationWindowContainer::kNewConnection;
    auto* window = dynamic_cast<StationSessionWindow*>(container_.OpenSessionWindow(request));
    if (!window) return nullptr;
    // The connection pumps messages: a window the user closes meanwhile is only hidden
    // and deleted once this command is over.
    StationSessionWindow::BusyScope busy(*window);
    // A successful connection still counts as failed when the user closed the window meanwhile.
    // Such a window has left the container already, so only one still listed is closed here.
    if (!window->Connect(manual) || !StillOpen(window)) {
        if (StillOpen(window)) container_.CloseSessionWindow(window);
        frame_.UpdateLayout();
        return nullptr;
    }
    container_.Activate(container_.GetCount() - 1);
    window->SetFocus();
    container_.Refresh();
    frame_.UpdateLayout();
    // Setup runs once the window is active, and the check after it keeps a window closed during
    // setup from being returned.
    window->InitializeInstrument(true);
    return StillOpen(window) ? window : nullptr;
}

// ---- the zip archive ----

std::string StationFrameCommands::ArchiveName(const CalendarTime& local) {
    return ArchiveDefaultName(local, ".zip");
}

// Works in two passes: the first has the settings files written and notes the data files, the
// second looks for side files, so it runs after all the writing. A window without a session or
// without a file on disk adds nothing.
std::vector<std::string> StationFrameCommands::CollectOpenFiles() {
    std::vector<std::string> dataFiles;
    for (int i = 0; i < container_.GetCount(); ++i) {
        IStationSessionWindow* window = container_.GetWindow(i);
        StationSession* session = window ? window->GetStationSession() : nullptr;
        if (!session) continue;
        const std::string path =
            session->FilePath().empty() ? window->GetPath() : session->FilePath();
        if (!IsRegularFile(path)) continue;
        // The sidecar goes into the archive as closing would leave it: written after a
        // change only, never merely for the archive.
        if (!window->ContinuedFromFile() && !session->locked) window->WriteSettingsFile();
        dataFiles.push_back(path);
    }
    std::vector<std::string> files;
    // Two windows on the same file would list it twice; the search keeps the first occurrence and
    // so the order.
    for (const std::string& data : dataFiles)
        for (const std::string& f : CollectArchiveFiles({data}))
            if (std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
    return files;
}

bool StationFrameCommands::CompressFiles(const std::vector<std::string>& files) {
    // Nothing to pack ends without a dialog, and front() below needs at least one file.
    if (files.empty()) return false;
    std::string path;
    const std::string folder = std::filesystem::path(files.front()).parent_path().string();
    const std::string proposed = ArchiveName(clock ? clock() : ArchiveLocalTime());
    if (askSave) {
        path = askSave(folder, proposed);
    } else {
        ui::SaveFileOptions ask;
        ask.title = Localizer::LoadStringUtf8(station_open_text::kSaveTitle);
        ask.filter = "(*.zip)|*.zip";
        ask.suggestedName = proposed;
        ask.initialFolder = folder;
        ask.defaultExtension = "zip";
        path = ui::AskSaveFile(&frame_, ask);
    }
    // An empty path means the save dialog was cancelled, so no message is shown.
    if (path.empty()) return false;
    const ArchiveWriteResult r = WriteArchive(files, path, true);
    if (!r.ok) {
        // A failed archive is removed and said to have failed, never left half-written.
        const std::string why = r.failedFile.empty() ? r.error : r.error + ": " + r.failedFile;
        Log(LogLevel::Warning, kStationFrameCommandsLogTag, "%s: %s", path.c_str(), why.c_str());
        LocalizerUi::MessageBox(
            &frame_, Localizer::LoadStringUtf8(station_open_text::kArchiveFailed, path, why),
            Localizer::LoadStringUtf8(station_open_text::kWarningCaption),
            ui::kMbOk | ui::kMbIconWarning);
        return false;
    }
    const std::string where = std::filesystem::path(path).parent_path().string();
    // The archive is written by now, so a desktop that cannot open the folder is only logged and
    // the result stays true.
    if (openFolder) openFolder(where);
    else if (!ui::OpenWithDesktop(ui::DesktopTarget::Folder, where))
        Log(LogLevel::Info, kStationFrameCommandsLogTag, "the desktop could not open %s",
            where.c_str());
    return true;
}

}  // namespace tessaro
