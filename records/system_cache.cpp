/*
 * Keeps instrument descriptions and ZTS definition lists on disk, so that connecting to an
 * instrument can start from a stored copy. DescribeInstrument drives the path: it asks the
 * instrument for its identity, loads the matching description, lets the client update it, then
 * does the same for the definitions and writes back what changed. Files are found by names built
 * from the instrument's texts, and a loaded file counts only if encoding it again gives the same
 * bytes. An empty folder turns caching off, because the path builders then return an empty path
 * that loads and saves refuse. The folder setting is shared state behind one mutex; the load and
 * save functions take their folder as a parameter instead.
 */
#include "records/system_cache.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "base/byte_io.h"
#include "base/safe_file_name.h"
#include "records/zts_binary.h"
#include "platform/kernel/files.h"
#include "platform/kernel/folders.h"

namespace tessaro {

namespace {

// Longest kept name part: with the hash, version and extension the name stays well
// below the 255 bytes a file name may take.
constexpr size_t kMaxNamePart = 100;
// Cache files are the user's own.
constexpr unsigned kCacheFileMode = 0600;

// The mutex is a local static, built on first use, so the setting can be used even while other
// statics are still being initialized.
std::mutex& FolderLock() {
    static std::mutex lock;
    return lock;
}

std::string& FolderText() {
    static std::string folder;
    return folder;
}

// The whole file, when it exists and is below the limit.
bool ReadCacheFile(const std::string& path, std::vector<uint8_t>& bytes) {
    platform::FileHandle file;
    if (path.empty() || !file.Open(path, platform::FileMode::ReadExisting, platform::kShareRead)) return false;
    const uint64_t size = file.Size();
    if (size >= kSystemCacheMaxFile) return false;
    bytes.assign(size_t(size), 0);
    uint32_t got = 0;
    // An empty file and a short read both count as a miss, so callers see either the complete
    // content or false.
    return size == 0 ? false : file.Read(bytes.data(), uint32_t(size), &got) && got == size;
}

bool SameBytes(const uint8_t* a, size_t an, const std::vector<uint8_t>& b) {
    return an == b.size() && std::memcmp(a, b.data(), an) == 0;
}

void Reset(InstrumentInfo& info) {
    info.systemInfo.Clear();
    info.status = SamplingStatus{};
    info.ClearLists();
    info.timing = StreamTiming{};
}

// The description's record into a buffer; empty when it does not fit.
std::vector<uint8_t> EncodeInfo(const InstrumentInfo& info) {
    std::vector<uint8_t> buffer(kSystemCacheMaxFile);
    ByteWriter writer(buffer.data(), buffer.size());
    if (!info.Write(writer)) return {};
    // Trimmed to the bytes written, since callers save or compare the whole vector.
    buffer.resize(writer.Offset());
    return buffer;
}

}  // namespace

// ---- folder and names -------------------------------------------------------------------

std::string DefaultSystemCacheFolder() {
    const std::string base = platform::CacheFolder();
    if (base.empty()) return {};
    const std::string path = base + "/" + kSystemCacheFolder + "/" + kSystemCacheSubfolder;
    return platform::MakeFolderPath(path) ? path : std::string();
}

void SetSystemCacheFolder(const std::string& folder) {
    std::lock_guard<std::mutex> hold(FolderLock());
    FolderText() = folder;
}

std::string GetSystemCacheFolder() {
    std::lock_guard<std::mutex> hold(FolderLock());
    return FolderText();
}

std::string CacheNamePart(const char* text) {
    const std::string original = text ? text : "";
    std::string part = SafeFileNamePart(original);
    // Only text that is already a valid name of at most 100 characters goes without a hash.
    if (part == original && part.size() <= kMaxNamePart) return part;
    // Altered or shortened: the hash of the whole text keeps two texts that reduce to
    // the same characters apart.
    uint32_t hash = 2166136261u;  // FNV-1a
    for (unsigned char c : original) hash = (hash ^ c) * 16777619u;
    if (part.size() > kMaxNamePart) part.resize(kMaxNamePart);
    // Holds the underscore, eight hex digits and the terminator. A 150-character text of allowed
    // characters thus becomes 100 + 9 = 109 characters.
    char suffix[10];
    std::snprintf(suffix, sizeof suffix, "_%08X", unsigned(hash));
    return part + suffix;
}

// With folder "/c", name part "AB" and version 3 the path is "/c/AB.3.sysZts", so each definition
// version has its own file.
std::string ZtsDefinitionCachePath(const std::string& folder, const char* systemName, uint16_t version) {
    const std::string name = CacheNamePart(systemName);
    if (folder.empty()) return {};
    return folder + "/" + name + "." + std::to_string(version) + ".sysZts";
}

std::string InstrumentInfoCachePath(const std::string& folder, const char* first, const char* second) {
    const std::string a = CacheNamePart(first);
    const std::string b = CacheNamePart(second);
    if (folder.empty()) return {};
    return folder + "/" + a + "-" + b + ".sysInfo";
}

// ---- definitions ------------------------------------------------------------------------

bool LoadZtsDefinitionCache(const std::string& folder, const char* systemName, uint16_t version,
                            ZtsDefinitionList& list) {
    std::vector<uint8_t> bytes;
    if (!ReadCacheFile(ZtsDefinitionCachePath(folder, systemName, version), bytes)) return false;
    SizedBlock block;
    ZtsDefinitionList read;
    if (!block.Attach(bytes.data(), uint32_t(bytes.size())) || !ReadZtsDefinitions(block, read)) return false;
    // A damaged item is skipped by the reader; a file that does not encode back to the
    // same bytes is not the one that was saved.
    ZtsDefBuffer check;
    if (!WriteZtsDefinitions(check, read) || !SameBytes(check.Data(), check.Capacity(), bytes)) return false;
    std::vector<std::unique_ptr<ZtsTypeDef>> taken;
    // From here the holders own the definitions. RemoveAll must follow before "read" goes out of
    // scope, or both would own the same objects.
    for (int32_t i = 0; i < read.GetCount(); ++i) taken.emplace_back(read.At(i));
    read.RemoveAll();
    bool ok = true;
    // A definition the list cannot take is destroyed with its holder.
    for (std::unique_ptr<ZtsTypeDef>& def : taken) ok = list.Add(std::move(def)) && ok;
    // False when any definition was refused, yet the accepted ones stay in the list, so a failed
    // load can still leave entries behind.
    return ok;
}

bool SaveZtsDefinitionCache(const std::string& folder, const char* systemName, uint16_t version,
                            const ZtsDefinitionList& list) {
    const std::string path = ZtsDefinitionCachePath(folder, systemName, version);
    if (path.empty()) return false;
    ZtsDefBuffer buffer;
    if (!WriteZtsDefinitions(buffer, list)) return false;
    return platform::WriteFileAtomically(path, buffer.Data(), buffer.Capacity(), kCacheFileMode);
}

// ---- descriptions -----------------------------------------------------------------------

bool SaveInstrumentInfoCache(const std::string& folder, const InstrumentInfo& info) {
    // The name comes from the description itself, so a later load must pass the same two texts to
    // find this file.
    const std::string path =
        InstrumentInfoCachePath(folder, SystemNameOf(info.systemInfo), FifthTextOf(info.systemInfo));
    if (path.empty()) return false;
    const std::vector<uint8_t> record = EncodeInfo(info);
    return !record.empty() && platform::WriteFileAtomically(path, record.data(), record.size(), kCacheFileMode);
}

bool LoadInstrumentInfoCache(const std::string& folder, const char* first, const char* second,
                             InstrumentInfo& info) {
    std::vector<uint8_t> bytes;
    if (!ReadCacheFile(InstrumentInfoCachePath(folder, first, second), bytes)) return false;
    ByteReader reader(bytes.data(), bytes.size());
    // The record must fill the file and encode back to the same bytes.
    const bool ok = info.Read(reader) && reader.Remaining() == 0 && EncodeInfo(info) == bytes;
    // Read fills the caller's object directly, so a rejected record has to be wiped. When no file
    // could be read, the object is left as it was.
    if (!ok) Reset(info);
    return ok;
}

void ClearSystemCache(const std::string& folder) {
    if (folder.empty()) return;
    platform::FolderSearch search;
    if (!search.Open(folder, "*")) return;
    platform::FolderEntry entry;
    // Names are gathered first and deleted after the search is closed, so the folder does not
    // change while it is being listed. Subfolders are left alone.
    std::vector<std::string> names;
    while (search.Next(&entry)) {
        if (!entry.info.isFolder) names.push_back(entry.name);
    }
    search.Close();
    for (const std::string& name : names) platform::DeleteFile(folder + "/" + name);
}

// ---- connecting -------------------------------------------------------------------------

bool DescribeInstrument(SamplingClient& client, const std::string& cacheFolder, InstrumentInfo& info,
                        ZtsDefinitionList& definitions) {
    ZcpClient* zcp = client.GetClient();
    if (!zcp) {
        client.SetError(kZcpErrSendFailed, kSamplingTextSendFailed);
        return false;
    }
    ZcpShortSystemInfo identity{};
    if (!zcp->GetShortSystemInfo(&identity, SamplingClient::kResultWaitMs, client.GetStatusHandler(), 5000)) {
        client.SetError(kZcpErrTimeout, "ZcpSystemInfo response timeout.");
        return false;
    }
    // A description that already has this text is kept. The load result is ignored because the
    // update below runs either way.
    if (!cacheFolder.empty() && info.systemInfo.texts[1].empty()) {
        LoadInstrumentInfoCache(cacheFolder, identity.systemName, identity.secondText, info);
    }
    // Cleared first so that a true value after the update belongs to this call and not to an
    // earlier one.
    info.refreshed = false;
    if (!UpdateInstrumentInfo(client, info)) return false;
    if (info.refreshed) SaveInstrumentInfoCache(cacheFolder, info);

    const char* name = SystemNameOf(info.systemInfo);
    const uint16_t version = info.systemInfo.definitionVersion;
    // Loading appends to the list, so entries from an earlier instrument must go first.
    definitions.DeleteAll();
    const bool loaded = LoadZtsDefinitionCache(cacheFolder, name, version, definitions);
    const int32_t before = definitions.GetCount();
    const bool complete = CompleteStructureDefinitions(client, info.structures, definitions);
    // Saves when the instrument supplied more definitions, for example 10 loaded and 12
    // afterwards. The second condition covers a load that failed after adding some entries: the
    // count may not grow, but the file is still replaced. This happens even when the set is
    // incomplete, so what was fetched is kept for the next connection.
    if (definitions.GetCount() > before || (!loaded && definitions.GetCount() > 0)) {
        SaveZtsDefinitionCache(cacheFolder, name, version, definitions);
    }
    return complete;
}

}  // namespace tessaro
