// GisMap: the background map of the track plot, the shapes of an ESRI shapefile
// turned into polygon and polyline elements.
//
// The file's shape type selects the conversion: Arc and ArcZ give one green polyline
// per object (its parts joined), Polygon one translucent green polygon per object (all
// rings in one vertex list), PolygonZ one polygon per part (the outer ring translucent
// dark blue, every further ring opaque white). Other types give no elements; Z and M
// values are ignored.
//
// The map owns its elements; the track handlers clone what they need, so a reload or
// the map's destruction does not touch their plots. User-interface thread only.
// A failed load keeps the previous elements, sets the error flag and leaves the
// reason in LastError(). An object that cannot be read or whose parts are malformed
// gives no element and is counted in SkippedObjects().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error_entry.h"
#include "plot/graphics_elements.h"

namespace tessaro {

// Error codes of LoadShapefile.
inline constexpr uint32_t kGisErrOpen = 1;  // "The map file could not be opened."
inline constexpr uint32_t kGisErrRead = 2;  // "The map file could not be read."

class GisMap {
public:
    static constexpr uint32_t kArcColor = 0xFF008000;
    static constexpr uint32_t kPolygonColor = 0x50005000;
    static constexpr uint32_t kOuterRingColor = 0x800000A0;
    static constexpr uint32_t kInnerRingColor = 0xFFFFFFFF;
    static constexpr uint32_t kOutlineColor = 0xFF000000;

    GisMap() = default;
    GisMap(const GisMap&) = delete;
    GisMap& operator=(const GisMap&) = delete;

    // Reads the shapefile (a UTF-8 path to the ".shp"; its ".shx" lies beside it) and
    // replaces the elements. False when it cannot be opened or read: the old elements
    // stay, the error flag is set and LastError() tells why.
    bool LoadShapefile(const std::string& path);

    const std::vector<std::unique_ptr<GraphicsElement>>& Elements() const { return elements_; }
    bool HasError() const { return error_; }
    const ErrorEntry& LastError() const { return lastError_; }
    int SkippedObjects() const { return skipped_; }

private:
    std::vector<std::unique_ptr<GraphicsElement>> elements_;
    bool error_ = false;
    ErrorEntry lastError_;
    int skipped_ = 0;
};

// Whether the part start indices of a shape object are usable: the first is 0, they
// ascend strictly, and every one lies below the vertex count.
bool ValidPartStarts(const int* starts, int parts, int vertices);

}  // namespace tessaro
