// The socket stream over loopback: connect failures, whole writes, what a closed peer
// leaves, and the texts of the address checks and error names.
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "link/socket.h"
#include "platform/kernel/stopwatch.h"

namespace tessaro {

namespace {

// A connected pair: client connected to the listener, server accepted.
struct LoopbackPair {
    bool Open() {
        if (!listener.Listen(0, 1)) return false;
        if (!client.ConnectStart("127.0.0.1", listener.Port(), kSocketFamilyTcp)) return false;
        if (!listener.Accept(server, 2000)) return false;
        platform::Stopwatch watch;
        while (client.PollState(10) == kSocketConnecting)
            if (watch.ElapsedMs() > 2000) return false;
        return client.State() == kSocketConnected;
    }
    SocketListener listener;
    Socket client;
    Socket server;
};

TEST(Socket, MalformedBluetoothAddressLeavesNoSocket) {
    Socket s;
    // Without an adapter the RFCOMM socket itself may be refused; either way nothing stays.
    EXPECT_FALSE(s.Connect("00:11:22:33:44", 1, kSocketFamilyBluetooth, 100));
    EXPECT_EQ(s.Handle(), -1);
    EXPECT_EQ(s.State(), kSocketClosed);
    EXPECT_FALSE(s.Connect("127.0.0.1", 1, 7, 100));  // unknown family
    EXPECT_EQ(s.Handle(), -1);
    // A well-formed address nobody answers at (or no Bluetooth here at all): false within
    // the time-out, closed afterwards.
    platform::Stopwatch watch;
    EXPECT_FALSE(s.Connect("00:11:22:33:44:55", 1, kSocketFamilyBluetooth, 3000));
    EXPECT_LT(watch.ElapsedMs(), 4000u);
    EXPECT_EQ(s.State(), kSocketClosed);
    EXPECT_EQ(s.Handle(), -1);
}

TEST(Socket, RefusedConnectEndsClosed) {
    SocketListener l;
    ASSERT_TRUE(l.Listen(0, 1));
    const uint16_t port = l.Port();
    l.Close();  // nothing listens there now
    Socket s;
    platform::Stopwatch watch;
    EXPECT_FALSE(s.Connect("127.0.0.1", port, kSocketFamilyTcp, 2000));
    EXPECT_LT(watch.ElapsedMs(), 1500u);
    EXPECT_EQ(s.State(), kSocketClosed);
    EXPECT_EQ(s.Handle(), -1);
    EXPECT_FALSE(s.Connect("no-such-host.invalid", port, kSocketFamilyTcp, 500));
}

TEST(Socket, ListenerBindsToLoopbackByDefault) {
    SocketListener l;
    ASSERT_TRUE(l.Listen(0, 1));
    EXPECT_TRUE(l.Listening());
    Socket s;
    EXPECT_FALSE(l.Accept(s, 20));  // nobody connects: the wait ends
    SocketListener bad;
    EXPECT_FALSE(bad.Listen(0, 1, "not-an-address"));
}

TEST(Socket, WriteSendsEveryByteOfALargeBlock) {
    LoopbackPair pair;
    ASSERT_TRUE(pair.Open());
    std::vector<uint8_t> block(4 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i * 7);
    std::vector<uint8_t> received;
    std::thread reader([&] {
        std::vector<uint8_t> piece(65536);
        platform::Stopwatch watch;
        while (received.size() < block.size() && watch.ElapsedMs() < 10000) {
            if (!pair.server.WaitForBytes(1, 100)) continue;
            const uint32_t got = pair.server.ReadAvailable(piece.data(), uint32_t(piece.size()));
            received.insert(received.end(), piece.begin(), piece.begin() + got);
        }
    });
    EXPECT_TRUE(pair.client.Write(block.data(), uint32_t(block.size())));
    reader.join();
    EXPECT_EQ(received, block);
}

TEST(Socket, BufferedAndDirectBytesAreReadTogether) {
    LoopbackPair pair;
    ASSERT_TRUE(pair.Open());
    ASSERT_TRUE(pair.client.Write("abcdef", 6));
    ASSERT_TRUE(pair.server.WaitForBytes(6, 1000));  // stages them in the ring
    ASSERT_TRUE(pair.client.Write("ghij", 4));
    platform::Stopwatch watch;
    while (pair.server.BytesAvailable() < 10) ASSERT_LT(watch.ElapsedMs(), 1000u);
    char out[16] = {};
    uint32_t got = 0;
    ASSERT_TRUE(pair.server.Read(out, 10, &got));
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(std::string(out, got), "abcdefghij");
    // Nothing buffered and nothing waiting: the direct receive fails.
    EXPECT_FALSE(pair.server.Read(out, 4, &got));
    EXPECT_EQ(got, 0u);
}

TEST(Socket, ClosedPeerIsSeenAndAnAcceptedLinkStopsWaitingAtOnce) {
    LoopbackPair pair;
    ASSERT_TRUE(pair.Open());
    pair.client.CloseSocket();
    platform::Stopwatch watch;
    while (pair.server.PollState(10) != kSocketBroken) ASSERT_LT(watch.ElapsedMs(), 2000u);
    // An accepted link has no address to reconnect to: the wait ends after its first poll.
    watch.Restart();
    EXPECT_FALSE(pair.server.WaitForBytes(1, 5000));
    EXPECT_LT(watch.ElapsedMs(), 500u);
    EXPECT_EQ(pair.server.BytesPendingOut(), 0u);
}

TEST(Socket, DisconnectIsOrderly) {
    LoopbackPair pair;
    ASSERT_TRUE(pair.Open());
    std::thread peer([&] {
        platform::Stopwatch watch;
        while (pair.server.PollState(5) != kSocketBroken && watch.ElapsedMs() < 2000) {
        }
        pair.server.CloseSocket();
    });
    platform::Stopwatch watch;
    pair.client.Disconnect();
    peer.join();
    EXPECT_LT(watch.ElapsedMs(), 2000u);
    EXPECT_EQ(pair.client.State(), kSocketClosed);
    EXPECT_EQ(pair.client.Handle(), -1);
}

TEST(Socket, ErrorNamesAndAddressPatterns) {
    struct {
        int code;
        const char* name;
    } names[] = {{EINVAL, "WSAEINVAL"},       {EADDRINUSE, "WSAEADDRINUSE"}, {EISCONN, "WSAEISCONN"},
                 {ENOBUFS, "WSAENOBUFS"},     {ECONNREFUSED, "No error"},    {0, "No error"}};
    for (const auto& n : names) {
        SetLastSocketError(n.code);
        EXPECT_STREQ(LastSocketErrorName(), n.name) << n.code;
    }
    struct {
        const char* text;
        bool ok;
    } addresses[] = {{"00:11:22:aa:BB:cc", true}, {"001122AABBCC", true}, {"00-11-22-33-44-55", true},
                     {"00:11-22:33:44:55", false}, {"00:11:22:33:44", false}, {"00:11:22:33:44:55:66", false},
                     {"0011;22AABBCC", false},     {"", false},              {"*", false},
                     {"00:11:22:33:44:5G", false}, {"00:11:22:33:44:55 ", false}};
    for (const auto& a : addresses) EXPECT_EQ(IsBluetoothAddressText(a.text), a.ok) << a.text;
    EXPECT_FALSE(IsBluetoothAddressText(nullptr));
}

}  // namespace

}  // namespace tessaro
