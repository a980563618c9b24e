/*
 * Keeps the settings in one tree, root_, and holds two of its values, the admin and diagnostics
 * modes, in members as well. LoadSettings fills the tree and then takes the members from it;
 * SaveSettings puts the members back before it writes the file, so a changed mode enters the tree
 * only there. The other operations edit the tree directly, and their changes reach the disk with
 * the next SaveSettings.
 */
#include "app/app_settings.h"

#include "base/file_system.h"
#include "base/text.h"
#include "platform/kernel/folders.h"

namespace tessaro {

using VexLib::CollectionRef;
using VexLib::Variant;

void AppSettings::LoadSettings(const std::string& path, const std::string& fallbackPath,
                               std::string* problem) {
    root_.RemoveAll();
    std::string error;
    if (path.empty() || !root_.LoadFromFile(path, &error)) {
        damagedCopy_.clear();
        if (!path.empty() && FileExists(path.c_str())) {
            if (problem) *problem = error.empty() ? "unreadable" : error;
            // The next save writes the defaults in its place: it is kept beside them.
            damagedCopy_ = KeepDamagedFile(path);
        }
        // Entries read before the failure are not kept.
        root_.RemoveAll();
        if (!fallbackPath.empty() && !root_.LoadFromFile(fallbackPath)) root_.RemoveAll();
    }
    // The check covers the fallback's tree too. A tree without "ProductVersion" reads as 0 and is
    // dropped under the default minimum of 3.3, as is one with 3.2, while 4.2 stays. The modes are
    // read after this, so a dropped tree gives 0 for both.
    if (root_.GetValue("ProductVersion", Variant::Int(0)).ToDouble() < minimumVersion_)
        root_.RemoveAll();
    adminMode_ = static_cast<uint8_t>(root_.GetValue("AdminMode", Variant::UI1(0)).ToInt64());
    diagnosticsMode_ = static_cast<int>(root_.GetValue("DiagnosticsMode", Variant::Int(0)).ToInt64());
}

bool AppSettings::SaveSettings(const std::string& path, IDisplaySettingsStore* display) {
    root_.SetValue("ProductVersion", Variant::R8(kProductVersion));
    root_.SetValue("AdminMode", Variant::UI1(adminMode_));
    root_.SetValue("DiagnosticsMode", Variant::Int(diagnosticsMode_));
    CollectionRef ui = root_.GetNode("UiAdapter");
    if (display) display->SaveSettings(ui);
    // With an empty path the tree has still been updated, but the result is false.
    return !path.empty() && root_.SaveToFile(path);
}

uint8_t AppSettings::GetLanguage() {
    return static_cast<uint8_t>(root_.GetValue("Language", Variant::UI1(0)).ToInt64());
}

void AppSettings::SetLanguage(uint8_t language) { root_.SetValue("Language", Variant::UI1(language)); }

void AppSettings::AddRecentFile(std::string_view path) {
    CollectionRef recent = root_.GetNode("RecentFiles");
    for (int i = 0; i < recent.Count(); ++i) {
        if (CompareTextNoCase(recent.GetValueAt(i).ToText().c_str(), std::string(path).c_str()) == 0) {
            recent.RemoveAt(i);
            break;
        }
    }
    // The limit is applied after the insertion. With four allowed, A B C D plus "c" becomes c A B
    // D, in the new spelling, and plus E becomes E A B C. Trimming loops because a loaded list can
    // exceed the limit by more than one.
    recent.InsertAt(0, Variant::Text(path));
    while (recent.Count() > recentFiles_) recent.RemoveAt(recent.Count() - 1);
}

void AppSettings::ResetSettings(IDisplaySettingsStore* display) {
    root_.RemoveAll();
    CollectionRef ui = root_.GetNode("UiAdapter");
    if (display) display->LoadSettings(ui);
}

bool AppSettings::GetZipFilesPath(std::string& out) {
    out.clear();
    // Tests for the entry itself, not for its text: a stored empty folder is returned as it is,
    // with true.
    if (root_.FindIndex("ZipFilesPath") < 0) {
        const std::string documents = platform::DocumentsFolder();
        if (documents.empty()) return false;
        root_.SetValue("ZipFilesPath", Variant::Text(documents + "/Bravik Data/"));
    }
    out = root_.GetValue("ZipFilesPath", Variant::Text("")).ToText();
    return true;
}

void AppSettings::SetZipFilesPath(const std::string& folder) {
    root_.SetValue("ZipFilesPath", Variant::Text(folder));
}

}  // namespace tessaro
