// Two clients joined in one process through a loopback.
#include "zcp/zcp_loopback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zcp/zcp_responder.h"

namespace tessaro {

namespace {

// Answers a command with a text result naming it, through the answering client.
struct Answerer final : IZcpPacketHandler {
    void HandlePacket(ZcpPacket& packet, ZcpClient& answer) override {
        seen.push_back(packet.Type());
        const char* name = packet.Type() == kZcp_CommandPacket ? packet.ReadStringInPlace() : nullptr;
        ZcpResponder responder;
        responder.Attach(answer.GetWriter());
        responder.SendTextResult(name ? ("ok " + std::string(name)).c_str() : "?");
    }
    std::vector<uint8_t> seen;
};

}  // namespace

TEST(ZcpLoopback, WhatClientBSendsIsAnsweredThroughClientA) {
    Answerer handler;
    ZcpLoopback loop;
    ASSERT_TRUE(loop.Setup(&handler, 4096));
    EXPECT_EQ(loop.ClientA().GetReader(), nullptr);

    ASSERT_TRUE(loop.ClientB().SendCommand("SysVersion"));
    ErrorEntry error;
    ZcpPacket* result = loop.ClientB().WaitForResult(1, 100, nullptr, &error);
    ASSERT_NE(result, nullptr) << error.text;
    EXPECT_STREQ(result->ReadStringInPlace(), "ok SysVersion");
    EXPECT_EQ(handler.seen, std::vector<uint8_t>{kZcp_CommandPacket});

    // Setup again empties the queue: an answer left unread is gone.
    ASSERT_TRUE(loop.ClientB().SendCommand("Left"));
    ASSERT_TRUE(loop.Setup(&handler, 4096));
    EXPECT_FALSE(loop.ClientB().Poll());
}

}  // namespace tessaro
