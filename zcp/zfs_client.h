// The host side of the instrument's file-system service: folder and file listings (the
// command form and the compact type-113 listing), formatting the recorder, and reading
// and writing files through the transfer engine.
//
// One thread at a time uses a client; it reads the ZCP client's reader directly, so
// nothing else may consume result, type-113 or type-119 packets meanwhile. Failures
// answer false after SetError (the status handler's error handler is told, the last
// error keeps code and text); an abort by the status handler answers false without a new
// error. Names of instrument files are data here: they never become local paths.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "base/error_entry.h"
#include "base/handlers.h"
#include "base/streams.h"
#include "zcp/zcp_file_transfer.h"

namespace tessaro {

class ZcpClient;

inline constexpr uint8_t kZcp_FastEnumPacket = 113;
inline constexpr uint8_t kFastEnum_Request = 1;
inline constexpr uint8_t kFastEnum_Data = 101;
inline constexpr uint8_t kFastEnum_Error = 111;

// Error texts of the service (codes 514, 516, 566, 753, 754 are the client's).
inline constexpr const char* kZfsTextFolderTooLong = ErrorText(ErrorId::ZfsFolderTooLong);
inline constexpr const char* kZfsTextInvalidData = ErrorText(ErrorId::ZfsInvalidData);
inline constexpr const char* kZfsTextInvalidName = ErrorText(ErrorId::ZfsInvalidName);

struct ZfsFileEntry {
    std::string name;
    int64_t time = 0;  // microseconds since 2000
    uint64_t size = 0;
    uint32_t attributes = 0;
};
using ZfsFileList = std::vector<ZfsFileEntry>;
// The instrument recorder's files as the measurement session keeps them.
using RecorderFileList = ZfsFileList;

// The caller's summary of a listing.
struct ZfsListingSummary {
    uint32_t fileCount = 0;
    uint32_t secondCount = 0;
    uint64_t valueB = 0;
    uint64_t valueA = 0;
};

// What a compact listing decodes to, and its stored form.
class ZfsFolderListing {
public:
    enum class DecodeResult { Ok, InvalidData, InvalidName };

    // Decodes one packet's records into the listing.
    DecodeResult Decode(const uint8_t* data, size_t length);
    bool Complete() const { return completionTime != 0; }

    // Folder name, texts, files, summary count, value A, value B, token, delta flag;
    // false when the cursor runs out (the writer has then written part of it).
    bool Write(ByteWriter& writer) const;
    bool Read(ByteReader& reader);
    // An upper estimate of the written size.
    size_t MaxSize() const { return 66 * texts.size() + 98 * files.size() + 114; }

    int64_t completionTime = 0;  // 0 until the end record arrived
    std::string runningName;
    uint32_t recordCount = 0;
    uint32_t baseTime = 0;  // seconds since 2000
    std::string folderName;
    std::vector<std::string> texts;
    ZfsFileList files;
    uint32_t summaryCount = 0;
    uint64_t valueA = 0;
    uint64_t valueB = 0;
    std::array<uint8_t, 16> token{};
    bool delta = false;  // the listing carried only value A
};

class ZfsClient {
public:
    ZfsClient() = default;
    ZfsClient(const ZfsClient&) = delete;
    ZfsClient& operator=(const ZfsClient&) = delete;

    void Attach(ZcpClient* client) { client_ = client; }
    void SetErrorHandler(IStatusHandler* status) { status_ = status; }
    IStatusHandler* ErrorHandler() const { return status_; }
    // True when the link's other end is gone (ZcpClient::LinkGone): nothing can be read.
    bool LinkGone() const;
    // The clock of the transfers (not owned; null: the steady clock).
    void SetTransferClock(ITransferClock* clock) { clock_ = clock; }
    const ErrorEntry& GetLastError() const { return error_; }
    bool SetError(uint32_t code, const char* text);

    bool EnumFolders(std::vector<std::string>& folders);
    bool EnumFiles(const char* folder, ZfsFileList& files, ZfsListingSummary& summary);
    bool FastEnum(const char* folder, std::vector<std::string>& texts, ZfsFileList& files,
                  ZfsListingSummary& summary);
    bool FormatVolume();
    // Reads the file from offset to its end into destination (an offset beyond the size
    // restarts at 0). Options null: 2048-byte blocks, 3 in flight, 60000 ms.
    bool ReadFile(const char* name, IBaseStream& destination, uint64_t offset, const TransferOptions* options);
    bool ReadFileDefault(const char* name, IBaseStream& destination, uint64_t offset) {
        return ReadFile(name, destination, offset, nullptr);
    }
    // Writes the whole source; the service's largest block caps the options' block size
    // (the caller's options are changed).
    bool WriteFile(const char* name, IFileStream& source, TransferOptions* options);

private:
    bool SetWaitError(const ErrorEntry& e) { return SetError(e.code, e.text.c_str()); }
    // The first fragment of a command's answer stream; false after SetError.
    ZcpPacket* WaitFirstFragment(bool files);

    ZcpClient* client_ = nullptr;
    IStatusHandler* status_ = nullptr;
    ITransferClock* clock_ = nullptr;
    ErrorEntry error_;
};

}  // namespace tessaro
