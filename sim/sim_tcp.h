// The simulated instrument over loopback TCP: listens on 127.0.0.1, takes one host
// connection at a time and lets a SimInstrument answer on it. When the host closes, or a
// test drops the connection, the instrument stops and the server waits for the next host
// (unless told to stop listening, which makes the next connect fail).
//
// Threads: one accept thread of its own; the instrument runs its own service thread.
// Everything public may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "link/socket.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "sim/sim_instrument.h"

namespace tessaro {

namespace sim {

class SimTcpServer {
public:
    explicit SimTcpServer(const SimConfig& config);
    ~SimTcpServer();
    SimTcpServer(const SimTcpServer&) = delete;
    SimTcpServer& operator=(const SimTcpServer&) = delete;

    // Services the instrument offers; only before Start.
    void AddService(std::shared_ptr<SimService> service) { instrument_.AddService(std::move(service)); }
    // Listens on the loopback port (0: a free one) and starts the accept thread.
    bool Start(uint16_t port = 0);
    void Stop();
    uint16_t Port() const { return port_; }
    // Connections taken so far.
    uint32_t Accepted() const { return accepted_.load(); }
    bool HostConnected() const { return connected_.load(); }
    // Closes the present connection, as an instrument that goes away does. With
    // keepListening false the listener closes too, so that reconnects are refused; the
    // port stays bound (without listening) so that no other program's listener can take
    // it and answer the reconnects instead.
    void DropConnection(bool keepListening);
    SimInstrument& Instrument() { return instrument_; }

private:
    void Run();
    void EndConnection();

    SimInstrument instrument_;
    SocketListener listener_;
    Socket connection_;  // touched by the accept thread only
    platform::Thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> drop_{false};
    std::atomic<bool> keepListening_{true};
    std::atomic<bool> connected_{false};
    std::atomic<uint32_t> accepted_{0};
    uint16_t port_ = 0;
    int reserved_ = -1;  // the port held bound after the listener closed
};

}  // namespace sim

}  // namespace tessaro
