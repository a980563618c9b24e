// File transfer over ZCP packets of type 119: the windowed block protocol that moves
// whole files (recorder files, firmware images) between the program and the instrument,
// with acknowledgements, resending from the last confirmed position, LZO-compressed
// blocks from the instrument and a checksum mode that verifies a local copy without
// moving its data.
//
// FileTransfer is the host's engine. A service client (file system, flash) first agrees
// on a transfer with a command of its own, then hands the engine a local stream and the
// byte range. The engine runs on the caller's thread and reads the client's reader
// directly: nothing else may read type-119 packets meanwhile; it holds no locks. Every
// ending path sends 102, 103 or 112 so that the service ends its side. Failures come
// back as false with the code and text in GetLastError; a user's abort sets no error.
// Time-outs are measured by an ITransferClock (the steady clock unless one is set).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error_codes.h"
#include "base/error_entry.h"
#include "base/handlers.h"
#include "base/streams.h"

namespace tessaro {

class ZcpClient;
class ZcpPacket;

inline constexpr uint8_t kZcp_FileTransferPacket = 119;

// Requests of the engine (subtypes of type 119).
inline constexpr uint8_t kTransfer_WriteData = 101;      // uint32 position, bytes
inline constexpr uint8_t kTransfer_WriteEnd = 102;       // uint32 total
inline constexpr uint8_t kTransfer_Abort = 103;          // none
inline constexpr uint8_t kTransfer_BlockRequest = 111;   // uint32 low, high, uint16 length, uint16 compression
inline constexpr uint8_t kTransfer_Close = 112;          // none
inline constexpr uint8_t kTransfer_ChecksumRequest = 113;  // uint32 position, uint16 length (or low, high, length)
// Replies of the service.
inline constexpr uint8_t kTransfer_Block = 120;            // uint32 low, high, bytes
inline constexpr uint8_t kTransfer_EndOfFile = 121;        // none
inline constexpr uint8_t kTransfer_Ack = 122;              // uint32 position written so far
inline constexpr uint8_t kTransfer_Ended = 123;            // none
inline constexpr uint8_t kTransfer_PositionDiffers = 124;  // uint32 the service's position
inline constexpr uint8_t kTransfer_Error = 125;            // uint32 code, string
inline constexpr uint8_t kTransfer_CompressedBlock = 126;  // uint32 low, high, uint16 length, uint16 check, LZO1X
inline constexpr uint8_t kTransfer_Checksum = 127;         // uint32 position, uint16 length, uint32 Adler-32 (or 14-byte form)

// Error codes of the transfer, engine and service side, with their texts (from the
// error table, base/error_codes.h).
inline constexpr uint32_t kTransferErrWriteData = 562;  // service
inline constexpr const char* kTransferTextWriteData = ErrorText(ErrorId::TransferWriteData);
inline constexpr uint32_t kTransferErrInvalidOffset = 563;  // service
inline constexpr const char* kTransferTextInvalidOffset = ErrorText(ErrorId::TransferInvalidOffset);
inline constexpr uint32_t kTransferErrFileRead = 564;
inline constexpr const char* kTransferTextFileRead = ErrorText(ErrorId::TransferFileRead);        // write
inline constexpr const char* kTransferTextVerifyRead = ErrorText(ErrorId::TransferVerifyRead);    // verification
inline constexpr const char* kTransferTextServiceRead = ErrorText(ErrorId::TransferServiceRead);  // service
inline constexpr uint32_t kTransferErrAbortFailed = 565;
inline constexpr const char* kTransferTextAbortFailed = ErrorText(ErrorId::TransferAbortFailed);
inline constexpr uint32_t kTransferErrCloseFailed = 566;
inline constexpr const char* kTransferTextCloseFailed = ErrorText(ErrorId::TransferCloseFailed);
inline constexpr uint32_t kTransferErrFileWrite = 567;
inline constexpr const char* kTransferTextFileWrite = ErrorText(ErrorId::TransferFileWrite);
inline constexpr uint32_t kTransferErrInconsistency = 568;  // the text is a format: two positions
inline constexpr uint32_t kTransferErrTimeout = 569;
inline constexpr const char* kTransferTextTimeout = ErrorText(ErrorId::TransferTimeout);
// The link's other end is gone (a port that hung up): the transfer ends at once.
inline constexpr uint32_t kTransferErrLinkGone = 570;
inline constexpr const char* kZcpTextInvalidParameter = ErrorText(ErrorId::ZcpInvalidParameter);  // 753
inline constexpr const char* kTransferTextResponseTimeout = ErrorText(ErrorId::TransferResponseTimeout);  // 754

// The progress texts of a read, in the user's language: the name, the kb received, the
// kb in all, the rate in kb/s and the errors; and the counted wait for an answer.
inline constexpr uint32_t kTransferTextReading = 25250;
inline constexpr uint32_t kTransferTextWaiting = 25251;
// Error 570's text as the user reads it, in the user's language.
inline constexpr uint32_t kTransferTextLinkGoneShown = 25253;
std::string TransferLinkGoneText();

// The largest block of a read or a verification (the engine's buffers).
inline constexpr uint32_t kTransferMaxReadBlock = 49152;
// Writes go in blocks of 1 to 16383 bytes as asked, else 16384.
inline constexpr uint32_t kTransferDefaultWriteBlock = 16384;

struct TransferOptions {
    uint16_t blockSize = 2048;   // bytes per block
    uint32_t windowCount = 3;    // blocks that may be outstanding (0 counts as 1)
    uint32_t timeoutMs = 60000;  // without any reply, after which a read or verify gives up
};

// The clock the engine measures its waits by; tests pass one that runs faster.
class ITransferClock {
public:
    virtual uint64_t NowMs() = 0;

protected:
    ~ITransferClock() = default;
};

// The sum of the last n values added (adding beyond n drops the oldest).
class RateWindow {
public:
    explicit RateWindow(uint32_t n) : limit_(n ? n : 1) {}
    void Add(uint32_t value);
    // The sum divided by the count; 0 when empty.
    uint32_t Average() const;

private:
    uint32_t limit_;
    std::vector<uint32_t> values_;
    uint64_t sum_ = 0;
};

// One decoded reply of the service.
struct TransferReply {
    uint8_t subtype = 0;
    uint64_t position = 0;  // 120, 126, 127; the value of 122 and 124
    uint32_t length = 0;    // bytes of a 120 or 126 placed in out; the block length of a 127
    uint32_t adler = 0;     // 127
    uint32_t code = 0;      // 125
    std::string text;       // 125
};

// Decodes the payload of one type-119 reply. A block (120, or 126 decompressed with its
// length and check verified) must carry at most room bytes, which go to out; the room
// must not exceed what out holds. False for a request subtype, an unknown one, or a
// reply that is short, too long or damaged: such a reply counts as nothing received.
bool DecodeTransferReply(uint8_t subtype, const uint8_t* payload, uint32_t length, uint8_t* out,
                         uint32_t room, TransferReply& reply);

class FileTransfer {
public:
    FileTransfer();
    FileTransfer(const FileTransfer&) = delete;
    FileTransfer& operator=(const FileTransfer&) = delete;

    // Binds the client (not owned) and clears flag, positions and error.
    void Init(ZcpClient* client);
    // Forgets the error and the positions; keeps the client and the clock.
    void Reset();
    // The clock for every wait (not owned); null restores the steady clock.
    void SetClock(ITransferClock* clock);
    const ErrorEntry& GetLastError() const { return error_; }

    // Writes min(the source's size, maxLength) bytes from the source's start.
    bool WriteFile(IFileStream& source, uint64_t maxLength, const TransferOptions& options,
                   IStatusHandler* status);
    // Reads the instrument's bytes [start, end) into destination, written in order.
    // A read that the service ends early (121) succeeds with the bytes received.
    bool ReadFile(const char* displayName, IBaseStream& destination, uint64_t start, uint64_t end,
                  const TransferOptions& options, IStatusHandler* status);
    // Compares the instrument's bytes [start, end) with the local stream, read in order
    // from where it stands. A mismatch is error 568 naming the block's range.
    bool VerifyFile(const char* displayName, IBaseStream& local, uint64_t start, uint64_t end,
                    const TransferOptions& options, IStatusHandler* status);

    // Sends 112, shows "Closing file..." and waits 4000 ms for the end (566 when none).
    bool Close(IStatusHandler* status);
    bool SendClose();
    // Waits for 123 (true), 125, the time or an abort (false).
    bool WaitTransferEnd(uint32_t milliseconds, IStatusHandler* status);
    // The next type-119 packet within the time (0: one poll); other packets are dropped.
    // Null on time-out (error 754), when the status handler asks to abort, or at once
    // when the link's other end is gone (error 570, LinkLost true from then on).
    ZcpPacket* WaitPacket(uint32_t milliseconds, IStatusHandler* status);

    bool SendWriteData(uint32_t position, const uint8_t* data, uint16_t length);
    bool SendChecksumRequest(uint64_t position, uint16_t length);
    bool SendBlockRequest(uint64_t position, uint16_t length, bool compression);
    bool SendWriteEnd(uint32_t total);
    bool SendAbort();
    // True for a 122 whose value is the last written block's position plus its length.
    bool WaitWriteAck(uint32_t milliseconds, IStatusHandler* status);
    // One block at the current request position into destination (room bytes): a 121
    // gives length 0 and sets the end-of-file flag.
    bool ReceiveBlockAt(uint8_t* destination, uint32_t room, uint32_t* length, uint32_t milliseconds,
                        IStatusHandler* status);

    bool EndOfFile() const { return endOfFile_; }
    // True once a wait found the link's other end gone; it stays so until Reset.
    bool LinkLost() const { return linkLost_; }
    // Block size the last write ended with (halved after repeated time-outs).
    uint32_t LastWriteBlockSize() const { return lastWriteBlock_; }

private:
    uint64_t Now();
    void Fail(uint32_t code, const char* text);
    // The close or abort after a failure: keeps the failure's error.
    void CloseAfterFailure(IStatusHandler* status);
    bool AbortWrite(IStatusHandler* status);
    bool SendRequest(uint8_t subtype, const void* data, uint16_t length);
    // Asks the client whether the link's other end is gone; sets error 570 the first time.
    bool CheckLinkLost();

    ZcpClient* client_ = nullptr;
    ITransferClock* clock_ = nullptr;
    ErrorEntry error_;
    bool endOfFile_ = false;
    bool linkLost_ = false;
    uint64_t requestPosition_ = 0;
    uint32_t lastWritePosition_ = 0;
    uint16_t lastWriteLength_ = 0;
    uint32_t lastWriteBlock_ = 0;
    std::vector<uint8_t> buffer_;
};

}  // namespace tessaro
