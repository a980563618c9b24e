// What the file manager shows and hands back, without its window: the measurement files
// below a folder (name, day folder, date, size and the site name stored in the file),
// the text in which the chosen files reach the main frame ("a|b", and "a|b[zip]" to
// compress them) and the check every returned path passes before it is opened or
// archived. Window-free; any thread (no shared state).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessaro {

// The extensions of the measurement files the file manager lists and the frame opens:
// the product's abbreviation, then each extension after a "/".
inline constexpr const char* kFileManagerExtensions = "TQL/.tsd/.tsdr";
// The stationary program's measurement files.
inline constexpr const char* kStationFileManagerExtensions = "TQL/.sta";
// The marker that ends the text when the files are to be compressed.
inline constexpr const char* kFileManagerZipMarker = "[zip]";

struct FileManagerEntry {
    std::string path;  // full path
    std::string name;  // file name
    std::string
        dayFolder;  // the folder that holds it, relative to the listed folder ("" for the folder itself)
    int64_t writeTime = 0;  // UTC file time (100 ns since 1601)
    uint64_t size = 0;
    std::string siteName;  // from the file's site block; empty when it has none
};

struct FileManagerListing {
    std::vector<FileManagerEntry> entries;  // by day folder, then name
    bool folderMissing = false;
};

// True for a name ending in one of the extensions of the text (letter case ignored).
bool IsMeasurementFileName(const std::string& name,
                           const std::string& extensions = kFileManagerExtensions);

// The measurement files in folder and in its subfolders down to two levels (day
// folders and one level below), sorted by day folder and name. Each file's site name
// is read from it unless readSite is false. Links are not followed.
FileManagerListing ListMeasurementFiles(const std::string& folder, bool readSite = true,
                                        const std::string& extensions = kFileManagerExtensions);

// The site name stored in a measurement file; empty when it cannot be read.
std::string ReadMeasurementSiteName(const std::string& path);

// The text the frame receives: the paths joined by "|", with "[zip]" at the end to
// compress them.
std::string JoinChosenFiles(const std::vector<std::string>& paths, bool compress);

struct ChosenFiles {
    std::vector<std::string> paths;  // the non-empty paths, in order
    bool compress = false;
};

// The frame's reading of the text: "[zip]" counts only at its end.
ChosenFiles ParseChosenFiles(const std::string& text);

// A returned path that may be opened or archived: an absolute path to an existing
// regular file with a measurement extension. False with the reason otherwise.
bool CheckChosenFile(const std::string& path, std::string* reason,
                     const std::string& extensions = kFileManagerExtensions);

// The date column's text ("YYYY-MM-DD hh:mm", UTC) and the size column's ("12 KB").
std::string FileManagerDateText(int64_t writeTime);
std::string FileManagerSizeText(uint64_t size);

}  // namespace tessaro
