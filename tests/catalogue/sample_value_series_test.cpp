// The values of a parameter id over a sample list, appended sample by sample: what a
// view gets by updating after each new sample is what one extraction of the whole list
// gives and what the catalogue answers per sample; a list that shrank starts the
// series again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/sample_value_series.h"
#include "catalogue/transect_data.h"
#include "tests/support/synthetic_transect.h"

namespace tessaro {
namespace {

constexpr int32_t kSampleNumberId = 10000;   // one value per sample
constexpr int32_t kWaterVelocityId = 10001;  // per cell and component, from the result
constexpr int32_t kNoSuchId = 1;

class SampleValueSeriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.samples = 12;
        t.edgeSamples = 2;
        t.cells = 15;
        t.Configure(transect.setup);
        for (int32_t i = 0; i < t.samples; ++i) ASSERT_TRUE(transect.listB.Add(t.Sample(i)));
        ASSERT_TRUE(transect.Reprocess(false, false));
    }

    static void ExpectSame(const SampleValueSeries& a, const SampleValueSeries& b) {
        ASSERT_EQ(a.Count(), b.Count());
        if (!a.PerCell()) {
            for (size_t i = 0; i < a.Count(); ++i) {
                const double x = a.Values()[i], y = b.Values()[i];
                EXPECT_TRUE(x == y || (std::isnan(x) && std::isnan(y))) << i;
            }
            return;
        }
        for (size_t i = 0; i < a.Count(); ++i) {
            ASSERT_EQ(a.ColumnLength(i), b.ColumnLength(i)) << i;
            const size_t n = a.ColumnLength(i);
            EXPECT_EQ(std::memcmp(a.Column(i), b.Column(i), n * sizeof(float)), 0) << i;
            EXPECT_EQ(std::memcmp(a.ColumnFlags(i), b.ColumnFlags(i), n), 0) << i;
        }
    }

    SyntheticTransect t;
    TransectData transect;
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
};

TEST_F(SampleValueSeriesTest, AppendingSampleBySampleGivesTheWholeListsValues) {
    for (const auto& [id, component] :
         {std::pair{kSampleNumberId, 0}, std::pair{kWaterVelocityId, 0},
          std::pair{kWaterVelocityId, -1}, std::pair{kNoSuchId, 0}}) {
        SCOPED_TRACE(testing::Message() << "id " << id << " component " << component);
        SampleValueSeries whole(catalog, id, component);
        EXPECT_EQ(whole.Update(transect.listB), size_t(t.samples));
        EXPECT_EQ(whole.Update(transect.listB), 0u);  // nothing new: nothing extracted

        // As a live view: the list grows by one sample, the series by one value or column.
        SampleList growing;
        SampleValueSeries live(catalog, id, component);
        for (int i = 0; i < transect.listB.Count(); ++i) {
            ASSERT_TRUE(growing.Add(*transect.listB.At(i)));
            ASSERT_EQ(live.Update(growing), 1u);
        }
        ExpectSame(live, whole);

        // Each place is what the catalogue gives for that sample.
        for (int i = 0; i < transect.listB.Count(); ++i) {
            const SampleRecord& record = *transect.listB.At(i);
            if (whole.PerCell()) {
                CellValues cells;
                ASSERT_TRUE(catalog.GetCellValues(record, id, component, cells));
                ASSERT_EQ(whole.ColumnLength(size_t(i)), cells.Count());
                EXPECT_EQ(std::memcmp(whole.Column(size_t(i)), cells.values.data(),
                                      cells.Count() * sizeof(float)),
                          0);
            } else {
                double value = 0;
                int32_t precision = 0;
                if (catalog.GetSampleValue(record, id, value, precision, nullptr, -1, component))
                    EXPECT_EQ(whole.Values()[size_t(i)], value);
                else EXPECT_TRUE(std::isnan(whole.Values()[size_t(i)]));
            }
        }
    }
}

TEST_F(SampleValueSeriesTest, PerCellColumnsFollowTheProfileAndAShorterListStartsAgain) {
    SampleValueSeries velocity(catalog, kWaterVelocityId, -1);
    ASSERT_TRUE(velocity.PerCell());
    velocity.Update(transect.listB);
    // Four beams' rows of the transect's cells, the east velocity of the power law.
    ASSERT_EQ(velocity.ColumnLength(5), size_t(4 * t.cells));
    EXPECT_GT(velocity.Column(5)[0], 0.0f);
    EXPECT_EQ(velocity.ColumnFlags(5)[0], 0);

    SampleList shorter;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(shorter.Add(*transect.listB.At(i + 4)));
    EXPECT_EQ(velocity.Update(shorter), 3u);
    ASSERT_EQ(velocity.Count(), 3u);
    SampleValueSeries fresh(catalog, kWaterVelocityId, -1);
    fresh.Update(shorter);
    ExpectSame(velocity, fresh);
}

}  // namespace
}  // namespace tessaro
