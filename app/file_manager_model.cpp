/*
 * Lists the measurement files below a folder, carries the chosen ones as one text and checks the
 * paths that come back. ListMeasurementFiles walks the folders through ListFolder, which filters
 * names with IsMeasurementFileName and, on request, opens each file for its site name.
 * JoinChosenFiles writes the text that ParseChosenFiles takes apart. CheckChosenFile applies the
 * same extension filter to a path before it looks at the disk.
 */
#include "app/file_manager_model.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "base/file.h"
#include "base/localizer.h"
#include "base/text.h"
#include "base/time_base.h"
#include "catalogue/site_information.h"
#include "platform/kernel/files.h"
#include "records/measurement_file.h"
#include "records/zdff_file.h"

namespace tessaro {

namespace {

// The listed folder has depth 0. Files at depth 2 are listed but folders there are not entered:
// "day/a/x.tsd" is found, "day/a/b/x.tsd" is not.
constexpr int kMaxDepth = 2;  // day folders and one level below them

bool EndsWithNoCase(const std::string& text, const char* suffix) {
    const size_t n = std::char_traits<char>::length(suffix);
    // The length test comes first, so the pointer cannot land before the start of a short name.
    return text.size() >= n && CompareTextNoCase(text.c_str() + text.size() - n, suffix) == 0;
}

void ListFolder(const std::string& root, const std::string& relative, int depth, bool readSite,
                const std::string& extensions, std::vector<FileManagerEntry>& out) {
    const std::string folder = relative.empty() ? root : root + "/" + relative;
    platform::FolderSearch search;
    // A folder that cannot be opened is passed over; its files are missing from the listing
    // without any flag.
    if (!search.Open(folder, "*")) return;
    platform::FolderEntry e;
    // Subfolders are collected here and entered after the search is closed, so the recursion does
    // not hold one open search per level.
    std::vector<std::string> subfolders;
    while (search.Next(&e)) {
        if (e.info.isFolder) {
            if (depth < kMaxDepth) subfolders.push_back(e.name);
            continue;
        }
        if (!IsMeasurementFileName(e.name, extensions)) continue;
        FileManagerEntry entry;
        entry.path = folder + "/" + e.name;
        entry.name = e.name;
        entry.dayFolder = relative;
        entry.writeTime = e.info.writeTime;
        entry.size = e.info.size;
        if (readSite) entry.siteName = ReadMeasurementSiteName(entry.path);
        out.push_back(std::move(entry));
    }
    search.Close();
    for (const std::string& sub : subfolders)
        ListFolder(root, relative.empty() ? sub : relative + "/" + sub, depth + 1, readSite,
                   extensions, out);
}

}  // namespace

bool IsMeasurementFileName(const std::string& name, const std::string& extensions) {
    // The first item is the product's abbreviation, not an extension.
    size_t at = extensions.find('/');
    // In "TQL/.tsd/.tsdr" the slashes are at 3 and 8. The first round takes 8 - 3 - 1 = 4
    // characters from 4, ".tsd"; the second finds no further slash and takes the rest, ".tsdr".
    while (at != std::string::npos) {
        const size_t next = extensions.find('/', at + 1);
        const std::string extension = extensions.substr(
            at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        // An empty item, as after a trailing "/", would match every name and is therefore skipped.
        if (!extension.empty() && EndsWithNoCase(name, extension.c_str())) return true;
        at = next;
    }
    return false;
}

FileManagerListing ListMeasurementFiles(const std::string& folder, bool readSite,
                                        const std::string& extensions) {
    FileManagerListing listing;
    platform::PathInfo info;
    if (folder.empty() || !platform::GetPathInfo(folder, &info) || !info.isFolder) {
        listing.folderMissing = true;
        return listing;
    }
    ListFolder(folder, "", 0, readSite, extensions, listing.entries);
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const FileManagerEntry& a, const FileManagerEntry& b) {
                  // The folder's own files have an empty dayFolder and so come first. Names
                  // compare byte by byte, with capitals before small letters.
                  return a.dayFolder != b.dayFolder ? a.dayFolder < b.dayFolder : a.name < b.name;
              });
    return listing;
}

std::string ReadMeasurementSiteName(const std::string& path) {
    // The reader works on this file without owning it. Declared before the reader, the file is
    // destroyed after it on each way out.
    std::unique_ptr<File> file = OpenFileStream(path.c_str(), 0, platform::kShareRead);
    if (!file) return {};
    ZdffFileReader reader;
    if (!reader.Open(file.get(), false, true)) {
        reader.Close(true);
        return {};
    }
    std::string name;
    const uint16_t version = reader.Start().definitionVersion;
    for (const SectionEntry& indexed : reader.Index()) {
        if (indexed.marker != kZdffHeaderItem ||
            CompareTextNoCase(indexed.HeaderItemName().c_str(), kSiteItemName) != 0)
            continue;
        // The index entry is const and LoadPayload needs one it can fill, so it gets a copy.
        SectionEntry entry = indexed;
        if (!reader.LoadPayload(entry) || entry.payload.empty()) break;
        SiteInformation site(nullptr);
        std::u16string text;
        if (site.StoreBlock(entry.payload.data(), entry.payload.size(), true, true, version) &&
            site.GetField(kSiteName, text, version))
            name = Utf16ToUtf8(text);
        // Only the first site item counts. If its block cannot be stored or has no name, the
        // result stays empty and no later item is tried.
        break;
    }
    reader.Close(true);
    return name;
}

std::string JoinChosenFiles(const std::vector<std::string>& paths, bool compress) {
    std::string text;
    for (const std::string& p : paths) {
        if (!text.empty()) text += '|';
        text += p;
    }
    if (compress) text += kFileManagerZipMarker;
    return text;
}

ChosenFiles ParseChosenFiles(const std::string& text) {
    ChosenFiles chosen;
    std::string list = text;
    const std::string marker = kFileManagerZipMarker;
    // For "a|b[zip]" the last 5 of 8 characters match and "a|b" is left to split. A marker
    // elsewhere stays part of its path.
    if (list.size() >= marker.size() &&
        list.compare(list.size() - marker.size(), marker.size(), marker) == 0) {
        chosen.compress = true;
        list.resize(list.size() - marker.size());
    }
    size_t start = 0;
    // The start may equal the size: after the bar in "a|" it is 2, substr gives an empty text,
    // which is dropped, and the loop ends. An empty list ends the same way.
    while (start <= list.size()) {
        const size_t bar = list.find('|', start);
        const std::string path =
            list.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (!path.empty()) chosen.paths.push_back(path);
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return chosen;
}

bool CheckChosenFile(const std::string& path, std::string* reason, const std::string& extensions) {
    // The reason is written only on failure; on success the caller's text stays as it was.
    auto fail = [reason](const char* why) {
        if (reason) *reason = why;
        return false;
    };
    if (path.empty() || path.front() != '/') return fail("not an absolute path");
    if (!IsMeasurementFileName(path, extensions)) return fail("not a measurement file");
    platform::PathInfo info;
    if (!platform::GetPathInfo(path, &info)) return fail("no such file");
    if (info.isFolder) return fail("a folder");
    // GetPathInfo follows links; only a plain file may be opened or archived.
    std::error_code ec;
    // symlink_status looks at the link itself, so a link to a regular file is refused. An error
    // yields another type than regular and is refused too.
    if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::regular)
        return fail("not a regular file");
    return true;
}

std::string FileManagerDateText(int64_t writeTime) {
    // Zero or less counts as no time and leaves the column empty.
    if (writeTime <= 0) return {};
    CalendarTime c{};
    TimeToCalendar(FileTimeToTimeUs(UtcToLocalFileTime(writeTime)), &c);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", int(c.year), int(c.month),
                  int(c.day), int(c.hour), int(c.minute));
    return text;
}

std::string FileManagerSizeText(uint64_t size) {
    // Rounds up, so that a file of 1 byte shows "1 KB" and one of 1025 bytes "2 KB"; only an empty
    // file shows "0 KB".
    const uint64_t kb = (size + 1023) / 1024;
    return std::to_string(kb) + " KB";
}

}  // namespace tessaro
