// The per-user cache of instrument definitions (".sysZts": the ZTS structure definitions
// of one instrument model and definition version) and of instrument descriptions
// (".sysInfo": the InstrumentInfo record), and the connect-time use of both.
//
// The folder is one process-wide text, set once at start-up (SetSystemCacheFolder); an
// empty folder means the program runs without a cache: nothing is read or written.
// File names are built from the instrument's texts, each kept to the safe file-name
// characters; a text that had to be changed also gets the hash of its original, so a
// name can neither leave the folder nor share a file with another.
// Files are written to a temporary name and renamed; a cache file is outside input: one
// that does not read back exactly as it would be written is ignored (and replaced by
// the next save). Failures to write are not reported.
#pragma once

#include <cstdint>
#include <string>

#include "records/instrument_info.h"
#include "records/zts_types.h"

namespace tessaro {

// Folder names below the per-user cache folder.
inline constexpr char kSystemCacheFolder[] = "Redozoziro3";
inline constexpr char kSystemCacheSubfolder[] = "ZssSystemCache";
// The largest cache file taken: a definitions block is below 65535 bytes, and a record
// is read through a cursor of at most 65535 bytes.
inline constexpr uint32_t kSystemCacheMaxFile = 65535;

// The per-user cache folder with the two levels below it, each created when missing
// (private to the user); empty when a level cannot be made.
std::string DefaultSystemCacheFolder();
void SetSystemCacheFolder(const std::string& folder);
std::string GetSystemCacheFolder();

// A text as one file-name part: the text itself when SafeFileNamePart leaves it as it
// is and it is at most 100 bytes long; else the reduced (and cut) text, "_" and the
// eight hex digits of the original's FNV-1a hash.
std::string CacheNamePart(const char* text);
// "<folder>/<system name>.<version>.sysZts"; empty without a folder.
std::string ZtsDefinitionCachePath(const std::string& folder, const char* systemName, uint16_t version);
// "<folder>/<first>-<second>.sysInfo"; empty without a folder.
std::string InstrumentInfoCachePath(const std::string& folder, const char* first, const char* second);

// Appends the cached definitions to the list; true when the file was read and parsed
// whole. A damaged file adds nothing.
bool LoadZtsDefinitionCache(const std::string& folder, const char* systemName, uint16_t version,
                            ZtsDefinitionList& list);
// Replaces the file with every structure definition of the list.
bool SaveZtsDefinitionCache(const std::string& folder, const char* systemName, uint16_t version,
                            const ZtsDefinitionList& list);
// Saved under the description's system name and fifth text.
bool SaveInstrumentInfoCache(const std::string& folder, const InstrumentInfo& info);
// True when the record was read; on failure the description is left empty.
bool LoadInstrumentInfoCache(const std::string& folder, const char* first, const char* second,
                             InstrumentInfo& info);
// Deletes every file of the folder; entries that cannot be deleted are passed over.
void ClearSystemCache(const std::string& folder);

// What a connection does on connecting, with the cache folder (may be empty): loads the
// cached description of the instrument (by its system name and fifth text) when the
// description holds none yet, updates it from the instrument and saves it when it was
// rebuilt; then loads the cached definitions of its model and version, asks the
// instrument ('getInfo') only for the sensor structures without one, and saves the list
// when it grew or the file could not be read. False when a query failed (the reason is
// in the sampling client's last error).
bool DescribeInstrument(SamplingClient& client, const std::string& cacheFolder, InstrumentInfo& info,
                        ZtsDefinitionList& definitions);

}  // namespace tessaro
