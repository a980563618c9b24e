// Fetching one file of the instrument's recorder into a folder of the PC: the file is
// read into "<folder><name>.part" and renamed to "<folder><name>" once it is complete,
// so a failed or cancelled file leaves nothing behind. Only a plain name
// (IsPlainFileName) is fetched: the name comes from the instrument and must not reach
// outside the folder.
//
// User-interface thread; the client is borrowed.
#pragma once

#include <string>

#include "zcp/zfs_client.h"

namespace tessaro {

enum class RecorderFetch { Done, Refused, Failed };

// folder ends in '/'. A file of that name already in the folder is replaced. With
// keptPartial, a read that fails or is cancelled after some bytes arrived keeps them as
// "<name>.partial" (or "<name>.<n>.partial" when that name is taken; nothing is
// replaced) and names that file there; without it, or when nothing arrived, the part
// file is removed and keptPartial is emptied.
RecorderFetch FetchRecorderFile(ZfsClient& fileSystem, const std::string& folder,
                                const std::string& name, std::string* keptPartial = nullptr);

}  // namespace tessaro
