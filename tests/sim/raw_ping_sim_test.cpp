// Raw ping sets from the simulated instrument over a pseudo-terminal, and their file.
#include <gtest/gtest.h>

#include "base/text.h"
#include "records/raw_ping.h"
#include "records/sample_record_info.h"
#include "sim/sim_raw_pings.h"
#include "tests/sim/sim_fixture.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

// Runs a MiniPingReceiver against a SimRawPings service over the simulated link and compares what
// arrives with the generator's own Byte and Word values for the same ping number. SetUp puts the
// service in place before connecting, then attaches the receiver to the client. The tests start
// the receiver, wait through PollFor for a first change before they use Info(), and then wait for
// sets. The second test also passes each set to a RawPingFileWriter and walks the finished file
// with ZdffFileReader.
class RawPingTest : public SimLinkTest {
protected:
    void SetUp() override {
        // The first two arguments are the beam count and the samples per ping; the loop bounds and
        // row offsets in the tests depend on them.
        pings = std::make_shared<sim::SimRawPings>(4, 50, 20);
        services = {pings};
        ASSERT_NO_FATAL_FAILURE(Connect("text 1 Rio-0042\n"));
        ASSERT_TRUE(receiver.Attach(&client, 65536));
    }
    void TearDown() override {
        // The receiver holds a pointer to the client, so it is detached while the link still
        // stands.
        receiver.Attach(nullptr, 0);
        SimLinkTest::TearDown();
    }
    // Polls until the receiver reports a change or a set, within two seconds.
    bool PollFor(bool wantSet) {
        platform::Stopwatch clock;
        while (clock.ElapsedMs() < 2000) {
            // Both flags start afresh on each turn. While waiting for a set, a change is passed
            // over, and the reverse.
            bool changed = false, ready = false;
            receiver.Poll(&changed, &ready);
            if (wantSet ? ready : changed) return true;
            platform::SleepMs(1);
        }
        return false;
    }
    std::shared_ptr<sim::SimRawPings> pings;
    MiniPingReceiver receiver;
};

TEST_F(RawPingTest, EightBitSetsWithSineAndCosineAreScaled) {
    MiniPingConfig config;
    config.useSineCosine = 1;
    ASSERT_TRUE(receiver.Start(config));
    ASSERT_TRUE(PollFor(false));
    EXPECT_TRUE(receiver.Active());
    EXPECT_EQ(receiver.Info().beamCount, 4);
    EXPECT_EQ(receiver.Info().samplesPerPing, 50);
    // Three one-byte values for each sample of each beam, plus 4 bytes: 50 * 3 * 4 + 4 = 604.
    EXPECT_EQ(PingSetSize(receiver.Info()), 50u * 3 * 4 + 4);
    ASSERT_TRUE(PollFor(true));
    const uint32_t n = receiver.PingNumber();
    for (int b = 0; b < 4; ++b) {
        // Steps of 7 from 0 reach 49, so the last sample is checked too.
        for (int i = 0; i < 50; i += 7) {
            EXPECT_EQ(receiver.Amplitude(b)[i], sim::SimRawPings::Byte(n, b, 2, i) * 4);
            // The cast comes before the scaling because cosine and sine are signed: a byte of 255
            // counts as -1 and becomes -4.
            EXPECT_EQ(receiver.Cosine(b)[i], int8_t(sim::SimRawPings::Byte(n, b, 0, i)) * 4);
            EXPECT_EQ(receiver.Sine(b)[i], int8_t(sim::SimRawPings::Byte(n, b, 1, i)) * 4);
        }
    }
    // A set one byte short is dropped silently; the next one starts clean. Sets already on
    // the way when the fault was asked for still arrive whole.
    pings->SendShortSetNext();
    uint32_t shortened = 0;
    bool seenShortened = false;
    // ShortenedSet gives false until the fault has been sent, so the loop runs on through whole
    // sets until one numbered after the short one arrives.
    for (int sets = 0; sets < 50; ++sets) {
        ASSERT_TRUE(PollFor(true));
        if (pings->ShortenedSet(&shortened) && receiver.PingNumber() == shortened) seenShortened = true;
        if (pings->ShortenedSet(&shortened) && receiver.PingNumber() > shortened) break;
    }
    ASSERT_TRUE(pings->ShortenedSet(&shortened)) << "the simulator sent no short set";
    EXPECT_GT(shortened, n);
    EXPECT_FALSE(seenShortened) << "the short set was taken";
    // Exactly one set is lost: the one right after the short set must be taken.
    EXPECT_EQ(receiver.PingNumber(), shortened + 1);
    // An error packet's text becomes the status text.
    pings->SendErrorNext("Transmitter fault");
    ASSERT_TRUE(PollFor(false));
    EXPECT_EQ(receiver.StatusText(), "Transmitter fault");
    ASSERT_TRUE(receiver.SendControl(77));
    ASSERT_TRUE(receiver.Stop());
    platform::Stopwatch clock;
    // Stop returning true does not yet make the receiver inactive; it has to be polled until it
    // is.
    while (receiver.Active() && clock.ElapsedMs() < 2000) {
        bool changed, ready;
        receiver.Poll(&changed, &ready);
        platform::SleepMs(1);
    }
    EXPECT_FALSE(receiver.Active());
    EXPECT_EQ(pings->LastControl(), 77u);
}

TEST_F(RawPingTest, SixteenBitSetsAreWrittenToAFileTheReaderReadsBack) {
    MiniPingConfig config;
    config.use16bitData = 1;
    ASSERT_TRUE(receiver.Start(config));
    ASSERT_TRUE(PollFor(false));
    EXPECT_EQ(receiver.Cosine(0), nullptr);

    TempFolder folder;
    InstrumentInfo instrument;
    instrument.systemInfo.texts[0] = "TQ-K4";
    instrument.systemInfo.texts[1] = "Rio-0042";
    instrument.structures.push_back({"SensorA", {1, 2, 3}});
    ZtsDefinitionList definitions;
    RawPingFileWriter writer;
    const std::string path = folder.File("pings.zdf");
    ASSERT_TRUE(writer.Create(path, instrument, definitions, config, receiver.Info()));
    std::vector<uint32_t> numbers;
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(PollFor(true));
        const uint32_t n = receiver.PingNumber();
        // The last sample of the last beam; 16-bit values come through without the factor 4 of the
        // 8-bit ones.
        EXPECT_EQ(receiver.Amplitude(3)[49], sim::SimRawPings::Word(n, 3, 2, 49));
        numbers.push_back(n);
        ASSERT_TRUE(writer.WritePingSet(receiver));
    }
    ASSERT_TRUE(writer.Close());

    File file;
    ZdffFileReader reader;
    ASSERT_TRUE(file.Open(path.c_str(), 0, 1) && reader.Open(&file, true, true));
    const std::vector<SectionEntry>& ix = reader.Index();
    std::vector<std::string> items;
    size_t i = 0;
    for (; i < ix.size() && ix[i].marker == kZdffHeaderItem; ++i) items.push_back(ix[i].HeaderItemName());
    const std::vector<std::string> expected = {"ZTS_DEFS_RESOURCE", "SensorA", "MiniPingConfig", "MiniPingInfo",
                                               "SampleInfo", "SampleInfo"};
    ASSERT_EQ(items, expected);
    EXPECT_EQ(ix[3].payload.size(), 60u);
    SampleRecordInfo raw;
    ASSERT_TRUE(raw.Parse(ix[5].payload.data(), uint32_t(ix[5].payload.size()), false));
    EXPECT_EQ(raw.tableId, 101);
    EXPECT_EQ(raw.parentId, 1);
    ASSERT_EQ(raw.fields.size(), 1u);  // no sine and cosine: Amp alone
    EXPECT_EQ(raw.totalSize, 2 * 4);
    ASSERT_EQ(ix[i].marker, kZdffDataSectionStart);
    size_t tables = 0;
    for (++i; i < ix.size(); ++i) {
        if (ix[i].RecordType() != kZdffRecordTable) continue;
        const TableHeader h = TableHeader::Load(ix[i].payload.data());
        EXPECT_EQ(h.tableId, 101);
        EXPECT_EQ(h.rowCount, 50);
        EXPECT_EQ(h.sampleNumber, tables + 1);
        int16_t last;  // row 49, beam 3
        // The offset is (49 * 4 + 3) * 2 = 398, the last two of the 400 row bytes. Copying avoids
        // an unaligned read.
        std::memcpy(&last, ix[i].payload.data() + TableHeader::kSize + (49 * 4 + 3) * 2, 2);
        EXPECT_EQ(last, sim::SimRawPings::Word(numbers[tables], 3, 2, 49));
        ++tables;
    }
    EXPECT_EQ(tables, 3u);
}

}  // namespace
}  // namespace tessaro
