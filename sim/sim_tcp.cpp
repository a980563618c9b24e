/*
 * Runs one accept loop that hands each connected socket to the instrument and then watches for its
 * end. Stop and drop requests are atomic flags which the loop looks at between short waits, so
 * they take effect at its next pass. The connection is opened and closed on the loop's thread
 * alone.
 */
#include "sim/sim_tcp.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/kernel/sync.h"

namespace tessaro {

namespace sim {

SimTcpServer::SimTcpServer(const SimConfig& config) : instrument_(config) {}

SimTcpServer::~SimTcpServer() { Stop(); }

bool SimTcpServer::Start(uint16_t port) {
    if (!listener_.Listen(port, 1)) return false;
    port_ = listener_.Port();
    // Cleared before the thread exists, or a server started again after Stop would leave its loop
    // at once.
    stop_ = false;
    if (thread_.Create([this] { Run(); }, "sim-tcp")) return true;
    listener_.Close();
    return false;
}

void SimTcpServer::Stop() {
    stop_ = true;
    // The join comes before reserved_ is touched, because the loop's thread writes it.
    if (thread_.Created()) thread_.Join();
    if (reserved_ >= 0) ::close(reserved_);
    reserved_ = -1;
}

void SimTcpServer::DropConnection(bool keepListening) {
    // Set before drop_, so that the loop, on seeing the drop, also finds the setting that belongs
    // to it.
    keepListening_ = keepListening;
    drop_ = true;
}

void SimTcpServer::EndConnection() {
    // The instrument works on this socket's handle, so it stops before the socket is closed.
    instrument_.Stop();
    connection_.CloseSocket();
    connected_ = false;
}

void SimTcpServer::Run() {
    while (!stop_.load()) {
        if (!connected_.load()) {
            // After a drop that closed the listener the loop only idles here until Stop.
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
            // The listener goes first: a host that sees its link end must not find it
            // still open for a reconnect.
            if (!keepListening_.load()) {
                listener_.Close();
                reserved_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const int on = 1;
                ::setsockopt(reserved_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_port = htons(port_);
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                ::bind(reserved_, reinterpret_cast<sockaddr*>(&address), sizeof address);
            }
            EndConnection();
            continue;
        }
        // The host closed its end: wait for the next one.
        pollfd pfd{connection_.Handle(), POLLRDHUP, 0};
        // Only the end of the link is asked for, so arriving data neither wakes the loop nor is
        // taken from the instrument. The 5 ms limit lets the flags be looked at again.
        if (::poll(&pfd, 1, 5) > 0 && (pfd.revents & (POLLRDHUP | POLLHUP | POLLERR))) EndConnection();
    }
    if (connected_.load()) EndConnection();
    listener_.Close();
}

}  // namespace sim

}  // namespace tessaro
