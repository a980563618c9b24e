/*
 * Carries a byte stream over a non-blocking RFCOMM or IPv4 TCP socket, and accepts TCP connections
 * into such streams. PollState drives the link state: it settles a pending connect and notices the
 * peer's close, and the other methods act on the state it leaves. Incoming bytes reach the caller
 * either straight from the socket or through the receive ring, which FillBuffer loads during
 * WaitForBytes and which Read empties first, so that their order is kept. Reconnect runs from
 * inside reads, writes and byte counts, so the descriptor may be a different one, or gone, after
 * those calls.
 */
#include "link/socket.h"

#include <arpa/inet.h>
#include <bluetooth/bluetooth.h>
#include <bluetooth/rfcomm.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/kernel/stopwatch.h"
#include "platform/kernel/sync.h"

namespace tessaro {

namespace {

// One value per thread: a failure is visible only to the thread whose call failed.
thread_local int lastSocketError = 0;

constexpr uint32_t kFillPiece = 1024;
constexpr uint32_t kDiscardPiece = 512;
constexpr uint32_t kDisconnectDrainMs = 3000;

bool SetNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Parses a Bluetooth address text into the six bytes in the order the text shows them.
bool ParseBluetoothAddress(const char* text, uint8_t out[6]) {
    if (!text) return false;
    const char* p = text;
    if (*p == '(') ++p;  // the "(00:11:...)" form some stacks print
    for (int i = 0; i < 6; ++i) {
        const int hi = HexDigit(p[0]);
        // The second character is looked at only when the first is a digit, so a text that ends
        // early is never read past its terminator.
        const int lo = hi < 0 ? -1 : HexDigit(p[1]);
        if (lo < 0) return false;
        out[i] = uint8_t(hi * 16 + lo);
        p += 2;
        // Separators are optional after each pair and may be mixed here; IsBluetoothAddressText is
        // the stricter test.
        if (i < 5 && (*p == ':' || *p == '-')) ++p;
    }
    if (*p == ')' && text[0] == '(') ++p;
    return *p == '\0';
}

}  // namespace

bool IsBluetoothAddressText(const char* text) {
    uint8_t bytes[6];
    if (!text || text[0] == '(') return false;
    if (!ParseBluetoothAddress(text, bytes)) return false;
    // Separators, when used, are used throughout and alike.
    const size_t n = std::strlen(text);
    // Six pairs make 12 characters, and five separators bring that to 17. A length in between
    // means that only some pairs are separated.
    if (n == 12) return true;
    if (n != 17) return false;
    for (size_t i = 2; i < n; i += 3)
        if (text[i] != text[2]) return false;
    return true;
}

void SetLastSocketError(int code) { lastSocketError = code; }

// Covers only these codes: a refused connect (ECONNREFUSED), for instance, reads "No error".
// Failure is told by a method's false answer, not by this text.
const char* LastSocketErrorName() {
    switch (lastSocketError) {
    case EINVAL: return "WSAEINVAL";
    case EMFILE: return "WSAEMFILE";
    case EINPROGRESS: return "WSAEINPROGRESS";
    case ENOTSOCK: return "WSAENOTSOCK";
    case EOPNOTSUPP: return "WSAEOPNOTSUPP";
    case EADDRINUSE: return "WSAEADDRINUSE";
    case ENETDOWN: return "WSAENETDOWN";
    case ENOBUFS: return "WSAENOBUFS";
    case EISCONN: return "WSAEISCONN";
    default: return "No error";
    }
}

// ---- Socket -----------------------------------------------------------------------------

Socket::~Socket() { CloseSocket(); }

void Socket::SetLastError(int code) { SetLastSocketError(code); }

void Socket::ResetEvents() {
    state_ = kSocketClosed;
    readable_ = writable_ = outOfBand_ = accept_ = 0;
}

// Leaves address_, port_, family_ and the reconnect settings as they are. With fd_ at -1 a second
// call closes no descriptor, which the destructor relies on after an explicit close.
void Socket::CloseSocket() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ResetEvents();
    pendingReadError_ = false;
    ring_.Resize(0);
}

// Until the connect has been started the new descriptor lives in the local fd, and each failing
// path closes it there; fd_ stays -1 meanwhile, so CloseSocket cannot close it a second time.
bool Socket::ConnectStart(const char* address, uint16_t portOrChannel, uint32_t family) {
    CloseSocket();
    const std::string text = address ? address : "";
    sockaddr_storage storage{};
    socklen_t length = 0;
    int fd = -1;
    if (family == kSocketFamilyBluetooth) {
        fd = ::socket(AF_BLUETOOTH, SOCK_STREAM, BTPROTO_RFCOMM);
        if (fd < 0) {
            SetLastError(errno);
            return false;
        }
        uint8_t bytes[6];
        if (!ParseBluetoothAddress(text.c_str(), bytes)) {
            ::close(fd);
            SetLastError(EINVAL);
            return false;
        }
        // For "00:11:22:33:44:55" the loop below stores 0x55 in b[0] and 0x00 in b[5].
        auto* rc = reinterpret_cast<sockaddr_rc*>(&storage);
        rc->rc_family = AF_BLUETOOTH;
        // The stack keeps the address with its last byte first.
        for (int i = 0; i < 6; ++i) rc->rc_bdaddr.b[i] = bytes[5 - i];
        rc->rc_channel = uint8_t(portOrChannel);
        length = sizeof(sockaddr_rc);
    } else if (family == kSocketFamilyTcp) {
        auto* in = reinterpret_cast<sockaddr_in*>(&storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(portOrChannel);
        // Dotted addresses need no lookup. A host name goes through getaddrinfo, which may block,
        // and Connect starts its stopwatch only afterwards, so the lookup does not count against
        // its time limit.
        if (::inet_pton(AF_INET, text.c_str(), &in->sin_addr) != 1) {
            addrinfo hints{};
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* found = nullptr;
            if (text.empty() || ::getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0 || !found) {
                SetLastError(EINVAL);
                return false;
            }
            in->sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
            ::freeaddrinfo(found);
        }
        length = sizeof(sockaddr_in);
        fd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (fd < 0) {
            SetLastError(errno);
            return false;
        }
        // Lingering is switched on with a limit of 5 seconds, so closing may wait that long for
        // unsent data to go out.
        linger lg{1, 5};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    } else {
        SetLastError(EINVAL);
        return false;
    }
    family_ = family;
    if (!SetNonBlocking(fd)) {
        // The code is saved before close, which may overwrite errno.
        SetLastError(errno);
        ::close(fd);
        return false;
    }
    state_ = kSocketConnecting;
    SetLastError(0);
    const int r = ::connect(fd, reinterpret_cast<sockaddr*>(&storage), length);
    if (r == 0 || errno != EINPROGRESS) {
        // A non-blocking connect must be pending; an immediate answer (refused, or a
        // loopback connect that completed at once) is taken as it is.
        if (r != 0) {
            SetLastError(errno);
            ::close(fd);
            state_ = kSocketClosed;
            return false;
        }
        state_ = kSocketConnected;
        writable_ = 1;
    }
    // From here the object owns the descriptor, so CloseSocket can undo everything if the ring
    // cannot be sized.
    fd_ = fd;
    port_ = portOrChannel;
    address_ = text;
    if (!ring_.Resize(kConnectedBuffer)) {
        CloseSocket();
        return false;
    }
    return true;
}

bool Socket::Connect(const char* address, uint16_t portOrChannel, uint32_t family, uint32_t timeoutMs) {
    if (!ConnectStart(address, portOrChannel, family)) return false;
    platform::Stopwatch watch;
    // The wait blocks in poll() until the system reports the outcome or the time is up.
    while (PollState(0) == kSocketConnecting) {
        // Waits in slices of at most 50 ms, the last one cut to the time left: with a limit of 120
        // ms and 100 ms gone it waits 20. A limit of 0 checks the state once and gives up if the
        // connect is still pending.
        uint32_t wait = 50;
        if (timeoutMs != kSocketNoTimeLimit) {
            const uint32_t elapsed = watch.ElapsedMs();
            if (elapsed >= timeoutMs) break;
            wait = std::min(wait, timeoutMs - elapsed);
        }
        PollState(wait);
    }
    if (state_ == kSocketConnected) return true;
    Disconnect();
    return false;
}

uint32_t Socket::PollState(uint32_t ms) {
    if (fd_ < 0) {
        state_ = kSocketClosed;
        return state_;
    }
    pollfd pfd{fd_, short(POLLIN | POLLPRI | POLLRDHUP), 0};
    // A connected socket is writable almost always: asking for it would wake every poll.
    if (state_ == kSocketConnecting || !writable_) pfd.events |= POLLOUT;
    // A wait beyond the int range becomes -1, which poll takes as no limit.
    const int r = ::poll(&pfd, 1, ms > INT32_MAX ? -1 : int(ms));
    // An interrupted or failed poll says nothing about the link, so state and flags stay as they
    // were.
    if (r < 0) return state_;
    // writable_ is not cleared here: once set it holds until ResetEvents, and that is what keeps
    // POLLOUT out of later polls.
    if (r == 0) {
        readable_ = outOfBand_ = 0;
        return state_;
    }
    const short ev = pfd.revents;
    if (state_ == kSocketConnecting && (ev & (POLLOUT | POLLERR | POLLHUP))) {
        int error = 0;
        socklen_t len = sizeof error;
        // POLLOUT alone does not mean success, since a failed connect also wakes the poll;
        // SO_ERROR holds the outcome.
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
        if (error == 0 && !(ev & POLLHUP)) {
            state_ = kSocketConnected;
        } else {
            SetLastError(error);
            state_ = kSocketBroken;
        }
    }
    readable_ = (ev & POLLIN) && !(ev & POLLERR) ? 1 : 0;
    outOfBand_ = (ev & POLLPRI) ? 1 : 0;
    if ((ev & POLLOUT) && !(ev & POLLERR)) writable_ = 1;
    // readable_ may be 1 in the same pass, because the peer's last bytes can still wait in the
    // socket after it has closed its side.
    if (state_ == kSocketConnected && (ev & (POLLRDHUP | POLLHUP | POLLERR))) state_ = kSocketBroken;
    return state_;
}

bool Socket::Reconnect() {
    // Polls before looking at the flag, so callers that report a failure through Reconnect get a
    // fresh state even when reconnecting is off.
    PollState(0);
    if (!reconnect_ || reconnecting_) return false;
    // True here means that an attempt is already under way, not that the link is up.
    if (state_ == kSocketConnecting) return true;
    if (PollState(0) != kSocketBroken) return false;
    // One bounded attempt to the recorded peer; the caller's next call tries again.
    const std::string address = address_;
    const uint16_t port = port_;
    const uint32_t family = family_;
    // Connect can come back here through Disconnect, DiscardInput and BytesAvailable; the flag
    // stops that second attempt.
    reconnecting_ = true;
    const bool ok = Connect(address.c_str(), port, family, reconnectMs_);
    reconnecting_ = false;
    return ok;
}

// The send time-out covers the whole call and is not restarted by progress. A false answer may
// follow a partial send, and the number of bytes sent is not reported.
bool Socket::Write(const void* data, uint32_t n) {
    if (!(state_ == kSocketConnected || PollState(0) == kSocketConnected || Reconnect())) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    platform::Stopwatch watch;
    uint32_t sent = 0;
    while (sent < n) {
        // Without MSG_NOSIGNAL, sending to a closed peer raises SIGPIPE, which ends the process by
        // default.
        const ssize_t r = ::send(fd_, p + sent, n - sent, MSG_NOSIGNAL);
        if (r > 0) {
            sent += uint32_t(r);
            continue;
        }
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            const uint32_t elapsed = watch.ElapsedMs();
            if (elapsed >= sendMs_) return false;
            pollfd pfd{fd_, POLLOUT, 0};
            ::poll(&pfd, 1, int(std::min<uint32_t>(sendMs_ - elapsed, 100)));
            continue;
        }
        SetLastError(errno);
        state_ = kSocketBroken;
        // Even when the new connect succeeds the answer is false: the remaining bytes are not sent
        // on the new link, and repeating them is up to the caller.
        Reconnect();
        return false;
    }
    return true;
}

bool Socket::Read(void* buffer, uint32_t n, uint32_t* got) {
    *got = 0;
    if (pendingReadError_) {
        pendingReadError_ = false;
        Reconnect();
        return false;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    // Staged bytes are older than those in the socket, so they have to go out first.
    uint32_t taken = std::min(n, ring_.LockedHeldCount());
    if (taken > 0) ring_.Read(out, taken);
    if (taken < n) {
        if (fd_ < 0) {
            *got = taken;
            return taken > 0;
        }
        // The socket is non-blocking, so this takes what is there. At the peer's close recv
        // answers 0, and the call returns true with only the staged bytes, possibly none.
        const ssize_t r = ::recv(fd_, out + taken, n - taken, 0);
        if (r < 0) {
            const bool wouldBlock = errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            if (!wouldBlock) SetLastError(errno);
            if (taken > 0) {
                // The bytes already taken are the caller's; a real failure is answered next.
                pendingReadError_ = !wouldBlock;
                *got = taken;
                return true;
            }
            // Also reached when no data has arrived yet. Reconnect leaves a connected link alone,
            // so in that case false just means nothing to read.
            Reconnect();
            return false;
        }
        taken += uint32_t(r);
    }
    *got = taken;
    return true;
}

uint32_t Socket::SocketHeld() {
    if (fd_ < 0) return 0;
    int held = 0;
    // FIONREAD counts the waiting bytes without taking them.
    if (::ioctl(fd_, FIONREAD, &held) != 0 || held < 0) {
        SetLastError(errno);
        Reconnect();
        return 0;
    }
    return uint32_t(held);
}

uint32_t Socket::BytesAvailable() {
    if (state_ != kSocketConnected && PollState(0) != kSocketConnected) Reconnect();
    return SocketHeld() + ring_.LockedHeldCount();
}

void Socket::DiscardInput() {
    if (PollState(0) != kSocketConnected) return;
    // The count is taken once, so bytes arriving during the loop may stay; the test for got == 0
    // ends the loop if fewer can be read than were counted.
    uint32_t left = BytesAvailable();
    uint8_t piece[kDiscardPiece];
    while (left > 0) {
        uint32_t got = 0;
        if (!Read(piece, std::min(left, kDiscardPiece), &got) || got == 0) break;
        left -= got;
    }
}

uint32_t Socket::ReadAvailable(void* buffer, uint32_t max) {
    // Asking only for bytes already counted keeps Read from reporting an empty socket as a
    // failure.
    const uint32_t n = std::min(BytesAvailable(), max);
    if (n == 0) return 0;
    uint32_t got = 0;
    return Read(buffer, n, &got) ? got : 0;
}

void Socket::FillBuffer() {
    if (fd_ < 0) return;
    const uint32_t held = SocketHeld();
    // Takes no more than the ring has room for; the rest stays in the socket. With 1000 bytes held
    // and 384 free, 384 are moved. If SocketHeld failed it answered 0, so the loop does not run on
    // a descriptor that its Reconnect replaced or closed.
    uint32_t want = std::min(held, ring_.LockedFreeSpace());
    uint8_t piece[kFillPiece];
    while (want > 0) {
        const ssize_t r = ::recv(fd_, piece, std::min(want, kFillPiece), 0);
        if (r <= 0) break;
        ring_.Write(piece, uint32_t(r));
        want -= uint32_t(r);
    }
}

bool Socket::WaitForBytes(uint32_t n, uint32_t timeoutMs) {
    if (BytesAvailable() >= n) return true;
    platform::Stopwatch watch;
    // The limit is taken as a 16-bit count of milliseconds, as the callers expect.
    const uint32_t limit = timeoutMs & 0xFFFFu;
    for (;;) {
        const uint32_t state = PollState(1);
        FillBuffer();
        // On a link that is down this may run a whole reconnect attempt, whose time is bounded by
        // reconnectMs_ and not by the limit here.
        if (BytesAvailable() >= n) return true;
        // An empty address marks an accepted link: no peer is recorded to connect to again, so
        // waiting longer is pointless.
        if (state == kSocketBroken && address_.empty()) return false;
        if (watch.ElapsedMs() > limit) return false;
        // A broken or closed link wakes poll at once: wait out the millisecond instead.
        if (state != kSocketConnected) platform::SleepMs(1);
    }
}

void Socket::Disconnect() {
    if (fd_ >= 0 && PollState(0) == kSocketConnected) {
        platform::Stopwatch watch;
        // Pending input is dropped before the close because closing a TCP socket with unread data
        // resets the connection, and the peer could then lose bytes sent to it. The shutdown
        // afterwards tells the peer that no more will come.
        DiscardInput();
        ::shutdown(fd_, SHUT_WR);
        // Drop what is still arriving (the receive does not wait), then give the peer up
        // to 3 s to close its side.
        uint8_t byte = 0;
        while (::recv(fd_, &byte, 1, 0) > 0) {
        }
        // The peer's close shows up as kSocketBroken and ends the wait early. The stopwatch
        // started before the discard, so that time counts too.
        while (watch.ElapsedMs() < kDisconnectDrainMs && PollState(1) != kSocketBroken) {
            while (::recv(fd_, &byte, 1, 0) > 0) {
            }
        }
    }
    CloseSocket();
}

bool Socket::Attach(int acceptedFd) {
    CloseSocket();
    if (acceptedFd < 0 || !SetNonBlocking(acceptedFd)) return false;
    fd_ = acceptedFd;
    family_ = kSocketFamilyTcp;
    // Accepted links record no peer; WaitForBytes tests for the empty address.
    address_.clear();
    port_ = 0;
    state_ = kSocketConnected;
    writable_ = 1;
    if (!ring_.Resize(kAcceptedBuffer)) {
        CloseSocket();
        return false;
    }
    // Picks up data or a close that came before the attach. The answer is true even if the peer
    // has already gone, so the state has to be looked at separately.
    PollState(0);
    return true;
}

// ---- SocketListener ---------------------------------------------------------------------

SocketListener::~SocketListener() { Close(); }

bool SocketListener::Listen(uint16_t port, int backlog, const char* address) {
    Close();
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    const char* text = address && *address ? address : "127.0.0.1";
    if (::inet_pton(AF_INET, text, &in.sin_addr) != 1) {
        SetLastSocketError(EINVAL);
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd < 0) {
        SetLastSocketError(errno);
        return false;
    }
    // Lets the port be bound again while old connections on it are still in TIME_WAIT.
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    socklen_t len = sizeof in;
    // getsockname writes the bound address back into in, which is how port_ gets the real number
    // when port 0 was asked for.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&in), sizeof in) != 0 || ::listen(fd, backlog) != 0 ||
        !SetNonBlocking(fd) || ::getsockname(fd, reinterpret_cast<sockaddr*>(&in), &len) != 0) {
        SetLastSocketError(errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    port_ = ntohs(in.sin_port);
    return true;
}

bool SocketListener::Accept(Socket& socket, uint32_t ms) {
    if (fd_ < 0) return false;
    platform::Stopwatch watch;
    for (;;) {
        const uint32_t elapsed = watch.ElapsedMs();
        // Stops at 0 instead of wrapping round: 130 ms elapsed of 100 gives 0. With ms at 0 the
        // loop still polls once.
        const uint32_t left = elapsed >= ms ? 0 : ms - elapsed;
        pollfd pfd{fd_, POLLIN, 0};
        if (::poll(&pfd, 1, int(std::min<uint32_t>(left, INT32_MAX))) > 0) {
            // A connection may vanish between poll and accept. The listening socket is
            // non-blocking, so accept then fails at once and the loop goes on until the time is
            // up.
            const int fd = ::accept(fd_, nullptr, nullptr);
            if (fd >= 0) return socket.Attach(fd);
        }
        if (watch.ElapsedMs() >= ms) return false;
    }
}

// Sockets already accepted have descriptors of their own and stay connected.
void SocketListener::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    port_ = 0;
}

}  // namespace tessaro
