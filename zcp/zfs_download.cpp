#include "zcp/zfs_download.h"

#include <filesystem>

#include "base/data_folder.h"
#include "base/file.h"

namespace tessaro {

namespace fs = std::filesystem;

namespace {

// Renames the part file to the first free "<target>[.<n>].partial"; false when none.
bool KeepPartial(const std::string& part, const std::string& target, std::string* kept) {
    for (int n = 0; n < 100; ++n) {
        const std::string name =
            target + (n == 0 ? std::string() : "." + std::to_string(n)) + ".partial";
        std::error_code ec;
        if (fs::exists(name, ec) || ec) continue;
        // Linking fails rather than replace a file that appeared meanwhile.
        fs::create_hard_link(part, name, ec);
        if (ec) continue;
        fs::remove(part, ec);
        *kept = name;
        return true;
    }
    return false;
}

}  // namespace

RecorderFetch FetchRecorderFile(ZfsClient& fileSystem, const std::string& folder,
                                const std::string& name, std::string* keptPartial) {
    if (keptPartial) keptPartial->clear();
    if (!IsPlainFileName(name)) return RecorderFetch::Refused;
    const std::string target = folder + name;
    const std::string part = target + ".part";
    bool ok = false;
    {
        File file;
        // Create always, no sharing.
        if (!file.Open(part.c_str(), 1, 0)) return RecorderFetch::Failed;
        ok = fileSystem.ReadFileDefault(name.c_str(), file, 0);
        ok = file.Flush() && ok;
    }
    std::error_code ec;
    if (ok) {
        fs::rename(part, target, ec);
        if (!ec) return RecorderFetch::Done;
    }
    const auto received = fs::file_size(part, ec);
    if (keptPartial && !ec && received > 0 && KeepPartial(part, target, keptPartial))
        return RecorderFetch::Failed;
    fs::remove(part, ec);
    return RecorderFetch::Failed;
}

}  // namespace tessaro
