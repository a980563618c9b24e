/*
 * Checks that an error list keeps coded entries and plain messages in the order added, hands them
 * out by index, and starts again from index 0 after a clear.
 */
#include <gtest/gtest.h>

#include "measurement/error_list.h"

namespace tessaro {
namespace {

TEST(ErrorList, MessagesHaveCodeZeroAndKeepTheirOrder) {
    ErrorList list;
    list.Add(15003, "Response timeout.");
    list.AddMessage("Broken sample (incomplete sample).");
    // A null text is accepted and stored as an empty string, so the entry still counts.
    list.Add(7, nullptr);
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.At(0)->code, 15003u);
    EXPECT_EQ(list.At(0)->text, "Response timeout.");
    EXPECT_EQ(list.At(1)->code, 0u);
    EXPECT_EQ(list.At(1)->text, "Broken sample (incomplete sample).");
    EXPECT_EQ(list.At(2)->text, "");
    // An index equal to the count gives null.
    EXPECT_EQ(list.At(3), nullptr);
}

TEST(ErrorList, ClearStartsAgainAtIndexZero) {
    ErrorList list;
    list.Clear();
    EXPECT_TRUE(list.Empty());
    list.AddMessage("first");
    list.AddMessage("second");
    list.Clear();
    EXPECT_TRUE(list.Empty());
    list.Add(1, "again");
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.At(0)->text, "again");
}

// A list that counts what reaches each operation sees every entry once.
TEST(ErrorList, DerivedListSeesEachEntryOnce) {
    struct Counting : ErrorList {
        void Add(uint32_t code, const char* text) override {
            ++adds;
            ErrorList::Add(code, text);
        }
        int adds = 0;
    } list;
    list.AddMessage("a");
    list.Add(2, "b");
    // One counted call for two entries: AddMessage stores its entry without passing through the
    // virtual Add.
    EXPECT_EQ(list.adds, 1);
    EXPECT_EQ(list.Count(), 2u);
}

}  // namespace
}  // namespace tessaro
