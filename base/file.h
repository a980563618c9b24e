// Plain files as byte streams: FileW on a wide path with 32-bit positions, File on
// an 8-bit (UTF-8) path with 64-bit positions. Not for use by two threads at once.
//
// Open modes: 0 read an existing file; 1 read and write, always created (an existing
// file is emptied); 2 read and write, created when missing; 3 read and write, created
// only when nothing is at the path yet. Share bits: 1 others may
// read, 2 others may write (see platform/kernel/files.h for what sharing means here).
// A file that failed to open stays closed and may be opened again.
#pragma once

#include <cstdint>
#include <memory>

#include "base/streams.h"
#include "platform/kernel/files.h"

namespace tessaro {

// What FileW and File have in common.
class FileStreamBase : public IFileStream {
public:
    FileStreamBase() = default;
    ~FileStreamBase() override { Close(); }
    FileStreamBase(const FileStreamBase&) = delete;
    FileStreamBase& operator=(const FileStreamBase&) = delete;

    bool Write(const void* data, uint32_t n) override { return file_.Write(data, n); }
    bool Read(void* buffer, uint32_t n, uint32_t* got) override { return file_.Read(buffer, n, got); }
    bool IsEof() override { return Tell() >= GetSize(); }
    void Close() override { file_.Close(); }
    bool Flush() override { return file_.Flush(); }
    bool IsOpen() const { return file_.IsOpen(); }

    // Seeks to position, then ends the file there; false when the seek fails.
    virtual bool Truncate(uint64_t position) { return Seek(position) && file_.Truncate(); }

protected:
    bool OpenPath(const std::string& path, int mode, unsigned share);
    platform::FileHandle file_;
};

// Wide path; positions and sizes are cut to their low 32 bits.
class FileW : public FileStreamBase {
public:
    bool Open(const wchar_t* path, int mode, unsigned share);
    bool Seek(uint64_t position) override { return file_.Seek(position & 0xFFFFFFFFu); }
    uint64_t Tell() override { return file_.Tell() & 0xFFFFFFFFu; }
    uint64_t GetSize() override { return file_.Size() & 0xFFFFFFFFu; }
};

// 8-bit path; full 64-bit positions and sizes.
class File : public FileStreamBase {
public:
    // A hidden file is one whose name begins with a dot; the flag cannot hide any
    // other name and is accepted for the callers that ask for it.
    bool Open(const char* path, int mode, unsigned share, bool hidden = false);
    bool Seek(uint64_t position) override { return file_.Seek(position); }
    uint64_t Tell() override { return file_.Tell(); }
    uint64_t GetSize() override { return file_.Size(); }
};

// Open for reading and writing, always creating; null when that fails.
std::unique_ptr<FileW> CreateFileStreamW(const wchar_t* path, unsigned share);
std::unique_ptr<File> CreateFileStream(const char* path, unsigned share);
// Open with the given mode; null when that fails.
std::unique_ptr<FileW> OpenFileStreamW(const wchar_t* path, int mode, unsigned share);
std::unique_ptr<File> OpenFileStream(const char* path, int mode, unsigned share);

}  // namespace tessaro
