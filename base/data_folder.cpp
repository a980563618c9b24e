#include "base/data_folder.h"

#include <cstdio>
#include <filesystem>

#include "platform/kernel/folders.h"

namespace tessaro {

namespace fs = std::filesystem;

std::string MakeFolderLevel(const std::string& above, const std::string& name) {
    const std::string path = above + name + "/";
    std::error_code ec;
    if (fs::is_directory(path, ec)) return path;
    if (fs::create_directory(path, ec) || fs::is_directory(path, ec)) return path;
    return above;
}

std::string MakeDatedDataFolder(const CalendarTime& date, const std::string& documents) {
    std::string base = documents.empty() ? platform::DocumentsFolder() : documents;
    if (base.empty()) return {};
    if (base.back() != '/') base += '/';
    // A user without a documents folder yet gets one: the recordings go nowhere else.
    std::error_code ec;
    if (!fs::is_directory(base, ec)) platform::MakeFolderPath(base);
    char day[32];
    std::snprintf(day, sizeof day, "%02d_%02d_%02d", int(date.year), int(date.month),
                  int(date.day));
    return MakeFolderLevel(MakeFolderLevel(base, kDataRootName), day);
}

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
    return true;
}

}  // namespace tessaro
