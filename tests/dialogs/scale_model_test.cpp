// The axis-scale model: what the fields show, what OK refuses and stores, and whom it
// tells, in both unit systems.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "dialogs/scale_model.h"

namespace tessaro {
namespace {

// Records what it is told as (code, value) pairs in order of arrival. The tests compare the whole
// vector, so an extra, missing or swapped notice fails them, not just a wrong one.
struct Notices : UiEventHandler {
    int32_t OnUiEvent(int32_t code, int32_t value) override {
        seen.emplace_back(code, value);
        return 0;
    }
    std::vector<std::pair<int32_t, int32_t>> seen;
};

// The catalog is constructed from the localizer, so the localizer has to stay declared before it.
// Notices is declared last and is destroyed first; the destructor body therefore takes the
// listener off while both objects still exist, and the catalog never holds a pointer to a dead
// one.
class ScaleModelTest : public ::testing::Test {
protected:
    ScaleModelTest() { catalog.AddListener(&notices); }
    ~ScaleModelTest() override { catalog.RemoveListener(&notices); }
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    Notices notices;
};

constexpr int32_t kSpeed = 10001;
constexpr int32_t kDepth = 10059;

TEST_F(ScaleModelTest, ManualRangesAreRefusedWhenTheyDoNotRiseOrHaveNoStep) {
    struct Case {
        const char* legend;
        double minimum, maximum, step;
        ScaleCheck expected;
    } cases[] = {
        {"minimum equal to maximum", 0, 0, 1, ScaleCheck::kMaximumNotAboveMinimum},
        {"falling range", 5, 1, 1, ScaleCheck::kMaximumNotAboveMinimum},
        {"step 0", 0, 5, 0, ScaleCheck::kStepNotPositive},
        {"negative step", 0, 5, -1, ScaleCheck::kStepNotPositive},
        {"rising range with a step", -1, 5, 0.5, ScaleCheck::kOk},
    };
    // A reference into the catalog, so what Apply stores shows up here without a second lookup.
    ParameterEntry& entry = *catalog.FindEntry(kSpeed);
    for (const Case& c : cases) {
        // A copy by value: it keeps the state from before Apply, while the reference moves with
        // the catalog.
        const ParameterEntry before = entry;
        notices.seen.clear();
        ScaleModel model(catalog, kSpeed, ScaleModel::kNoSecondAxis);
        EXPECT_EQ(model.Apply({false, c.minimum, c.maximum, c.step, false}), c.expected)
            << c.legend;
        if (c.expected != ScaleCheck::kOk) {
            // Refused: nothing stored, nobody told (Cancel afterwards changes nothing).
            EXPECT_EQ(entry.autoScale, before.autoScale) << c.legend;
            EXPECT_EQ(entry.maximum, before.maximum) << c.legend;
            EXPECT_TRUE(notices.seen.empty()) << c.legend;
        }
    }
    // Only the last case is accepted, and the list is emptied before each case, so the single
    // notice left here belongs to that one.
    EXPECT_EQ(entry.autoScale, 0);
    EXPECT_EQ(notices.seen, (std::vector<std::pair<int32_t, int32_t>>{{kUiRangeChanged, kSpeed}}));
}

TEST_F(ScaleModelTest, AutomaticKeepsTheManualValuesAndStillNotifies) {
    ParameterEntry& entry = *catalog.FindEntry(kSpeed);
    // Puts known manual values in first, each different from the 9, 0 and 0 passed below. The
    // comparison uses what the entry holds afterwards, since stored values are in raw units and
    // need not equal the typed ones.
    ScaleModel(catalog, kSpeed, ScaleModel::kNoSecondAxis).Apply({false, 1, 4, 0.5, false});
    const double minimum = entry.minimum, maximum = entry.maximum, step = entry.step;
    notices.seen.clear();
    // The fields still hold a refusable range; automatic mode does not read them.
    EXPECT_EQ(ScaleModel(catalog, kSpeed, ScaleModel::kNoSecondAxis).Apply({true, 9, 0, 0, true}),
              ScaleCheck::kOk);
    EXPECT_EQ(entry.autoScale, 1);
    EXPECT_EQ(entry.minimum, minimum);
    EXPECT_EQ(entry.maximum, maximum);
    EXPECT_EQ(entry.step, step);
    EXPECT_EQ(notices.seen, (std::vector<std::pair<int32_t, int32_t>>{{kUiRangeChanged, kSpeed}}));
}

TEST_F(ScaleModelTest, TheMirrorBoxSetsBothAxesAndTellsTheSecondFirst) {
    ScaleModel model(catalog, kSpeed, kDepth);
    EXPECT_TRUE(model.MirrorOffered());
    ASSERT_EQ(model.Apply({false, 0, 6, 1, true}), ScaleCheck::kOk);
    const ParameterEntry& speed = *catalog.FindEntry(kSpeed);
    const ParameterEntry& depth = *catalog.FindEntry(kDepth);
    EXPECT_EQ(depth.autoScale, 0);
    // Reads the second axis through a model of its own, with the two ids swapped. Initial() gives
    // shown units, so 0, 6 and 1 can be compared directly even if the two parameters have
    // different raw scales.
    const ScaleFields shown = ScaleModel(catalog, kDepth, kSpeed).Initial();
    EXPECT_DOUBLE_EQ(shown.minimum, 0);
    EXPECT_DOUBLE_EQ(shown.maximum, 6);
    EXPECT_DOUBLE_EQ(shown.step, 1);
    EXPECT_EQ(speed.autoScale, 0);
    EXPECT_EQ(notices.seen, (std::vector<std::pair<int32_t, int32_t>>{{kUiRangeChanged, kDepth},
                                                                      {kUiRangeChanged, kSpeed}}));

    // Without a second axis there is no mirror, whatever the box says.
    notices.seen.clear();
    ScaleModel single(catalog, kSpeed, ScaleModel::kNoSecondAxis);
    EXPECT_FALSE(single.MirrorOffered());
    // The mirror flag is true here on purpose: one notice, not two, shows that the missing second
    // axis outweighs it.
    single.Apply({false, 0, 2, 1, true});
    EXPECT_EQ(notices.seen.size(), 1u);
}

TEST_F(ScaleModelTest, ARangeTypedInEnglishUnitsReopensWithTheSameNumbers) {
    catalog.unitSystem = kUnitsEnglish;
    // A length (feet) and a temperature (with the English offset).
    for (int32_t id : {kDepth, 10005}) {
        const ParameterEntry* entry = catalog.FindEntry(id);
        ASSERT_NE(entry, nullptr) << id;
        // Each model is a temporary that ends with its statement. The numbers read back next can
        // only have come through the catalog, by way of the conversion to raw units and back.
        ScaleModel(catalog, id, ScaleModel::kNoSecondAxis).Apply({false, 3.5, 40.25, 2.5, false});
        const ScaleFields again = ScaleModel(catalog, id, ScaleModel::kNoSecondAxis).Initial();
        EXPECT_FALSE(again.automatic);
        // The round trip through metric units divides and multiplies, so the numbers return within
        // rounding and not bit for bit.
        EXPECT_NEAR(again.minimum, 3.5, 1e-9) << id;
        EXPECT_NEAR(again.maximum, 40.25, 1e-9) << id;
        EXPECT_NEAR(again.step, 2.5, 1e-9) << id;
    }
    // Stored in raw (metric) units: 40.25 ft of depth.
    const ParameterEntry& depth = *catalog.FindEntry(kDepth);
    // rawScale turns the stored number into metres: 40.25 / 3.28084 is about 12.268 m.
    EXPECT_NEAR(depth.rawScale * depth.maximum, 40.25 / 3.28084, 1e-6);
    // Changing the unit system converts on display only: the same stored maximum that showed 40.25
    // now shows about 12.268.
    catalog.unitSystem = kUnitsMetric;
    EXPECT_NEAR(ScaleModel(catalog, kDepth, ScaleModel::kNoSecondAxis).Initial().maximum,
                40.25 / 3.28084, 1e-6);
}

TEST_F(ScaleModelTest, AnIdWithoutAnEntryHasNoDialog) {
    ScaleModel model(catalog, 9999, ScaleModel::kNoSecondAxis);
    EXPECT_FALSE(model.HasEntry());
    // Without an entry Apply still answers kOk and tells nobody, so kOk alone doesn't mean a range
    // was stored. A caller has to ask HasEntry() first.
    EXPECT_EQ(model.Apply({false, 0, 1, 1, false}), ScaleCheck::kOk);
    EXPECT_TRUE(notices.seen.empty());
}

}  // namespace
}  // namespace tessaro
