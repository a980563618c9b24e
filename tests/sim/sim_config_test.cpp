// The simulator's script: what each line sets, and the lines it refuses.
#include <gtest/gtest.h>

#include "sim/sim_config.h"

namespace tessaro {

namespace {

TEST(SimConfigScript, LinesSetTheInstrument) {
    sim::SimConfig c;
    std::string reason;
    // ApplyScript takes the whole script as one string, one setting per line; the comment and the
    // blank line are skipped. The doubled backslash in the events line reaches the parser as a
    // backslash and an n.
    ASSERT_TRUE(c.ApplyScript("# comment\n\n"
                              "rate 460800\n"
                              "text 2 Rio 42 with spaces\n"
                              "services 01 7c\n"
                              "var Depth 5 34 12\n"
                              "text-var Site Upper reach\n"
                              "blob Cal 10 4\n"
                              "command-error Boom 601 It broke.\n"
                              "struct S a:byte b:double\n"
                              "events 7:one 8:\\ntwo\n"
                              "refuse 921600\n"
                              "fault late 20\n",
                              &reason))
        << reason;
    EXPECT_EQ(c.rate, 460800u);
    // Scripts number the texts from 1, so text 2 lands at index 1.
    EXPECT_EQ(c.texts[1], "Rio 42 with spaces");
    EXPECT_EQ(c.services, (std::vector<uint8_t>{0x01, 0x7C}));
    // operator[] adds an empty entry for an unknown name, so a failed lookup shows up here as a
    // wrong value.
    EXPECT_EQ(c.variables["depth"].kind, 5);  // names ignore letter case
    EXPECT_EQ(c.variables["Depth"].bytes, (std::vector<uint8_t>{0x34, 0x12}));
    // A two-byte length, low byte first, precedes the text and counts its closing zero: 11
    // characters + 1 = 12.
    EXPECT_EQ(c.variables["Site"].bytes,
              (std::vector<uint8_t>{12, 0, 'U', 'p', 'p', 'e', 'r', ' ', 'r', 'e', 'a', 'c', 'h', 0}));
    // Size 10 with 4 filled: the bytes count up from 1 and the rest stay zero.
    EXPECT_EQ(c.variables["Cal"].bytes, (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(c.commands["BOOM"].isError);
    EXPECT_EQ(c.commands["Boom"].code, 601u);
    EXPECT_EQ(c.commands["Boom"].text, "It broke.");
    ASSERT_EQ(c.structures["S"].members.size(), 2u);
    EXPECT_EQ(c.structures["S"].members[1].code, 12);
    ASSERT_EQ(c.events.size(), 2u);
    EXPECT_EQ(c.events[1].text, "\ntwo");
    EXPECT_EQ(c.refusedRates, std::vector<uint32_t>{921600});
    EXPECT_EQ(c.faults.lateMs, 20u);
}

TEST(SimConfigScript, BadLinesAreRefusedWithTheirNumber) {
    const char* bad[] = {
        "rate fast", "rate 0", "text 6 x", "version 70000", "services 1FF",
        "var X 2 00", "var X 14 00", "blob B 10 11", "blob B 70000 1",
        "command-error C x text", "struct S", "struct S a:wide", "struct S a",
        "events nokey", "fault sometimes", "fault late soon", "launch rockets",
    };
    for (const char* line : bad) {
        sim::SimConfig c;
        std::string reason;
        // The valid first line puts the bad one second, so the reported number must really be
        // counted.
        EXPECT_FALSE(c.ApplyScript(std::string("rate 9600\n") + line + "\n", &reason)) << line;
        // rfind from position 0 can match only at the start, which makes this a prefix check.
        EXPECT_EQ(reason.rfind("line 2: ", 0), 0u) << line << ": " << reason;
    }
}

}  // namespace

}  // namespace tessaro
