// The host side of the instrument's firmware loader (flash service): finding the loader
// with the type-109 wake-up, if need be at other rates; writing, reading back and
// verifying a firmware image through the transfer engine; automatic start, the firmware
// name, running an image, programming a device and listing devices ("Fls..." commands).
//
// One thread at a time uses a client; it reads the ZCP client's reader directly. The ZCP
// client and the raw serial stream under it are not owned. Failures answer false after
// SetError (the status handler's error handler is told, the last error keeps code and
// text); an abort by the status handler answers false without a new error. FindTarget
// leaves the stream at the rate the loader answered at, or at the last rate tried.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error_entry.h"
#include "base/handlers.h"
#include "base/streams.h"
#include "zcp/zcp_file_transfer.h"

namespace tessaro {

class ZcpClient;
class ICommunicationStreamRS232;

inline constexpr uint8_t kZcp_LoaderPacket = 109;
inline constexpr uint8_t kLoader_Request = 1;  // answered by a system packet
inline constexpr uint8_t kLoader_WakeUp = 2;   // answered by a system packet
inline constexpr uint8_t kLoader_Value = 3;    // uint32 value

inline constexpr uint32_t kFlsErrTargetNotFound = 545;
inline constexpr const char* kFlsTextTargetNotFound = ErrorText(ErrorId::FlsTargetNotFound);
inline constexpr const char* kFlsTextInvalidResponse = ErrorText(ErrorId::ZcpInvalidResponse);          // 514
inline constexpr const char* kFlsTextInvalidReadResponse = ErrorText(ErrorId::FlsInvalidReadResponse);  // 514

// The rates the loader is looked for at, in this order.
inline constexpr uint32_t kFlsLoaderRates[] = {57600, 9600, 2000000, 921600, 460800, 250000, 230400, 38400, 19200};
// Firmware writes use the instrument's block size, at most this.
inline constexpr uint16_t kFlsLargestWriteBlock = 4096;

class FlsClient {
public:
    FlsClient() = default;
    FlsClient(const FlsClient&) = delete;
    FlsClient& operator=(const FlsClient&) = delete;

    void Attach(ZcpClient* client, ICommunicationStreamRS232* raw) {
        client_ = client;
        raw_ = raw;
    }
    void SetStatusHandler(IStatusHandler* status) { status_ = status; }
    // The clock of the transfers (not owned; null: the steady clock).
    void SetTransferClock(ITransferClock* clock) { clock_ = clock; }
    const ErrorEntry& GetLastError() const { return error_; }
    bool SetError(uint32_t code, const char* text);

    // Wakes the loader at the current rate and, with search, at every loader rate.
    bool FindTarget(bool search);
    bool GetAutoRun(uint8_t* value);
    bool SetAutoRun(uint8_t value);
    bool GetFirmwareName(std::string& name);
    bool RunFirmware(const char* image);
    // Writes the whole source as the named image; an empty option text counts as none.
    bool WriteFirmware(const char* options, IFileStream& source, const char* image);
    bool ReadFirmware(IBaseStream& destination, const char* image);
    bool VerifyFirmware(IBaseStream& source, const char* image);
    bool FlsProgramDevice(const char* device);
    bool FlsDeviceNames(std::vector<std::string>& names);
    bool RequestLoader();
    bool SendLoaderValue(uint32_t value);

private:
    void WakeUp();
    bool WaitSystemPacket(uint32_t milliseconds);
    bool SetWaitError(const ErrorEntry& e) { return SetError(e.code, e.text.c_str()); }
    bool CopyTransferError(const FileTransfer& transfer);
    void SendLoaderPacket(uint8_t rawSubtype, uint8_t subtype, const void* data, uint16_t length);

    ZcpClient* client_ = nullptr;
    ICommunicationStreamRS232* raw_ = nullptr;
    IStatusHandler* status_ = nullptr;
    ITransferClock* clock_ = nullptr;
    ErrorEntry error_;
};

}  // namespace tessaro
