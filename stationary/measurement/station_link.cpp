/*
 * Ties one instrument connection together: a stream feeds the reader and writer, the client routes
 * packets over them, and the collector and the bound session work on top. Attaching builds this
 * from the stream upwards, and detaching takes it down from the sample queue. The rate raise works
 * directly on a port and client given by the caller.
 */
#include "stationary/measurement/station_link.h"

#include "stationary/measurement/station_session.h"
#include "zcp/zcp_baud.h"

namespace tessaro {

namespace {
constexpr uint32_t kRouterQueueSize = 65536;
}  // namespace

StationLink::StationLink(ZcpSystemInfo& info, IWaitClock& clock)
    : info_(info), connection_(client_, info_), collector_(connection_, clock) {
    client_.SetClock(&clock);
}

StationLink::~StationLink() {
    // The session lets go first, while the connection and collector it borrows still exist.
    Bind(nullptr);
    SetStream(nullptr);
    // The connection's channels go before the client's router.
    connection_.Release();
    DropPort();
}

bool StationLink::SetStream(ICommunicationStream* stream) {
    if (!stream) {
        // The sample queue is a channel of the client's router: it goes first.
        collector_.EnableDataQueue(false);
        client_.Attach(nullptr, nullptr);
        reader_.Attach(nullptr, kReceiveBufferSize);
        writer_.Attach(nullptr);
        stream_ = nullptr;
        return true;
    }
    reader_.Attach(stream, kReceiveBufferSize);
    writer_.Attach(stream);
    client_.Attach(&reader_, &writer_);
    // A router that fails to start undoes nothing: the stream stays attached although the answer
    // is false.
    const bool routed = client_.EnableRouter(kRouterQueueSize);
    fileSystem_.Attach(&client_);
    collector_.EnableDataQueue(true);
    stream_ = stream;
    return routed;
}

void StationLink::Bind(StationSession* session) {
    // A session being replaced loses its pointers before the new one gets them; binding the same
    // session again skips this.
    if (session_ && session_ != session) session_->SetLink(nullptr, nullptr);
    session_ = session;
    if (session_) session_->SetLink(&connection_, &collector_);
}

ComPortDriver& StationLink::EnsurePort() {
    if (!port_) port_ = std::make_unique<ComPortDriver>();
    return *port_;
}

void StationLink::DropPort() {
    // The clients hold the driver as their stream, so they are detached before it is destroyed. A
    // stream other than this port stays attached.
    if (stream_ && stream_ == port_.get()) SetStream(nullptr);
    if (port_) port_->Close();
    port_.reset();
}

uint32_t RaiseStationLinkRate(ICommunicationStreamRS232& port, ZcpClient& client,
                              const std::function<bool()>& cancelled, IStatusHandler* status) {
    const uint32_t present = port.GetBaudRate();
    for (const uint32_t rate : kStationRaiseRates) {
        // From 115200 the loop tries 460800 and 230400, then stops at 115200, which is no gain.
        if (rate <= present || (cancelled && cancelled())) break;
        // A failed change brings port and instrument back to the present rate itself.
        ZcpBaudRateChange change(&port, &client, status);
        ErrorEntry error;
        if (change.Apply(rate, &error)) return port.GetBaudRate();
    }
    port.SetBaudRate(present);
    return present;
}

}  // namespace tessaro
