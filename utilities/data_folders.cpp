/*
 * Builds a log name from the local time, makes the folders for it and opens the first free name,
 * adding a number when the plain one is taken.
 */
#include "utilities/data_folders.h"

#include <cstdio>
#include <filesystem>

namespace tessaro {

namespace {

namespace fs = std::filesystem;

}  // namespace

std::string TerminalLogName(const CalendarTime& t) {
    char name[48];
    std::snprintf(name, sizeof name, "%04d%02d%02d_%02d%02d%02d.txt", int(t.year), int(t.month),
                  int(t.day), int(t.hour), int(t.minute), int(t.second));
    return name;
}

bool OpenTerminalLog(File& file, const CalendarTime& localTime, const std::string& documents,
                     std::string* path) {
    // Closed first so that the early returns leave no earlier log open.
    file.Close();
    const std::string day = MakeDatedDataFolder(localTime, documents);
    if (day.empty()) return false;
    const std::string folder = MakeFolderLevel(day, kLogFolderName);
    std::string name = TerminalLogName(localTime);
    const std::string stem = name.substr(0, name.size() - 4);
    // The first try uses the plain name, then "_2" up to "_999" follow.
    for (int n = 1; n < 1000; ++n) {
        if (n > 1) name = stem + "_" + std::to_string(n) + ".txt";
        const std::string candidate = folder + name;
        std::error_code ec;
        // The link itself is examined, not its target, so a dangling link also counts as taken.
        if (fs::exists(fs::symlink_status(candidate, ec))) continue;
        // Mode 2 creates the file when missing; it was checked to be missing just before.
        if (!file.Open(candidate.c_str(), 2, 0)) return false;
        if (file.GetSize() != 0) {  // someone else made it meanwhile
            file.Close();
            continue;
        }
        if (path) *path = candidate;
        return true;
    }
    return false;
}

}  // namespace tessaro
