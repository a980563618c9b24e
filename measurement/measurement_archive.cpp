/*
 * Packs measurement files into a zip archive and unpacks such an archive into a new folder. For
 * writing, CollectArchiveFiles gathers the data files with what belongs to them and WriteArchive
 * stores them without folders, through a ".part" file that is renamed only when complete.
 * UnpackArchive first sums the member sizes and may refuse, then makes a folder that did not
 * exist, writes each acceptable member there and sorts the data files into lists for the caller.
 * Because members are stored flat, MemberSubfolder finds their subfolder again from the name
 * alone.
 */
#include "measurement/measurement_archive.h"

#include <sys/stat.h>
#include <unzip.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

#include "base/data_folder.h"
#include "base/text.h"

namespace tessaro {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSideExtensions[] = {".wsp", ".mat", ".snr", ".sum", ".vel"};
constexpr size_t kCopyBlock = 64 * 1024;

bool EndsWith(const std::string& text, const char* suffix) {
    // The length test comes first because size() - n would wrap around for a text shorter than the
    // suffix. The comparison is case-sensitive.
    const size_t n = std::char_traits<char>::length(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// A path without a separator lies in the current folder, given as ".".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The regular files of folder whose names end in one of the extensions, by name.
void AddFolderFiles(const std::string& folder, std::initializer_list<const char*> extensions,
                    std::vector<std::string>& out) {
    std::vector<std::string> found;
    std::error_code ec;
    // A folder that is missing or cannot be opened sets ec and simply adds no files.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        const std::string name = it->path().filename().string();
        for (const char* e : extensions)
            if (EndsWith(name, e)) {
                found.push_back(folder + "/" + name);
                break;
            }
    }
    // Directory order is unspecified; sorting the new names makes the member order repeatable.
    // Entries already in out keep their places.
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
}

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A file whose time cannot be read gets an all-zero date and is archived all the same.
zip_fileinfo MemberInfo(const std::string& path) {
    zip_fileinfo info{};
    std::error_code ec;
    const auto written = fs::last_write_time(path, ec);
    if (ec) return info;
    const auto system = std::chrono::file_clock::to_sys(written);
    const std::time_t t = std::chrono::system_clock::to_time_t(system);
    std::tm local{};
    if (!localtime_r(&t, &local)) return info;
    info.tmz_date.tm_sec = uInt(local.tm_sec);
    info.tmz_date.tm_min = uInt(local.tm_min);
    info.tmz_date.tm_hour = uInt(local.tm_hour);
    info.tmz_date.tm_mday = uInt(local.tm_mday);
    // The zip library counts months from 0 as std::tm does, but takes the full year, so only the
    // year is shifted: tm_year 124 becomes 2024.
    info.tmz_date.tm_mon = uInt(local.tm_mon);
    info.tmz_date.tm_year = uInt(local.tm_year + 1900);
    return info;
}

bool AddMember(zipFile zip, const std::string& path, const std::string& name) {
    FilePtr in(std::fopen(path.c_str(), "rb"));
    // Opened before the member is begun, so an unreadable file leaves no empty entry in the
    // archive.
    if (!in) return false;
    const zip_fileinfo info = MemberInfo(path);
    // The final 1 asks for the zip64 form, which a member of 4 GiB or more needs.
    if (zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 1) != ZIP_OK)
        return false;
    std::vector<char> block(kCopyBlock);
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(block.data(), 1, block.size(), in.get());
        if (n > 0 && zipWriteInFileInZip(zip, block.data(), unsigned(n)) != ZIP_OK) {
            ok = false;
            break;
        }
        // A short block means the end of the file or a read error, and ferror tells which. A file
        // of exactly two blocks takes a third read of 0 bytes, for which nothing is written.
        if (n < block.size()) {
            ok = !std::ferror(in.get());
            break;
        }
    }
    // The close stands left of && so that the member is closed even after a failed write.
    return zipCloseFileInZip(zip) == ZIP_OK && ok;
}

// Where a member goes inside the target folder ("" the folder itself).
const char* MemberSubfolder(const std::string& name) {
    // The reverse of what CollectArchiveFiles gathers from the two subfolders. A .ccal file is
    // placed by its extension alone, a .txt file also needs the prefix: "compasscal_1.txt" goes to
    // the compass folder, "notes.txt" stays at the top.
    if (EndsWith(name, ".ccal")) return kCompassCalFolder;
    if (EndsWith(name, ".txt")) {
        if (StartsWithNoCase(name.c_str(), "CompassCal")) return kCompassCalFolder;
        if (StartsWithNoCase(name.c_str(), "SystemTest")) return kSystemTestFolder;
    }
    return "";
}

// Writes the current member as a new file at path; a partial file is removed.
bool WriteMember(unzFile zip, const std::string& path) {
    // "x": the file must be new (never an existing file or a link).
    FilePtr out(std::fopen(path.c_str(), "wbx"));
    // Returns before the removal below, so when two members share a name, the second fails and the
    // first one's file stays.
    if (!out) return false;
    bool ok = unzOpenCurrentFile(zip) == UNZ_OK;
    if (ok) {
        std::vector<char> block(kCopyBlock);
        for (;;) {
            const int n = unzReadCurrentFile(zip, block.data(), unsigned(block.size()));
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0) break;
            if (std::fwrite(block.data(), 1, size_t(n), out.get()) != size_t(n)) {
                ok = false;
                break;
            }
        }
        // Closing checks the member's CRC once it was read to its end.
        ok = unzCloseCurrentFile(zip) == UNZ_OK && ok;
    }
    // Buffered data may only reach the disk on closing, so the result of fclose counts. release()
    // keeps the deleter from closing the file a second time.
    ok = std::fclose(out.release()) == 0 && ok;
    if (!ok) {
        std::error_code ec;
        fs::remove(path, ec);
    }
    return ok;
}

void Fail(ArchiveUnpackResult& r, const std::string& error) {
    r.ok = false;
    // The first error is kept, as later ones are often its consequences.
    if (r.error.empty()) r.error = error;
}

// A member written on a Unix host carries its file type in the high half of its external
// attributes; anything there but a regular file (a link, a device, a pipe) is refused.
// Members from other hosts carry no type and are plain files.
bool IsRegularFileMember(const unz_file_info64& info) {
    constexpr uLong kUnixHost = 3;
    // The high byte of the version field names the host system.
    if ((info.version >> 8) != kUnixHost) return true;
    const uLong type = (info.external_fa >> 16) & S_IFMT;
    // Type 0 means that the archiver stored only permissions. Mode 0100644 passes as a regular
    // file, 0120777 is a symbolic link and is refused.
    return type == 0 || type == S_IFREG;
}

// What the members that would be unpacked take, packed and unpacked, as the archive's
// entries give them; false when the member list cannot be read.
bool SumUnpackedMembers(unzFile zip, uint64_t& packed, uint64_t& unpacked) {
    packed = unpacked = 0;
    int status = unzGoToFirstFile(zip);
    while (status == UNZ_OK) {
        unz_file_info64 info{};
        std::string member;
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        // The first call gives the length of the name, the second fills a string of that length.
        member.resize(info.size_filename);
        if (unzGetCurrentFileInfo64(zip, &info, member.data(), uLong(member.size()), nullptr, 0,
                                    nullptr, 0) != UNZ_OK)
            return false;
        // Must stay the same test as in UnpackArchive, or the sums would not describe what gets
        // written.
        if (IsPlainFileName(member) && IsRegularFileMember(info)) {
            packed += info.compressed_size;
            unpacked += info.uncompressed_size;
        }
        status = unzGoToNextFile(zip);
    }
    // Only the end-of-list status proves that every member was counted; another status means the
    // list broke off.
    return status == UNZ_END_OF_LIST_OF_FILE;
}

std::string Megabytes(uint64_t bytes) {
    // Rounds up, so 1 byte shows as 1 MB and 1048577 bytes as 2 MB.
    return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
}

}  // namespace

// An empty text means the archive may be unpacked; otherwise the text is the reason for refusing
// it.
std::string ArchiveUnpackRefusal(uint64_t packed, uint64_t unpacked, uint64_t available) {
    if (unpacked > available)
        return "its files take " + Megabytes(unpacked) + " unpacked, more than the " +
               Megabytes(available) + " free in its folder";
    // Small archives are exempt from the ratio test through the floor. Dividing the unpacked size,
    // instead of multiplying the packed one, cannot overflow.
    if (unpacked > kArchiveRatioFloor && unpacked / kArchiveMaxRatio > packed)
        return "its files would unpack to " + Megabytes(unpacked) + " from " + Megabytes(packed) +
               ", far more than measurement files pack to";
    return {};
}

std::string ArchiveDefaultName(const CalendarTime& t) {
    return ArchiveDefaultName(t, kArchiveExtension);
}

std::string ArchiveDefaultName(const CalendarTime& t, const char* extension) {
    char name[64];
    // 7 March 2024, 14:05:09 becomes "2024.03.07_14.05.09". The zero padding makes names sort by
    // time.
    std::snprintf(name, sizeof name, "%d.%02d.%02d_%02d.%02d.%02d", int(t.year), int(t.month),
                  int(t.day), int(t.hour), int(t.minute), int(t.second));
    return name + std::string(extension);
}

CalendarTime ArchiveLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    CalendarTime c{};
    c.year = int16_t(local.tm_year + 1900);
    c.month = int8_t(local.tm_mon + 1);
    c.day = int8_t(local.tm_mday);
    c.hour = uint8_t(local.tm_hour);
    c.minute = uint8_t(local.tm_min);
    c.second = uint8_t(local.tm_sec);
    return c;
}

std::string ArchiveMemberName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> CollectArchiveFiles(const std::vector<std::string>& dataFiles,
                                             bool* mixedFolders) {
    if (mixedFolders) *mixedFolders = false;
    std::vector<std::string> files;
    if (dataFiles.empty()) return files;
    const std::string folder = FolderOf(dataFiles.front());
    for (const std::string& data : dataFiles) {
        // Folders are compared as text, so "data" and "./data" count as different. The flag lets
        // the caller tell this empty result from that of an empty input.
        if (FolderOf(data) != folder) {
            if (mixedFolders) *mixedFolders = true;
            return {};
        }
    }
    for (const std::string& data : dataFiles) {
        files.push_back(data);
        const size_t dot = data.find_last_of('.');
        const size_t slash = data.find_last_of("/\\");
        // A dot counts as the start of an extension only after the last separator: "run.1/data"
        // stays whole, "run.1/data.tsd" becomes "run.1/data".
        const std::string base =
            dot != std::string::npos && (slash == std::string::npos || dot > slash)
                ? data.substr(0, dot)
                : data;
        for (const char* e : kSideExtensions) {
            std::error_code ec;
            if (fs::is_regular_file(base + e, ec)) files.push_back(base + e);
        }
    }
    // These belong to the folder, not to a single data file, so they are gathered once after the
    // loop. The folder test above makes one folder stand for all data files.
    AddFolderFiles(folder + "/" + kCompassCalFolder, {".ccal", ".txt"}, files);
    AddFolderFiles(folder + "/" + kSystemTestFolder, {".txt"}, files);
    AddFolderFiles(folder, {".dis", ".pdf"}, files);
    return files;
}

std::string UniqueMemberName(const std::string& name, const std::vector<std::string>& taken) {
    const auto used = [&](const std::string& n) {
        return std::find(taken.begin(), taken.end(), n) != taken.end();
    };
    if (!used(name)) return name;
    const size_t dot = name.find_last_of('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    // Counting starts at 2: with "a.dis" taken the answer is "a_2.dis", then "a_3.dis". The loop
    // ends because the list of taken names is finite.
    for (size_t n = 2;; ++n) {
        const std::string candidate = stem + "_" + std::to_string(n) + extension;
        if (!used(candidate)) return candidate;
    }
}

ArchiveWriteResult WriteArchive(const std::vector<std::string>& files,
                                const std::string& archivePath, bool uniqueNames) {
    ArchiveWriteResult result;
    if (files.empty() || archivePath.empty()) {
        result.error = "nothing to archive";
        return result;
    }
    // All writing goes to the ".part" file, so an archive already at the target path stays intact
    // until the rename. A leftover part file is removed first.
    const std::string part = archivePath + ".part";
    std::error_code ec;
    fs::remove(part, ec);
    zipFile zip = zipOpen64(part.c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        result.error = "the archive cannot be created";
        return result;
    }
    bool ok = true;
    std::vector<std::string> names;
    for (const std::string& file : files) {
        std::string name = ArchiveMemberName(file);
        if (uniqueNames) name = UniqueMemberName(name, names);
        // The final name is recorded, so later files are also checked against names that were made
        // unique.
        names.push_back(name);
        if (!AddMember(zip, file, name)) {
            ok = false;
            result.failedFile = file;
            result.error = "the file cannot be added to the archive";
            break;
        }
    }
    // zipClose writes the archive's directory and frees the handle, so it runs after a failed
    // member too. Its own failure is reported only when there is no earlier error to hide.
    if (zipClose(zip, nullptr) != ZIP_OK && ok) {
        ok = false;
        result.error = "the archive cannot be written";
    }
    if (ok) {
        fs::rename(part, archivePath, ec);
        if (ec) {
            ok = false;
            result.error = "the archive cannot be written";
        }
    }
    if (!ok) fs::remove(part, ec);
    result.ok = ok;
    return result;
}

std::string ArchiveTargetFolder(const std::string& archivePath) {
    const size_t dot = archivePath.find_last_of('.');
    const size_t slash = archivePath.find_last_of('/');
    // An archive without an extension would give its own path as the folder, so "_files" is
    // appended.
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                 ? archivePath.substr(0, dot)
                                 : archivePath + "_files";
    for (int n = 1; n < 1000; ++n) {
        const std::string candidate = n == 1 ? stem : stem + "_" + std::to_string(n);
        std::error_code ec;
        // symlink_status does not follow links, so even a link to nothing counts as taken.
        if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
    }
    return {};
}

ArchiveUnpackResult UnpackArchive(const std::string& archivePath) {
    ArchiveUnpackResult r;
    std::error_code ec;
    // A named pipe or a device would hold the reader: only a regular file is opened.
    if (!fs::is_regular_file(archivePath, ec)) {
        r.error = "the archive is not a regular file";
        return r;
    }
    unzFile zip = unzOpen64(archivePath.c_str());
    if (!zip) {
        r.error = "the archive cannot be read";
        return r;
    }
    // Refused before anything is written: members that would fill the disk, or that
    // unpack to far more than any measurement packs from.
    uint64_t packed = 0, unpacked = 0;
    if (!SumUnpackedMembers(zip, packed, unpacked)) {
        unzClose(zip);
        r.error = "the archive's member list cannot be read";
        return r;
    }
    const fs::path parent = fs::path(archivePath).parent_path();
    const fs::space_info space = fs::space(parent.empty() ? fs::path(".") : parent, ec);
    // Free space that cannot be determined counts as 0, which refuses an archive with any content
    // to unpack.
    const uint64_t available = ec ? 0 : uint64_t(space.available);
    r.error = ArchiveUnpackRefusal(packed, unpacked, available);
    if (!r.error.empty()) {
        unzClose(zip);
        return r;
    }
    r.folder = ArchiveTargetFolder(archivePath);
    // create_directory answers false for a folder that already exists, so the members always go
    // into one made by this call.
    if (r.folder.empty() || !fs::create_directory(r.folder, ec)) {
        unzClose(zip);
        r.error = "no folder can be made for the archive";
        r.folder.clear();
        return r;
    }
    // Good until Fail says otherwise. A member that cannot be written clears it but the loop goes
    // on with the rest; a refused member is only listed.
    r.ok = true;
    std::vector<std::string> data;
    int status = unzGoToFirstFile(zip);
    while (status == UNZ_OK) {
        // The name is read at its stored length: the reader does not terminate a name
        // that fills the buffer it is given.
        unz_file_info64 info{};
        std::string member;
        bool read =
            unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK;
        if (read) {
            member.resize(info.size_filename);
            read = unzGetCurrentFileInfo64(zip, &info, member.data(), uLong(member.size()), nullptr,
                                           0, nullptr, 0) == UNZ_OK;
        }
        if (!read) {
            Fail(r, "the archive's member list cannot be read");
            break;
        }
        if (!IsPlainFileName(member) || !IsRegularFileMember(info)) {
            // Folders, parent references, absolute names, links and devices never reach
            // the disk.
            r.refused.push_back(member);
        } else {
            const std::string sub = MemberSubfolder(member);
            const std::string relative = sub.empty() ? member : sub + "/" + member;
            // The error is not looked at here: if the subfolder is missing, WriteMember fails and
            // the member is reported.
            if (!sub.empty()) fs::create_directory(r.folder + "/" + sub, ec);
            const std::string path = r.folder + "/" + relative;
            if (WriteMember(zip, path)) {
                r.written.push_back(relative);
                // Only top-level data files are offered for loading. "Loop_" and "Smba_" files get
                // their own lists in archive order; the others are sorted by path at the end.
                if (sub.empty() && (EndsWith(member, ".tsd") || EndsWith(member, ".tsdr"))) {
                    if (StartsWithNoCase(member.c_str(), "Loop_")) r.loopFiles.push_back(path);
                    else if (StartsWithNoCase(member.c_str(), "Smba_")) r.smbaFiles.push_back(path);
                    else data.push_back(path);
                }
            } else {
                r.failed.push_back(member);
                Fail(r, "the member " + member + " cannot be unpacked");
            }
        }
        status = unzGoToNextFile(zip);
    }
    if (status != UNZ_OK && status != UNZ_END_OF_LIST_OF_FILE)
        Fail(r, "the archive's member list cannot be read");
    unzClose(zip);
    std::sort(data.begin(), data.end());
    r.dataFiles = std::move(data);
    return r;
}

}  // namespace tessaro
