// The site information in the stationary layout: a 2048-byte block of nine fixed-width
// fields, texts kept inside their slots, and blocks of any length taken in bounded.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/collection_data.h"
#include "catalogue/site_information.h"

namespace tessaro {

namespace {

std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

}  // namespace

TEST(StationSiteInformation, NineFieldsLieBackToBackInA2048ByteBlock) {
    SiteInformation site(nullptr, SiteLayout::kStationary);
    EXPECT_EQ(site.BlockSize(), 2048u);
    struct Field {
        int32_t id;
        int32_t length;
        int32_t offset;
    };
    const Field fields[] = {{13001, 50, 0},   {13002, 20, 100},  {13003, 50, 140},
                            {13004, 25, 240}, {13005, 30, 290},  {13006, 20, 350},
                            {13007, 25, 390}, {13008, 250, 440}, {13009, 250, 940}};
    ASSERT_EQ(site.Fields().size(), std::size(fields));
    for (const Field& f : fields) {
        SCOPED_TRACE(f.id);
        // The version does not change the widths.
        for (uint16_t version : {uint16_t(100), uint16_t(231)}) {
            EXPECT_EQ(site.GetFieldLength(f.id, version), f.length);
            EXPECT_EQ(site.FieldOffset(f.id, version), f.offset);
        }
    }
    EXPECT_EQ(site.FieldOffset(13010, 0), 1440);  // where the fields end
}

TEST(StationSiteInformation, TextsStayInsideTheirSlots) {
    SiteInformation site(nullptr, SiteLayout::kStationary);
    const std::u16string name = Repeat(u'N', 50);
    ASSERT_TRUE(site.SetField(13001, name, 0));
    ASSERT_TRUE(site.SetField(13002, u"0042", 0));
    std::u16string back;
    ASSERT_TRUE(site.GetField(13001, back, 0));
    EXPECT_EQ(back, name);  // no terminator, and the next field does not run on
    const SiteInformation::Block block = site.GetBlock();
    EXPECT_EQ(block[98], 'N');
    EXPECT_EQ(block[100], '0');

    // A longer text is cut to the slot; the neighbour keeps its text.
    ASSERT_TRUE(site.SetField(13001, Repeat(u'L', 80), 0));
    ASSERT_TRUE(site.GetField(13001, back, 0));
    EXPECT_EQ(back, Repeat(u'L', 50));
    ASSERT_TRUE(site.GetField(13002, back, 0));
    EXPECT_EQ(back, u"0042");

    // Unknown ids are refused and change nothing.
    EXPECT_FALSE(site.SetField(13010, u"x", 0));
    EXPECT_FALSE(site.GetField(13010, back, 0));
    EXPECT_EQ(site.GetFieldLength(13010, 0), 0);
    EXPECT_EQ(site.IsFieldChanged(13010, 0), 0);

    // Full slots that differ in their last character differ; equal ones do not.
    const std::u16string full = Repeat(u'C', 250);
    ASSERT_TRUE(site.SetField(13008, full, 0));
    const SiteInformation::Block collected = site.GetBlock();
    ASSERT_TRUE(site.StoreBlock(collected.data(), collected.size(), true, false, 0));
    EXPECT_EQ(site.IsFieldChanged(13008, 0), 0);
    ASSERT_TRUE(site.SetField(13008, full.substr(0, 249) + u'D', 0));
    EXPECT_NE(site.IsFieldChanged(13008, 0), 0);
    EXPECT_EQ(site.IsFieldChanged(13009, 0), 0);
}

TEST(StationSiteInformation, BlocksOfAnyLengthAreTakenWithoutAnOverRead) {
    struct Case {
        size_t length;
        bool exact;
    };
    for (const Case c : {Case{100, false}, Case{4000, false}, Case{2048, true}, Case{0, false}}) {
        SCOPED_TRACE(c.length);
        SiteInformation site(nullptr, SiteLayout::kStationary);
        ASSERT_TRUE(site.SetField(13009, u"old text", 0));
        // Exactly the source's bytes on the heap, so a read past them is caught.
        auto source = std::make_unique<uint8_t[]>(c.length);
        for (size_t i = 0; i < c.length; ++i) source[i] = uint8_t(1 + i % 250);
        EXPECT_EQ(site.StoreBlock(source.get(), c.length, true, false, 0), c.exact);
        const SiteInformation::Block current = site.GetBlock();
        ASSERT_EQ(current.size(), 2048u);
        const size_t copied = std::min<size_t>(c.length, 2048);
        for (size_t i = 0; i < current.size(); ++i) {
            ASSERT_EQ(current[i], i < copied ? source[i] : 0) << i;
        }
        EXPECT_EQ(site.FieldBlock(), current);
    }
}

TEST(StationSiteInformation, SettingsUseTheStationaryEnglishCaptions) {
    SiteInformation site(nullptr, SiteLayout::kStationary);
    ASSERT_TRUE(site.SetField(13007, u"1.25 m", 0));
    VexLib::CollectionRef tree;
    site.SaveToSettings(tree, 0);
    VexLib::CollectionRef node = tree.FindNode("SiteInfo");
    const int gauge = node.FindIndex("Gauge Height");
    ASSERT_GE(gauge, 0);
    EXPECT_EQ(node.GetValueAt(gauge).ToText(), "1.25 m");
    EXPECT_GE(node.FindIndex("Software Version"), 0);

    SiteInformation loaded(nullptr, SiteLayout::kStationary);
    loaded.LoadFromSettings(tree, 0);
    std::u16string back;
    ASSERT_TRUE(loaded.GetField(13007, back, 0));
    EXPECT_EQ(back, u"1.25 m");
}

}  // namespace tessaro
