// The application's settings tree ("AppSettings.conf") and the operations of the
// application object on it: load with the version check, save, language, recent
// files and reset. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/collection_data.h"

namespace tessaro {

// Whoever keeps display settings under the node "UiAdapter" (the parameter catalogue).
class IDisplaySettingsStore {
public:
    virtual void SaveSettings(VexLib::CollectionRef node) = 0;
    virtual void LoadSettings(VexLib::CollectionRef node) = 0;

protected:
    virtual ~IDisplaySettingsStore() = default;
};

class AppSettings {
public:
    static constexpr const char* kFolder = "Tessaro Dido";
    static constexpr const char* kFileName = "AppSettings.conf";
    static constexpr double kProductVersion = 4.2;
    static constexpr int kRecentFiles = 4;
    // Trees written before this version are dropped at load.
    static constexpr double kMinimumVersion = 3.3;

    // A program keeps its own rules: the oldest settings version it reads and how many
    // recent files it lists (the moving-boat program's by default).
    void SetRules(double minimumVersion, int recentFiles) {
        minimumVersion_ = minimumVersion;
        recentFiles_ = recentFiles;
    }
    int RecentFileCount() const { return recentFiles_; }

    VexLib::CollectionRef& Root() { return root_; }
    uint8_t AdminMode() const { return adminMode_; }
    void SetAdminMode(uint8_t level) { adminMode_ = level; }
    int DiagnosticsMode() const { return diagnosticsMode_; }
    void SetDiagnosticsMode(int mode) { diagnosticsMode_ = mode; }

    // Reads `path`, else `fallbackPath` (the copy beside the program); trees written
    // before the minimum version (3.3 unless SetRules says otherwise) are dropped. An empty path is skipped. When the file at
    // `path` exists but cannot be read, `problem` (when given) says why; the tree then
    // holds the fallback's settings or the defaults, and the next save replaces the
    // unreadable file. A missing file is no problem.
    // The unreadable file is then moved aside (KeepDamagedFile); DamagedCopy() names it
    // (empty when it could not be moved, and the next save replaces it).
    void LoadSettings(const std::string& path, const std::string& fallbackPath,
                      std::string* problem = nullptr);
    const std::string& DamagedCopy() const { return damagedCopy_; }
    // Stores the version and modes, lets `display` fill "UiAdapter", writes `path`
    // (nothing when it is empty). False when nothing was written.
    bool SaveSettings(const std::string& path, IDisplaySettingsStore* display);
    uint8_t GetLanguage();
    void SetLanguage(uint8_t language);
    // Puts the path first in "RecentFiles" (a repeat, ignoring case, moves up) and
    // keeps the newest (four unless SetRules says otherwise).
    void AddRecentFile(std::string_view path);
    // Empties the tree; display settings return to their defaults through `display`.
    void ResetSettings(IDisplaySettingsStore* display);
    // "ZipFilesPath", the folder for compressed measurements: added with the default
    // (the documents folder + "/Bravik Data/") when missing. False, and out empty, when
    // it is missing and there is no documents folder.
    bool GetZipFilesPath(std::string& out);
    void SetZipFilesPath(const std::string& folder);

private:
    VexLib::CollectionRef root_;
    std::string damagedCopy_;
    uint8_t adminMode_ = 0;
    int diagnosticsMode_ = 0;
    double minimumVersion_ = kMinimumVersion;
    int recentFiles_ = kRecentFiles;
};

}  // namespace tessaro
