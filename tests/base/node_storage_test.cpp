#include "base/node_storage.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "platform/kernel/memory.h"

namespace tessaro {
namespace {

struct Held {
    void* node;
    size_t bytes;
    unsigned char fill;
};

// Nodes of several sizes, interleaved with give-backs, keep their own contents: no node
// overlaps another, each is aligned for any type, and a size's given-back nodes are the
// ones handed out next.
TEST(NodeStorage, NodesKeepTheirContentsAndGivenBackNodesAreReused) {
    const size_t sizes[] = {520, 1304, 4100, 100000};
    std::vector<Held> held;
    for (int round = 0; round < 3000; ++round) {
        const size_t bytes = sizes[size_t(round) % 4];
        void* node = NodeStorage::Take(bytes);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(node) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u);
        const auto fill = static_cast<unsigned char>(round);
        std::memset(node, fill, bytes);
        held.push_back({node, bytes, fill});
        if (round % 3 == 2) {  // give back an older one now and then
            Held old = held[held.size() / 2];
            held.erase(held.begin() + std::ptrdiff_t(held.size() / 2));
            NodeStorage::Give(old.node, old.bytes);
        }
    }
    for (const Held& h : held) {
        const auto* bytes = static_cast<const unsigned char*>(h.node);
        ASSERT_TRUE(
            std::all_of(bytes, bytes + h.bytes, [&](unsigned char b) { return b == h.fill; }));
    }

    // The last nodes given back of a size are the next ones taken.
    std::set<void*> givenBack;
    for (int i = 0; i < 8; ++i) {
        void* node = NodeStorage::Take(1304);
        givenBack.insert(node);
        held.push_back({node, 1304, 0});
    }
    for (int i = 0; i < 8; ++i) {
        NodeStorage::Give(held.back().node, held.back().bytes);
        held.pop_back();
    }
    std::set<void*> takenAgain;
    for (int i = 0; i < 8; ++i) {
        void* node = NodeStorage::Take(1304);
        takenAgain.insert(node);
        held.push_back({node, 1304, 0});
    }
    EXPECT_EQ(takenAgain, givenBack);

    for (const Held& h : held) NodeStorage::Give(h.node, h.bytes);
}

long MinorFaultsOfThisThread() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt;
}

size_t NodesOfBlocks(size_t nodeBytes, size_t blocks) {
    return blocks * (platform::kLargeBlockBytes / nodeBytes);
}

// Fills nodes (room reserved) with nodes of the size, each written whole.
void Fill(std::vector<void*>& nodes, size_t nodeBytes) {
    for (size_t i = 0; i < nodes.capacity(); ++i) {
        nodes.push_back(NodeStorage::Take(nodeBytes));
        std::memset(nodes.back(), 0x5a, nodeBytes);
    }
}

// A long list given back beyond what its size keeps leaves its blocks mapped with their
// pages released: the next long list, of another node size, is carved from them and
// writes them without a page fault instead of mapping (and faulting in) new blocks.
TEST(NodeStorage, BlocksGivenBackBeyondTheKeptOnesServeTheNextListOfAnySize) {
    void* probe = platform::MapLargeBlock();
    ASSERT_NE(probe, nullptr);
    const bool released = platform::ReleaseLargeBlockPages(probe);
    platform::UnmapLargeBlock(probe);
    if (!released) GTEST_SKIP() << "the system cannot release a block's pages";

    constexpr size_t kBeyond = 8;  // blocks beyond the kept ones
    const size_t kept = NodeStorage::kKeptBytes / platform::kLargeBlockBytes;
    std::vector<void*> first, next;
    first.reserve(NodesOfBlocks(6000, kept + kBeyond));
    next.reserve(NodesOfBlocks(9008, kBeyond));
    Fill(first, 6000);
    for (void* node : first) NodeStorage::Give(node, 6000);

    const long before = MinorFaultsOfThisThread();
    Fill(next, 9008);
    const long faults = MinorFaultsOfThisThread() - before;
    EXPECT_LT(faults, long(kBeyond)) << "a new block costs at least one fault";
    for (void* node : next) NodeStorage::Give(node, 9008);
}

}  // namespace
}  // namespace tessaro
