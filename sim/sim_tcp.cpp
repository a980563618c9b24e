#include "sim/sim_tcp.h"

#include <poll.h>

#include "platform/kernel/sync.h"

namespace tessaro {

namespace sim {

SimTcpServer::SimTcpServer(const SimConfig& config) : instrument_(config) {}

SimTcpServer::~SimTcpServer() { Stop(); }

bool SimTcpServer::Start(uint16_t port) {
    if (!listener_.Listen(port, 1)) return false;
    port_ = listener_.Port();
    stop_ = false;
    if (thread_.Create([this] { Run(); }, "sim-tcp")) return true;
    listener_.Close();
    return false;
}

void SimTcpServer::Stop() {
    stop_ = true;
    if (thread_.Created()) thread_.Join();
}

void SimTcpServer::DropConnection(bool keepListening) {
    keepListening_ = keepListening;
    drop_ = true;
}

void SimTcpServer::EndConnection() {
    instrument_.Stop();
    connection_.CloseSocket();
    connected_ = false;
}

void SimTcpServer::Run() {
    while (!stop_.load()) {
        if (!connected_.load()) {
            if (!listener_.Listening()) {
                platform::SleepMs(5);
                continue;
            }
            if (!listener_.Accept(connection_, 20)) continue;
            if (!instrument_.StartOnSocket(connection_.Handle())) {
                connection_.CloseSocket();
                continue;
            }
            ++accepted_;
            connected_ = true;
            continue;
        }
        if (drop_.exchange(false)) {
            EndConnection();
            if (!keepListening_.load()) listener_.Close();
            continue;
        }
        // The host closed its end: wait for the next one.
        pollfd pfd{connection_.Handle(), POLLRDHUP, 0};
        if (::poll(&pfd, 1, 5) > 0 && (pfd.revents & (POLLRDHUP | POLLHUP | POLLERR))) EndConnection();
    }
    if (connected_.load()) EndConnection();
    listener_.Close();
}

}  // namespace sim

}  // namespace tessaro
