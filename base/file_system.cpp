/*
 * Moves, deletes, creates and looks up files and folders by turning wide or 8-bit paths into UTF-8
 * and calling the platform layer. A search splits its path into a folder and a name pattern, opens
 * the platform search and reads one match ahead, so a search without a match is never handed out.
 * Single lookups use the same split but accept a folder as well as a file.
 */
#include "base/file_system.h"

#include <cerrno>

#include "base/time_base.h"
#include "platform/kernel/folders.h"

namespace tessaro {

namespace {

// A null 8-bit text becomes an empty one here, so the callers below need no null check of their
// own.
std::string Utf8(const char* s) { return s ? s : ""; }
std::string Utf8(const wchar_t* s) { return platform::WideToUtf8(s); }

bool IsFolder(const std::string& path) {
    platform::PathInfo info;
    return platform::GetPathInfo(path, &info) && info.isFolder;
}

// Not the plain opposite of IsFolder: a path that cannot be looked up fails both tests.
bool IsFile(const std::string& path) {
    platform::PathInfo info;
    return platform::GetPathInfo(path, &info) && !info.isFolder;
}

void Fill(const platform::FolderEntry& from, FileEntryW* to) {
    to->name = platform::Utf8ToWide(from.name);
    to->time = UtcFileTimeToTimeUs(from.info.writeTime);
    // A file of 4294967301 bytes (4 GiB + 5) is reported as 5 here; the 8-bit entry keeps the full
    // size.
    to->size = static_cast<uint32_t>(from.info.size);
}

void Fill(const platform::FolderEntry& from, FileEntry* to) {
    to->name = from.name.c_str();
    to->time = UtcFileTimeToTimeUs(from.info.writeTime);
    to->size = from.info.size;
}

// Splits folder + "/" (when the folder is not empty and does not end with one) +
// pattern at its last "/" into the folder to open and the name pattern.
void SplitSearchPath(const std::string& folder, const std::string& pattern, std::string* dir,
                     std::string* name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += pattern.empty() ? "*.*" : pattern;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        *dir = ".";
        *name = path;
    } else {
        *dir = slash == 0 ? "/" : path.substr(0, slash);
        *name = path.substr(slash + 1);
    }
}

// A single plain level name: no separator, not "." or "..".
bool IsPlainLevel(const char* name) {
    if (!name || !*name) return false;
    const std::string s = name;
    return s != "." && s != ".." && s.find('/') == std::string::npos;
}

}  // namespace

bool MoveFileRawW(const wchar_t* from, const wchar_t* to) { return platform::RenameNoReplace(Utf8(from), Utf8(to)); }
bool MoveFileRaw(const char* from, const char* to) { return platform::RenameNoReplace(Utf8(from), Utf8(to)); }
int MovePathW(const wchar_t* from, const wchar_t* to) { return MoveFileRawW(from, to) ? 1 : 0; }
int MovePath(const char* from, const char* to) { return MoveFileRaw(from, to) ? 1 : 0; }

std::string KeepDamagedFile(const std::string& path) {
    for (int n = 1; n < 100; ++n) {
        // The names run from ".damaged" through ".damaged-2" up to ".damaged-99".
        const std::string kept = path + (n == 1 ? ".damaged" : ".damaged-" + std::to_string(n));
        if (platform::RenameNoReplace(path, kept)) return kept;
        // Only a taken name is worth another try. errno must be read before any other call can
        // change it.
        if (errno != EEXIST) break;
    }
    return {};
}
int RemoveFileW(const wchar_t* path) { return platform::DeleteFile(Utf8(path)) ? 1 : 0; }
int RemoveFile(const char* path) { return platform::DeleteFile(Utf8(path)) ? 1 : 0; }
int FileExistsW(const wchar_t* path) { return IsFile(Utf8(path)) ? 1 : 0; }
int FileExists(const char* path) { return IsFile(Utf8(path)) ? 1 : 0; }
int FolderExistsW(const wchar_t* path) { return IsFolder(Utf8(path)) ? 1 : 0; }
int FolderExists(const char* path) { return IsFolder(Utf8(path)) ? 1 : 0; }
int CreateFolderW(const wchar_t* path) { return platform::MakeFolder(Utf8(path)) ? 1 : 0; }
int CreateFolder(const char* path) { return platform::MakeFolder(Utf8(path)) ? 1 : 0; }
int RemoveFolderW(const wchar_t* path) { return platform::DeleteFolder(Utf8(path)) ? 1 : 0; }
int RemoveFolder(const char* path) { return platform::DeleteFolder(Utf8(path)) ? 1 : 0; }

template <class Entry, class Char>
bool BasicFileSearch<Entry, Char>::NextMatch() {
    // Entries of the wrong kind are passed over; the match stays in pending_ until Next copies it
    // out.
    while (search_.Next(&pending_)) {
        if (pending_.info.isFolder == foldersOnly_) return true;
    }
    return false;
}

template <class Entry, class Char>
std::unique_ptr<BasicFileSearch<Entry, Char>> BasicFileSearch<Entry, Char>::Open(const Char* folder,
                                                                                  const Char* pattern) {
    std::string dir, name;
    SplitSearchPath(Utf8(folder), Utf8(pattern), &dir, &name);
    std::unique_ptr<BasicFileSearch> search(new BasicFileSearch);
    if (!search->search_.Open(dir, name) || !search->NextMatch()) return nullptr;
    return search;
}

template <class Entry, class Char>
std::unique_ptr<BasicFileSearch<Entry, Char>> BasicFileSearch<Entry, Char>::OpenFolders(const Char* folder) {
    std::string dir, name;
    SplitSearchPath(Utf8(folder), "*.*", &dir, &name);
    std::unique_ptr<BasicFileSearch> search(new BasicFileSearch);
    // Must be set before NextMatch runs, or the read-ahead would stop at a file.
    search->foldersOnly_ = true;
    if (!search->search_.Open(dir, name) || !search->NextMatch()) return nullptr;
    return search;
}

template <class Entry, class Char>
bool BasicFileSearch<Entry, Char>::Next(Entry* entry) {
    // Open has already read the first match, so the first call only hands it out. With matches a
    // and b, the calls give a, then b, then false, and the last leaves the entry untouched.
    if (first_) {
        first_ = false;
    } else if (!NextMatch()) {
        return false;
    }
    Fill(pending_, entry);
    return true;
}

// The member functions are defined in this source file, so other files can link only to the pairs
// instantiated here.
template class BasicFileSearch<FileEntryW, wchar_t>;
template class BasicFileSearch<FileEntry, char>;

template <class Entry>
static bool FirstMatch(const std::string& path, Entry* entry) {
    // Without this check the split would turn the empty path into "*.*" and report some entry of
    // the current folder.
    if (path.empty()) return false;
    std::string dir, name;
    SplitSearchPath("", path, &dir, &name);
    platform::FolderSearch search;
    platform::FolderEntry found;
    // The name is empty when the path ends in "/": "/a/" splits into "/a" and "".
    if (name.empty() || !search.Open(dir, name) || !search.Next(&found)) return false;
    Fill(found, entry);
    return true;
}

bool GetFileInfoW(const wchar_t* path, FileEntryW* entry) { return FirstMatch(Utf8(path), entry); }
bool GetFileInfo(const char* path, FileEntry* entry) { return FirstMatch(Utf8(path), entry); }

std::string GetAppDataFolderA(const char* folder, const char* subfolder) {
    if (!IsPlainLevel(folder) || !IsPlainLevel(subfolder)) return {};
    std::string base = platform::AppDataFolder();
    // The documents folder steps in only when the base itself is missing or cannot be made; a
    // failure at a level below it gives an empty result.
    if (base.empty() || !platform::MakeFolderPath(base)) base = platform::DocumentsFolder();
    if (base.empty() || !platform::MakeFolderPath(base)) return {};
    std::string path = base + "/" + folder;
    if (!platform::MakeFolderPath(path)) return {};
    path += "/";
    path += subfolder;
    if (!platform::MakeFolderPath(path)) return {};
    return path;
}

}  // namespace tessaro
