// Shapefiles written here with shapelib load into the map's elements; damaged and
// missing files are refused and leave the map as it was.
#include <gtest/gtest.h>
#include <shapefil.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plot/element_layer.h"
#include "plot/gis_map.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;

// Writes small shapefiles into a temporary folder, loads them with a GisMap and compares the
// resulting elements field by field. A Shape is one object of a file: partStarts holds indices
// into x and y, which need equal lengths, and Write turns a list of shapes into one file of a
// single type. The tests of missing and damaged files load a good one first, so that a failed load
// can be seen to leave its element in place. The remaining tests check ValidPartStarts, the copies
// and bounds of graphics elements, and the extent of an ElementLayer.
struct Shape {
    std::vector<int> partStarts;
    std::vector<double> x, y;
};

class GisMapTest : public ::testing::Test {
protected:
    // The process id keeps test processes that run side by side out of each other's folder. Tests
    // within one process reuse the name in turn, which works because TearDown deletes the folder.
    void SetUp() override {
        // A folder name outside ASCII: paths are handed on as UTF-8.
        dir_ =
            fs::path(::testing::TempDir()) / ("karte_\u00e4\u00f6_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& name, int type, const std::vector<Shape>& shapes) {
        const std::string path = (dir_ / name).string();
        SHPHandle h = SHPCreate(path.c_str(), type);
        // ASSERT_NE cannot be used here: a fatal assertion returns without a value, and this
        // function returns a string.
        EXPECT_NE(h, nullptr);
        for (const Shape& s : shapes) {
            // The counts come from the vectors, so an empty partStarts gives an object without
            // parts, as the point test needs. For y as many values are read as x holds.
            SHPObject* o =
                SHPCreateObject(type, -1, int(s.partStarts.size()), s.partStarts.data(), nullptr,
                                int(s.x.size()), s.x.data(), s.y.data(), nullptr, nullptr);
            // The index -1 appends a new record. The object is still owned here after the write
            // and has to be destroyed.
            SHPWriteObject(h, -1, o);
            SHPDestroyObject(o);
        }
        // Closing completes the file header, so the file must not be loaded before this.
        SHPClose(h);
        return path + ".shp";
    }

    // Whatever is not a polygon is cast to a polyline, so only elements of these two kinds may be
    // passed in.
    static std::vector<PointD> Vertices(const GraphicsElement& e) {
        if (e.kind() == GraphicsElement::kPolygon)
            return static_cast<const PolygonElement&>(e).vertices;
        return static_cast<const PolylineElement&>(e).vertices;
    }

    fs::path dir_;
};

TEST_F(GisMapTest, ArcObjectsBecomeGreenPolylinesWithTheirPartsJoined) {
    GisMap map;
    ASSERT_TRUE(map.LoadShapefile(
        Write("arc", SHPT_ARC, {{{0, 2}, {0, 1, 5, 6}, {0, 1, 2, 3}}, {{0}, {9, 8}, {7, 6}}})));
    EXPECT_FALSE(map.HasError());
    ASSERT_EQ(map.Elements().size(), 2u);
    const auto& line = static_cast<const PolylineElement&>(*map.Elements()[0]);
    EXPECT_EQ(line.kind(), GraphicsElement::kPolyline);
    EXPECT_EQ(line.color, 0xFF008000u);
    EXPECT_EQ(line.width, 1.0f);
    // The parts start at vertices 0 and 2 but make one line, which runs on from (1, 1) to (5, 2).
    EXPECT_EQ(line.vertices, (std::vector<PointD>{{0, 0}, {1, 1}, {5, 2}, {6, 3}}));
}

TEST_F(GisMapTest, PolygonObjectsKeepAllTheirRingsInOneList) {
    GisMap map;
    ASSERT_TRUE(map.LoadShapefile(Write(
        "poly", SHPT_POLYGON, {{{0, 4}, {0, 0, 10, 0, 2, 2, 3, 2}, {0, 10, 10, 0, 2, 3, 3, 2}}})));
    ASSERT_EQ(map.Elements().size(), 1u);
    const auto& poly = static_cast<const PolygonElement&>(*map.Elements()[0]);
    EXPECT_EQ(poly.kind(), GraphicsElement::kPolygon);
    EXPECT_EQ(poly.fillColor, 0x50005000u);
    EXPECT_FALSE(poly.outline);
    EXPECT_EQ(poly.outlineColor, 0xFF000000u);
    // Both rings, the inner one after the outer one.
    ASSERT_EQ(poly.vertices.size(), 8u);
    // Index 3 is the closing vertex of the outer ring and index 4 the first of the inner one, so
    // this pair shows where the rings meet.
    EXPECT_EQ(poly.vertices[3], (PointD{0, 0}));
    EXPECT_EQ(poly.vertices[4], (PointD{2, 2}));
}

TEST_F(GisMapTest, PolygonZObjectsGiveOnePolygonPerPart) {
    GisMap map;
    const Shape one{{0}, {0, 0, 1, 0}, {0, 1, 1, 0}};
    // Starts 0, 5 and 9 of 13 vertices give parts of 5, 4 and 4, each ending on its first vertex.
    const Shape three{{0, 5, 9},
                      {0, 0, 9, 9, 0, 1, 1, 2, 1, 5, 5, 6, 5},
                      {0, 9, 9, 0, 0, 1, 2, 1, 1, 5, 6, 5, 5}};
    ASSERT_TRUE(map.LoadShapefile(Write("polyz", SHPT_POLYGONZ, {one, three})));
    ASSERT_EQ(map.Elements().size(), 4u);
    // One fill per part: the first part of each object is half transparent, and the two later
    // parts of the second object are opaque white.
    const uint32_t fills[] = {0x800000A0, 0x800000A0, 0xFFFFFFFF, 0xFFFFFFFF};
    for (size_t i = 0; i < 4; ++i) {
        const auto& poly = static_cast<const PolygonElement&>(*map.Elements()[i]);
        EXPECT_EQ(poly.fillColor, fills[i]) << i;
        EXPECT_TRUE(poly.outline) << i;
        EXPECT_EQ(poly.outlineColor, 0xFF000000u) << i;
    }
    EXPECT_EQ(Vertices(*map.Elements()[1]).size(), 5u);
    EXPECT_EQ(Vertices(*map.Elements()[2]).size(), 4u);
    EXPECT_EQ(Vertices(*map.Elements()[3]), (std::vector<PointD>{{5, 5}, {5, 6}, {6, 5}, {5, 5}}));
}

TEST_F(GisMapTest, PointFilesLoadWithoutElements) {
    GisMap map;
    const std::string path = Write("points", SHPT_POINT, {{{}, {1}, {2}}, {{}, {3}, {4}}});
    // Success without elements is a valid outcome, so an empty map alone does not mean that a load
    // failed.
    EXPECT_TRUE(map.LoadShapefile(path));
    EXPECT_FALSE(map.HasError());
    EXPECT_TRUE(map.Elements().empty());
}

TEST_F(GisMapTest, AMissingFileKeepsTheElementsAndIsReported) {
    GisMap map;
    ASSERT_TRUE(map.LoadShapefile(Write("arc", SHPT_ARC, {{{0}, {0, 1}, {0, 1}}})));
    EXPECT_FALSE(map.LoadShapefile((dir_ / "missing.shp").string()));
    EXPECT_TRUE(map.HasError());
    EXPECT_EQ(map.LastError().code, kGisErrOpen);
    EXPECT_NE(map.LastError().text.find("missing.shp"), std::string::npos);
    // The element of the first load survives, so a load must not clear the map before the new file
    // has proved readable.
    EXPECT_EQ(map.Elements().size(), 1u);
    // The next good load clears the flag.
    EXPECT_TRUE(map.LoadShapefile(Write("arc2", SHPT_ARC, {{{0}, {0, 1}, {0, 1}}})));
    EXPECT_FALSE(map.HasError());
}

TEST_F(GisMapTest, DamagedFilesAreRefusedWithoutACrash) {
    GisMap map;
    ASSERT_TRUE(map.LoadShapefile(Write("good", SHPT_ARC, {{{0}, {0, 1}, {0, 1}}})));
    const std::string path = Write("bad", SHPT_POLYGONZ, {{{0, 2}, {0, 1, 2, 3}, {0, 1, 2, 3}}});
    const std::vector<std::vector<char>> damages = {
        {},                              // an empty .shp
        std::vector<char>(100, '\x7f'),  // a header of garbage
    };
    std::vector<char> original;
    {
        // The inner block closes the reader before the loop opens the same path for writing; the
        // bytes kept are needed again after the loop.
        std::ifstream in(path, std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (const auto& bytes : damages) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is loaded.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), std::streamsize(bytes.size()));
        EXPECT_FALSE(map.LoadShapefile(path));
        EXPECT_TRUE(map.HasError());
        EXPECT_EQ(map.Elements().size(), 1u) << "the previous map stays";
    }
    // The record cut short after its header.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(original.data(), 100 + 8 + 20);
    // Of the record's content 20 bytes remain, while its type and box alone take 4 + 32, so the
    // data ends inside the box.
    EXPECT_FALSE(map.LoadShapefile(path));
    EXPECT_EQ(map.Elements().size(), 1u);
}

TEST_F(GisMapTest, PolygonZPartsOutOfOrderOrRangeSkipTheObject) {
    // A file with one good object and one whose second part start lies past its
    // vertices (patched in the file's bytes): only the good one loads.
    const std::string path =
        Write("parts", SHPT_POLYGONZ,
              {{{0}, {0, 1, 1, 0}, {0, 0, 1, 0}}, {{0, 2}, {0, 1, 2, 3}, {0, 1, 2, 3}}});
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), {});
    // The second record follows the 100-byte file header and the first record, whose
    // 8-byte header gives its content length in 16-bit words (big-endian).
    auto be32 = [&](size_t at) {
        // Each byte passes through uint8_t first; a negative char would otherwise spread its sign
        // into the higher bits.
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
               (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
    };
    // Offset 104 holds the first record's content length, after the 4-byte record number; doubling
    // turns words into bytes.
    const size_t second = 100 + 8 + size_t(be32(104)) * 2;
    const size_t partsAt =
        second + 8 + 4 + 32 + 4 + 4;  // header, type, box, part and vertex counts
    const int32_t bad = 7;            // little-endian like every number of the record content
    // Adding 4 skips the first part start, so the second changes from 2 to 7 in an object of 4
    // vertices. The seek is also required between reading and writing on one file stream.
    f.seekp(std::streamoff(partsAt + 4));
    f.write(reinterpret_cast<const char*>(&bad), 4);
    // Closing puts the patch on disk before the map reads the file.
    f.close();
    GisMap map;
    ASSERT_TRUE(map.LoadShapefile(path));
    EXPECT_EQ(map.Elements().size(), 1u);
    EXPECT_EQ(map.SkippedObjects(), 1);
}

// Starts must be 0 or more, rise strictly and stay below the vertex count: {0, 5, 5} fails for the
// repeat, and {0, 13} of 13 because the last index is 12. A list without parts is refused too.
TEST(PartStarts, MustAscendInsideTheVertices) {
    struct Case {
        std::vector<int> starts;
        int vertices;
        bool valid;
    } cases[] = {
        {{0}, 4, true},       {{0, 5, 9}, 13, true}, {{0, 5, 5}, 13, false}, {{0, 9, 5}, 13, false},
        {{0, 13}, 13, false}, {{-1}, 4, false},      {{0}, 0, false},        {{}, 4, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValidPartStarts(c.starts.data(), int(c.starts.size()), c.vertices), c.valid)
            << ::testing::PrintToString(c.starts) << " of " << c.vertices;
}

TEST(GraphicsElements, CloneCopiesEveryFieldAndBoundsFollowTheTable) {
    // Its expected bounds are 10 - 12 to 10 + 12 in x and 20 - 6 to 20 + 6 in y, so the first of
    // the two sizes belongs to y.
    EllipseElement marker(0xFF6A5ACD, 0xFF0000FF, 2.0f, 10, 20, 6, 12, true);
    // Both pairs are given larger end first, 5 and 1 in x, 8 and 2 in y; the bounds come back
    // sorted.
    RectangleElement rect(5, 1, 8, 2, 0xFF112233, 0xFF445566, 2.0f, 1, 4, 3, 0xFFABCDEF);
    PolygonElement poly(0x50005000, true, 0xFF000000);
    poly.vertices = {{1, 2}, {-3, 4}, {5, -6}};
    PolylineElement empty;
    BitmapElement bitmap(platform::ui::Bitmap(4, 4), 1, 2, 6, 3);

    struct Case {
        const GraphicsElement* element;
        bool has;
        double xMin, xMax, yMin, yMax;
    } cases[] = {
        {&marker, true, -2, 22, 14, 26}, {&rect, true, 1, 5, 2, 8},
        {&poly, true, -3, 100, -6, 100},  // widens the values given (here 0 .. 100)
        {&empty, false, 0, 100, 0, 100},  // nothing to widen: unchanged
        {&bitmap, true, 1, 7, 2, 5},
    };
    for (const Case& c : cases) {
        for (bool clone : {false, true}) {
            std::unique_ptr<GraphicsElement> copy = c.element->Clone();
            const GraphicsElement& e = clone ? *copy : *c.element;
            EXPECT_EQ(e.kind(), c.element->kind());
            // Starting from 0 to 100 shows who overwrites and who widens: the rectangle replaces
            // 100 by 5, while the polygon, whose largest x is also 5, leaves the 100.
            double x0 = 0, x1 = 100, y0 = 0, y1 = 100;
            EXPECT_EQ(e.GetBounds(x0, x1, y0, y1), c.has) << e.kind();
            EXPECT_EQ(x0, c.xMin) << e.kind();
            EXPECT_EQ(x1, c.xMax) << e.kind();
            EXPECT_EQ(y0, c.yMin) << e.kind();
            EXPECT_EQ(y1, c.yMax) << e.kind();
        }
    }
    auto r = std::unique_ptr<GraphicsElement>(rect.Clone());
    const auto& rc = static_cast<const RectangleElement&>(*r);
    EXPECT_EQ(rc.hatchBackColor, 0xFFABCDEFu);
    EXPECT_EQ(rc.hatchStyle, 3);
    EXPECT_EQ(rc.style, 1);
    const auto pc = poly.Clone();
    EXPECT_EQ(static_cast<const PolygonElement&>(*pc).vertices.size(), 3u);
    const auto bc = bitmap.Clone();
    EXPECT_EQ(static_cast<const BitmapElement&>(*bc).image.Width(), 4);

    RectangleElement defaults;
    EXPECT_EQ(defaults.fillColor, 0xFFFFFFFFu);
    EXPECT_EQ(defaults.outlineColor, 0xFF000000u);
    EXPECT_EQ(defaults.spare, 4);
    EXPECT_EQ(defaults.hatchStyle, -1);
}

TEST_F(GisMapTest, ElementLayerExtentCoversTheMap) {
    GisMap map;
    // The second object has no vertices; it must not disturb the extent.
    ASSERT_TRUE(
        map.LoadShapefile(Write("extent", SHPT_ARC, {{{0}, {-5, 3}, {2, 8}}, {{0}, {}, {}}})));
    ElementLayer layer;
    // The layer takes ownership of what it is given, so it gets clones and the map keeps its own
    // elements.
    for (const auto& e : map.Elements()) layer.Add(e->Clone());
    // The limits start inside out so that the first vertex replaces both ends; a start at 0 would
    // hide the lowest y of 2.
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    layer.GetExtent(x0, x1, y0, y1);
    EXPECT_EQ(x0, -5);
    EXPECT_EQ(x1, 3);
    EXPECT_EQ(y0, 2);
    EXPECT_EQ(y1, 8);
}

}  // namespace
}  // namespace tessaro
