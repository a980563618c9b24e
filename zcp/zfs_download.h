// Fetching one file of the instrument's recorder into a folder of the PC: the file is
// read into a new "<folder><name>.part" (the first of "<name>.part", "<name>.part1", ...
// that does not exist) and, once complete, moved to "<folder><name>", so a failed or
// cancelled file leaves nothing behind unless the caller keeps what arrived. Only a plain name (IsPlainFileName) is fetched:
// the name comes from the instrument and must not reach outside the folder.
//
// Nothing already in the folder is emptied or replaced: the names come from the
// instrument, so a listing of "a.part" and then "a" must keep both, and a file of the
// same name from an earlier download stays as it is. A name that is taken puts the new
// file under the first free "<stem>(1)<ext>", "<stem>(2)<ext>", ...
//
// User-interface thread; the client is borrowed.
#pragma once

#include <string>

#include "zcp/zfs_client.h"

namespace tessaro {

enum class RecorderFetch { Done, Refused, Failed };

// folder ends in '/'. *savedAs (when given) gets the name the file was kept under. With
// keptPartial, a read that fails or is cancelled after some bytes arrived keeps them as
// "<name>.partial" (or "<name>.<n>.partial" when that name is taken; nothing is
// replaced) and names that file there; without it, or when nothing arrived, the part
// file is removed and keptPartial is emptied.
RecorderFetch FetchRecorderFile(ZfsClient& fileSystem, const std::string& folder,
                                const std::string& name, std::string* savedAs = nullptr,
                                std::string* keptPartial = nullptr);

// The n-th other name for a taken one: "a.tsd" gives "a(n).tsd", "a" gives "a(n)".
std::string NumberedFileName(const std::string& name, int n);

}  // namespace tessaro
