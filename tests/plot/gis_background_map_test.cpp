// The catalogue's background map interface over a GisMap: a load goes to the map, and
// a failed one shows as the error flag while the shapes stay.
#include <gtest/gtest.h>
#include <shapefil.h>

#include <filesystem>
#include <string>

#include "plot/gis_background_map.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;

TEST(GisBackgroundMap, LoadsIntoTheMapAndReportsAFailedLoad) {
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("background_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string base = (dir / "line").string();
    SHPHandle h = SHPCreate(base.c_str(), SHPT_ARC);
    ASSERT_NE(h, nullptr);
    double x[] = {0, 1}, y[] = {0, 1};
    SHPObject* o = SHPCreateSimpleObject(SHPT_ARC, 2, x, y, nullptr);
    SHPWriteObject(h, -1, o);
    SHPDestroyObject(o);
    SHPClose(h);

    GisBackgroundMap background;
    BackgroundMap& map = background;
    EXPECT_TRUE(map.LoadShapefile(base + ".shp"));
    EXPECT_FALSE(map.HasError());
    EXPECT_EQ(background.Map().Elements().size(), 1u);
    EXPECT_FALSE(map.LoadShapefile((dir / "missing.shp").string()));
    EXPECT_TRUE(map.HasError());
    EXPECT_EQ(background.Map().Elements().size(), 1u);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tessaro
