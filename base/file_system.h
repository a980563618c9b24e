// File-system helpers and folder searches, each in a wide form (name ending in W)
// and an 8-bit (UTF-8) form. Paths use "/". Entry stamps are in the time base
// (microseconds since 2000-01-01 local time, with the offset taken at start-up).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/text.h"
#include "platform/kernel/files.h"

namespace tessaro {

// Moves without replacing an existing target; true when moved.
bool MoveFileRawW(const wchar_t* from, const wchar_t* to);
bool MoveFileRaw(const char* from, const char* to);
int MovePathW(const wchar_t* from, const wchar_t* to);  // 1 moved, 0 not
int MovePath(const char* from, const char* to);
// Moves a file that could not be read out of the way of the file that replaces it:
// "<path>.damaged", or "<path>.damaged-2", -3, ... when that is taken, never replacing
// anything. The name it now has; empty when it could not be moved.
std::string KeepDamagedFile(const std::string& path);
int RemoveFileW(const wchar_t* path);                   // 1 deleted
int RemoveFile(const char* path);
int FileExistsW(const wchar_t* path);                   // 1 for an existing non-folder
int FileExists(const char* path);
int FolderExistsW(const wchar_t* path);                 // 1 for an existing folder
int FolderExists(const char* path);
int CreateFolderW(const wchar_t* path);                 // 1 created (last level only)
int CreateFolder(const char* path);
int RemoveFolderW(const wchar_t* path);                 // 1 removed (must be empty)
int RemoveFolder(const char* path);

struct FileEntryW {
    std::wstring name;
    int64_t time = 0;   // last write, time base
    uint32_t size = 0;  // low 32 bits of the size
};

struct FileEntry {
    HeapText name;
    int64_t time = 0;
    uint64_t size = 0;
};

// A search of one folder. Open lists the entries that match a pattern ("*.*", or
// an empty pattern, lists every name; '*' and '?' match without ASCII case) and
// Next skips folders; OpenFolders lists the folders only. Open answers null when
// nothing matches. "." and ".." are never reported.
template <class Entry, class Char>
class BasicFileSearch {
public:
    static std::unique_ptr<BasicFileSearch> Open(const Char* folder, const Char* pattern);
    static std::unique_ptr<BasicFileSearch> OpenFolders(const Char* folder);
    bool Next(Entry* entry);  // false when no entry is left
    void Close() { search_.Close(); }

private:
    bool NextMatch();
    platform::FolderSearch search_;
    platform::FolderEntry pending_;
    bool first_ = true;
    bool foldersOnly_ = false;
};

using FileSearchW = BasicFileSearch<FileEntryW, wchar_t>;
using FileSearch = BasicFileSearch<FileEntry, char>;

// The entry of the first match of a path, which may hold wildcards in its last level.
bool GetFileInfoW(const wchar_t* path, FileEntryW* entry);
bool GetFileInfo(const char* path, FileEntry* entry);

// The per-user application-data folder (else the documents folder) with folder and
// subfolder below it, each level created when missing. Empty when a level cannot be
// made or a name is not a single plain level; there is no shared fallback.
std::string GetAppDataFolderA(const char* folder, const char* subfolder);

}  // namespace tessaro
