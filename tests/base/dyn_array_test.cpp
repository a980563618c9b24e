/*
 * Pins down how the growable array reserves, fills, moves and frees its elements, first with plain
 * numbers and then with elements that own memory. Capacity grows by a fixed step instead of
 * doubling, so exact capacities are expected after a group of calls. AllocHook makes allocation
 * fail between FailAll and Allow, to show that a refused growth changes nothing. Tracked counts
 * its living objects and remembers its own address, which exposes raw byte moves and missing
 * destructors. The last test covers a separate lookup of sizes by type code.
 */
#include "base/dyn_array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/alloc_hook.h"

namespace tessaro {

namespace {

TEST(DynArray, GrowsLinearlyByItsStep) {
    DwordArray a;
    EXPECT_EQ(a.GetGrowthStep(), 20);
    // Nothing is allocated before the first Add; that call then reserves a whole step of 20.
    EXPECT_EQ(a.GetCapacity(), 0);
    for (uint32_t i = 0; i < 20; ++i) ASSERT_TRUE(a.Add(i));
    EXPECT_EQ(a.GetCapacity(), 20);
    ASSERT_TRUE(a.Add(20));  // the 21st element
    EXPECT_EQ(a.GetCapacity(), 40);
    for (uint32_t i = 21; i < 41; ++i) ASSERT_TRUE(a.Add(i));
    EXPECT_EQ(a.GetCapacity(), 60);
    ASSERT_EQ(a.GetCount(), 41);
    for (int32_t i = 0; i < 41; ++i) EXPECT_EQ(*a.At(i), uint32_t(i));
    EXPECT_EQ(*a.Last(), 40u);

    // The constructor argument is the growth step, not a size: the array starts empty, and its
    // first Add reserves 2000 slots.
    DwordArray big(2000);
    ASSERT_TRUE(big.Add(1));
    EXPECT_EQ(big.GetCapacity(), 2000);
}

TEST(DynArray, ZeroStepCannotGrow) {
    IntArray a(0);
    EXPECT_FALSE(a.Add(1));
    EXPECT_FALSE(a.AddEmpty());
    EXPECT_EQ(a.GetCount(), 0);
    // An explicit Grow works without a step and adds just the two slots asked for. The third Add
    // fails again because the step is still 0.
    ASSERT_TRUE(a.Grow(2));
    EXPECT_TRUE(a.Add(1));
    EXPECT_TRUE(a.Add(2));
    EXPECT_FALSE(a.Add(3));
    EXPECT_EQ(a.GetCount(), 2);
}

TEST(DynArray, RemoveRangeCutsAtTheEndAndRejectsBadRanges) {
    Int16Array a;
    for (int16_t i = 0; i < 5; ++i) a.Add(i);
    EXPECT_FALSE(a.RemoveRange(5, 1));   // first == count
    EXPECT_FALSE(a.RemoveRange(-1, 1));
    EXPECT_FALSE(a.RemoveRange(6, 1));
    EXPECT_FALSE(a.RemoveRange(1, 0));
    EXPECT_FALSE(a.RemoveRange(1, -3));
    EXPECT_EQ(a.GetCount(), 5);
    EXPECT_TRUE(a.RemoveRange(3, 10));  // removes 3 and 4
    ASSERT_EQ(a.GetCount(), 3);
    // The rest moves down to close the gap: [0, 1, 2] becomes [1, 2].
    EXPECT_TRUE(a.RemoveAt(0));
    ASSERT_EQ(a.GetCount(), 2);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[1], 2);

    Int16Array empty;
    EXPECT_FALSE(empty.RemoveRange(0, 1));
}

TEST(DynArray, SetSizeZeroFillsAndReservesTheStep) {
    // Step 0 with Grow(3) gives a capacity of exactly 3. The step is raised afterwards, so that
    // SetSize(8) must take a new block and reserve a step beyond the size: 8 + 20 = 28.
    DwordArray a(0);
    ASSERT_TRUE(a.Grow(3));
    a.SetGrowthStep(20);
    for (uint32_t v : {7u, 8u, 9u}) ASSERT_TRUE(a.Add(v));
    ASSERT_EQ(a.GetCapacity(), 3);
    ASSERT_TRUE(a.SetSize(8));
    EXPECT_EQ(a.GetCapacity(), 28);
    ASSERT_EQ(a.GetCount(), 8);
    EXPECT_EQ(a[2], 9u);
    for (int32_t i = 3; i < 8; ++i) EXPECT_EQ(a[i], 0u) << i;

    // Zero-fill also covers slots below the capacity that held removed elements.
    ASSERT_TRUE(a.SetSize(1));
    // Neither resize takes a new block, as the capacity stays 28. Slot 1 held 8 before the cut and
    // must now read 0.
    ASSERT_TRUE(a.SetSize(3));
    EXPECT_EQ(a[0], 7u);
    EXPECT_EQ(a[1], 0u);
    EXPECT_EQ(a.GetCapacity(), 28);
}

TEST(DynArray, FailedGrowthLeavesTheArrayUnchanged) {
    DwordArray a;
    // Fills the capacity of 20 to the last slot, so that the next Add cannot succeed without an
    // allocation.
    for (uint32_t i = 0; i < 20; ++i) a.Add(i);
    const uint32_t* data = a.GetData();
    AllocHook hook;
    hook.FailAll();
    EXPECT_FALSE(a.Add(99));
    EXPECT_FALSE(a.AddEmpty());
    EXPECT_FALSE(a.Grow(5));
    EXPECT_FALSE(a.SetSize(30));
    DwordArray copy;
    // Assign answers with the number of elements copied, so 0 is a good result for an empty source
    // and failure needs -1.
    EXPECT_EQ(copy.Assign(a), -1);
    hook.Allow();
    EXPECT_EQ(a.GetData(), data);
    EXPECT_EQ(a.GetCount(), 20);
    EXPECT_EQ(a.GetCapacity(), 20);
    EXPECT_EQ(a[19], 19u);
    EXPECT_EQ(copy.GetCount(), 0);
}

TEST(DynArray, AssignCopiesExactlyAndKeepsTheTargetStep) {
    DoubleArray source;
    for (double v : {1.5, 2.5, 3.5}) source.Add(v);
    DoubleArray target(7);
    target.Add(9.0);
    // The target's old element and its room for 7 are given up for a block of exactly 3, while its
    // own step of 7 stays in force for later growth.
    EXPECT_EQ(target.Assign(source), 3);
    EXPECT_EQ(target.GetCapacity(), 3);
    EXPECT_EQ(target.GetGrowthStep(), 7);
    EXPECT_EQ(target[2], 3.5);
    DoubleArray none;
    EXPECT_EQ(target.Assign(none), 0);
    EXPECT_EQ(target.GetData(), nullptr);
}

TEST(DynArray, RemoveAllKeepsTheStepAndMoveHandsOverTheBlock) {
    IntArray a(5);
    a.Add(1);
    a.RemoveAll();
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetCapacity(), 0);
    EXPECT_EQ(a.GetGrowthStep(), 5);
    a.Add(4);
    IntArray b(std::move(a));
    EXPECT_EQ(b.GetCount(), 1);
    EXPECT_EQ(a.GetCount(), 0);
    // The source of a move is empty but still usable. An Add can only succeed with a step above 0,
    // so the move must leave it one.
    EXPECT_TRUE(a.Add(2));
}

// An owning element that knows where it lives: a raw byte move would leave self
// pointing at the old block, and the live count shows every destructor ran.
struct Tracked {
    static inline int live = 0;
    // This initializer runs in every constructor, the copy and move ones included, since none of
    // them sets self. An implicit copy constructor would copy the other object's address instead.
    Tracked* self = this;
    std::string text;

    Tracked() { ++live; }
    explicit Tracked(std::string t) : text(std::move(t)) { ++live; }
    Tracked(const Tracked& o) : text(o.text) { ++live; }
    Tracked(Tracked&& o) noexcept : text(std::move(o.text)) { ++live; }
    // Assignment changes only the text: the object stays where it is and no object is added, so
    // self and live must not change.
    Tracked& operator=(const Tracked& o) {
        text = o.text;
        return *this;
    }
    Tracked& operator=(Tracked&& o) noexcept {
        text = std::move(o.text);
        return *this;
    }
    ~Tracked() { --live; }
    bool AtHome() const { return self == this; }
};

TEST(DynArray, OwningElementsAreMovedAndDestroyed) {
    {
        DynArray<Tracked> a;
        // Long enough texts to live on the heap, so a lost destructor leaks.
        auto text = [](int i) { return "element number " + std::to_string(i) + " of the array"; };
        // Crosses two growths, at the 21st and the 41st element. The temporaries passed in are
        // gone again after each call, so exactly 41 objects live.
        for (int i = 0; i < 41; ++i) ASSERT_TRUE(a.Add(Tracked(text(i))));
        EXPECT_EQ(a.GetCapacity(), 60);
        EXPECT_EQ(Tracked::live, 41);
        for (int32_t i = 0; i < a.GetCount(); ++i) {
            EXPECT_TRUE(a[i].AtHome()) << i;
            EXPECT_EQ(a[i].text, text(i));
        }
        ASSERT_TRUE(a.Add(a[0])) << "a copy of its own element, across a growth";
        // Eighteen more elements fill all 60 slots. The following Add(a[3]) must therefore grow to
        // 80 while its argument still refers into the old block, and its text has to arrive
        // intact.
        for (int i = 42; i < 60; ++i) a.Add(Tracked(text(i)));
        ASSERT_TRUE(a.Add(a[3]));
        EXPECT_EQ(a.GetCapacity(), 80);
        EXPECT_EQ(a[41].text, text(0));
        EXPECT_EQ(a[60].text, text(3));

        EXPECT_TRUE(a.RemoveRange(1, 2));
        // 61 elements less 2. The former a[3] has moved to index 1 and must still know its own
        // address.
        EXPECT_EQ(Tracked::live, 59);
        EXPECT_EQ(a[1].text, text(3));
        EXPECT_TRUE(a[1].AtHome());

        // New slots are constructed and not just zeroed; a zeroed one would have a null self and
        // fail AtHome.
        ASSERT_TRUE(a.SetSize(70));
        EXPECT_TRUE(a[69].text.empty());
        EXPECT_TRUE(a[69].AtHome());
        ASSERT_TRUE(a.SetSize(2));
        EXPECT_EQ(Tracked::live, 2);
        ASSERT_TRUE(a.AddEmpty());
        EXPECT_TRUE(a.Last()->text.empty());

        DynArray<Tracked> copy(7);
        copy.Add(Tracked("replaced"));
        EXPECT_EQ(copy.Assign(a), 3);
        EXPECT_EQ(copy[1].text, text(3));
        EXPECT_TRUE(copy[1].AtHome());
        // Three in a and three in copy; the element "replaced" was destroyed by the assignment.
        EXPECT_EQ(Tracked::live, 6);

        {
            AllocHook hook;
            hook.FailAll();
            DynArray<Tracked> none;
            EXPECT_EQ(none.Assign(a), -1);
            // Growing the size up to the capacity needs no new block, so it works even while
            // allocation fails. Only the Add after it has to grow, and is refused.
            ASSERT_TRUE(a.SetSize(a.GetCapacity()));
            EXPECT_FALSE(a.Add(Tracked("no room")));
            hook.Allow();
        }
        EXPECT_EQ(a.GetCount(), a.GetCapacity()) << "unchanged by the failed growth";
        EXPECT_EQ(a[1].text, text(3));

        DynArray<Tracked> moved(std::move(a));
        EXPECT_EQ(a.GetCount(), 0);
        moved.RemoveAll();
        // moved had taken over all elements of a and destroyed them, so only the three in copy are
        // left.
        EXPECT_EQ(Tracked::live, 3);
    }
    EXPECT_EQ(Tracked::live, 0) << "the destructor destroys what is left";

    DynArray<std::vector<uint8_t>> buffers;
    buffers.Add(std::vector<uint8_t>(1000, 7));
    // 25 elements exceed the first reserve of 20, so the vector has to move to a new block without
    // losing its 1000 bytes.
    buffers.SetSize(25);
    EXPECT_EQ(buffers[0].size(), 1000u);
    EXPECT_TRUE(buffers[24].empty());
}

TEST(ZtsTypeSize, ByTypeCode) {
    // Upper bits do not count: 0x6B ends in 0xB, which is 11, and gives the same 4 bytes as code
    // 11. Codes without a fixed size give 0.
    struct Case { uint32_t code, size; } cases[] = {
        {0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 4}, {8, 4}, {11, 4},
        {9, 8}, {10, 8}, {12, 8}, {13, 8}, {14, 0}, {15, 0}, {16, 0}, {17, 0},
        {0x6B, 4},  // Float with units and scale bits
        {0x30, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ZtsTypeSize(c.code), c.size) << c.code;
}

}  // namespace

}  // namespace tessaro
