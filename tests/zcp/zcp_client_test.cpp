// Exact packets of the ZCP client's and the responder's senders, the decoding of results,
// the stored system information, time-outs on a stepping clock, the baud-rate lists and
// the status channel's records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/time_base.h"
#include "zcp/zcp_baud.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_responder.h"
#include "zcp/zcp_router.h"
#include "zcp/zcp_status.h"
#include "platform/kernel/thread.h"
#include "tests/support/stepping_wait_clock.h"

namespace tessaro {

namespace {

struct SentPacket {
    uint8_t type;
    uint8_t subtype;
    std::vector<uint8_t> payload;
};

// Keeps what the client hands to its writer; answers a sent packet through onSend when
// that is set (as an instrument would, into the queue the client reads).
class RecordingWriter final : public IZcpWriter {
public:
    // The payload is copied, so a test can compare it after the sender's buffer is gone. A null
    // pointer with length 0 gives an empty vector.
    bool Send(uint8_t type, uint8_t subtype, const void* data, uint16_t length) override {
        const auto* p = static_cast<const uint8_t*>(data);
        sent.push_back({type, subtype, std::vector<uint8_t>(p, p + length)});
        // The callback gets a reference into sent. It may fill the queue but must not send through
        // this writer, because growing the vector would leave the reference dangling.
        if (onSend) onSend(sent.back());
        return true;
    }
    void Flush() override {}
    std::vector<SentPacket> sent;
    std::function<void(const SentPacket&)> onSend;
};

std::vector<uint8_t> ByteList(std::initializer_list<int> list) {
    std::vector<uint8_t> v;
    for (int b : list) v.push_back(uint8_t(b));
    return v;
}

// Builds a text as the packets carry it: a 16-bit little-endian length that counts the closing
// zero, the characters, then the zero. "V" becomes 02 00 56 00, and an empty text 01 00 00.
std::vector<uint8_t> Str(const std::string& s) {
    // Sized up front: GCC 12 at -O2 warns (array-bounds) about inserting into a vector
    // built from a two-byte initializer list.
    std::vector<uint8_t> v(s.size() + 3, 0);
    v[0] = uint8_t(s.size() + 1);
    v[1] = uint8_t((s.size() + 1) >> 8);
    std::copy(s.begin(), s.end(), v.begin() + 2);
    return v;
}

// The first list is taken by value and extended, so calls can be nested to put a packet together
// from left to right.
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Client and responder share one recording writer, so both sides' packets land in the same list.
// The client reads from a queue that the tests fill by hand. Queue and writer are declared first
// and so outlive the two objects attached to them.
class ClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        client.Attach(queue.GetReader(), &writer);
        responder.Attach(&writer);
    }
    // Queues a packet for the client to read, as the router would.
    void Answer(uint8_t type, uint8_t subtype, const std::vector<uint8_t>& payload) {
        queue.Push(GetTimeUs(), type, subtype, payload.data(), uint16_t(payload.size()));
    }
    ZcpPacketQueue queue{65536};
    RecordingWriter writer;
    ZcpClient client;
    ZcpResponder responder;  // the instrument's side, on the same recording writer
};

TEST_F(ClientTest, SendersBuildTheExactPackets) {
    const uint8_t data[3] = {0xAA, 0xBB, 0xCC};
    using C = ZcpClient;
    using R = ZcpResponder;
    struct Case {
        const char* legend;
        // A lambda without captures converts to this plain function pointer, which is why client,
        // responder and data come in as parameters.
        bool (*send)(C&, R&, const uint8_t*);
        uint8_t type, subtype;
        std::vector<uint8_t> payload;
    };
    // Subtypes are sums. For type 2 it is the operation (0 command, 1 getInfo, 2 get, 3 set, 4
    // SetEx) plus 8 times the data type, so a set of type 15 is 3 + 120 = 123. For type 3 it is 4
    // times the kind, plus 2 for a name, 0x40 on the first and 0x80 on the last packet. Kinds are
    // held to 15 because 4 x 16 would already be the 0x40 flag.
    const Case cases[] = {
        {"command without texts",
         [](C& c, R&, const uint8_t*) { return c.SendCommand("FlsAutoRun"); }, 2, 0,
         Str("FlsAutoRun")},
        {"command with one text",
         [](C& c, R&, const uint8_t*) { return c.SendCommand("FlsAutoRun", "x"); }, 2, 8,
         Cat(Str("FlsAutoRun"), ByteList({2, 0, 'x', 0}))},
        {"get", [](C& c, R&, const uint8_t*) { return c.SendGet("V"); }, 2, 2, Str("V")},
        {"getInfo", [](C& c, R&, const uint8_t*) { return c.SendGetVarInfo("V"); }, 2, 1, Str("V")},
        {"set of custom data", [](C& c, R&, const uint8_t* d) { return c.SendSet("V", 15, d, 3); },
         2, 3 + 8 * 15, Cat(Str("V"), ByteList({0xAA, 0xBB, 0xCC}))},
        {"data type above 15 becomes 15",
         [](C& c, R&, const uint8_t* d) { return c.SendCommandData("V", 0, 17, d, 1); }, 2, 8 * 15,
         Cat(Str("V"), ByteList({0xAA}))},
        {"SetEx chunk",
         [](C& c, R&, const uint8_t* d) {
             // The four numbers follow the name in argument order as 16-bit little-endian words:
             // 10000 is 10 27, 9000 is 28 23, 4096 is 00 10 and 3 is 03 00. The three data bytes
             // come last.
             return c.SendSetChunk("V", 15, d, 10000, 9000, 4096, 3);
         },
         2, 4 + 8 * 15,
         Cat(Str("V"), ByteList({0x10, 0x27, 0x28, 0x23, 0x00, 0x10, 3, 0, 0xAA, 0xBB, 0xCC}))},
        {"named result",
         [](C&, R& r, const uint8_t* d) { return r.SendResult("V", 4, d, 1, 0xC0); }, 3,
         4 * 4 + 0xC0 + 2, Cat(Str("V"), ByteList({0xAA}))},
        {"empty name is no name",
         [](C&, R& r, const uint8_t* d) { return r.SendResult("", 4, d, 1, 0xC0); }, 3,
         4 * 4 + 0xC0, ByteList({0xAA})},
        {"kind above 15 is sent as 15, flags kept",
         [](C&, R& r, const uint8_t* d) { return r.SendResult(nullptr, 20, d, 1, 0x80); }, 3,
         4 * 15 + 0x80, ByteList({0xAA})},
        {"client's first result: flag 0x40",
         [](C& c, R&, const uint8_t* d) { return c.SendFirstResult("V", 6, d, 2); }, 3,
         0x40 + 4 * 6 + 2, Cat(Str("V"), ByteList({0xAA, 0xBB}))},
        {"client's next result: no flag",
         [](C& c, R&, const uint8_t* d) { return c.SendNextResult("SampleInfo", 15, d, 3); }, 3,
         4 * 15 + 2, Cat(Str("SampleInfo"), ByteList({0xAA, 0xBB, 0xCC}))},
        {"client's last result: flag 0x80, empty",
         [](C& c, R&, const uint8_t*) { return c.SendLastResult(nullptr, 0, nullptr, 0); }, 3, 0x80,
         ByteList({})},
        {"client's complete result 196 (0xC0 + 4 x 1)",
         [](C& c, R&, const uint8_t* d) { return c.SendCompleteResult(1, d, 1); }, 3, 196,
         ByteList({0xAA})},
        {"client's complete result of kind 17 is 0xC0 + 4 x 15",
         [](C& c, R&, const uint8_t* d) { return c.SendCompleteResult(17, d, 1); }, 3, 0xFC,
         ByteList({0xAA})},
        {"text result", [](C&, R& r, const uint8_t*) { return r.SendTextResult("ok"); }, 3, 0xC4,
         Str("ok")},
        {"error", [](C&, R& r, const uint8_t*) { return r.SendError(601, "bad"); }, 3, 5,
         Cat(ByteList({0x59, 0x02, 0, 0}), Str("bad"))},
        {"error from the table",
         [](C&, R& r, const uint8_t*) { return r.SendError(ErrorId::ZcpInvalidDataFormat); }, 3, 5,
         Cat(ByteList({0x04, 0x02, 0, 0}), Str("Invalid data format."))},
        {"unknown command", [](C&, R& r, const uint8_t*) { return r.SendUnknownCommand("Q"); }, 3,
         3, Str("Q")},
        {"debug message", [](C&, R& r, const uint8_t*) { return r.SendDebugMessage("d"); }, 5, 0,
         Str("d")},
        {"unexpected message",
         [](C&, R& r, const uint8_t*) { return r.SendUnexpectedMessage("u"); }, 4, 0, Str("u")},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the count of one below also proves that a sender does not
        // split or repeat its packet.
        writer.sent.clear();
        ASSERT_TRUE(c.send(client, responder, data)) << c.legend;
        ASSERT_EQ(writer.sent.size(), 1u) << c.legend;
        EXPECT_EQ(writer.sent[0].type, c.type) << c.legend;
        EXPECT_EQ(writer.sent[0].subtype, c.subtype) << c.legend;
        EXPECT_EQ(writer.sent[0].payload, c.payload) << c.legend;
    }
}

TEST_F(ClientTest, LargeValueGoesOutAsHeaderAndFragments) {
    std::vector<uint8_t> value(6000, 0);
    // The first 4100 bytes run from 1 to 200 and are never zero, so the zeros from 4100 to 5999
    // are exactly the tail that the sender may leave out.
    for (int i = 0; i < 4100; ++i) value[size_t(i)] = uint8_t(i % 200 + 1);
    ASSERT_TRUE(responder.SendValue("Cal", 15, value.data(), 6000));
    ASSERT_EQ(writer.sent.size(), 3u);
    // The header is flagged first and named. It carries the total 6000 (70 17), the 4100 bytes
    // really sent (04 10) and the kind.
    EXPECT_EQ(writer.sent[0].subtype, 0x40 + 2);
    EXPECT_EQ(writer.sent[0].payload, Cat(Str("Cal"), ByteList({0x70, 0x17, 0x04, 0x10, 15})));
    EXPECT_EQ(writer.sent[1].subtype, 0);
    // A fragment takes at most 4096 bytes, so 4100 bytes make one full fragment without flags and
    // a last one of 4 bytes with 0x80.
    EXPECT_EQ(writer.sent[1].payload.size(), 4096u);
    EXPECT_EQ(writer.sent[2].subtype, 0x80);
    EXPECT_EQ(writer.sent[2].payload, std::vector<uint8_t>(value.begin() + 4096, value.begin() + 4100));

    writer.sent.clear();
    ASSERT_TRUE(responder.SendValue("Small", 4, value.data(), 1));
    ASSERT_EQ(writer.sent.size(), 1u);
    // A value that fits one packet needs no header: first and last flag together, kind 4 and the
    // name give 0xC0 + 16 + 2.
    EXPECT_EQ(writer.sent[0].subtype, 0xC0 + 4 * 4 + 2);
}

TEST_F(ClientTest, ResultErrorsAndKinds) {
    struct Case {
        const char* legend;
        uint8_t subtype;
        std::vector<uint8_t> payload;
        // The kind the caller insists on; 0 accepts any. Kind 6 where 8 is wanted is an error of
        // its own, 514.
        uint8_t wanted;
        bool returned;
        uint32_t code;
        const char* text;
    };
    // The low two bits of the subtype tell the cases apart: 1 is an error with a 32-bit code and a
    // text, 3 an unknown command. In the first row the extra bit 4 announces a code before the
    // name, but that 5 is dropped and 517 reported. A code cut short after two bytes yields 0 and
    // an empty text.
    const Case cases[] = {
        {"unknown command with a code gives 517", 0x07, Cat(ByteList({5, 0, 0, 0}), Str("Foo")), 0,
         false, 517, "Unknown command : Foo"},
        {"unknown command", 0x03, Str("Foo"), 0, false, 517, "Unknown command : Foo"},
        {"instrument's own code", 0x05, Cat(ByteList({0x59, 0x02, 0, 0}), Str("No firmware.")), 0,
         false, 601, "No firmware."},
        {"code missing", 0x05, ByteList({1, 0}), 0, false, 0, ""},
        {"wrong kind", 0xC0 + 6 * 4, ByteList({1, 2}), 8, false, 514, "Invalid response format."},
        {"wanted kind", 0xC0 + 8 * 4, ByteList({1, 2, 3, 4}), 8, true, 99, "untouched"},
        {"any kind", 0xC0 + 6 * 4, ByteList({1, 2}), 0, true, 99, "untouched"},
    };
    for (const Case& c : cases) {
        ErrorEntry error;
        // Recognisable values show that a successful wait leaves the caller's error entry alone,
        // while a failing one overwrites both fields.
        error.Set(99, "untouched");
        Answer(3, c.subtype, c.payload);
        ZcpPacket* packet = client.WaitForResult(c.wanted, 100, nullptr, &error);
        EXPECT_EQ(packet != nullptr, c.returned) << c.legend;
        EXPECT_EQ(error.code, c.code) << c.legend;
        EXPECT_EQ(error.text, c.text) << c.legend;
        if (packet) {
            // Checking the kind must not consume payload: the caller still finds every byte
            // unread.
            EXPECT_EQ(packet->Remaining(), c.payload.size()) << c.legend;
        }
    }
}

TEST_F(ClientTest, WaitsDropOtherTypesButKeepTheShortInformation) {
    // The layout is a text, a 16-bit version (3), a second text and a 32-bit number, here 00 C2 01
    // 00, which is 115200.
    const std::vector<uint8_t> shortInfo = Cat(Cat(Cat(Str("Rio-7"), ByteList({3, 0})), Str("K2")),
                                               ByteList({0x00, 0xC2, 0x01, 0x00}));
    Answer(1, 2, shortInfo);
    // This packet is of no interest to a wait for a result. It must be taken off the queue and
    // dropped, or the result behind it would never be reached.
    Answer(124, 71, ByteList({1}));
    Answer(3, 0xC4, Str("done"));
    ErrorEntry error;
    ASSERT_NE(client.WaitForResult(0, 100, nullptr, &error), nullptr);
    EXPECT_STREQ(client.ShortInfo().systemName, "Rio-7");
    EXPECT_STREQ(client.ShortInfo().secondText, "K2");
    EXPECT_EQ(client.ShortInfo().definitionVersion, 3);
    // All three packets have been read: one kept as short information, one dropped, one returned.
    EXPECT_EQ(queue.Count(), 0u);
    // Within the maximum age nothing is sent and the block comes from the cache.
    ZcpShortSystemInfo copy{};
    ASSERT_TRUE(client.GetShortSystemInfo(&copy, 100, nullptr, 5000));
    EXPECT_TRUE(writer.sent.empty());
    EXPECT_STREQ(copy.systemName, "Rio-7");
}

TEST_F(ClientTest, FragmentedGetIsAssembledAndChecked) {
    // Builds the header's payload after the name: total and used length as 16-bit little-endian
    // numbers, then the kind. 6000 and 4100 become 70 17 04 10.
    const auto header = [](int total, int used, int kind) {
        return Cat(Str("Cal"), ByteList({total & 0xFF, total >> 8, used & 0xFF, used >> 8, kind}));
    };
    // The two fragments add up to the 4100 used bytes announced in the header; the filler values
    // 0x11 and 0x22 show where one ends and the other begins.
    std::vector<uint8_t> first(4096, 0x11), last(4, 0x22);
    Answer(3, 0x42, header(6000, 4100, 15));
    Answer(3, 0x00, first);
    Answer(3, 0x80, last);
    ByteArray value;
    ErrorEntry error;
    // Asked for as "cal" but answered as "Cal": names match regardless of case.
    ASSERT_TRUE(client.GetValueBytes("cal", value, nullptr, 100, nullptr, &error)) << error.text;
    ASSERT_EQ(value.GetCount(), 6000);
    EXPECT_EQ(value[4095], 0x11);
    EXPECT_EQ(value[4099], 0x22);
    // The value has its full 6000 bytes although 4100 arrived. The first byte after them and the
    // very last one must both be zero.
    EXPECT_EQ(value[4100], 0);
    EXPECT_EQ(value[5999], 0);

    struct Case {
        const char* legend;
        std::vector<std::pair<uint8_t, std::vector<uint8_t>>> answers;
    };
    // Each case breaks one rule of the fragmented form. 0x84 is the last flag plus 4 x 1, a
    // fragment that claims a kind of its own. In the final case 4 bytes arrive where the header
    // promised 8.
    const Case bad[] = {
        {"other name", {{0x42, Cat(Str("Other"), ByteList({0x70, 0x17, 4, 0, 15}))}}},
        {"used above total", {{0x42, header(4, 5, 15)}}},
        {"kind not custom data", {{0x42, header(6000, 4, 8)}}},
        {"fragment with a kind", {{0x42, header(6000, 4, 15)}, {0x84, last}}},
        {"fewer bytes than used", {{0x42, header(6000, 8, 15)}, {0x80, last}}},
    };
    for (const Case& c : bad) {
        // Emptied before each case, so a packet left unread by an earlier refusal cannot be taken
        // for this case's answer.
        queue.Clear();
        for (const auto& a : c.answers) Answer(3, a.first, a.second);
        EXPECT_FALSE(client.GetValueBytes("Cal", value, nullptr, 100, nullptr, &error)) << c.legend;
        EXPECT_EQ(error.code, kZcpErrInvalidResponse) << c.legend;
        EXPECT_EQ(error.text, "Invalid response to 'get' command.") << c.legend;
    }
}

TEST_F(ClientTest, EmptyValuesComeBackEmpty) {
    struct Case {
        const char* legend;
        std::vector<std::pair<uint8_t, std::vector<uint8_t>>> answers;
    };
    // Even a total of 0 takes two packets in the fragmented form: the header, then a last fragment
    // without bytes.
    const Case cases[] = {
        {"one packet without value bytes", {{0xC0 + 15 * 4 + 2, Str("V")}}},
        {"fragmented with a total of 0",
         {{0x42, Cat(Str("V"), ByteList({0, 0, 0, 0, 15}))}, {0x80, {}}}},
    };
    for (const Case& c : cases) {
        // Starting with 7 bytes shows that an empty answer shrinks the array; starting with 0
        // shows that success does not depend on a block being there.
        for (const int32_t before : {0, 7}) {  // a fresh value (no block yet), or one with bytes
            queue.Clear();
            for (const auto& a : c.answers) Answer(3, a.first, a.second);
            ByteArray value(before);
            uint8_t kind = 0;
            ErrorEntry error;
            ASSERT_TRUE(client.GetValueBytes("V", value, &kind, 100, nullptr, &error))
                << c.legend << " " << before << " " << error.text;
            EXPECT_EQ(value.GetCount(), 0) << c.legend << " " << before;
            // The kind is reported even though there are no value bytes.
            EXPECT_EQ(kind, 15) << c.legend << " " << before;
        }
    }
}

TEST(ZcpClockOffset, IsTheDifferenceHeldToTheRange) {
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    struct Case {
        // The offset is information time minus clock: 1000 - 400 = 600. A clock of 0 counts as
        // absent and gives 0. The last three rows would leave the 64-bit range, for example 5 -
        // INT64_MIN, and are held at the nearest end instead of wrapping round.
        int64_t informationTime, clock, offset;
    } cases[] = {
        {1000, 0, 0},  // no clock sent
        {1000, 400, 600},
        {400, 1000, -600},
        {5, kMin, kMax},
        {-5, kMax, kMin},
        {kMin, 1, kMin},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZcpClockOffset(c.informationTime, c.clock), c.offset) << c.informationTime << " " << c.clock;
    }
}

// The instrument's answers to the system-information requests, with the given clock.
void AnswerSystemInformation(ZcpPacketQueue& queue, const SentPacket& sent, int64_t clock) {
    // Called for each packet sent, so anything other than a type 1 request is passed over without
    // an answer.
    if (sent.type != 1) return;
    std::vector<uint8_t> p;
    if (sent.subtype == 1) {
        p = Cat(Cat(Cat(Str("Rio-7"), ByteList({3, 0})), Str("K2")),
                ByteList({0x00, 0xC2, 0x01, 0x00, 9, 0}));
        p.resize(p.size() + 8, 0);  // value C
        // The clock goes out as eight bytes, lowest first. It is shifted as an unsigned number so
        // that a negative clock gives its plain bit pattern.
        for (int i = 0; i < 8; ++i) p.push_back(uint8_t(uint64_t(clock) >> (8 * i)));
        p.resize(p.size() + 4, 0);  // number D
        queue.Push(GetTimeUs(), 1, 2, p.data(), uint16_t(p.size()));
    } else if (sent.subtype == 5) {
        p = Cat(Cat(Cat(Cat(Cat(Str("a"), Str("Rio-7")), Str("c")), Str("d")), Str("K2")),
                ByteList({3, 0}));
        // The full information takes two packets: this one with five texts and the version, then
        // the service list under subtype 6. Its second text is what GetSystemInfo delivers as
        // texts[1].
        queue.Push(GetTimeUs(), 1, 4, p.data(), uint16_t(p.size()));
        const uint8_t services[2] = {0x01, 0x7C};
        queue.Push(GetTimeUs(), 1, 6, services, 2);
    }
}

TEST_F(ClientTest, AnyInstrumentClockGivesAnOffsetInRange) {
    for (const int64_t clock : {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()}) {
        writer.onSend = [&](const SentPacket& sent) { AnswerSystemInformation(queue, sent, clock); };
        // Without a new Attach the second round could be served from the information stored in the
        // first, within its maximum age of 5000, and the other clock would never be asked for.
        client.Attach(queue.GetReader(), &writer);  // asks afresh
        ZcpSystemInfo info;
        ErrorEntry error;
        ASSERT_TRUE(client.GetSystemInfo(info, 100, nullptr, &error, 5000)) << error.text;
        EXPECT_EQ(info.texts[1], "Rio-7");
        // INT64_MIN would overflow the difference: held at the top of the range.
        EXPECT_EQ(info.clockOffset, clock < 0 ? std::numeric_limits<int64_t>::max()
                                              : info.informationTime - clock);
    }
}

TEST_F(ClientTest, TimeOutsRunOnTheClientsClock) {
    // A minute's wait on a clock that moves 10 s a reading ends after a few passes.
    SteppingWaitClock clock(10000);
    client.SetClock(&clock);
    ErrorEntry error;
    // The queue is empty, so only the clock can end this wait: 60000 ms at 10000 ms a reading is
    // used up after about six readings.
    EXPECT_EQ(client.WaitForResult(0, 60000, nullptr, &error), nullptr);
    EXPECT_EQ(error.code, kZcpErrTimeout);
    EXPECT_EQ(error.text, "Response timeout.");
    EXPECT_LE(clock.Reads(), 10u);

    // The short information is answered, the full one never: its own 754.
    writer.onSend = [&](const SentPacket& sent) {
        // Subtype 5, the request for the full information, stays unanswered, so the call gets past
        // its first half and times out in the second.
        if (sent.subtype == 1) AnswerSystemInformation(queue, sent, 0);
    };
    ZcpSystemInfo info;
    EXPECT_FALSE(client.GetSystemInfo(info, 60000, nullptr, &error, 5000));
    EXPECT_EQ(error.code, kZcpErrTimeout);
    EXPECT_EQ(error.text, "ZcpSystemInfo response timeout.");
    // The readings of the first wait are included, since the same clock keeps counting.
    EXPECT_LE(clock.Reads(), 30u);
}

TEST_F(ClientTest, SystemInformationSurvivesItsStoredForm) {
    ZcpSystemInfo info;
    info.texts[0] = "TQ-K4";
    info.texts[1] = "Rio-0042";
    info.texts[4] = "K4X";
    info.definitionVersion = 7;
    // Three bytes with only the last one set: the list has to come back with its length and not
    // just its values.
    info.serviceList.SetSize(3);
    info.serviceList[2] = 0x7C;
    info.informationTime = 123456789;
    info.clockOffset = -42;
    info.numberB = 9;  // not stored
    uint8_t block[256];
    ByteWriter writer(block, sizeof block);
    // The stored form takes 54 bytes: each of the five texts its length plus 3 (8, 11, 3, 3 and
    // 6), the version 2, the service count 2, the three service bytes, and 16 for the two 64-bit
    // times.
    ASSERT_TRUE(info.Write(writer));
    // Empty texts are written as empty strings (01 00 00).
    EXPECT_EQ(writer.Offset(), 8u + 11 + 3 + 3 + 6 + 2 + 2 + 3 + 16);

    ZcpSystemInfo back;
    ByteReader reader(block, writer.Offset());
    ASSERT_TRUE(back.Read(reader));
    EXPECT_EQ(back.texts[1], "Rio-0042");
    EXPECT_EQ(back.texts[2], "");
    EXPECT_EQ(back.definitionVersion, 7);
    ASSERT_EQ(back.serviceList.GetCount(), 3);
    EXPECT_EQ(back.serviceList[2], 0x7C);
    EXPECT_EQ(back.informationTime, 123456789);
    EXPECT_EQ(back.clockOffset, -42);
    // numberB was 9 when written but is not in the stored form, so the object read back keeps its
    // initial 0.
    EXPECT_EQ(back.numberB, 0);

    // Every cut of the stored form fails.
    for (size_t cut = 0; cut < writer.Offset(); ++cut) {
        ZcpSystemInfo partial;
        // The cuts run from 0 to 53 bytes, so the reader has to notice a missing end inside a
        // text, a number and the service list alike.
        ByteReader shortReader(block, cut);
        EXPECT_FALSE(partial.Read(shortReader)) << cut;
    }
    // One byte too few makes Write fail; it does not report success for a shortened form.
    ByteWriter tight(block, writer.Offset() - 1);
    EXPECT_FALSE(info.Write(tight));
}

TEST(ZcpBaudLists, PreferredRateAndWaits) {
    uint32_t list[8];
    // The preferred rate moves to the front and the list still has eight entries, so it is not
    // tried a second time further down.
    ZcpBaudSearch::BuildMainList(115200, list);
    const uint32_t preferred[8] = {115200, 2000000, 921600, 460800, 250000, 230400, 57600, 9600};
    EXPECT_EQ(std::memcmp(list, preferred, sizeof list), 0);
    // 19200 is not among the eight rates above, so it is not put in front and the search order
    // stays as it stands in the table.
    ZcpBaudSearch::BuildMainList(19200, list);
    EXPECT_EQ(std::memcmp(list, kZcpSearchRates, sizeof list), 0);
    // A slow line adds to the basic wait: 120 becomes 173 at 9600 baud but only 121 at 2000000.
    EXPECT_EQ(ZcpBaudSearch::WaitTimeMs(9600, 120), 173u);
    EXPECT_EQ(ZcpBaudSearch::WaitTimeMs(2000000, 120), 121u);
}

// A port that cannot run 2000000 baud: the search skips that rate without sending.
class LimitedPort final : public ICommunicationStreamRS232 {
public:
    // Notes the rate in force at each write, not the bytes, so written shows at which rates the
    // search really used the line.
    bool Write(const void*, uint32_t n) override {
        written.push_back(rate);
        return n > 0;
    }
    // Success with no bytes: the port works but nobody answers, and so every rate the search tries
    // fails.
    bool Read(void*, uint32_t, uint32_t* got) override {
        *got = 0;
        return true;
    }
    uint32_t BytesAvailable() override { return 0; }
    uint32_t BytesPendingOut() override { return 0; }
    void DiscardInput() override {}
    void DrainOutput() override {}
    bool WaitForBytes(uint32_t, uint32_t) override { return false; }
    uint32_t ReadAvailable(void*, uint32_t) override { return 0; }
    void SetBreak(bool) override {}
    // The refusal is silent, as the method returns nothing. A caller finds out only by asking
    // GetBaudRate, which still gives the old rate.
    void SetBaudRate(uint32_t baud) override {
        if (baud != 2000000) rate = baud;
    }
    uint32_t GetBaudRate() override { return rate; }
    bool SetLineFormat(uint8_t, uint8_t, uint8_t) override { return true; }

    uint32_t rate = 9600;
    std::vector<uint32_t> written;
};

TEST_F(ClientTest, SearchSkipsARateThePortRefuses) {
    LimitedPort port;
    ZcpBaudSearch search(&port, &client, nullptr);
    const uint32_t rates[2] = {2000000, 921600};
    // False because no rate gets an answer. The checks that follow show how far the attempts went.
    EXPECT_FALSE(search.TryRates(rates, 2, 0, 1, nullptr));
    EXPECT_EQ(port.written, std::vector<uint32_t>{921600});  // the two wake bytes
    ASSERT_EQ(writer.sent.size(), 1u);
    // 921600 is 0x000E1000, sent lowest byte first. With only one packet recorded, nothing was
    // asked for at 2000000.
    EXPECT_EQ(writer.sent[0].payload, ByteList({0x00, 0x10, 0x0E, 0x00}));
    // Negotiation needs a stream.
    EXPECT_FALSE(client.NegotiateBaudRate(460800, nullptr, nullptr));
}

// ---- status channel records ----

ZcpPacket& Packet(ZcpPacket& p, uint8_t subtype, const std::vector<uint8_t>& payload) {
    // The payload is handed over as a bare pointer and length, which is why the callers keep it in
    // named vectors.
    p.Refer(124, subtype, payload.data(), uint16_t(payload.size()), GetTimeUs());
    return p;
}

TEST(ZcpStatusChannelRecords, StateStatusAndEvents) {
    ZcpStatusChannel channel;
    ZcpPacket p;
    uint8_t state[kZcpStatusStateSize];

    const std::vector<uint8_t> twoBytes = {1, 3};
    channel.OnPacket(Packet(p, 70, twoBytes));
    channel.GetState(state);
    EXPECT_EQ(state[0], 1);
    EXPECT_EQ(state[1], 3);
    // No request has been answered yet, so the result byte still says so after a state message of
    // only two bytes.
    EXPECT_EQ(state[24], kZcpStatusNoResult);

    uint8_t record[kZcpStatusRecordSize];
    // False means that no new status has arrived, yet the buffer is filled in, as the next check
    // shows.
    EXPECT_FALSE(channel.GetStatusRecord(record));
    EXPECT_EQ(record[0], 1);  // state and sub-state are copied in
    const std::vector<uint8_t> status = {1, 0, 9, 9, 9, 9, 9, 9, 9, 9, 7};
    channel.OnPacket(Packet(p, 71, status));
    EXPECT_TRUE(channel.GetStatusRecord(record));
    EXPECT_EQ(record[10], 7);
    // A status counts as new only once: fetching it above used it up.
    EXPECT_FALSE(channel.GetStatusRecord(record));

    // Entries are collected only after an acknowledged request; none is collecting here.
    const auto entry = [](uint64_t key, const std::string& text) {
        // Eight fixed bytes come first, the last four of them a little-endian 1000 (E8 03 00 00),
        // then the 64-bit key, lowest byte first, and the text.
        std::vector<uint8_t> e = {1, 2, 3, 0, 0xE8, 0x03, 0, 0};
        for (int i = 0; i < 8; ++i) e.push_back(uint8_t(key >> (8 * i)));
        return Cat(e, Str(text));
    };
    const std::vector<uint8_t> early = entry(1, "early");
    channel.OnPacket(Packet(p, 61, early));
    ZcpStatusEventList list;
    // The entry came without a request, so it was not collected and there is nothing to merge.
    EXPECT_FALSE(channel.MergeEvents(list));

    const std::vector<uint8_t> error = Cat(ByteList({0x10, 0x27, 0, 0}), Str("Busy"));
    channel.OnPacket(Packet(p, 51, error));
    EXPECT_EQ(channel.LastErrorCode(), 10000u);
    EXPECT_EQ(channel.LastErrorText(), "Busy");

    const std::vector<uint8_t> report = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    channel.OnPacket(Packet(p, 201, report));  // one byte short: not taken
    uint8_t out[kZcpStatusReportSize];
    channel.GetReport(out);
    // The report's first byte was 1; a zero here shows that the short packet left nothing behind.
    EXPECT_EQ(out[0], 0);
}

TEST_F(ClientTest, StatusRequestsWaitOnTheClientsClock) {
    SteppingWaitClock clock(10000);
    client.SetClock(&clock);
    ZcpStatusChannel channel;
    channel.Attach(&client);
    // Attaching the channel gave the client a router. The next test covers the case in which that
    // fails.
    ASSERT_NE(client.GetRouter(), nullptr);
    EXPECT_FALSE(channel.QueryState(60000));  // nobody answers
    EXPECT_EQ(channel.SetState(4), kZcpStatusNoResult);
    EXPECT_FALSE(ZcpQueryStatus(&client, 60000));
    // Three waits share this clock, two of them of 60000 ms. At 10000 ms a reading they stay
    // within 40 readings and take hardly any real time.
    EXPECT_LE(clock.Reads(), 40u);
    // The client belongs to the fixture and outlives channel and clock, so the channel is detached
    // while both still exist.
    channel.Attach(nullptr);
}

TEST_F(ClientTest, StatusChannelWithoutARouterWaitsOnTheClient) {
    // Plays the instrument: request 27 on type 124 is answered at once with state packet 70, whose
    // second byte is 5.
    writer.onSend = [&](const SentPacket& sent) {
        if (sent.type == 124 && sent.subtype == 27) {
            const std::vector<uint8_t> state = {1, 5};
            queue.Push(GetTimeUs(), 124, 70, state.data(), uint16_t(state.size()));
        }
    };
    ZcpStatusChannel channel;
    // Must come before Attach: the next thread creation fails, so the client ends up without a
    // router and QueryState has to read the queue through the client itself.
    platform::FailNextThreadCreatesForTest(1);
    channel.Attach(&client);
    EXPECT_EQ(client.GetRouter(), nullptr);
    ASSERT_TRUE(channel.QueryState(500));
    uint8_t state[kZcpStatusStateSize];
    channel.GetState(state);
    // The sub-state 5 shows that the answer reached the channel although no router passed it on.
    EXPECT_EQ(state[1], 5);
    channel.Attach(nullptr);
}

}  // namespace

}  // namespace tessaro
