// The files that belong to a set of measurement data files when they are compressed
// into one archive: each data file, its sidecar and exports beside it, the compass
// calibrations and system tests of its folder, and the summary texts and reports there.
// Every file is listed once. Measurements of different folders cannot go into one
// archive. Window-free; any thread.
#pragma once

#include <string>
#include <vector>

namespace tessaro {

struct ArchiveFileList {
    std::vector<std::string> files;  // in archive order
    bool differentFolders = false;   // the data files lie in more than one folder: no files
};

// The folder part of a path (without its last "/" and what follows; "" without one).
std::string FolderOfPath(const std::string& path);
// The file's base name: the text after the last "/" and before the last ".".
std::string BaseNameOfPath(const std::string& path);

// For the data files in order: the file, then those of its path with ".wsp", ".mat",
// ".snr", ".sum" and ".vel" that exist; the "*.ccal" and then "*.txt" files of the
// folder's "CompassCal", the "*.txt" files of its "SystemTest", and the folder's own
// "*.dis" and then "*.pdf" files. A file already in the list (the same full path) is
// not listed again.
ArchiveFileList CollectArchiveFileList(const std::vector<std::string>& dataFiles);

}  // namespace tessaro
