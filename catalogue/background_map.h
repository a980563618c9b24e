// What the parameter catalogue needs of the track views' background map: loading a
// shapefile into it and whether the last load failed. The plotting library's map
// (shapes turned into drawable elements) stands behind it; the catalogue owns the map
// it is given and never looks at its elements, so measurement code does not depend
// on the plotting library.
//
// User-interface thread only, like the catalogue.
#pragma once

#include <string>

namespace tessaro {

class BackgroundMap {
public:
    virtual ~BackgroundMap() = default;

    // Replaces the map's shapes by those of the shapefile at the UTF-8 path. False when
    // the file cannot be opened or read: the old shapes stay and HasError() is true.
    virtual bool LoadShapefile(const std::string& path) = 0;
    // True when the last load failed.
    virtual bool HasError() const = 0;
};

}  // namespace tessaro
