// Files and folders over POSIX.
//
// Paths use "/" and are UTF-8. A file is hidden when its name begins with a dot.
// Sharing is advisory and only between our own opens: a file opened with no sharing
// at all holds an exclusive lock, every other open a shared one, so an unshared open
// is refused while the file is open elsewhere and the other way round.
// Failures answer false; the system error is left in errno and not kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

enum class FileMode {
    ReadExisting = 0,  // read; the file must exist
    CreateAlways = 1,  // read and write; an existing file is emptied
    OpenAlways = 2,    // read and write; created when missing
    CreateNew = 3,     // read and write; fails when the path exists
};

inline constexpr unsigned kShareRead = 1;   // others may read
inline constexpr unsigned kShareWrite = 2;  // others may write

// An owned file descriptor with a 64-bit position.
class FileHandle {
public:
    FileHandle() = default;
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // Only a regular file opens: a folder fails with errno EISDIR, a named pipe, socket
    // or device with EINVAL, and none of them blocks the call.
    bool Open(const std::string& path, FileMode mode, unsigned share);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    bool Read(void* buffer, uint32_t n, uint32_t* got);
    bool Write(const void* data, uint32_t n);  // true only when all n bytes went out
    bool Seek(uint64_t position);
    uint64_t Tell() const;      // 0 when closed
    uint64_t Size() const;      // 0 when closed
    bool Truncate();            // ends the file at the current position
    bool Flush();
    bool SetWriteTime(int64_t utcFileTime);

private:
    int fd_ = -1;
};

// What a path names: existence, kind, size and last-write time (UTC file time).
struct PathInfo {
    bool isFolder = false;
    uint64_t size = 0;
    int64_t writeTime = 0;
};
bool GetPathInfo(const std::string& path, PathInfo* info);

// Renames without replacing: fails when the target exists.
bool RenameNoReplace(const std::string& from, const std::string& to);
bool DeleteFile(const std::string& path);      // not a folder
bool MakeFolder(const std::string& path);      // the last level only
bool DeleteFolder(const std::string& path);    // must be empty
// 0 when the path is a folder that this process may make files in, as far as its
// permissions and the file system's mount say; otherwise why not, as an errno value
// (ENOTDIR: something else than a folder stands there). Creating a file can still fail.
int FolderWriteError(const std::string& path);

// Writes the bytes to a new file beside the path (a unique temporary name in the same
// folder), flushes it to the disk and renames it over the path, so that readers see the
// old file or the whole new one, never a part. The file gets the given mode (set on
// the open file, so the umask does not narrow it). False, with the temporary removed
// and the old file untouched, on any failure.
bool WriteFileAtomically(const std::string& path, const void* data, size_t n, unsigned mode = 0644);

// Wildcard match of a name: '*' any run, '?' one character, ASCII letters without
// case. "*.*" matches every name, with or without a dot.
bool MatchNamePattern(const std::string& pattern, const std::string& name);

// Writes every byte to a (possibly non-blocking) descriptor, waiting for room when the
// descriptor is full; false on any other write error.
bool WriteAllToDescriptor(int fd, const void* data, size_t n);

// One entry of a folder search.
struct FolderEntry {
    std::string name;
    PathInfo info;
};

// Lists the entries of one folder that match a pattern, never "." or "..".
class FolderSearch {
public:
    FolderSearch() = default;
    ~FolderSearch() { Close(); }
    FolderSearch(const FolderSearch&) = delete;
    FolderSearch& operator=(const FolderSearch&) = delete;

    bool Open(const std::string& folder, const std::string& pattern);
    bool Next(FolderEntry* entry);  // false when no entry is left
    void Close();

private:
    void* dir_ = nullptr;  // DIR*
    std::string folder_;
    std::string pattern_;
};

// Converts a wide path (UTF-32 wchar_t) to the UTF-8 form the system takes.
std::string WideToUtf8(const wchar_t* text);
std::wstring Utf8ToWide(const std::string& text);

}  // namespace platform
