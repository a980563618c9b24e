#include "plot/gis_map.h"

#include <shapefil.h>

#include <new>
#include <utility>

namespace tessaro {

namespace {

// shapelib reports its own failures through the error hook; the last one is kept so
// that a refused file can say why.
thread_local std::string t_shapeError;

void KeepShapeError(const char* message) { t_shapeError = message ? message : ""; }

struct ShapeObjectDeleter {
    void operator()(SHPObject* o) const { SHPDestroyObject(o); }
};
using ShapeObject = std::unique_ptr<SHPObject, ShapeObjectDeleter>;

struct ShapeFileCloser {
    void operator()(SHPInfo* h) const { SHPClose(h); }
};
using ShapeFile = std::unique_ptr<SHPInfo, ShapeFileCloser>;

void AppendVertices(std::vector<PointD>& to, const SHPObject& o, int from, int end) {
    to.reserve(to.size() + size_t(end - from));
    for (int i = from; i < end; ++i) to.push_back({o.padfX[i], o.padfY[i]});
}

// Converts one object by the file's shape type; false when it is malformed.
bool Convert(int fileType, const SHPObject& o, std::vector<std::unique_ptr<GraphicsElement>>& out) {
    const int n = o.nVertices;
    if (n < 0 || (n > 0 && (!o.padfX || !o.padfY))) return false;
    switch (fileType) {
    case SHPT_ARC:
    case SHPT_ARCZ: {
        auto line = std::make_unique<PolylineElement>(GisMap::kArcColor, 1.0f);
        AppendVertices(line->vertices, o, 0, n);
        out.push_back(std::move(line));
        return true;
    }
    case SHPT_POLYGON: {
        auto poly = std::make_unique<PolygonElement>(GisMap::kPolygonColor, false, GisMap::kOutlineColor);
        AppendVertices(poly->vertices, o, 0, n);
        out.push_back(std::move(poly));
        return true;
    }
    case SHPT_POLYGONZ: {
        // Part starts come from the file: a part must start inside the vertex list and
        // after the one before it, or the object is left out.
        if (o.nParts < 0 || (o.nParts > 0 && !ValidPartStarts(o.panPartStart, o.nParts, n))) return false;
        for (int p = 0; p < o.nParts; ++p) {
            const int from = o.panPartStart[p];
            const int end = p + 1 < o.nParts ? o.panPartStart[p + 1] : n;
            auto poly = std::make_unique<PolygonElement>(p == 0 ? GisMap::kOuterRingColor : GisMap::kInnerRingColor,
                                                         true, GisMap::kOutlineColor);
            AppendVertices(poly->vertices, o, from, end);
            out.push_back(std::move(poly));
        }
        return true;
    }
    default:
        return true;  // other shape types give no elements
    }
}

}  // namespace

bool ValidPartStarts(const int* starts, int parts, int vertices) {
    if (!starts || parts <= 0) return false;
    for (int p = 0; p < parts; ++p) {
        if (starts[p] < 0 || starts[p] >= vertices) return false;
        if (p > 0 && starts[p] <= starts[p - 1]) return false;
    }
    return true;
}

bool GisMap::LoadShapefile(const std::string& path) {
    error_ = false;
    lastError_.Clear();
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.Error = KeepShapeError;
    t_shapeError.clear();
    // Paths are UTF-8 throughout; the default hooks hand the bytes to fopen unchanged.
    ShapeFile file(SHPOpenLL(path.c_str(), "rb", &hooks));
    if (!file) {
        error_ = true;
        const std::string why = t_shapeError.empty() ? std::string() : " (" + t_shapeError + ")";
        lastError_.Set(kGisErrOpen, ("The map file could not be opened: " + path + why).c_str());
        return false;
    }
    int count = 0, fileType = 0;
    SHPGetInfo(file.get(), &count, &fileType, nullptr, nullptr);

    std::vector<std::unique_ptr<GraphicsElement>> loaded;
    int skipped = 0;
    try {
        for (int i = 0; i < count; ++i) {
            ShapeObject object(SHPReadObject(file.get(), i));
            if (!object || !Convert(fileType, *object, loaded)) ++skipped;
        }
    } catch (const std::bad_alloc&) {
        error_ = true;
        lastError_.Set(kGisErrRead, ("The map file is too large to be read: " + path).c_str());
        return false;
    }
    if (count > 0 && skipped == count) {
        // Nothing of the file could be read: refuse it rather than show an empty map.
        error_ = true;
        lastError_.Set(kGisErrRead, ("The map file could not be read: " + path).c_str());
        return false;
    }
    elements_ = std::move(loaded);
    skipped_ = skipped;
    return true;
}

}  // namespace tessaro
