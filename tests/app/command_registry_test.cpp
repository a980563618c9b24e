/*
 * Tests the table that turns a command name into a number and a call on its handler. Each test
 * registers commands with recording handlers, dispatches by name, and compares both the returned
 * result and the calls that arrived.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_registry.h"
#include "base/collection_data.h"

namespace tessaro {

namespace {

// Answers 1 for the numbers 1 to 42 and 0 for others, so a result of 1 shows that a known number
// reached it. The first argument is copied as text at once, so the record does not depend on the
// collection afterwards.
struct RecordingHandler : ICommandHandler {
    struct Call {
        int number;
        bool hadArguments;
        std::string first;
    };
    std::vector<Call> calls;
    int OnCommand(int number, VexLib::CollectionData* arguments) override {
        std::string first;
        if (arguments) {
            VexLib::CollectionRef ref(nullptr);
            ref.Attach(arguments);
            first = ref.GetValueAt(0).ToText();
        }
        calls.push_back({number, arguments != nullptr, first});
        return number >= 1 && number <= 42 ? 1 : 0;
    }
};

}  // namespace

TEST(CommandRegistry, NamesMatchIgnoringCaseAndUnknownNamesDoNothing) {
    RecordingHandler frame;
    CommandRegistry registry;
    registry.RegisterApplicationCommands(&frame);
    EXPECT_EQ(registry.Count(), 42u);
    struct Case {
        const char* name;
        int result;
        int number;  // 0: no call
    } cases[] = {
        {"FileOpen", 1, 1},     {"fILEoPEN", 1, 1},   {"hrestart", 1, 42},
        {"SystemTest", 1, 25},  {"ProfileExtrapolationSettings", 1, 32},
        {"NoSuchCommand", 0, 0}, {"", 0, 0},          {nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the count below belongs to this name alone.
        frame.calls.clear();
        EXPECT_EQ(registry.Dispatch(c.name, nullptr), c.result) << (c.name ? c.name : "(null)");
        if (c.number) {
            ASSERT_EQ(frame.calls.size(), 1u);
            EXPECT_EQ(frame.calls[0].number, c.number);
        } else {
            EXPECT_TRUE(frame.calls.empty());
        }
    }
}

TEST(CommandRegistry, ArgumentsReachTheHandlerAndTheFirstDuplicateWins) {
    RecordingHandler a, b;
    CommandRegistry registry;
    ASSERT_EQ(registry.Add("OpenDataFile", 2, &a), 1);
    // Adding the repeated name succeeds, but dispatch stops at the earlier entry. Had number 99
    // been called, the result would be 0.
    ASSERT_EQ(registry.Add("opendatafile", 99, &b), 1);
    EXPECT_EQ(registry.Add(std::string(30, 'x'), 1, &a), 0);  // does not fit an entry
    VexLib::CollectionRef args;
    args.AppendValue(VexLib::Variant::Text("/data/m.tsd"));
    EXPECT_EQ(registry.Dispatch("OpenDataFile", args.Get()), 1);
    ASSERT_EQ(a.calls.size(), 1u);
    EXPECT_EQ(a.calls[0].first, "/data/m.tsd");
    EXPECT_TRUE(b.calls.empty());
    // The number 7 would give 1 from a recording handler, so the 0 comes from the missing handler.
    registry.Add("Orphan", 7, nullptr);
    EXPECT_EQ(registry.Dispatch("Orphan", nullptr), 0);
    registry.Clear();
    EXPECT_EQ(registry.Dispatch("OpenDataFile", nullptr), 0);
}

}  // namespace tessaro
