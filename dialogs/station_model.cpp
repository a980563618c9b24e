/*
 * Translates between a station's 44-byte header and what its dialog shows, and computes the
 * geometry of the depth picture. Reading and storing both wrap the header in a sample record, let
 * the catalogue convert each field, and share one field table, so the position in a value list
 * decides which parameter it belongs to. The layout functions use only the picture state and the
 * rectangle they are given, not the header.
 */
#include "dialogs/station_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "catalogue/parameter_catalog.h"
#include "processing/sample_record.h"
#include "processing/sample_status_blocks.h"

namespace tessaro {

namespace {

// ReadStationValues and StoreStationValues pair values with these rows by index, so a reordered
// row also moves its value in every list a caller builds.
constexpr StationField kFields[] = {
    {1053, 1054, 10163}, {1117, 1118, 10060}, {1251, 1298, 10106}, {1257, 1303, 10175},
    {1250, 1297, 10105}, {1254, 1300, 10108}, {1253, 1301, 10109}, {1255, 1302, 10110},
};
constexpr size_t kHeaderBytes = 44;

// The catalogue works on sample records, so the header is copied into an otherwise fresh one. The
// caller's buffer must hold at least 44 bytes.
SampleRecord RecordOf(const uint8_t* header) {
    SampleRecord r;
    std::memcpy(r.data.station, header, kHeaderBytes);
    return r;
}

}  // namespace

std::span<const StationField> StationFields() { return kFields; }

// Surface 1 enables the two ice edits, surface 2 the slush edit as well; the remaining edits do
// not depend on the surface.
bool StationEditEnabled(int edit, int surface) {
    if (edit == kStationEditIceThickness || edit == kStationEditSurfaceToIce) return surface > 0;
    if (edit == kStationEditSurfaceToSlush) return surface > 1;
    return true;
}

int StationHighlightOfEdit(int edit) {
    switch (edit) {
        case kStationEditUserDepth: return 1;
        case kStationEditSurfaceToIce: return 2;
        case kStationEditIceThickness: return 3;
        case kStationEditSurfaceToSlush: return 4;
        case kStationEditSensorDepth: return 5;
        default: return 0;
    }
}

// A non-zero captionId comes with an empty caption, so the caller has to look the text up. Step 3
// and unknown steps show neither OK and Cancel nor the end button.
StationStepTexts StationStepTextsFor(int32_t step, const std::string& location) {
    StationStepTexts t;
    const std::string station = location.empty() ? "Station" : "Station at " + location;
    switch (step) {
        case 0: t = {26631, {}, true, false}; break;
        case 1:
        case 2: t = {0, station, true, false}; break;
        case 3: t = {0, station, false, false}; break;
        case 4: t = {0, station, true, true}; break;
        case 5: t = {26633, {}, true, false}; break;
        default: t = {0, station, false, false}; break;
    }
    return t;
}

std::vector<StationValue> ReadStationValues(const ParameterCatalog& catalog,
                                            const uint8_t* header) {
    const SampleRecord record = RecordOf(header);
    std::vector<StationValue> values;
    for (const StationField& f : kFields) {
        StationValue v;
        v.present = catalog.GetSampleValue(record, f.parameter, v.value, v.precision);
        // A missing value is added too, which keeps the list in step with the field table.
        values.push_back(v);
    }
    return values;
}

int32_t StationShownDecimals(double value, int32_t precision) {
    constexpr int32_t kMostDecimals = 6;
    int32_t decimals = std::clamp(precision, int32_t(0), kMostDecimals);
    if (!std::isfinite(value)) return decimals;
    // Within float resolution: a correction stored as a float reads back as typed.
    const double tolerance = 1e-7 * std::max(1.0, std::fabs(value));
    for (; decimals < kMostDecimals; ++decimals) {
        const double scale = std::pow(10.0, decimals);
        if (std::fabs(std::round(value * scale) / scale - value) <= tolerance) break;
    }
    return decimals;
}

uint32_t StationSurfaceType(const uint8_t* header) {
    uint32_t surface = 0;
    // Copying the bytes avoids any alignment demand on the header pointer.
    std::memcpy(&surface, header + kStationSurface * 4, 4);
    return surface;
}

void StoreStationValues(const ParameterCatalog& catalog, const std::vector<double>& values,
                        uint32_t surface, uint8_t* header) {
    SampleRecord record = RecordOf(header);
    // A list shorter than the table leaves the remaining fields as they were in the header.
    for (size_t i = 0; i < std::size(kFields) && i < values.size(); ++i)
        catalog.StoreDisplayValue(record.data, kFields[i].parameter, values[i]);
    record.data.station[kStationSurface] = surface;
    // The whole header is written back, so bytes that no field touched return unchanged.
    std::memcpy(header, record.data.station, kHeaderBytes);
}

double DepthY(const DepthPictureState& s, double top, double height, double h) {
    // The scale spans 1.1 times the water depth, leaving room above the surface. For a depth of 7,
    // a is 7.7: the bottom (h = 0) lies at 0.952 of the height and the surface (h = 7) at 0.087. A
    // depth of zero or less uses 5, which avoids a division by zero.
    double a = 1.1 * s.waterDepth;
    if (a <= 0) a = 5;
    return top + height * (a - h) / (1.05 * a);
}

DepthLayout LayoutDepthPicture(const DepthPictureState& s, const DepthRect& area) {
    DepthLayout l;
    const double w = area.right - area.left, height = area.bottom - area.top;
    const auto y = [&](double h) { return DepthY(s, area.top, height, h); };
    const double z = s.waterDepth;
    const double quarter = area.left + 0.25 * w, threeQuarter = area.left + 0.75 * w;
    l.water = {area.left, y(z), area.right, area.bottom};
    l.bottom = {area.left, y(0), area.right, area.bottom};
    l.bottomLine = y(0);
    // Heights count from the bottom, and the ice may stand above the water. With the default
    // dimensions it reaches from 7.4 down to 6.6, so 0.4 of it is above the surface at 7.
    const double iceTop = y(z - s.surfaceToIce + s.iceThickness), iceBottom = y(z - s.surfaceToIce);
    l.ice = s.iceThickness > 0 && s.surface > 0;
    l.iceBlocks[0] = {area.left, iceTop, quarter, iceBottom};
    l.iceBlocks[1] = {threeQuarter, iceTop, area.right, iceBottom};
    // Slush fills the space from the underside of the ice down to surfaceToSlush, so it needs the
    // larger distance. The blocks are computed either way; the flag says whether they apply.
    l.slush = s.surface == 2 && s.surfaceToSlush > s.surfaceToIce;
    l.slushBlocks[0] = {area.left, y(z - s.surfaceToIce), quarter, y(z - s.surfaceToSlush)};
    l.slushBlocks[1] = {threeQuarter, y(z - s.surfaceToIce), area.right, y(z - s.surfaceToSlush)};

    // The instrument hangs centred between the quarter marks, its foot at the sensor depth.
    const double centre = (quarter + threeQuarter) / 2;
    l.footY = y(z - s.sensorDepth);
    l.instrument = {centre - kInstrumentBitmapWidth / 2.0, l.footY - kInstrumentBitmapHeight,
                    centre + kInstrumentBitmapWidth / 2.0, l.footY};
    l.footX = centre;
    // Four beams fanning out from the foot, each a quarter of the instrument's width to
    // the right of the one before, their bases 0.4 of the width wide on the bottom line.
    for (int b = 0; b < 4; ++b) {
        const double apex = l.instrument.left + b * kInstrumentBitmapWidth / 4.0;
        // The factor runs through -1.5, -0.5, 0.5 and 1.5, shifting the base centres by -0.3,
        // -0.1, 0.1 and 0.3 of the width, so the fan spreads to both sides.
        const double baseCentre = apex + (b - 1.5) * 0.2 * w;
        l.beamBase[b][0] = baseCentre - 0.2 * w;
        l.beamBase[b][1] = baseCentre + 0.2 * w;
    }

    l.arrowX = quarter;
    l.arrow = true;
    switch (s.highlight) {
        case 1: l.arrowFrom = y(z), l.arrowTo = y(0); break;
        case 2: l.arrowFrom = y(z), l.arrowTo = y(z - s.surfaceToIce); break;
        case 3: l.arrowFrom = iceTop, l.arrowTo = iceBottom; break;
        case 4: l.arrowFrom = y(z), l.arrowTo = y(z - s.surfaceToSlush); break;
        case 5: l.arrowFrom = y(z), l.arrowTo = y(z - s.sensorDepth); break;
        default: l.arrow = false; break;
    }
    l.waterRed = s.highlight == 1;
    l.iceRed = s.highlight == 2 || s.highlight == 3;
    l.slushRed = s.highlight == 4;
    return l;
}

}  // namespace tessaro
