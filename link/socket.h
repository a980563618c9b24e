// The socket stream: an instrument reached by its Bluetooth address over RFCOMM, or a TCP
// peer over IPv4, behind ICommunicationStream. Connecting is non-blocking and waits in
// poll(); received bytes can be staged in the locked receive ring so that WaitForBytes
// waits on the socket. SocketListener accepts one TCP connection into a Socket.
//
// Threads: one thread at a time uses a Socket (the protocol's reader and writer take
// turns through the ZCP layer); only the receive ring has a lock of its own.
// Failures answer false or 0 and never throw; the link state tells the rest (3 after a
// failed connect or a close by the peer). Without the reconnect flag a broken link stays
// broken until the owner connects again; with it, Write, Read and BytesAvailable try one
// connect to the recorded peer, bounded by the reconnect time limit.
#pragma once

#include <cstdint>
#include <string>

#include "link/communication_stream.h"
#include "link/ring_buffer.h"

namespace tessaro {

// Address families, as the callers pass them.
inline constexpr uint32_t kSocketFamilyTcp = 2;         // IPv4 TCP
inline constexpr uint32_t kSocketFamilyBluetooth = 32;  // Bluetooth RFCOMM

// Link states.
inline constexpr uint32_t kSocketClosed = 0;
inline constexpr uint32_t kSocketConnected = 1;
inline constexpr uint32_t kSocketConnecting = 2;
inline constexpr uint32_t kSocketBroken = 3;  // closed by the peer, or the connect failed

// Time-out value meaning "wait without limit" for Connect.
inline constexpr uint32_t kSocketNoTimeLimit = 0xFFFFFFFFu;

class Socket final : public ICommunicationStream {
public:
    static constexpr uint32_t kConnectedBuffer = 16384;
    static constexpr uint32_t kAcceptedBuffer = 131072;
    static constexpr uint32_t kDefaultReconnectMs = 5000;
    static constexpr uint32_t kDefaultSendMs = 5000;

    Socket() = default;
    ~Socket() override;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Starts a connect and waits up to timeoutMs (kSocketNoTimeLimit: until the system
    // reports the outcome) for it. False after a failed start, or, once started, after a
    // Disconnect.
    bool Connect(const char* address, uint16_t portOrChannel, uint32_t family, uint32_t timeoutMs);
    // Begins a connect and returns at once (state 2). A host name is resolved here; a
    // failure leaves no socket and state 0.
    bool ConnectStart(const char* address, uint16_t portOrChannel, uint32_t family);
    // Waits up to ms for a network event, refreshes state and flags, answers the state.
    uint32_t PollState(uint32_t ms);
    void Disconnect();
    void CloseSocket();
    bool Reconnect();
    void FillBuffer();
    // Takes an accepted descriptor as a connected link (receive ring of 131072 bytes).
    bool Attach(int acceptedFd);
    void ResetEvents();

    uint32_t State() const { return state_; }
    bool Readable() const { return readable_ != 0; }
    bool Writable() const { return writable_ != 0; }
    bool OutOfBand() const { return outOfBand_ != 0; }
    uint32_t Family() const { return family_; }
    uint16_t Port() const { return port_; }
    const std::string& Address() const { return address_; }
    int Handle() const { return fd_; }

    // Set after a successful connect when the link is to be re-established by itself.
    void SetReconnect(bool on) { reconnect_ = on ? 1 : 0; }
    bool ReconnectFlag() const { return reconnect_ != 0; }
    // Limit of one automatic reconnect, and of a send waiting for room.
    void SetReconnectTimeout(uint32_t ms) { reconnectMs_ = ms; }
    void SetSendTimeout(uint32_t ms) { sendMs_ = ms; }

    // ICommunicationStream
    // Sends every byte (waiting for room up to the send time-out) or answers false.
    bool Write(const void* data, uint32_t n) override;
    // Buffered bytes first, then one direct receive. When the direct receive fails after
    // buffered bytes were taken, those are answered (true) and the failure is answered by
    // the next call.
    bool Read(void* buffer, uint32_t n, uint32_t* got) override;
    uint32_t BytesAvailable() override;
    uint32_t BytesPendingOut() override { return 0; }
    void DiscardInput() override;
    void DrainOutput() override {}
    bool WaitForBytes(uint32_t n, uint32_t timeoutMs) override;
    uint32_t ReadAvailable(void* buffer, uint32_t max) override;

private:
    uint32_t SocketHeld();  // bytes the socket holds, 0 on failure (then errorSeen_)
    void SetLastError(int code);

    int fd_ = -1;
    uint16_t port_ = 0;
    std::string address_;
    uint32_t family_ = 0;
    RingBuffer ring_;
    uint32_t state_ = kSocketClosed;
    uint32_t readable_ = 0;
    uint32_t writable_ = 0;
    uint32_t outOfBand_ = 0;
    uint32_t accept_ = 0;
    uint32_t reconnect_ = 0;
    uint32_t reconnectMs_ = kDefaultReconnectMs;
    uint32_t sendMs_ = kDefaultSendMs;
    bool pendingReadError_ = false;  // a direct receive failed after a short read
    bool reconnecting_ = false;      // Reconnect in progress: no nested attempts
};

class SocketListener {
public:
    SocketListener() = default;
    ~SocketListener();
    SocketListener(const SocketListener&) = delete;
    SocketListener& operator=(const SocketListener&) = delete;

    // Listens for TCP connections on the port of the address (dotted IPv4; null or empty
    // is the loopback address 127.0.0.1). Port 0 takes a free port: read it with Port().
    bool Listen(uint16_t port, int backlog, const char* address = nullptr);
    // Waits up to ms for a connection and gives it to the socket's Attach.
    bool Accept(Socket& socket, uint32_t ms);
    void Close();
    uint16_t Port() const { return port_; }
    bool Listening() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// Name of the calling thread's last socket error among the ten the link reports
// ("WSAEINVAL", "WSAEMFILE", ...); any other code gives "No error".
const char* LastSocketErrorName();
// The code that LastSocketErrorName names (errno values); 0 clears it.
void SetLastSocketError(int code);

// True when the text is a Bluetooth address: six pairs of hex digits, separated by ':'
// (or '-') or not at all.
bool IsBluetoothAddressText(const char* text);

}  // namespace tessaro
