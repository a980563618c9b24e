/*
 * Builds the list of files that go into one archive with a set of measurement files.
 * CollectArchiveFileList first makes sure that the data files share a folder, then lists them,
 * then looks for companions of each one. Additions go through AddOnce, so the folder scans
 * repeated for each data file list nothing twice. The path helpers work on the text alone and do
 * not touch the disk.
 */
#include "app/archive_files.h"

#include <algorithm>

#include "base/file_system.h"

namespace tessaro {

namespace {

void AddOnce(std::vector<std::string>& files, const std::string& path) {
    // Whole paths are compared: a name that only occurs inside another path
    // ("1.txt" in ".../CompassCal1.txt") is a file of its own.
    if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
}

// The files (no folders) of a folder whose names end in "." + extension.
void AddFolderFiles(std::vector<std::string>& files, const std::string& folder,
                    const char* extension) {
    const std::string pattern = std::string("*.") + extension;
    auto search = FileSearch::Open(folder.c_str(), pattern.c_str());
    // A folder that cannot be searched adds nothing and is not reported.
    if (!search) return;
    std::vector<std::string> found;
    FileEntry entry;
    while (search->Next(&entry))
        if (const char* name = entry.name.Get()) found.push_back(folder + "/" + name);
    // A stable order whatever the folder's own.
    std::sort(found.begin(), found.end());
    // Only this batch is sorted. Files already listed keep their places, so the order is by kind
    // of file first and by path within a kind.
    for (const std::string& f : found) AddOnce(files, f);
}

std::string WithoutExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last "/" belongs to a folder name: "/data/day.1/run" is returned unchanged,
    // while "/data/run.tsd" gives "/data/run".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

}  // namespace

std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string BaseNameOfPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The folder is cut off first, so its dots cannot count. Only the last extension goes:
    // "run.v2.tsd" gives "run.v2".
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

ArchiveFileList CollectArchiveFileList(const std::vector<std::string>& dataFiles) {
    ArchiveFileList result;
    if (dataFiles.empty()) return result;
    const std::string first = FolderOfPath(dataFiles.front());
    for (const std::string& path : dataFiles) {
        // Folders are compared as text, before anything is added, so the list is still empty when
        // this returns.
        if (FolderOfPath(path) != first) {
            result.differentFolders = true;
            return result;
        }
    }
    // All data files come first, ahead of the companions of even the first one.
    for (const std::string& path : dataFiles) AddOnce(result.files, path);
    for (const std::string& path : dataFiles) {
        const std::string stem = WithoutExtension(path);
        for (const char* extension : {".wsp", ".mat", ".snr", ".sum", ".vel"})
            if (FileExists((stem + extension).c_str())) AddOnce(result.files, stem + extension);
        const std::string folder = FolderOfPath(path);
        const std::string compass = folder + "/CompassCal";
        if (FolderExists(compass.c_str())) {
            AddFolderFiles(result.files, compass, "ccal");
            AddFolderFiles(result.files, compass, "txt");
        }
        const std::string systemTest = folder + "/SystemTest";
        if (FolderExists(systemTest.c_str())) AddFolderFiles(result.files, systemTest, "txt");
        AddFolderFiles(result.files, folder, "dis");
        AddFolderFiles(result.files, folder, "pdf");
    }
    return result;
}

}  // namespace tessaro
