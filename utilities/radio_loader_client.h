// RadioLoaderClient: the PC side of the radio devices' boot loader (the USB radio modem,
// the PCM, the radio base and the bridge announce it as "SBOOT"). The loader speaks ZCP
// packets of type 108: the client enters it, announces an image, sends the image in
// blocks, has each 16384-byte chunk checked by its Adler-32 sum and starts the image.
//
// Wire format (type 108, little-endian):
//   PC -> loader   0 enter | 1 u32 image size | 2 u32 offset + bytes | 3 u32 offset, u16 length
//                  4 start
//   loader -> PC   100 acknowledgement (after 1: u32 accepted block size; after 3: u32
//                  Adler-32) | 101 u32 position, u32 total (the loader preparing its
//                  flash) | 102 failure
//
// Every request first empties the reader; every wait is 3000 ms on the client's clock,
// with the status handler asked whether to abort. The client and the status handler are
// not owned. One thread: the one that owns the ZCP client.
//
// Failures leave the last error: 754 no or a wrong reply, 241 no file, 514 a block size of
// 0, code 0 for a failed file read, a refused block and a checksum that differs.
#pragma once

#include <cstdint>

#include "base/error_entry.h"
#include "base/handlers.h"
#include "base/streams.h"

namespace tessaro {

class ZcpClient;
class ZcpPacket;

namespace radio_loader {
inline constexpr uint8_t kPacketType = 108;
// Requests.
inline constexpr uint8_t kEnter = 0;
inline constexpr uint8_t kAnnounce = 1;
inline constexpr uint8_t kBlock = 2;
inline constexpr uint8_t kVerify = 3;
inline constexpr uint8_t kStart = 4;
// Replies.
inline constexpr uint8_t kAck = 100;
inline constexpr uint8_t kProgress = 101;
inline constexpr uint8_t kFailure = 102;

inline constexpr uint32_t kWaitMs = 3000;
inline constexpr uint32_t kDefaultBlockSize = 64;  // an announce ack without a size
inline constexpr uint32_t kMaxBlockSize = 2048;
inline constexpr uint32_t kBlockSends = 10;
inline constexpr uint32_t kVerifyChunk = 16384;

// The client's own failures beside the shared timeout message.
inline constexpr uint32_t kErrNoFile = 241;
inline constexpr char kTextNoFile[] = "Invalid file stream";
inline constexpr char kTextReadFailed[] = "Error reading file.";
inline constexpr char kTextBlockRefused[] = "Failed to write flash.";
inline constexpr char kTextVerifyFailed[] = "Verification failed.";
inline constexpr char kTextZeroBlockSize[] = "The loader accepts blocks of 0 bytes.";
}  // namespace radio_loader

class RadioLoaderClient {
public:
    RadioLoaderClient() = default;
    RadioLoaderClient(ZcpClient* client, IStatusHandler* status)
        : client_(client), status_(status) {}
    void Attach(ZcpClient* client, IStatusHandler* status) {
        client_ = client;
        status_ = status;
    }

    // True when the loader acknowledged (108/0, 108/4).
    bool Enter();
    bool Run();
    // Announces the image, then sends it block by block (each up to ten times); true when
    // every byte was acknowledged. A failure is also told to the status handler's error
    // handler. The file is rewound.
    bool Write(IFileStream* file);
    // True when every 16384-byte chunk's Adler-32 matched the loader's. The file is rewound.
    bool Verify(IFileStream* file);

    const ErrorEntry& LastError() const { return error_; }

private:
    bool Request(uint8_t subtype, const void* payload, uint16_t size);
    ZcpPacket* Wait();
    bool SimpleRequest(uint8_t subtype);
    bool Fail(uint32_t code, const char* text);
    bool SendBlocks(IFileStream& file, uint32_t size, uint32_t blockSize);

    ZcpClient* client_ = nullptr;
    IStatusHandler* status_ = nullptr;
    ErrorEntry error_;
};

}  // namespace tessaro
