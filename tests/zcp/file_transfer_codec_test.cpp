// The transfer's wire pieces without a link: reply decoding, and the service side's
// answers to single requests (captured as the packets it sends).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/memory_stream.h"
#include "zcp/zcp_block_codec.h"
#include "zcp/zcp_checksum.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_file_transfer.h"
#include "zcp/zcp_transfer_server.h"

namespace tessaro {

namespace {

using Bytes = std::vector<uint8_t>;

// Gives the same n bytes on every run: a linear congruential generator with a fixed seed, wrapping
// modulo 2^32. The first state is 3 * 1664525 + 1013904223 = 1018897798, whose top byte is 60. The
// tests need these bytes to be incompressible, so a change here must keep them noisy.
std::string Random(size_t n) {
    std::string s(n, '\0');
    uint32_t x = 3;
    for (char& c : s) {
        // The top byte is taken because the low bits of a generator modulo a power of two repeat
        // after short periods.
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    return s;
}

// Writes the low n bytes of v, lowest first, and drops what lies above them: LE(562, 4) is 32 02
// 00 00 in hex. n may be at most 8, since a larger shift of a 64-bit value is undefined.
Bytes LE(uint64_t v, int n) {
    Bytes b;
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
    return b;
}

// Joins the parts in argument order, so a packet reads in the tests as its fields laid side by
// side.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A compressed block as the service makes it.
Bytes Compressed(uint64_t position, const std::string& plain) {
    std::vector<uint8_t> work = LzoWorkMemory();
    // LZO can enlarge data it cannot compress, so the buffer starts at the worst-case bound and is
    // cut to the real size afterwards.
    Bytes packed(LzoCompressBound(plain.size()));
    size_t n = 0;
    EXPECT_TRUE(LzoCompress(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), packed.data(),
                            packed.size(), work, &n));
    packed.resize(n);
    // The header takes 12 bytes: position in 0 to 7, plain length in 8 and 9, check in 10 and 11.
    // The check covers the plain bytes, not the packed ones. The decoding test patches offsets 8
    // and 10, so it depends on this layout.
    return Cat({LE(position, 8), LE(plain.size(), 2), LE(ZcpChecksum(plain.data(), plain.size()), 2), packed});
}

// One packet as it was handed to the writer. The payload is a copy, so it stays valid after the
// sender reuses its buffer.
struct Sent {
    uint8_t type, subtype;
    Bytes payload;
};

class CapturingWriter final : public IZcpWriter {
public:
    // Reports success each time, so the server under test sees a link that takes every packet.
    bool Send(uint8_t type, uint8_t subtype, const void* data, uint16_t length) override {
        const auto* p = static_cast<const uint8_t*>(data);
        sent.push_back({type, subtype, Bytes(p, p + length)});
        return true;
    }
    void Flush() override {}
    std::vector<Sent> sent;
};

}  // namespace

// Each row of the table is decoded on its own and a failure names its legend. Position and length
// are compared only for rows that must decode.
TEST(TransferReplyDecoding, AcceptsWellFormedRepliesAndRejectsTheRest) {
    const std::string text = "depth depth depth velocity velocity velocity";
    // The position lies above 32 bits, so a decoder that kept only the low four bytes would answer
    // 2 and fail.
    Bytes good = Compressed(0x100000002ull, text);
    Bytes badCheck = good;
    // Byte 10 is the low byte of the check; flipping one bit leaves the length and the packed data
    // intact.
    badCheck[10] ^= 1;
    Bytes claimsMore = good;
    // The text has 44 bytes, so the header now claims 45 while the packed data still yields 44.
    // Only the low length byte needs changing, as both values fit in it.
    claimsMore[8] = uint8_t(text.size() + 1);  // the plain length does not decode
    struct Case {
        const char* legend;
        uint8_t subtype;
        Bytes payload;
        // The output space the decoder is told of. Both block forms must refuse what exceeds it:
        // 101 plain bytes do not fit 100, nor do the 44 decoded bytes fit 10.
        uint32_t room;
        bool ok;
        uint64_t position;
        uint32_t length;
    } cases[] = {
        {"a plain block", kTransfer_Block, Cat({LE(4096, 8), Bytes(5, 7)}), 100, true, 4096, 5},
        {"a plain block larger than the room", kTransfer_Block, Cat({LE(0, 8), Bytes(101, 7)}), 100, false, 0, 0},
        {"a block without its position", kTransfer_Block, Bytes(7, 0), 100, false, 0, 0},
        {"a compressed block", kTransfer_CompressedBlock, good, 100, true, 0x100000002ull, uint32_t(text.size())},
        {"a compressed block whose check differs", kTransfer_CompressedBlock, badCheck, 100, false, 0, 0},
        {"a compressed block whose length is not what decodes", kTransfer_CompressedBlock, claimsMore, 100, false, 0, 0},
        {"a compressed block larger than the room", kTransfer_CompressedBlock, good, 10, false, 0, 0},
        {"an acknowledgement", kTransfer_Ack, LE(2048, 4), 0, true, 2048, 0},
        {"an acknowledgement of 5 bytes", kTransfer_Ack, LE(2048, 5), 0, false, 0, 0},
        {"the short checksum form", kTransfer_Checksum, Cat({LE(8, 4), LE(6, 2), LE(0xAABBCCDD, 4)}), 100, true, 8, 6},
        {"the long checksum form", kTransfer_Checksum, Cat({LE(0x100000000ull, 8), LE(6, 2), LE(1, 4)}), 100, true,
         0x100000000ull, 6},
        {"a checksum of more than was asked", kTransfer_Checksum, Cat({LE(8, 4), LE(200, 2), LE(1, 4)}), 100, false, 0, 0},
        {"a request is no reply", kTransfer_BlockRequest, Bytes(12, 0), 100, false, 0, 0},
    };
    for (const Case& c : cases) {
        // Larger than any room in the table, so a refusal comes from the room passed in and not
        // from the size of this array.
        uint8_t out[128];
        TransferReply reply;
        EXPECT_EQ(DecodeTransferReply(c.subtype, c.payload.data(), uint32_t(c.payload.size()), out, c.room, reply), c.ok)
            << c.legend;
        if (!c.ok) continue;
        EXPECT_EQ(reply.position, c.position) << c.legend;
        EXPECT_EQ(reply.length, c.length) << c.legend;
    }
    uint8_t out[128];
    TransferReply reply;
    // The table checks only position and length; here the decoded bytes themselves are compared.
    ASSERT_TRUE(DecodeTransferReply(kTransfer_CompressedBlock, good.data(), uint32_t(good.size()), out, 100, reply));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), reply.length), text);
    // An error carries a 4-byte code, a 2-byte text length and the text. The length counts the
    // closing zero: 19 characters and the zero make 20. The decoded text comes out without it.
    const Bytes error = Cat({LE(562, 4), LE(20, 2), Bytes{'E', 'r', 'r', 'o', 'r', ' ', 'w', 'r', 'i', 't', 'i', 'n', 'g',
                                                          ' ', 'd', 'a', 't', 'a', '.', 0}});
    // Room 0 is enough, because the text goes into the reply and not into the output buffer.
    ASSERT_TRUE(DecodeTransferReply(kTransfer_Error, error.data(), uint32_t(error.size()), out, 0, reply));
    EXPECT_EQ(reply.code, 562u);
    EXPECT_EQ(reply.text, "Error writing data.");
}

TEST(TransferBlockCodec, AdlerFollowsRfc1950AndTheBoundHoldsForRandomBlocks) {
    EXPECT_EQ(Adler32(reinterpret_cast<const uint8_t*>("Wikipedia"), 9), 0x11E60398u);
    // Adler-32 starts its first sum at 1 and its second at 0, so no data gives 1.
    EXPECT_EQ(Adler32(nullptr, 0), 1u);
    // 65527 is the largest block the service sends: with the 8-byte position it fills the 65535
    // bytes that a 16-bit packet length can state.
    const std::string noise = Random(65527);
    std::vector<uint8_t> work = LzoWorkMemory();
    Bytes packed(LzoCompressBound(noise.size()));
    size_t n = 0;
    ASSERT_TRUE(LzoCompress(reinterpret_cast<const uint8_t*>(noise.data()), noise.size(), packed.data(), packed.size(),
                            work, &n));
    // Noise grows when packed, which makes this the case that tests the bound from above.
    EXPECT_GT(n, noise.size());
    EXPECT_LE(n, packed.size());
    std::string back(noise.size(), '\0');
    EXPECT_TRUE(LzoDecompress(packed.data(), n, reinterpret_cast<uint8_t*>(back.data()), back.size()));
    EXPECT_EQ(back, noise);
    // Asked for one byte less than it holds, the safe decoder stops instead of overrunning.
    EXPECT_FALSE(LzoDecompress(packed.data(), n, reinterpret_cast<uint8_t*>(back.data()), back.size() - 1));
}

class TransferServerTest : public ::testing::Test {
protected:
    // No reader is attached, since the requests go straight to the server; only what it sends
    // passes through the client.
    void SetUp() override { client.Attach(nullptr, &writer); }

    // Hands the server one request and answers what it sent.
    std::vector<Sent> Request(uint8_t subtype, const Bytes& payload) {
        // Cleared first, so the result holds the packets of this request alone. The write-end
        // handler test also relies on it when it counts what was sent before the handler ran.
        writer.sent.clear();
        ZcpPacket p;
        p.Refer(kZcp_FileTransferPacket, subtype, payload.data(), uint16_t(payload.size()), 0);
        // The server must report the packet as handled even when it answers with an error, because
        // malformed requests come through here too.
        EXPECT_TRUE(server.HandlePacket(p));
        return writer.sent;
    }
    // Twelve bytes: position in 8, length in 2, and a 2-byte flag that is 1 when a compressed
    // answer is welcome.
    static Bytes BlockRequest(uint64_t position, uint16_t length, bool compress) {
        return Cat({LE(position, 8), LE(length, 2), LE(compress ? 1 : 0, 2)});
    }

    // Declared before the client that points to it, so it is destroyed after the client.
    CapturingWriter writer;
    ZcpClient client;
    FileTransferServer server;
};

TEST_F(TransferServerTest, ServesBlocksUpToTheEnd) {
    // 4196 is one block of 4096 and 100 bytes more, which leaves a short last block.
    MemoryFileStream file(std::string(4196, 'x'));
    server.Begin(&client, &file, 4096);
    auto r = Request(kTransfer_BlockRequest, BlockRequest(4196, 100, true));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].subtype, kTransfer_EndOfFile) << "a request at exactly the size";
    // The run of equal bytes packs well, so the request's flag alone decides which form comes
    // back.
    for (bool compress : {true, false}) {
        r = Request(kTransfer_BlockRequest, BlockRequest(4096, 4096, compress));
        ASSERT_EQ(r.size(), 1u);
        uint8_t out[4096];
        TransferReply reply;
        ASSERT_TRUE(DecodeTransferReply(r[0].subtype, r[0].payload.data(), uint32_t(r[0].payload.size()), out, 4096, reply));
        EXPECT_EQ(reply.subtype, compress ? kTransfer_CompressedBlock : kTransfer_Block);
        EXPECT_EQ(reply.position, 4096u);
        EXPECT_EQ(reply.length, 100u) << "the length is cut to what remains";
    }
}

TEST_F(TransferServerTest, IncompressibleBlocksGoPlainEvenAtTheLargestBlock) {
    // Longer than the largest block, so the answer's size is set by the block limit and not by the
    // end of the file.
    const std::string noise = Random(70000);
    MemoryFileStream file(noise);
    // 65534 plus the 8-byte position would overflow the 16-bit packet length, so the server lowers
    // the block size to 65527.
    server.Begin(&client, &file, 65534);
    EXPECT_EQ(server.BlockSize(), kTransferServerMaxBlock);
    auto r = Request(kTransfer_BlockRequest, BlockRequest(0, 65534, true));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].subtype, kTransfer_Block);
    // 8 bytes of position and 65527 of data. The compressed form was allowed, but it would be
    // larger than the noise itself.
    EXPECT_EQ(r[0].payload.size(), 65535u);
    EXPECT_EQ(0, std::memcmp(r[0].payload.data() + 8, noise.data(), kTransferServerMaxBlock));

    // 0xFFFF is not cut to the maximum as 65534 was: it yields blocks of 16384, and 16392 bytes
    // with the position.
    server.Begin(&client, &file, 0xFFFF);
    EXPECT_EQ(server.BlockSize(), 16384u);
    r = Request(kTransfer_BlockRequest, BlockRequest(0, 16384, true));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].subtype, kTransfer_Block);
    EXPECT_EQ(r[0].payload.size(), 16392u);
}

TEST_F(TransferServerTest, ChecksumsUseTheLongFormAboveFourGigabytes) {
    // A stream that claims 5 GiB of zero bytes.
    class Huge final : public IFileStream {
    public:
        bool Write(const void*, uint32_t) override { return false; }
        bool Read(void* b, uint32_t n, uint32_t* got) override {
            // Contents are made up on demand and only the position is kept, so the huge size costs
            // no memory.
            std::memset(b, 0, n);
            *got = n;
            pos += n;
            return true;
        }
        bool Seek(uint64_t p) override {
            pos = p;
            return true;
        }
        uint64_t Tell() override { return pos; }
        // 5 * 2^30 is 5368709120, which leaves room for a position at 2^32 that no 4-byte field
        // can hold.
        uint64_t GetSize() override { return 5ull << 30; }
        bool IsEof() override { return pos >= GetSize(); }
        void Close() override {}
        bool Flush() override { return true; }
        uint64_t pos = 0;
    } huge;
    server.Begin(&client, &huge, 4096);
    // The long request has 10 bytes, the short one below has 6. Each answer repeats position and
    // length in the width of its request and appends the checksum.
    auto r = Request(kTransfer_ChecksumRequest, Cat({LE(0x100000000ull, 8), LE(6, 2)}));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].subtype, kTransfer_Checksum);
    const uint8_t zeros[6] = {};
    // For six zero bytes the first sum stays 1 and the second reaches 6, so the checksum is
    // 0x00060001.
    EXPECT_EQ(r[0].payload, Cat({LE(0x100000000ull, 8), LE(6, 2), LE(Adler32(zeros, 6), 4)}));
    r = Request(kTransfer_ChecksumRequest, Cat({LE(16, 4), LE(6, 2)}));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].payload, Cat({LE(16, 4), LE(6, 2), LE(Adler32(zeros, 6), 4)}));
    // Seven bytes match neither the 10-byte nor the 6-byte form.
    r = Request(kTransfer_ChecksumRequest, Bytes(7, 0));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].subtype, kTransfer_Error);
    EXPECT_FALSE(server.IsOpen()) << "a malformed request ends the transfer";
}

TEST_F(TransferServerTest, WritesInOrderAnswerTheirPositionAndEndOnTheTotal) {
    MemoryFileStream file;
    server.Begin(&client, &file, 2048);
    auto r = Request(kTransfer_WriteData, Cat({LE(0, 4), Bytes(8, 1)}));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].subtype, kTransfer_Ack);
    // The acknowledgement names the next position expected, here 0 + 8, and not the one just
    // written.
    EXPECT_EQ(r[0].payload, LE(8, 4));
    // Position 10 would leave a gap of two bytes after the 8 written. The answer repeats the
    // expected 8, and the transfer stays open.
    r = Request(kTransfer_WriteData, Cat({LE(10, 4), Bytes(8, 2)}));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].subtype, kTransfer_PositionDiffers);
    EXPECT_EQ(r[0].payload, LE(8, 4));
    EXPECT_EQ(file.Bytes().size(), 8u) << "nothing written at the wrong position";
    // The end states a total of 9 while 8 bytes arrived. Unlike a misplaced write, this closes the
    // transfer, and it does not count as finished.
    r = Request(kTransfer_WriteEnd, LE(9, 4));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].subtype, kTransfer_PositionDiffers);
    EXPECT_FALSE(server.IsOpen());
    EXPECT_FALSE(server.Finished());

    // A new Begin counts from position 0 again, whatever the previous transfer left behind.
    server.Begin(&client, &file, 2048);
    Request(kTransfer_WriteData, Cat({LE(0, 4), Bytes(3, 1)}));
    r = Request(kTransfer_WriteEnd, LE(3, 4));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].subtype, kTransfer_Ended);
    EXPECT_TRUE(server.Finished());
}

TEST_F(TransferServerTest, TheWriteEndHandlerRunsBeforeTheEndIsAcknowledged) {
    MemoryFileStream file;
    // A value the handler would not store, so a handler that did not run fails the check below.
    size_t sentBeforeHandler = 99;
    bool accept = true;
    server.SetWriteEndHandler([&] {
        sentBeforeHandler = writer.sent.size();
        return accept;
    });
    server.Begin(&client, &file, 2048);
    Request(kTransfer_WriteData, Cat({LE(0, 4), Bytes(3, 1)}));
    auto r = Request(kTransfer_WriteEnd, LE(3, 4));
    EXPECT_EQ(sentBeforeHandler, 0u) << "the end went out before the file was in place";
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].subtype, kTransfer_Ended);

    // A handler that cannot keep the file turns the end into a write error.
    accept = false;
    // The handler stays installed across Begin, and it reads accept by reference, so it now
    // refuses.
    server.Begin(&client, &file, 2048);
    // A total of 0 matches a transfer without data, so the handler's refusal is the only cause of
    // the error.
    r = Request(kTransfer_WriteEnd, LE(0, 4));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].subtype, kTransfer_Error);
    EXPECT_FALSE(server.Finished());
}

}  // namespace tessaro
