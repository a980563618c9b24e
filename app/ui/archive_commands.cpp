/*
 * Packs the files of open measurements into one archive, and turns an archive back into open
 * measurements. Two hooks on the main frame are the way in: one compresses directly, the other
 * passes a menu command on. Compressing gathers the files, asks for a name and writes under the
 * status dialog; decompressing unpacks and hands the resulting files to the file opener. Both
 * directions report failures in message boxes and return false when the user cancels. The opener's
 * default path in the settings is shared state that decompressing reads and moves.
 */
#include "app/ui/archive_commands.h"

#include <filesystem>

#include "app/file_manager_model.h"
#include "app/ui/application.h"
#include "app/ui/file_opener.h"
#include "app/ui/main_frame.h"
#include "app/ui/session_window_container.h"
#include "base/localizer.h"
#include "base/log.h"
#include "base/text.h"
#include "base/ui/localizer_ui.h"
#include "measurement/measurement_archive.h"
#include "measurement/session.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr const char* kArchiveLogTag = "archive";

// The separator is added only once the text is non-empty, so "a" and "b" give "a, b" and an empty
// list gives "".
std::string Joined(const std::vector<std::string>& names) {
    std::string all;
    for (const std::string& n : names) all += (all.empty() ? "" : ", ") + n;
    return all;
}

}  // namespace

// Keeps references only, so all four objects must outlive this one; the frame is still used by the
// destructor.
ArchiveCommands::ArchiveCommands(Application& app, CMainFrame& frame,
                                 SessionWindowContainer& container, FileOpener& opener)
    : app_(app), frame_(frame), container_(container), opener_(opener) {}

// The hooks capture this, so they must be gone from the frame before the object is.
ArchiveCommands::~ArchiveCommands() { Uninstall(); }

void ArchiveCommands::Install() {
    // No text: the open measurements; else the file manager's "|"-joined files.
    frame_.SetHook(FrameOp::kCompressActiveFiles, [this](const std::string& text, int) {
        // Answers 1 only when an archive was written; an empty list, a cancelled dialog and a
        // failed write all answer 0.
        if (text.empty()) return CompressFiles(CollectFilesForArchive()) ? 1 : 0;
        return CompressFiles(ParseChosenFiles(text).paths) ? 1 : 0;
    });
    // Answers 1 whatever came of the command, even when the user cancelled it.
    frame_.SetHook(FrameOp::kArchiveMenu, [this](const std::string&, int command) {
        RunMenuCommand(command);
        return 1;
    });
    installed_ = true;
}

void ArchiveCommands::Uninstall() {
    // A second call does nothing, so the destructor after an explicit Uninstall cannot clear hooks
    // set by someone else in between.
    if (!installed_) return;
    installed_ = false;
    frame_.SetHook(FrameOp::kCompressActiveFiles, nullptr);
    frame_.SetHook(FrameOp::kArchiveMenu, nullptr);
}

std::vector<std::string> ArchiveCommands::CollectFilesForArchive() {
    std::vector<std::string> dataFiles;
    for (int i = 0; i < container_.GetCount(); ++i) {
        ISessionWindow* window = container_.GetWindow(i);
        Session* session = window ? window->GetSession() : nullptr;
        if (!session || !session->HasDataFilePath()) continue;
        // With the error code the check does not throw; a path that cannot be examined counts as
        // no file and the window is skipped.
        std::error_code ec;
        const std::string path = window->GetPath();
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        // Has to come before CollectArchiveFiles, so that the archive is put together from the
        // session's present state on disk.
        session->WriteWspFile(false, session->recordEnabled);
        dataFiles.push_back(path);
    }
    // Set when the data files lie in different folders. The list is then empty, which makes
    // CompressFiles return before its save dialog, so the warning is all the user sees.
    bool mixed = false;
    std::vector<std::string> files = CollectArchiveFiles(dataFiles, &mixed);
    if (mixed)
        LocalizerUi::MessageBoxFromStrings(&frame_, archive_text::kMixedFolders,
                                           archive_text::kWarningCaption,
                                           ui::kMbOk | ui::kMbIconWarning);
    return files;
}

bool ArchiveCommands::CompressFiles(const std::vector<std::string>& files) {
    if (files.empty()) return false;
    ui::SaveFileOptions ask;
    ask.title = Localizer::LoadStringUtf8(archive_text::kSaveTitle);
    ask.filter = kFilter;
    ask.suggestedName = ArchiveDefaultName(ArchiveLocalTime());
    // front() is valid because an empty list has already returned.
    ask.initialFolder = std::filesystem::path(files.front()).parent_path().string();
    ask.defaultExtension = "TQ";
    const std::string path = ui::AskSaveFile(&frame_, ask);
    if (path.empty()) return false;

    app_.ShowStatusById(archive_text::kCompressing, false, false, false);
    const std::string compressing = Localizer::LoadStringUtf8(archive_text::kCompressing);
    app_.StatusBridge().SetDetailText(compressing.c_str());
    const ArchiveWriteResult r = WriteArchive(files, path);
    // Hidden before the result is looked at, so that success and failure both close it and no
    // message box opens over a running status dialog.
    app_.StatusDialog().Dialog().Hide(false);
    if (!r.ok) {
        // A failed archive is removed and said to have failed, never left half-written.
        const std::string why = r.failedFile.empty() ? r.error : r.error + ": " + r.failedFile;
        Log(LogLevel::Warning, kArchiveLogTag, "%s: %s", path.c_str(), why.c_str());
        LocalizerUi::MessageBox(&frame_,
                                Localizer::LoadStringUtf8(archive_text::kWriteFailed, path, why),
                                Localizer::LoadStringUtf8(archive_text::kWarningCaption),
                                ui::kMbOk | ui::kMbIconWarning);
        return false;
    }
    Log(LogLevel::Info, kArchiveLogTag, "%zu files packed into %s", files.size(), path.c_str());
    return true;
}

bool ArchiveCommands::DecompressArchive(const std::string& given) {
    VexLib::CollectionRef node = app_.Settings().Root().GetNode(FileOpener::kFilesNode);
    std::string archive = given;
    if (archive.empty()) {
        ui::OpenFileOptions ask;
        ask.title = Localizer::LoadStringUtf8(archive_text::kOpenTitle);
        ask.filter = kFilter;
        ask.initialFolder =
            node.GetValue(FileOpener::kDefaultPathKey, VexLib::Variant::Text("")).ToText();
        const std::vector<std::string> chosen = ui::AskOpenFileNames(&frame_, ask);
        if (chosen.empty()) return false;
        archive = chosen.front();
    }
    // Stored before unpacking, so the next dialog starts beside this archive even if unpacking
    // fails. "/data/x.TQ" stores "/data/".
    node.SetValue(
        FileOpener::kDefaultPathKey,
        VexLib::Variant::Text(std::filesystem::path(archive).parent_path().string() + "/"));

    const ArchiveUnpackResult r = UnpackArchive(archive);
    const std::string caption = Localizer::LoadStringUtf8(archive_text::kWarningCaption);
    // Refused members are reported apart from failure: an archive can unpack well and still have
    // some, and both messages can appear in one run.
    if (!r.refused.empty())
        LocalizerUi::MessageBox(
            &frame_, Localizer::LoadStringUtf8(archive_text::kMembersRefused, Joined(r.refused)),
            caption, ui::kMbOk | ui::kMbIconWarning);
    if (!r.ok) {
        Log(LogLevel::Warning, kArchiveLogTag, "%s: %s", archive.c_str(), r.error.c_str());
        LocalizerUi::MessageBox(
            &frame_, Localizer::LoadStringUtf8(archive_text::kUnpackFailed, archive, r.error),
            caption, ui::kMbOk | ui::kMbIconWarning);
    }
    // The folder decides here, not r.ok: after a failure that still names a folder, the files
    // listed in the result are opened and the answer is true.
    if (r.folder.empty()) return false;
    node.SetValue(FileOpener::kDefaultPathKey, VexLib::Variant::Text(r.folder + "/"));

    for (const std::string& path : FileOpener::SortForOpening(r.dataFiles)) {
        OpenRequest request;
        request.path = path;
        opener_.OpenFile(request);
    }
    // One moving-bed test at most: the first loop test, else the first SMBA test.
    if (!r.loopFiles.empty()) {
        OpenRequest request;
        request.path = r.loopFiles.front();
        request.loopTest = true;
        opener_.OpenFile(request);
    } else if (!r.smbaFiles.empty()) {
        // Reached only without a loop test. When the archive holds both kinds, the SMBA files are
        // unpacked but not opened.
        OpenRequest request;
        request.path = r.smbaFiles.front();
        request.smbaTest = true;
        opener_.OpenFile(request);
        if (opener_.SmbaNextPending()) opener_.LoadSmbaMethodFile();
    }
    return true;
}

void ArchiveCommands::RunMenuCommand(int command) {
    if (command == kCompressCommand) {
        CompressFiles(CollectFilesForArchive());
        return;
    }
    // Any other command number is ignored.
    if (command != kDecompressCommand) return;
    // Any answer but Yes leaves before a window has been closed.
    if (container_.GetCount() > 0) {
        if (LocalizerUi::MessageBoxFromStrings(&frame_, archive_text::kCloseQuestion,
                                               archive_text::kWarningCaption,
                                               ui::kMbYesNo | ui::kMbIconWarning) != ui::kIdYes)
            return;
        // Takes window 0 each time because removal shifts the rest down; the loop relies on every
        // removal lowering the count.
        while (container_.GetCount() > 0) {
            container_.RemoveSessionWindow(container_.GetWindow(0));
            frame_.UpdateLayout();
        }
    }
    // The service is optional, hence the test before the call. It runs even when no window was
    // open, and before the archive is asked for.
    if (const FrameServices services = frame_.Services(); services.clearPostProcessingSummary)
        services.clearPostProcessingSummary();
    DecompressArchive();
}

}  // namespace tessaro
