// The per-user special folders.
#pragma once

#include <string>

namespace platform {

// The user's home folder ($HOME, else the password database); empty when unknown.
std::string HomeFolder();

// The per-user application-data folder: $XDG_DATA_HOME when it is an absolute path,
// else ~/.local/share. Empty when no home is known. Not created here.
std::string AppDataFolder();

// The per-user cache folder: $XDG_CACHE_HOME when it is an absolute path, else
// ~/.cache. Empty when no home is known. Not created here.
std::string CacheFolder();

// The user's documents folder: XDG_DOCUMENTS_DIR from the environment or from
// ~/.config/user-dirs.dirs (or $XDG_CONFIG_HOME/user-dirs.dirs), else ~/Documents.
std::string DocumentsFolder();

// The folder that holds the running program (from /proc/self/exe); empty when unknown.
std::string ProgramFolder();

// Creates every missing level of an absolute folder path, private to the user
// (mode 0700 for levels made here); true when the folder exists afterwards.
bool MakeFolderPath(const std::string& path);

}  // namespace platform
