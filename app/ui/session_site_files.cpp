// Site-information template files (".siteinfo") of a session window and its shared
// open-file dialog. A template is a measurement file without samples that carries the
// site block; it is read back with the site block of another measurement file.
#include <filesystem>
#include <system_error>

#include "app/ui/application.h"
#include "app/ui/session_window.h"
#include "base/localizer.h"
#include "base/safe_file_name.h"
#include "base/text.h"
#include "platform/ui/file_dialog.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr char kSiteExtension[] = ".siteinfo";
// Versions up to and including 150 count as one group and higher ones as another;
// OpenSiteInformation only asks whether both sides fall in the same group.
constexpr uint16_t kNarrowSiteVersion = 150;

// The error_code overload keeps a failed query from throwing, so a missing or unreachable path
// simply gives false.
bool SiteFileIsRegular(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

}  // namespace

// Only the last extension counts, and it is compared case-sensitively: "a.siteinfo" comes back
// unchanged, while "a.txt" becomes "a.txt.siteinfo".
std::string SessionWindow::SiteInfoPath(const std::string& chosen) {
    const std::filesystem::path path = std::filesystem::path(chosen);
    if (path.extension().string() == kSiteExtension) return chosen;
    return chosen + kSiteExtension;
}

void SessionWindow::SaveSiteInformation() {
    const SiteInformation::Block block = session_->Transect().siteInfo.GetBlock();
    // With no site block to store, the save ends here before a dialog opens.
    if (block.empty()) return;
    ui::SaveFileOptions ask;
    ask.title = Localizer::LoadStringUtf8(session_text::kSaveTitle);
    ask.filter = Localizer::LoadStringUtf8(session_text::kSiteFilesDescription, "(*.siteinfo)") +
                 "|*.siteinfo|";
    // Offer the site's name, else the measurement's, never the filter's pattern.
    std::u16string site;
    session_->Transect().siteInfo.GetField(kSiteName, site,
                                           session_->SystemInfo().definitionVersion);
    ask.suggestedName = SuggestedFileName(
        {Utf16ToUtf8(site), std::filesystem::path(path_).stem().string()}, kSiteExtension);
    const std::string chosen = ui::AskSaveFile(this, ask);
    if (chosen.empty()) return;
    // The name is checked as the user gave it, before the extension is added, and the warning
    // shows its last path component only.
    if (FileNameHasWildcard(chosen)) {
        frontEnd_->Inform(session_text::kWildcardFileName, session_text::kWarningCaption, true,
                          std::filesystem::path(chosen).filename().string());
        return;
    }
    // The writer reports its own failures through the status handler.
    const std::string path = SiteInfoPath(chosen);
    if (!session_->CreateEmptyMeasurementFile(block.data(), block.size(), path))
        ReportStatusError(Status(), kSessionErrUnknown,
                          ("The site information file could not be written: " + path).c_str());
}

void SessionWindow::OpenSiteInformation() {
    std::string folder;
    std::vector<std::string> paths;
    // The final false asks for a single file, which is why only the first path is used below.
    if (!OpenFileDialog(this, Localizer::LoadStringUtf8(session_text::kSelectFiles),
                        "(*.siteinfo;*.siteinfo)|*.siteinfo;*.siteinfo|", folder, paths, false) ||
        paths.empty())
        return;
    const std::string& path = paths.front();
    if (!SiteFileIsRegular(path)) return;
    SiteInfoSummary summary;
    // A successful read also goes to a connected instrument and returns, so the version check
    // below explains failed reads only.
    if (session_->ReadSiteInfoFromDataFile(Utf8ToUtf16(path), summary, Status())) {
        if (session_->IsConnected()) session_->PutSiteInfoToInstrument(Status());
        return;
    }
    const uint16_t own = session_->SystemInfo().definitionVersion;
    // Own version 150 against a file's 160 brings the message; 160 against 170 does not, nor does
    // a file version of 0.
    if ((own <= kNarrowSiteVersion) != (summary.version <= kNarrowSiteVersion) &&
        summary.version != 0)
        frontEnd_->Inform(session_text::kSiteIncompatible, session_text::kWarningCaption, true, {});
}

// folder is both the starting folder and the result, and chosen files are appended to what paths
// already holds. Cancelling changes neither.
bool SessionWindow::OpenFileDialog(ui::Window* owner, const std::string& title,
                                   const std::string& filter, std::string& folder,
                                   std::vector<std::string>& paths, bool multiple) {
    ui::OpenFileOptions ask;
    ask.title = title;
    ask.filter = filter;
    ask.initialFolder = folder;
    ask.multiple = multiple;
    const std::vector<std::string> chosen = ui::AskOpenFileNames(owner, ask);
    if (chosen.empty()) return false;
    for (const std::string& path : chosen) paths.push_back(path);
    const std::filesystem::path parent = std::filesystem::path(chosen.front()).parent_path();
    folder = parent.string();
    // One file from "/data" gives "/data/", several give "/data". The empty test must precede
    // back(), since a bare file name has no parent.
    if (chosen.size() == 1 && !folder.empty() && folder.back() != '/') folder += '/';
    return true;
}

}  // namespace tessaro
