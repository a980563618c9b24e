// Finding the rate at which an instrument answers on a serial line, and moving a working
// link to a faster rate. Both objects live for one call on the caller's thread; the
// stream, the client and the status handler are not owned.
#pragma once

#include <cstdint>

#include "link/communication_stream.h"
#include "base/handlers.h"
#include "zcp/zcp_client.h"

namespace tessaro {

// Baud-rate packets (packet type 9).
inline constexpr uint8_t kZcpBaud_SetRate = 1;   // uint32 rate
inline constexpr uint8_t kZcpBaud_Echo = 2;      // 100 bytes 0..99
inline constexpr uint8_t kZcpBaud_Accept = 3;
inline constexpr uint8_t kZcpBaud_Cancel = 4;
inline constexpr uint8_t kZcpBaud_Done = 10;     // for the echo: the echoed bytes
inline constexpr uint8_t kZcpBaud_Refused = 11;  // string: error text
inline constexpr uint32_t kZcpBaudEchoSize = 100;

// Rates tried by the search and the negotiation, in order.
inline constexpr uint32_t kZcpSearchRates[8] = {2000000, 921600, 460800, 250000,
                                                 230400,  115200, 57600,  9600};
inline constexpr uint32_t kZcpSearchSecondRates[2] = {38400, 19200};
inline constexpr uint32_t kZcpNegotiationRates[9] = {2000000, 921600, 460800, 250000, 230400,
                                                      115200,  57600,  9600,   19200};

class ZcpBaudSearch {
public:
    ZcpBaudSearch(ICommunicationStreamRS232* stream, ZcpClient* client, IStatusHandler* status)
        : stream_(stream), client_(client), status_(status) {}

    // Leaves the port at the rate that answered; on failure puts it back at its old rate.
    bool Find(ZcpSystemInfo* info, uint32_t preferred);
    bool TryRates(const uint32_t* rates, uint32_t count, uint32_t extraMs, uint32_t passes,
                  ZcpSystemInfo* info);

    // The main list with the preferred rate moved to its front (when it is on the list).
    static void BuildMainList(uint32_t preferred, uint32_t out[8]);
    // 500000 / rate + extra + 1 milliseconds.
    static uint32_t WaitTimeMs(uint32_t rate, uint32_t extraMs) { return 500000 / rate + extraMs + 1; }

private:
    ICommunicationStreamRS232* stream_;
    ZcpClient* client_;
    IStatusHandler* status_;
};

class ZcpBaudRateChange {
public:
    ZcpBaudRateChange(ICommunicationStreamRS232* stream, ZcpClient* client, IStatusHandler* status)
        : stream_(stream), client_(client), status_(status) {}

    // On any failure the port and the instrument are brought back to the old rate.
    bool Apply(uint32_t newRate, ErrorEntry* error);
    ZcpPacket* WaitReply(uint32_t milliseconds, ErrorEntry* error);
    void Revert();

private:
    bool SendBaud(uint8_t subtype, const void* data, uint16_t size);
    bool SendWhoIsThere();

    ICommunicationStreamRS232* stream_;
    ZcpClient* client_;
    IStatusHandler* status_;
    uint32_t oldRate_ = 0;
    uint32_t newRate_ = 0;
};

}  // namespace tessaro
