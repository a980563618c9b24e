#include "zcp/zfs_download.h"

#include <cerrno>
#include <filesystem>

#include "base/data_folder.h"
#include "base/file.h"
#include "platform/kernel/files.h"

namespace tessaro {

namespace {

namespace fs = std::filesystem;

// How many other names are tried before a file counts as failed.
constexpr int kMaxNameTries = 1000;
constexpr int kCreateNew = 3;

// Opens the first "<target>.part[n]" that does not exist yet; its path goes to *part.
bool OpenNewPart(File& file, const std::string& target, std::string* part) {
    for (int n = 0; n < kMaxNameTries; ++n) {
        *part = target + ".part" + (n ? std::to_string(n) : std::string());
        // No sharing: nothing reads a file that is still arriving.
        if (file.Open(part->c_str(), kCreateNew, 0)) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// Moves the complete part to the first free name; the name kept goes to *kept.
bool PlaceWithoutReplacing(const std::string& part, const std::string& folder,
                           const std::string& name, std::string* kept) {
    for (int n = 0; n < kMaxNameTries; ++n) {
        const std::string candidate = n ? NumberedFileName(name, n) : name;
        if (!IsPlainFileName(candidate)) return false;
        if (platform::RenameNoReplace(part, folder + candidate)) {
            *kept = candidate;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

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

std::string NumberedFileName(const std::string& name, int n) {
    const size_t dot = name.find_last_of('.');
    const size_t cut = dot == std::string::npos || dot == 0 ? name.size() : dot;
    return name.substr(0, cut) + "(" + std::to_string(n) + ")" + name.substr(cut);
}

RecorderFetch FetchRecorderFile(ZfsClient& fileSystem, const std::string& folder,
                                const std::string& name, std::string* savedAs,
                                std::string* keptPartial) {
    if (keptPartial) keptPartial->clear();
    if (!IsPlainFileName(name)) return RecorderFetch::Refused;
    std::string part;
    bool ok = false;
    {
        File file;
        if (!OpenNewPart(file, folder + name, &part)) return RecorderFetch::Failed;
        // The read's running count shows on the status line only: listed every 100 ms it
        // would bury the lines of the files before it.
        IStatusHandler* status = fileSystem.ErrorHandler();
        if (status) status->SetStatusLogging(false);
        ok = fileSystem.ReadFileDefault(name.c_str(), file, 0);
        if (status) status->SetStatusLogging(true);
        ok = file.Flush() && ok;
    }
    std::string kept;
    if (ok && PlaceWithoutReplacing(part, folder, name, &kept)) {
        if (savedAs) *savedAs = kept;
        return RecorderFetch::Done;
    }
    std::error_code ec;
    const auto received = fs::file_size(part, ec);
    if (keptPartial && !ec && received > 0 && KeepPartial(part, folder + name, keptPartial))
        return RecorderFetch::Failed;
    fs::remove(part, ec);
    return RecorderFetch::Failed;
}

}  // namespace tessaro
