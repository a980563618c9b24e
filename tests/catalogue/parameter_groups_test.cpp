// Parameter ids collected per catalogue group, and the catalogue's group lookup.
#include <gtest/gtest.h>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/parameter_groups.h"

namespace tessaro {
namespace {

TEST(ParameterGroups, IdsGoToTheirGroupsInOrderOfFirstAppearance) {
    Localizer localizer;
    ParameterCatalog catalog(localizer, 0);
    ASSERT_EQ(catalog.GetGroup(10004), 11003);
    ASSERT_EQ(catalog.GetGroup(10059), 11004);
    ASSERT_EQ(catalog.GetGroup(10005), 11003);
    ParameterGroups groups;
    groups.Collect(catalog, {10004, 10059, 10005});
    ASSERT_EQ(groups.Count(), 2u);
    EXPECT_EQ(groups.At(0).number, 11003);
    EXPECT_EQ(groups.At(0).ids, (std::vector<int32_t>{10004, 10005}));
    EXPECT_EQ(groups.At(1).number, 11004);
    EXPECT_EQ(groups.At(1).ids, (std::vector<int32_t>{10059}));

    // Ids without a group are a group of their own, -1.
    groups.Collect(catalog, {20057, 11004, 10011});
    ASSERT_EQ(groups.Count(), 3u);
    EXPECT_EQ(groups.At(2).number, -1);
    EXPECT_EQ(groups.At(2).ids, (std::vector<int32_t>{20057, 11004, 10011}));
    EXPECT_EQ(&groups.GetOrAdd(11004), &groups.At(1)) << "the record that exists";

    groups.Clear();
    EXPECT_EQ(groups.Count(), 0u);
    groups.Clear();  // an empty container: nothing
    groups.GetOrAdd(11007).ids.push_back(20001);
    ASSERT_EQ(groups.Count(), 1u);
    EXPECT_EQ(groups.At(0).number, 11007);
}

TEST(ParameterGroups, TheCatalogueGroupsSampleAndSetupIdsOnly) {
    Localizer localizer;
    ParameterCatalog catalog(localizer, 0);
    // The setup table ends at 20056; 20000 is its blank entry (the summary report's
    // empty cells), so it has the settings group like every setup entry.
    ASSERT_EQ(catalog.SetupEntries().FindSetupEntry(20057), nullptr);
    ASSERT_NE(catalog.SetupEntries().FindSetupEntry(20000), nullptr);
    const struct {
        int32_t id;
        int32_t group;
    } cases[] = {
        {10004, 11003},  // a sample entry
        {10011, -1},     // a sample id the catalogue does not hold
        {20057, -1},     // a setup id it does not hold
        {20000, kSettingsGroup},
        {20001, kSettingsGroup},
        {11004, -1},  // group ids are no parameters
        {11000, -1},
        {21000, -1},  // a result id, neither range
        {9999, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(catalog.GetGroup(c.id), c.group) << c.id;
}

}  // namespace
}  // namespace tessaro
