// Loads the input as a shapefile background map. The input holds both files of a
// shapefile: a 32-bit little-endian length, that many bytes of the ".shx" index, and
// the rest as the ".shp" shapes. They are written to a private temporary folder and
// read through GisMap::LoadShapefile, then the map's extent is taken.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "plot/element_layer.h"
#include "plot/gis_map.h"

using namespace tessaro;

namespace {

const std::string& Folder() {
    static const std::string folder = [] {
        char name[] = "/tmp/fuzz_shapefile_XXXXXX";
        const char* made = mkdtemp(name);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    size_t shx = size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16 | size_t(data[3]) << 24;
    if (shx > size - 4) shx = size - 4;
    const std::string base = Folder() + "/map";
    WriteFile(base + ".shx", data + 4, shx);
    WriteFile(base + ".shp", data + 4 + shx, size - 4 - shx);
    GisMap map;
    map.LoadShapefile(base + ".shp");
    ElementLayer layer;
    for (const auto& e : map.Elements()) layer.Add(e->Clone());
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    layer.GetExtent(x0, x1, y0, y1);
    return 0;
}
