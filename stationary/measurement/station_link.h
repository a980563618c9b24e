// The instrument link of one stationary session window: the ZCP client with its reader
// and writer, the recorder's file-system client, the system information record, the
// system connection with its command layer, the stationary command object, and the
// serial-port driver (made on the first connection). The session borrows the
// connection and the command object (StationSession::SetLink) while a link is bound.
//
// SetStream binds the client to a stream (a router for every packet, the sample queue
// of the command object) or detaches it; the port stays the link's between connections.
//
// User-interface thread only; the client's router pumps on its own thread once a stream
// is bound. The system information record and the wait clock are borrowed and must
// outlive the link.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/wait_clock.h"
#include "link/com_port_driver.h"
#include "measurement/system_connection.h"
#include "stationary/measurement/station_data_collector.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_framing.h"
#include "zcp/zfs_client.h"

namespace tessaro {

class StationSession;

// The rates a raise of the link tries, fastest first.
inline constexpr uint32_t kStationRaiseRates[4] = {460800, 230400, 115200, 57600};

// Moves the link to the first of kStationRaiseRates the instrument takes: a rate not above
// the port's present one, or cancelled() answering true before a rate is tried, ends the
// attempt with the port set back to its present rate. Answers the rate the port runs at
// afterwards. Each try's progress and failure go to status (may be null).
uint32_t RaiseStationLinkRate(ICommunicationStreamRS232& port, ZcpClient& client,
                              const std::function<bool()>& cancelled, IStatusHandler* status);

class StationLink {
public:
    static constexpr uint32_t kReceiveBufferSize = 16399;

    // info: the system information record the connection fills (the session's); it
    // outlives the link.
    explicit StationLink(ZcpSystemInfo& info, IWaitClock& clock = SystemWaitClock());
    // Detaches the session first (Bind(nullptr) must have run), then the channels.
    ~StationLink();
    StationLink(const StationLink&) = delete;
    StationLink& operator=(const StationLink&) = delete;

    // Binds every client to the stream; null detaches them. False when the router could
    // not start.
    bool SetStream(ICommunicationStream* stream);
    ICommunicationStream* Stream() const { return stream_; }
    bool Attached() const { return stream_ != nullptr; }
    // The session borrows the connection and the command object (null: lets go).
    void Bind(StationSession* session);

    ComPortDriver& EnsurePort();
    ComPortDriver* Port() { return port_.get(); }
    // Closes and drops the port driver (after the stream was detached).
    void DropPort();

    ZcpClient& Client() { return client_; }
    ZfsClient& FileSystem() { return fileSystem_; }
    ZcpSystemInfo& SystemInfo() { return info_; }
    SystemConnection& Connection() { return connection_; }
    StationDataCollector& Collector() { return collector_; }

private:
    ZcpReader reader_;
    ZcpWriter writer_;
    ZcpClient client_;
    ZfsClient fileSystem_;
    ZcpSystemInfo& info_;
    SystemConnection connection_;
    StationDataCollector collector_;
    std::unique_ptr<ComPortDriver> port_;
    ICommunicationStream* stream_ = nullptr;
    StationSession* session_ = nullptr;
};

}  // namespace tessaro
