// The utilities program's parameter catalogue: captions, units and display entries.
#include <gtest/gtest.h>

#include "base/localizer.h"
#include "utilities/utilities_catalog.h"

namespace tessaro {
namespace {

TEST(UtilitiesCatalog, CaptionsCarryTheMetricUnitWhenOneExists) {
    Localizer language;
    UtilitiesCatalog catalog(language);
    ASSERT_TRUE(catalog.Metric());
    struct Case {
        uint32_t id;
        bool withUnit, lineBreak;
        const char* caption;
    } cases[] = {
        {UtilitiesCatalog::kRange, true, false, "Range (m)"},
        {UtilitiesCatalog::kRange, true, true, "Range\n(m)"},
        {UtilitiesCatalog::kRange, false, false, "Range"},
        {UtilitiesCatalog::kSnr, true, false, "SNR (dB)"},
        {UtilitiesCatalog::kHeading, true, false, "Heading (deg)"},
        // "None" has no unit text, so nothing is appended.
        {UtilitiesCatalog::kNone, true, true, "None"},
        // An id outside the six.
        {10001, true, false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(catalog.GetCaptionById(c.id, c.withUnit, c.lineBreak), c.caption) << c.id;
    }
    EXPECT_EQ(catalog.GetUnitLabel(nullptr), "");
    EXPECT_EQ(catalog.GetCaption(nullptr, true, false), "");
}

TEST(UtilitiesCatalog, DisplayEntriesFollowTheParameters) {
    Localizer language;
    UtilitiesCatalog catalog(language);
    ASSERT_EQ(catalog.DisplayEntries().size(), 6u);
    UtilitiesDisplayEntry* snr = catalog.FindDisplayEntry(UtilitiesCatalog::kSnr);
    ASSERT_NE(snr, nullptr);
    EXPECT_EQ(snr->labelMode, 2);
    ASSERT_EQ(snr->values.size(), 4u);
    // The colour codes of beams 1 to 4.
    EXPECT_EQ(snr->values[0].code, 1);
    EXPECT_EQ(snr->values[1].code, 0);
    EXPECT_EQ(snr->values[2].code, 3);
    EXPECT_EQ(snr->values[3].code, 4);

    UtilitiesDisplayEntry* range = catalog.FindDisplayEntry(UtilitiesCatalog::kRange);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->name, "Range");
    EXPECT_EQ(range->unit, "m");
    ASSERT_EQ(range->values.size(), 1u);
    EXPECT_DOUBLE_EQ(range->values[0].value, -9999999.9);
    EXPECT_EQ(catalog.FindDisplayEntry(10001), nullptr);

    // A language change rebuilds the parameters and selects the language.
    catalog.SetLanguage(6);
    EXPECT_EQ(language.GetLanguage(), 6);
    EXPECT_NE(catalog.FindParameter(UtilitiesCatalog::kRange), nullptr);
    catalog.SetLanguage(0);
}

// What the graphs read through the graph interface: captions with units, legend items
// that mirror the display entries and stay put, and the plot settings.
TEST(UtilitiesCatalog, GraphsReadItThroughTheGraphInterface) {
    Localizer language;
    UtilitiesCatalog catalog(language);
    IGraphCatalog& graphs = catalog;
    EXPECT_EQ(graphs.GraphCaption(UtilitiesCatalog::kRange, true), u"Range (m)");
    EXPECT_EQ(graphs.GraphCaption(UtilitiesCatalog::kSnr, false), u"SNR");
    EXPECT_EQ(graphs.GraphCaption(10001, true), u"");

    LegendItem* snr = graphs.GraphLegendItem(UtilitiesCatalog::kSnr);
    ASSERT_NE(snr, nullptr);
    EXPECT_EQ(snr->caption, u"SNR");
    EXPECT_EQ(snr->kind, kLegendPerComponent) << "numbered entries";
    ASSERT_EQ(snr->stops.size(), 4u);
    const int32_t codes[] = {1, 0, 3, 4};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(snr->stops[i].colour, codes[i]);
    EXPECT_EQ(graphs.GraphLegendItem(UtilitiesCatalog::kSnr), snr) << "asked again";
    EXPECT_EQ(graphs.GraphLegendItem(UtilitiesCatalog::kRange)->kind, kLegendPlain);
    EXPECT_EQ(graphs.GraphLegendItem(10001), nullptr);

    EXPECT_EQ(graphs.GraphFont().family, "Arial");
    EXPECT_EQ(graphs.GraphFont().pixelSize, 10);
    EXPECT_EQ(graphs.GraphMargins().top, 5);
    EXPECT_EQ(graphs.GraphAxisSizes().left, 40);
    EXPECT_EQ(graphs.GraphAxisSizes().bottom, 30);
    EXPECT_EQ(&graphs.GraphLanguage(), &language);
}

}  // namespace
}  // namespace tessaro
