// The stationary small settings dialogs without their windows: the quality values, the
// unit choices' notifications, the site rows' limits and the "Load Results" texts; and
// the local number texts every stationary dialog writes.
#include "stationary/measurement/station_settings_dialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "catalogue/site_information.h"
#include "stationary/catalogue/station_model.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"

namespace tessaro {
namespace {

// Checks the logic behind the small settings dialogs by calling its functions directly on a setup
// model and a parameter catalog. Values go in through the save and store functions and are read
// back from the model, so a test sees what was stored as well as what was returned. The fixture
// puts the stationary string module in place for the length of a test and takes it away
// afterwards, since that setting is shared by the program.
constexpr int kStationSettingsDialogsEnglishUs = 0;
constexpr int kStationSettingsDialogsGerman = 6;

struct Listener : StationUiEventHandler {
    int32_t OnUiEvent(int32_t code, int32_t,
                      const std::shared_ptr<const std::u16string>&) override {
        codes.push_back(code);
        return 0;
    }
    std::vector<int32_t> codes;
};

class StationSettingsDialogsTest : public ::testing::Test {
protected:
    // The members below are built before this body runs, so the catalog and model already exist
    // when the string module is set.
    StationSettingsDialogsTest() { SetProgramStringModule(&StationaryStringModule()); }
    ~StationSettingsDialogsTest() override {
        localizer.SetLanguage(kStationSettingsDialogsEnglishUs);
        SetProgramStringModule(nullptr);
    }
    // Declaration order matters: the catalog is built from the localizer, and the model from the
    // catalog's entries and the localizer.
    Localizer localizer;
    StationParameterCatalog catalog{localizer, kStationSettingsDialogsEnglishUs};
    StationModel model{catalog.SetupEntries(), &localizer};
};

TEST_F(StationSettingsDialogsTest, QualityValuesRoundTrip) {
    SaveQualityValues(model.setup, true, 3, 12.5, 4.25);
    StationQualityValues v = LoadQualityValues(model.setup, true);
    // Stops the test if a value is absent, because the lines below dereference all three.
    ASSERT_TRUE(v.quality && v.ratedDischarge && v.waterTemperature);
    EXPECT_EQ(*v.quality, 3) << "Good";
    EXPECT_DOUBLE_EQ(*v.ratedDischarge, 12.5);
    EXPECT_NEAR(*v.waterTemperature, 4.25, 1e-9);
    // Differs from the first save in the quality alone, so reading 4 shows that a later save
    // replaces the 3.
    SaveQualityValues(model.setup, true, 4, 12.5, 4.25);
    double raw = 0;
    ASSERT_TRUE(model.setup.GetRawValue(kQualitySetupQuality, raw));
    EXPECT_EQ(raw, 4) << "Excellent";
    EXPECT_TRUE(model.setup.IsChangedFromField(kQualitySetupRated))
        << "the as-collected copy keeps its value";
}

TEST_F(StationSettingsDialogsTest, UnchangedUnitChoicesTellNobody) {
    Listener listener;
    catalog.AddListener(&listener);
    EXPECT_EQ(ApplyStationUnitChoices(catalog, catalog.unitSystem, catalog.latLonFormat), 0);
    EXPECT_TRUE(listener.codes.empty());
    // Flips the format whatever it was: 0 becomes 1, anything else becomes 0. The expected 2 also
    // needs a unit system that did not start at 0.
    EXPECT_EQ(ApplyStationUnitChoices(catalog, 0, catalog.latLonFormat == 0 ? 1 : 0), 2);
    EXPECT_EQ(listener.codes, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(catalog.unitSystem, 0);
    // The listener is a local and the catalog outlives it, so it must be removed before the test
    // returns.
    catalog.RemoveListener(&listener);
}

TEST_F(StationSettingsDialogsTest, SiteRowsAreLimitedByTheirFieldLengths) {
    SiteInformation& site = model.siteInfo;
    for (const StationSiteRow& row : kStationSiteRows)
        EXPECT_GT(StationSiteRowLimit(site, row.field, 150), 0) << row.field;
    EXPECT_EQ(StationSiteRowLimit(site, 13999, 150), 0) << "a field without a length";
    const int32_t nameLength = StationSiteRowLimit(site, kSiteName, 150);
    std::vector<std::u16string> texts(8, u"x");
    // Exactly as long as the limit, which is already too long: the longest text accepted is one
    // shorter. The result 2 is the index of this row, and -1 means that no row was refused.
    texts[2] = std::u16string(size_t(StationSiteRowLimit(site, kSiteLocation, 150)), u'y');
    EXPECT_EQ(StoreStationSiteRows(site, texts, 150), 2) << "a text reaching the length stops";
    std::u16string stored;
    site.GetField(kSiteName, stored, 150);
    EXPECT_EQ(stored, u"x") << "the rows before it are stored";
    texts[2] = u"y";
    EXPECT_EQ(StoreStationSiteRows(site, texts, 150), -1);
    EXPECT_EQ(
        StationSiteRowLabel(site, kSiteName, 150),
        Utf16ToUtf8(site.FindField(kSiteName)) + " (" + std::to_string(nameLength) + " Chars)");
}

TEST_F(StationSettingsDialogsTest, LoadResultsTexts) {
    EXPECT_EQ(StationCompassResultText(false, "c.txt", "1", "2"), "Not Loaded");
    EXPECT_EQ(StationSystemTestResultText(false, "s.txt", 0), "Not Loaded");
    EXPECT_EQ(StationSystemTestResultText(true, "s.txt", 0),
              "File Name: s.txt\r\rSystem Test: PASS");
    const std::string unknown = StationSystemTestResultText(true, "s.txt", 7);
    // "Not Loaded" is ten characters long, so this compares the end of the text.
    EXPECT_EQ(unknown.substr(unknown.size() - 10), "Not Loaded");
    const std::string compass = StationCompassResultText(true, "CompassCal1.txt", "250", "12");
    EXPECT_EQ(compass.rfind("File Name: CompassCal1.txt\r\r", 0), 0u);
    // The search ends at Q0, so digits after that zero are not checked.
    EXPECT_NE(compass.find("Calibration score: M100.00Q0"), std::string::npos)
        << "the clamped scores: " << compass;
}

TEST_F(StationSettingsDialogsTest, LocalNumbersWithNegativeAndFixedDecimals) {
    // 2.25 is exact in binary and so a true tie: 2.3 shows it rounded up, where rounding to even
    // would give 2.2.
    EXPECT_EQ(localizer.LocalNumberText(2.25, -1), u"2.3");
    EXPECT_EQ(localizer.LocalNumberText(2.25, 3), u"2.250");
    localizer.SetLanguage(kStationSettingsDialogsGerman);
    EXPECT_EQ(localizer.LocalNumberText(1234.5, -1), u"1.234,5");
    EXPECT_EQ(localizer.LocalNumberText(2.25, 3), u"2,250");
}

}  // namespace
}  // namespace tessaro
