// ArchiveCommands: the main frame's measurement archive. Ctrl+C and the archive
// button's "Compress Files" pack the files of the open measurements into a dated ".TQ"
// archive (the file manager's "[zip]" answer packs the files it names); "Decompress
// Files" closes the open measurements after asking, unpacks a chosen archive into a new
// folder beside it and opens its measurement files (data files first, then the first
// loop test, else the first SMBA test). What is packed and how is measurement/
// measurement_archive.h; this class adds the dialogs, the progress window and the
// messages of failures.
//
// Lifecycle: built by SessionCommands beside the file opener; Install sets the frame's
// hooks, Uninstall takes them back. User-interface thread only.
#pragma once

#include <string>
#include <vector>

namespace tessaro {

class Application;
class CMainFrame;
class FileOpener;
class SessionWindowContainer;

namespace archive_text {
inline constexpr uint32_t kCompressItem = 29085;
inline constexpr uint32_t kDecompressItem = 29086;
inline constexpr uint32_t kCompressing = 29088;
inline constexpr uint32_t kSaveTitle = 27237;
inline constexpr uint32_t kOpenTitle = 25312;
inline constexpr uint32_t kWriteFailed = 29972;
inline constexpr uint32_t kUnpackFailed = 29973;
inline constexpr uint32_t kMembersRefused = 29974;
inline constexpr uint32_t kMixedFolders = 29975;
inline constexpr uint32_t kCloseQuestion = 29976;
inline constexpr uint32_t kWarningCaption = 27068;
}  // namespace archive_text

class ArchiveCommands {
public:
    // The archive menu's commands (the hook's argument).
    static constexpr int kCompressCommand = 27389;
    static constexpr int kDecompressCommand = 27390;
    static constexpr const char* kFilter = "(*.TQ)|*.TQ|";

    ArchiveCommands(Application& app, CMainFrame& frame, SessionWindowContainer& container,
                    FileOpener& opener);
    ~ArchiveCommands();

    void Install();
    void Uninstall();

    // The files of the open measurements (each one's ".wsp" written first); empty, after
    // the warning, when their data files lie in different folders.
    std::vector<std::string> CollectFilesForArchive();
    // Asks where (the dated name in the first file's folder) and writes the archive;
    // true when it was written.
    bool CompressFiles(const std::vector<std::string>& files);
    // Unpacks the archive (asked for when path is empty) and opens its measurement
    // files; true when an archive was unpacked.
    bool DecompressArchive(const std::string& path = {});
    // The archive menu's choice: compress the open measurements, or close them (asked
    // first when any is open) and decompress.
    void RunMenuCommand(int command);

private:
    Application& app_;
    CMainFrame& frame_;
    SessionWindowContainer& container_;
    FileOpener& opener_;
    bool installed_ = false;
};

}  // namespace tessaro
