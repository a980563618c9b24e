/*
 * Finds the user's home, data, cache and documents folders and the program's own folder, and
 * creates folder paths. Environment variables come first, then defaults under the home folder; for
 * documents, the user-dirs file is consulted in between. An empty string means that no folder
 * could be determined.
 */
#include "platform/kernel/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace platform {

// A relative value counts as unset, so results never depend on the current folder.
static std::string AbsoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    return (v && v[0] == '/') ? std::string(v) : std::string();
}

std::string HomeFolder() {
    std::string home = AbsoluteEnv("HOME");
    if (!home.empty()) return home;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    // pw_dir points into buf, so it is copied into the returned string before buf is freed.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

std::string AppDataFolder() {
    std::string dir = AbsoluteEnv("XDG_DATA_HOME");
    if (!dir.empty()) return dir;
    std::string home = HomeFolder();
    return home.empty() ? home : home + "/.local/share";
}

std::string CacheFolder() {
    std::string dir = AbsoluteEnv("XDG_CACHE_HOME");
    if (!dir.empty()) return dir;
    std::string home = HomeFolder();
    return home.empty() ? home : home + "/.cache";
}

// Reads XDG_DOCUMENTS_DIR="..." from a user-dirs file; "$HOME" at its start is the home.
static std::string DocumentsFromUserDirs(const std::string& file, const std::string& home) {
    std::ifstream in(file);
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    while (std::getline(in, line)) {
        // The key must start the line, which also passes over commented-out entries. The first
        // line that matches decides the result.
        if (line.compare(0, key.size(), key) != 0) continue;
        size_t end = line.find('"', key.size());
        if (end == std::string::npos) return {};
        std::string value = line.substr(key.size(), end - key.size());
        // With home "/home/u", "$HOME/Docs" becomes "/home/u/Docs".
        if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
        return value.empty() || value[0] != '/' ? std::string() : value;
    }
    return {};
}

std::string DocumentsFolder() {
    std::string dir = AbsoluteEnv("XDG_DOCUMENTS_DIR");
    if (!dir.empty()) return dir;
    std::string home = HomeFolder();
    if (home.empty()) return home;
    std::string config = AbsoluteEnv("XDG_CONFIG_HOME");
    if (config.empty()) config = home + "/.config";
    dir = DocumentsFromUserDirs(config + "/user-dirs.dirs", home);
    return dir.empty() ? home + "/Documents" : dir;
}

std::string ProgramFolder() {
    std::vector<char> buf(4096);
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    // readlink adds no terminator, so the string is built from the returned length.
    if (n <= 0) return {};
    std::string path(buf.data(), static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    // A program directly under the root, such as "/prog", would otherwise give an empty name.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Creates each level in turn: "/a/b" makes "/a" and then "/a/b". Existing levels are accepted, and
// levels already made stay if a later one fails.
bool MakeFolderPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    size_t pos = 1;
    for (;;) {
        size_t slash = path.find('/', pos);
        std::string level = path.substr(0, slash);
        if (mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    // EEXIST is also reported for a plain file, so the last level is checked to be a folder.
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
