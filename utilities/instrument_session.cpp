/*
 * Binds one instrument's client, reader, writer and helper clients to whichever stream carries the
 * link, and reads the compass variables over it. SetStream attaches them from the stream upwards,
 * or detaches client, reader and writer on null. LinkStream chooses by overSocket_, so the flag
 * must be right before a caller asks for the stream.
 */
#include "utilities/instrument_session.h"

namespace tessaro {

namespace {
constexpr uint32_t kRouterQueueSize = 65536;
constexpr int kVariableAttempts = 3;
}  // namespace

InstrumentSession::InstrumentSession(IStatusHandler* status)
    : status_(status), connection_(client_, info_) {
    connection_.SetForm(SystemConnection::Form::kUtilities);
}

InstrumentSession::~InstrumentSession() {
    // The connection's channels go before the client's router.
    connection_.Release();
    SetStream(nullptr);
    if (port_) port_->Close();
    socket_.CloseSocket();
}

void InstrumentSession::SetStream(ICommunicationStream* stream) {
    client_.WatchLink(stream);
    if (!stream) {
        // The client lets go of the reader and writer before those lose their stream.
        client_.Attach(nullptr, nullptr);
        reader_.Attach(nullptr, kReceiveBufferSize);
        writer_.Attach(nullptr);
        return;
    }
    reader_.Attach(stream, kReceiveBufferSize);
    writer_.Attach(stream);
    client_.Attach(&reader_, &writer_);
    client_.EnableRouter(kRouterQueueSize);
    fileSystem_.Attach(&client_);
    sampling_.SetClient(&client_);
}

ICommunicationStream* InstrumentSession::LinkStream() {
    if (overSocket_) return &socket_;
    return port_.get();
}

ComPortDriver& InstrumentSession::EnsurePort() {
    if (!port_) port_ = std::make_unique<ComPortDriver>();
    return *port_;
}

void InstrumentSession::SetRadioPower(uint8_t level, bool send) {
    if (level == power_) return;
    if (send) connection_.StatusChannel().SetState(level);
    power_ = level;
}

bool InstrumentSession::ReadVariable(ZtsNamedRecord& variable) {
    for (int i = 0; i < kVariableAttempts; ++i) {
        ErrorEntry slot;
        if (connection_.GetVariable(variable, false, slot, status_)) return true;
    }
    return false;
}

void InstrumentSession::QueryCompassInfo() {
    const bool read = ReadVariable(runtimeInfo_);
    // Cleared first, so a failed read, an absent field or a no-data version counts as the older
    // compass. Version 3.0 counts as newer, 2.9 does not.
    newerCompass_ = false;
    if (read) {
        ZtsValue version;
        if (runtimeInfo_.record.GetField("version", nullptr, version) && !version.IsNoData())
            newerCompass_ = version.ToDouble() >= 3.0;
    }
    ReadVariable(infoVariable_);
    ReadVariable(calInfo_);
}

}  // namespace tessaro
