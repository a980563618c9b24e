// The parameter catalogue's background map made of a GisMap: the catalogue loads the
// shapefile through the BackgroundMap interface, the track handlers take the map's
// elements from Map() (a BackgroundMap the catalogue holds is one of these when the
// program made it).
//
// User-interface thread only, like the catalogue and the map.
#pragma once

#include <string>

#include "catalogue/background_map.h"
#include "plot/gis_map.h"

namespace tessaro {

class GisBackgroundMap final : public BackgroundMap {
public:
    bool LoadShapefile(const std::string& path) override { return map_.LoadShapefile(path); }
    bool HasError() const override { return map_.HasError(); }

    GisMap& Map() { return map_; }
    const GisMap& Map() const { return map_; }

private:
    GisMap map_;
};

}  // namespace tessaro
