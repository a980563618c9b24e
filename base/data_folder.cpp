/*
 * Makes the day folder level by level and finds unused file names, turning filesystem errors into
 * a fallback result: the folder above, or the base name unchanged.
 */
#include "base/data_folder.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/kernel/folders.h"

namespace tessaro {

namespace fs = std::filesystem;

std::string MakeFolderLevel(const std::string& above, const std::string& name) {
    const std::string path = above + name + "/";
    std::error_code ec;
    if (fs::is_directory(path, ec)) return path;
    // The second check accepts a folder that someone else made after the first one, for which
    // create_directory returns false.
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
    // The width is only a minimum, so 5 March 2024 gives "2024_03_05".
    std::snprintf(day, sizeof day, "%02d_%02d_%02d", int(date.year), int(date.month),
                  int(date.day));
    return MakeFolderLevel(MakeFolderLevel(base, kDataRootName), day);
}

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    // Read as unsigned, bytes from 0x80 up, as in UTF-8 names, are not negative and so pass the
    // control-character test.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
    return true;
}

std::string FreeFileBase(const std::string& folder, const std::string& base,
                         std::initializer_list<const char*> suffixes) {
    const auto taken = [&](const std::string& candidate) {
        std::error_code ec;
        // An error counts as taken, so an unreadable folder uses up every number and ends with the
        // plain base.
        for (const char* suffix : suffixes)
            if (std::filesystem::exists(std::filesystem::path(folder) / (candidate + suffix), ec) || ec)
                return true;
        return false;
    };
    if (!taken(base)) return base;
    for (int n = 2; n < 10000; ++n) {
        const std::string candidate = base + "_" + std::to_string(n);
        if (!taken(candidate)) return candidate;
    }
    return base;
}

}  // namespace tessaro
