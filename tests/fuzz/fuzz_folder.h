// The folder of a harness's input files: one per process under the temporary folder,
// made on first use and removed at exit (kept alive until then).
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace tessaro {

inline const std::string& FuzzInputFolder(const char* prefix) {
    static const std::string* folder = [prefix] {
        const auto path = std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return new std::string(path.string());
    }();
    static const int cleanup = std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(*folder, ec);
    });
    (void)cleanup;
    return *folder;
}

}  // namespace tessaro
