#include "zcp/zfs_download.h"

#include <filesystem>

#include "base/data_folder.h"
#include "base/file.h"

namespace tessaro {

namespace fs = std::filesystem;

RecorderFetch FetchRecorderFile(ZfsClient& fileSystem, const std::string& folder,
                                const std::string& name) {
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
    fs::remove(part, ec);
    return RecorderFetch::Failed;
}

}  // namespace tessaro
