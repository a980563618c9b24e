/*
 * Opens files for the wide and the 8-bit stream class along one route: each Open passes a UTF-8
 * path to OpenPath, which checks path and mode before the platform handle is asked. The free
 * functions build a stream, open it and hand it over only when that worked.
 */
#include "base/file.h"

namespace tessaro {

bool FileStreamBase::OpenPath(const std::string& path, int mode, unsigned share) {
    // Closing first means that a rejected mode or an empty path also leaves the stream closed, not
    // on its former file.
    Close();
    if (mode < 0 || mode > 3 || path.empty()) return false;
    return file_.Open(path, static_cast<platform::FileMode>(mode), share);
}

bool FileW::Open(const wchar_t* path, int mode, unsigned share) {
    return OpenPath(platform::WideToUtf8(path), mode, share);
}

bool File::Open(const char* path, int mode, unsigned share, bool hidden) {
    (void)hidden;
    return OpenPath(path ? path : "", mode, share);
}

template <class F, class P>
static std::unique_ptr<F> OpenNew(P path, int mode, unsigned share) {
    auto file = std::make_unique<F>();
    if (!file->Open(path, mode, share)) return nullptr;
    return file;
}

std::unique_ptr<FileW> CreateFileStreamW(const wchar_t* path, unsigned share) {
    return OpenNew<FileW>(path, 1, share);
}
std::unique_ptr<File> CreateFileStream(const char* path, unsigned share) {
    return OpenNew<File>(path, 1, share);
}
std::unique_ptr<FileW> OpenFileStreamW(const wchar_t* path, int mode, unsigned share) {
    return OpenNew<FileW>(path, mode, share);
}
std::unique_ptr<File> OpenFileStream(const char* path, int mode, unsigned share) {
    return OpenNew<File>(path, mode, share);
}

}  // namespace tessaro
