// The socket stream and its listener against the simulated instrument over loopback TCP:
// a full ZCP exchange, a peer that goes away, and the bounded reconnect.
#include <gtest/gtest.h>

#include <cstring>

#include "link/socket.h"
#include "platform/kernel/stopwatch.h"
#include "sim/sim_config.h"
#include "sim/sim_tcp.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_framing.h"

namespace tessaro {

namespace {

// Texts are numbered from 1 here and from 0 in ZcpSystemInfo: text 5 comes back as texts[4]. The
// blob is 6000 bytes generated from 4100, and the test makes the expected bytes from the same two
// numbers.
const char kSocketInstrument[] =
    "rate 115200\n"
    "text 1 TQ-K4\n"
    "text 2 Rio-0042\n"
    "text 3 fw 2.31\n"
    "text 4 board C\n"
    "text 5 K4X\n"
    "version 7\n"
    "command SysVersion 2.31.0007\n"
    "blob Calibration 6000 4100\n";

// The server listens on a loopback port, and the ZCP client reaches it through a reader and a
// writer that share one socket. Tests call ConnectHost themselves and then use or break the link.
// TearDown detaches the client before the socket closes under it, and stops the server last.
class SocketSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        ASSERT_TRUE(config.ApplyScript(kSocketInstrument, &reason)) << reason;
        server = std::make_unique<sim::SimTcpServer>(config);
        ASSERT_TRUE(server->Start());
        ASSERT_NE(server->Port(), 0);
    }
    void TearDown() override {
        client.Attach(nullptr, nullptr);
        socket.CloseSocket();
        // TearDown runs after a failed SetUp too, when there may be no server yet.
        if (server) server->Stop();
    }
    bool ConnectHost() {
        if (!socket.Connect("127.0.0.1", server->Port(), kSocketFamilyTcp, 2000)) return false;
        reader.Attach(&socket, 16399);
        writer.Attach(&socket);
        client.Attach(&reader, &writer);
        return true;
    }
    // Waits (bounded) until the server has taken the n-th connection.
    bool AwaitAccepted(uint32_t n) {
        // Connect can succeed on the host's side before the server has accepted, so a test that
        // drops the connection waits here first.
        platform::Stopwatch watch;
        while (server->Accepted() < n || !server->HostConnected()) {
            if (watch.ElapsedMs() > 2000) return false;
            platform::SleepMs(1);
        }
        return true;
    }

    sim::SimConfig config;
    std::unique_ptr<sim::SimTcpServer> server;
    Socket socket;
    ZcpReader reader;
    ZcpWriter writer;
    ZcpClient client;
};

TEST_F(SocketSimTest, FullExchangeOverLoopback) {
    ASSERT_TRUE(ConnectHost());
    EXPECT_EQ(socket.State(), kSocketConnected);
    EXPECT_EQ(socket.BytesPendingOut(), 0u);

    ZcpSystemInfo info;
    ErrorEntry error;
    ASSERT_TRUE(client.GetSystemInfo(info, 1000, nullptr, &error, 5000)) << error.text;
    EXPECT_EQ(info.texts[0], "TQ-K4");
    EXPECT_EQ(info.texts[4], "K4X");
    EXPECT_EQ(info.definitionVersion, 7);

    ASSERT_TRUE(client.SendCommand("SysVersion"));
    EXPECT_NE(client.WaitForResult(0, 1000, nullptr, &error), nullptr) << error.text;

    ByteArray value;
    uint8_t kind = 0;
    ASSERT_TRUE(client.GetValueBytes("Calibration", value, &kind, 1000, nullptr, &error)) << error.text;
    const std::vector<uint8_t> expected = sim::SimConfig::BlobBytes(6000, 4100);
    // The length is asserted first because the comparison below reads 6000 bytes.
    ASSERT_EQ(value.GetCount(), 6000);
    EXPECT_EQ(std::memcmp(value.GetData(), expected.data(), 6000), 0);
}

TEST_F(SocketSimTest, PeerCloseGivesBrokenStateAndReconnectFindsTheServerAgain) {
    ASSERT_TRUE(ConnectHost());
    ASSERT_TRUE(AwaitAccepted(1));
    socket.SetReconnect(true);
    server->DropConnection(true);
    // The socket may notice the close with a delay, so the loop polls until it does, for two
    // seconds at most.
    platform::Stopwatch watch;
    while (socket.PollState(10) != kSocketBroken) ASSERT_LT(watch.ElapsedMs(), 2000u);
    // The next write connects again to the same address and port, and the link works.
    const char ping[] = "x";
    ASSERT_TRUE(socket.Write(ping, 1));
    EXPECT_EQ(socket.State(), kSocketConnected);
    // The server's count carries on across the drop, so 2 means a new connection and not the old
    // one.
    ASSERT_TRUE(AwaitAccepted(2));
    ZcpSystemInfo info;
    ErrorEntry error;
    ASSERT_TRUE(client.GetSystemInfo(info, 1000, nullptr, &error, 0)) << error.text;
    EXPECT_EQ(info.texts[1], "Rio-0042");
}

TEST_F(SocketSimTest, ReconnectToAGoneServerIsBoundedAndLeavesTheLinkClosed) {
    ASSERT_TRUE(ConnectHost());
    ASSERT_TRUE(AwaitAccepted(1));
    socket.SetReconnect(true);
    socket.SetReconnectTimeout(300);
    // Here the server is not there to be found again, unlike after DropConnection(true).
    server->DropConnection(false);
    platform::Stopwatch watch;
    while (socket.PollState(10) != kSocketBroken) ASSERT_LT(watch.ElapsedMs(), 2000u);
    // Restarted so that the write alone is timed: 300 ms of reconnecting must end well inside one
    // second.
    watch.Restart();
    const char ping[] = "x";
    EXPECT_FALSE(socket.Write(ping, 1));
    EXPECT_LT(watch.ElapsedMs(), 1000u);
    EXPECT_EQ(socket.State(), kSocketClosed);
    // A closed link answers at once from then on.
    EXPECT_FALSE(socket.Write(ping, 1));
    EXPECT_EQ(socket.BytesAvailable(), 0u);
}

TEST_F(SocketSimTest, WithoutReconnectABrokenLinkStaysBroken) {
    ASSERT_TRUE(ConnectHost());
    ASSERT_TRUE(AwaitAccepted(1));
    server->DropConnection(true);
    platform::Stopwatch watch;
    while (socket.PollState(10) != kSocketBroken) ASSERT_LT(watch.ElapsedMs(), 2000u);
    const char ping[] = "x";
    EXPECT_FALSE(socket.Write(ping, 1));
    // The server still takes connections after DropConnection(true), so a count of 1 shows that
    // the socket did not connect again.
    EXPECT_EQ(server->Accepted(), 1u);
}

}  // namespace

}  // namespace tessaro
