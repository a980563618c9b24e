/*
 * Wraps POSIX calls for opening, reading, replacing, renaming and listing files, and converts
 * between wide and UTF-8 text. An open handle carries an advisory lock for its whole life, taken
 * before any emptying of the file. Reads and writes loop over partial transfers and interrupted
 * calls, so callers see a whole result or a failure. Folder listing pairs the name matcher with
 * the same stat conversion that path queries use, which in turn relies on the clock code for write
 * times.
 */
#include "platform/kernel/files.h"


#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/kernel/clock.h"

namespace platform {

bool FileHandle::Open(const std::string& path, FileMode mode, unsigned share) {
    Close();
    int flags = O_CLOEXEC;
    switch (mode) {
    case FileMode::ReadExisting: flags |= O_RDONLY; break;
    case FileMode::CreateAlways: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case FileMode::OpenAlways: flags |= O_RDWR | O_CREAT; break;
    case FileMode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    default: return false;
    }
    // Emptying must wait until the lock is ours, or an unshared owner loses its data.
    const bool truncate = (flags & O_TRUNC) != 0;
    // Without O_TRUNC the open itself changes no existing data; the ftruncate below empties the
    // file once the lock is held.
    flags &= ~O_TRUNC;
    // Opened without blocking, so that a named pipe or a device in a file's place cannot
    // hold the caller in open(2); only a regular file is kept.
    int fd = ::open(path.c_str(), flags | O_NONBLOCK, 0644);
    if (fd < 0) return false;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after close, which may change errno itself.
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    // Non-blocking mode was wanted for the open alone, so it is cleared here while the other
    // status flags are kept.
    const int status = fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    // Either share bit alone is enough for a shared lock, so two opens with kShareRead do not
    // refuse each other even when both write. LOCK_NB makes a conflict fail at once instead of
    // waiting. The lock goes away when the descriptor is closed.
    const int lock = (share & (kShareRead | kShareWrite)) == 0 ? LOCK_EX : LOCK_SH;
    if (flock(fd, lock | LOCK_NB) != 0 || (truncate && ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return false;
    }
    // Stored only after every check has passed, so a failed Open leaves the handle closed,
    // whatever it held before.
    fd_ = fd;
    return true;
}

void FileHandle::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// Reaching the end of the file is a success with *got below n; asking for 100 bytes with 30 left
// gives true and 30. After an error *got stays 0, although the position may already have moved
// past bytes that were read.
bool FileHandle::Read(void* buffer, uint32_t n, uint32_t* got) {
    if (got) *got = 0;
    if (fd_ < 0) return false;
    auto* p = static_cast<char*>(buffer);
    uint32_t done = 0;
    while (done < n) {
        ssize_t r = ::read(fd_, p + done, n - done);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) break;
        done += static_cast<uint32_t>(r);
    }
    if (got) *got = done;
    return true;
}

// A failure can come after some of the bytes were written, and the position has then moved by that
// amount.
bool FileHandle::Write(const void* data, uint32_t n) {
    if (fd_ < 0) return false;
    const auto* p = static_cast<const char*>(data);
    uint32_t done = 0;
    while (done < n) {
        ssize_t r = ::write(fd_, p + done, n - done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<uint32_t>(r);
    }
    return true;
}

// off_t is signed, so a position above INT64_MAX would turn negative in the cast. A position past
// the end is accepted and does not change the file size by itself.
bool FileHandle::Seek(uint64_t position) {
    if (fd_ < 0 || position > static_cast<uint64_t>(INT64_MAX)) return false;
    return lseek(fd_, static_cast<off_t>(position), SEEK_SET) >= 0;
}

uint64_t FileHandle::Tell() const {
    if (fd_ < 0) return 0;
    off_t pos = lseek(fd_, 0, SEEK_CUR);
    return pos < 0 ? 0 : static_cast<uint64_t>(pos);
}

uint64_t FileHandle::Size() const {
    struct stat st{};
    if (fd_ < 0 || fstat(fd_, &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

// With the position past the end this lengthens the file, and the gap reads as zeros.
bool FileHandle::Truncate() {
    if (fd_ < 0) return false;
    off_t pos = lseek(fd_, 0, SEEK_CUR);
    return pos >= 0 && ftruncate(fd_, pos) == 0;
}

bool FileHandle::Flush() { return fd_ >= 0 && fsync(fd_) == 0; }

bool FileHandle::SetWriteTime(int64_t utcFileTime) {
    if (fd_ < 0) return false;
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays
    times[1] = FileTimeToTimespec(utcFileTime);
    return futimens(fd_, times) == 0;
}

// The size the system gives for a folder describes its own bookkeeping, not its contents, so 0 is
// reported instead.
static void FillInfo(const struct stat& st, PathInfo* info) {
    info->isFolder = S_ISDIR(st.st_mode);
    info->size = info->isFolder ? 0 : static_cast<uint64_t>(st.st_size);
    info->writeTime = TimespecToFileTime(st.st_mtim);
}

// Links are followed, so a link to a folder counts as a folder and a dangling link as missing. A
// null info asks only whether the path exists.
bool GetPathInfo(const std::string& path, PathInfo* info) {
    struct stat st{};
    if (path.empty() || stat(path.c_str(), &st) != 0) return false;
    if (info) FillInfo(st, info);
    return true;
}

// The flag makes the check and the rename one step in the kernel. Only the two errors that can
// mean it is unsupported lead to the fallback; others, such as an existing target, are final.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the flag: a hard link refuses an existing target too.
    struct stat st{};
    // lstat looks at the link itself, so a link to a folder takes the hard-link way like a file.
    if (lstat(from.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        if (link(from.c_str(), to.c_str()) != 0) return false;
        // Both names exist for a moment between link and unlink. If the old name cannot be
        // removed, the new one is taken back so that the file keeps its original name.
        if (unlink(from.c_str()) != 0) {
            unlink(to.c_str());
            return false;
        }
        return true;
    }
    // A folder cannot be hard-linked; check, then rename (a small race remains).
    if (lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(from.c_str(), to.c_str()) == 0;
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t n, unsigned mode) {
    if (path.empty()) return false;
    std::string temp = path + ".XXXXXX";
    // mkostemp replaces the X's inside temp, so the string then holds the real name that the
    // rename and the clean-up need.
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fchmod(fd, mode_t(mode)) == 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (ok && done < n) {
        const ssize_t w = write(fd, bytes + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) ok = false;
        else done += size_t(w);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on a file with missing contents.
    ok = ok && fsync(fd) == 0;
    // close stands first in the condition so that it runs even when an earlier step failed.
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

// A link to a folder can be deleted here, since lstat sees the link and unlink removes only that.
bool DeleteFile(const std::string& path) {
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return unlink(path.c_str()) == 0;
}

bool MakeFolder(const std::string& path) { return mkdir(path.c_str(), 0755) == 0; }

bool DeleteFolder(const std::string& path) { return rmdir(path.c_str()) == 0; }

// Making an entry in a folder needs both write and search permission, hence W_OK with X_OK.
int FolderWriteError(const std::string& path) {
    struct stat st{};
    if (path.empty()) return ENOENT;
    if (stat(path.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    return access(path.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

static char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

static bool MatchFrom(const char* p, const char* n) {
    // Iterative wildcard match with one back-track point for the last '*'.
    const char* star = nullptr;
    // Where in the name the text after the last '*' was last tried.
    const char* resume = nullptr;
    while (*n) {
        if (*p == '*') {
            star = p++;
            resume = n;
        } else if (*p == '?' || (*p && LowerAscii(*p) == LowerAscii(*n))) {
            ++p;
            ++n;
        } else if (star) {
            // Lets the last '*' take one more character and retries. For "*ab" against "aab", 'b'
            // fails on the second 'a', so matching restarts at that 'a' and succeeds. Earlier
            // stars need no retry, because the last one can absorb whatever they would.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    // The name is used up, so the pattern matches only if nothing but stars was left in it.
    return *p == 0;
}

bool MatchNamePattern(const std::string& pattern, const std::string& name) {
    if (pattern.empty() || pattern == "*.*" || pattern == "*") return true;
    return MatchFrom(pattern.c_str(), name.c_str());
}

// An empty folder name means the current folder. Any search in progress is ended first, even if
// the new one then fails.
bool FolderSearch::Open(const std::string& folder, const std::string& pattern) {
    Close();
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    dir_ = dir;
    folder_ = folder.empty() ? "." : folder;
    pattern_ = pattern;
    return true;
}

// Entries come in the order the system returns them, unsorted. Links are followed first, so a link
// to a folder is reported as a folder; an entry that can no longer be examined is skipped. On
// false, *entry is left as it was.
bool FolderSearch::Next(FolderEntry* entry) {
    if (!dir_) return false;
    DIR* dir = static_cast<DIR*>(dir_);
    while (dirent* d = readdir(dir)) {
        std::string name = d->d_name;
        if (name == "." || name == ".." || !MatchNamePattern(pattern_, name)) continue;
        struct stat st{};
        // A dangling link is still an entry of the folder: report the link itself.
        if (fstatat(dirfd(dir), d->d_name, &st, 0) != 0 &&
            fstatat(dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        entry->name = std::move(name);
        FillInfo(st, &entry->info);
        return true;
    }
    return false;
}

void FolderSearch::Close() {
    if (dir_) {
        closedir(static_cast<DIR*>(dir_));
        dir_ = nullptr;
    }
}

std::string WideToUtf8(const wchar_t* text) {
    std::string out;
    if (!text) return out;
    for (; *text; ++text) {
        auto c = static_cast<uint32_t>(*text);
        // Surrogates and values above 0x10FFFF have no valid UTF-8 form, so each becomes the
        // replacement character U+FFFD.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // For example 0x20AC splits into 2, 0x02 and 0x2C, giving the bytes E2 82 AC.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::wstring Utf8ToWide(const std::string& text) {
    std::wstring out;
    size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        uint32_t c = 0xFFFD;
        // The leading bits give the sequence length: 110 means 2, 1110 means 3, 11110 means 4.
        // Length 0 marks a byte that cannot start a character.
        size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > text.size()) {
            ++i;  // a stray or cut byte stands for one replacement character
        } else {
            // The mask drops the length bits: for E2 82 AC it is 0x0F, leaving 2, and the loop
            // builds 0x82 and then 0x20AC.
            c = len == 1 ? b : (b & (0x7F >> len));
            bool ok = true;
            for (size_t k = 1; k < len; ++k) {
                auto cb = static_cast<unsigned char>(text[i + k]);
                if ((cb & 0xC0) != 0x80) ok = false;
                c = (c << 6) | (cb & 0x3F);
            }
            // Only the lead byte is consumed, so a valid character after it survives: C3 41 gives
            // U+FFFD and then 'A'.
            if (!ok) {
                c = 0xFFFD;
                len = 1;
            }
            i += len;
        }
        out += static_cast<wchar_t>(c);
    }
    return out;
}

bool WriteAllToDescriptor(int fd, const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                // The poll result is not needed, since the write is simply tried again after at
                // most 10 ms. There is no overall limit: the call lasts as long as the descriptor
                // stays full.
                pollfd pfd{fd, POLLOUT, 0};
                ::poll(&pfd, 1, 10);
                continue;
            }
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace platform
