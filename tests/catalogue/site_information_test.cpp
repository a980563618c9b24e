// The 1024-byte site block: field widths and offsets by layout version, cut texts,
// short blocks, change detection and the English names of the settings tree.
#include <gtest/gtest.h>

#include <string>

#include "base/collection_data.h"
#include "base/localizer.h"
#include "catalogue/site_information.h"

namespace tessaro {
namespace {

// The offset counts bytes, not characters, and the low byte comes first: the bytes 0x41 0x00 read
// as 'A'. Character i of a field therefore sits at the field's offset plus 2 * i, and offset + 1
// has to lie inside the block.
char16_t CharAt(const SiteInformation::Block& b, size_t offset) {
    return char16_t(b[offset] | (b[offset + 1] << 8));
}

std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

TEST(SiteInformation, FieldOffsetsAndWidthsFollowTheVersion) {
    SiteInformation site(nullptr);
    struct Case {
        int32_t id;
        int32_t narrowOffset, wideOffset;
        int32_t narrowWidth, wideWidth;
    };
    // Offsets are in bytes and widths in characters of two bytes, so a field starts where the one
    // before it ends: at 150 the comments start at 220 and take 2 * 50 bytes, which puts the
    // software version at 320. In the wide layout widths and offsets double. The unknown id gets
    // the end of the last field, 320 + 2 * 10 = 340 or 640 + 2 * 20 = 680.
    const Case cases[] = {
        {kSiteName, 0, 0, 25, 50},
        {kSiteStationNumber, 50, 100, 10, 20},
        {kSiteLocation, 70, 140, 25, 50},
        {kSiteParty, 120, 240, 25, 50},
        {kSiteBoatMotor, 170, 340, 15, 30},
        {kSiteMeasurementNumber, 200, 400, 10, 20},
        {kSiteComments, 220, 440, 50, 100},
        {kSiteSoftwareVersion, 320, 640, 10, 20},
        {99999, 340, 680, 0, 0},  // no entry: the size of all fields, no width
    };
    for (const Case& c : cases) {
        // 150 and 151 are the two sides of the switch between the layouts; 102 and 200 lie further
        // out.
        for (uint16_t v : {uint16_t(102), uint16_t(150)}) {
            EXPECT_EQ(site.FieldOffset(c.id, v), c.narrowOffset) << c.id << " at " << v;
            EXPECT_EQ(site.GetFieldLength(c.id, v), c.narrowWidth) << c.id << " at " << v;
        }
        for (uint16_t v : {uint16_t(151), uint16_t(200)}) {
            EXPECT_EQ(site.FieldOffset(c.id, v), c.wideOffset) << c.id << " at " << v;
            EXPECT_EQ(site.GetFieldLength(c.id, v), c.wideWidth) << c.id << " at " << v;
        }
    }
}

TEST(SiteInformation, LongTextsAreCutToTheFieldWithoutATerminator) {
    struct Case {
        uint16_t version;
        size_t length;
        size_t kept;
    };
    // A 50-character site name keeps 25 characters at version 150 and all 50 above.
    for (const Case c :
         {Case{150, 30, 25}, Case{150, 50, 25}, Case{151, 50, 50}, Case{151, 60, 50}}) {
        SiteInformation site(nullptr);
        // The station number goes in first, so that a name written past its field, or closed with
        // a zero, would destroy the 'n' of "next" that is checked below.
        ASSERT_TRUE(site.SetField(kSiteStationNumber, u"next", c.version));
        std::u16string name;
        for (size_t i = 0; i < c.length; ++i) name += char16_t(u'A' + i % 26);
        ASSERT_TRUE(site.SetField(kSiteName, name, c.version));
        const SiteInformation::Block b = site.GetBlock();
        for (size_t i = 0; i < c.kept; ++i) ASSERT_EQ(CharAt(b, 2 * i), name[i]) << i;
        // The next field follows directly: no zero between them.
        EXPECT_EQ(CharAt(b, 2 * c.kept), u'n') << c.version << "/" << c.length;
        std::u16string back;
        ASSERT_TRUE(site.GetField(kSiteName, back, c.version));
        EXPECT_EQ(back, name.substr(0, c.kept));
    }
    // A shorter text zeroes the rest of its field.
    SiteInformation site(nullptr);
    site.SetField(kSiteComments, Repeat(u'x', 50), 150);
    // With 50 characters in the field first, anything the shorter text fails to clear would stay
    // visible as 'x'. Characters 2 to 49 are checked, at bytes 224 to 318.
    site.SetField(kSiteComments, u"ok", 150);
    const SiteInformation::Block b = site.GetBlock();
    for (size_t i = 2; i < 50; ++i) EXPECT_EQ(CharAt(b, 220 + 2 * i), 0) << i;
    EXPECT_FALSE(site.SetField(13009, u"x", 150));
}

TEST(SiteInformation, AShortBlockChangesOnlyTheFirstThreeFields) {
    SiteInformation site(nullptr);
    for (int32_t id = kSiteName; id <= kSiteSoftwareVersion; ++id) site.SetField(id, u"old", 150);
    const SiteInformation::Block old = site.GetBlock();
    // The third argument stores into the copy that IsFieldChanged compares with, the fourth into
    // the current one that GetField reads.
    ASSERT_TRUE(site.StoreBlock(old.data(), old.size(), true, false, 150));
    SiteInformation other(nullptr);
    for (int32_t id = kSiteName; id <= kSiteSoftwareVersion; ++id) other.SetField(id, u"new", 150);
    const SiteInformation::Block source = other.GetBlock();
    // At version 150 the first three fields end at 70 + 2 * 25 = 120 bytes, so 119 is one byte
    // short. The call asks for both copies and must touch neither: the loop below still finds
    // these fields changed against the old texts.
    EXPECT_FALSE(site.StoreBlock(source.data(), 119, true, true, 150)) << "too short a source";
    ASSERT_TRUE(site.StoreBlock(source.data(), source.size(), false, true, 150));
    for (int32_t id = kSiteName; id <= kSiteSoftwareVersion; ++id) {
        std::u16string text;
        site.GetField(id, text, 150);
        EXPECT_EQ(text, id <= kSiteLocation ? u"new" : u"old") << id;
        // Only the current copy took it.
        EXPECT_EQ(site.IsFieldChanged(id, 150) != 0, id <= kSiteLocation) << id;
    }
    ASSERT_TRUE(site.StoreBlock(source.data(), source.size(), true, false, 150));
    for (int32_t id = kSiteName; id <= kSiteSoftwareVersion; ++id)
        EXPECT_EQ(site.IsFieldChanged(id, 150), 0);
}

TEST(SiteInformation, ChangeDetectionComparesTheLongerText) {
    SiteInformation site(nullptr);
    EXPECT_EQ(site.IsFieldChanged(kSiteParty, 150), 0) << "two empty texts are equal";
    site.SetField(kSiteParty, u"abc", 150);
    SiteInformation::Block b = site.GetBlock();
    site.StoreBlock(b.data(), b.size(), true, false, 150);
    site.SetField(kSiteParty, u"abd", 150);
    EXPECT_GT(site.IsFieldChanged(kSiteParty, 150), 0);
    // The sign is that of a text comparison with the stored "abc". Here nothing stands against the
    // 'c', so the difference shows only over the longer length; over two characters the texts
    // would be equal.
    site.SetField(kSiteParty, u"ab", 150);
    EXPECT_LT(site.IsFieldChanged(kSiteParty, 150), 0);
    site.SetField(kSiteParty, u"abc", 150);
    EXPECT_EQ(site.IsFieldChanged(kSiteParty, 150), 0);
    EXPECT_EQ(site.IsFieldChanged(42, 150), 0);
}

TEST(SiteInformation, SettingsUseTheEnglishLabelsInAnyLanguage) {
    Localizer localizer;
    localizer.SetLanguage(1);  // not English
    SiteInformation site(&localizer);
    site.SetField(kSiteName, u"Rh\u00f4ne at Pougny", 151);
    site.SetField(kSiteSoftwareVersion, u"3.1", 151);
    VexLib::CollectionRef tree;
    site.SaveToSettings(tree, 151);
    VexLib::CollectionRef node = tree.FindNode("SiteInfo");
    // Just two fields were set, yet there are eight entries: empty fields are saved too.
    EXPECT_EQ(node.Count(), 8);
    EXPECT_EQ(node.PeekValue("Site Name", {}).ToText(), "Rh\u00f4ne at Pougny");
    EXPECT_EQ(node.PeekValue("Software Version", {}).ToText(), "3.1");
    EXPECT_GE(node.FindIndex("Meas. Number"), 0);
    EXPECT_GE(node.FindIndex("Boat/Motor"), 0);

    // Loading sets the fields present and leaves the others.
    SiteInformation loaded(&localizer);
    loaded.SetField(kSiteComments, u"keep", 151);
    // node refers to the same data as tree, so the entry is also gone for the load. If it were
    // still there, its empty text would replace "keep".
    node.RemoveAt(node.FindIndex("Comments"));
    loaded.LoadFromSettings(tree, 151);
    std::u16string text;
    loaded.GetField(kSiteName, text, 151);
    EXPECT_EQ(text, u"Rh\u00f4ne at Pougny");
    loaded.GetField(kSiteComments, text, 151);
    EXPECT_EQ(text, u"keep");
    localizer.SetLanguage(0);
    EXPECT_EQ(loaded.FindField(kSiteBoatMotor), u"Boat/Motor");
    EXPECT_TRUE(loaded.FindField(1).empty());
}

}  // namespace
}  // namespace tessaro
