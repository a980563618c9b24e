// What the station dialog shows and keeps of one station of a section measured station by
// station: its eight fields (label, edit, parameter), which edits the surface type
// enables, which dimension of the depth picture an edit points at, the caption and
// buttons of each measurement step, the values read from and stored into the station's
// 44-byte header through the parameter catalogue, and the layout of the depth picture
// (a schematic with fixed dimensions, not a drawing to scale).
//
// Window-free; the catalogue is borrowed for each call.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tessaro {

class ParameterCatalog;

struct StationField {
    int label;
    int edit;
    int32_t parameter;
};

// The field table in its order (mid location, user depth, sensor depth, averaging time,
// velocity correction, ice thickness, surface to ice, surface to slush).
std::span<const StationField> StationFields();

inline constexpr int kStationEditIceThickness = 1300;
inline constexpr int kStationEditSurfaceToIce = 1301;
inline constexpr int kStationEditSurfaceToSlush = 1302;
inline constexpr int kStationEditUserDepth = 1118;
inline constexpr int kStationEditSensorDepth = 1298;

// Surface types: 0 open water, 1 ice, 2 ice with slush.
bool StationEditEnabled(int edit, int surface);
// The picture's highlighted dimension for the edit with the focus: 1 user depth, 2
// surface to ice, 3 ice thickness, 4 surface to slush, 5 sensor depth, else 0.
int StationHighlightOfEdit(int edit);

struct StationStepTexts {
    uint32_t captionId = 0;  // 0: caption holds the text
    std::string caption;
    bool okCancel = false;
    bool end = false;
};
// Steps 0 Start Edge and 5 End Edge have their own captions; the others name the
// station ("Station at <mid location>"), given as shown.
StationStepTexts StationStepTextsFor(int32_t step, const std::string& location);

// The station's display values (one per field, with its precision); a value the
// catalogue cannot give is missing (shown empty).
struct StationValue {
    bool present = false;
    double value = 0;
    int32_t precision = 0;
};
std::vector<StationValue> ReadStationValues(const ParameterCatalog& catalog,
                                            const uint8_t* header44);
// The decimals a field shows: at least the parameter's precision, more where the stored
// value needs them (a velocity correction of 0.92, a depth in millimetres), at most 6, so
// that the shown text gives the stored value back.
int32_t StationShownDecimals(double value, int32_t precision);
uint32_t StationSurfaceType(const uint8_t* header44);
// Stores the display values (one per field, in field order) and the surface type into
// the header.
void StoreStationValues(const ParameterCatalog& catalog, const std::vector<double>& values,
                        uint32_t surface, uint8_t* header44);

// ---- the depth picture ----

struct DepthRect {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const DepthRect&) const = default;
};

struct DepthPictureState {
    int surface = 2;
    bool instrument = true;
    int highlight = 0;
    // The schematic's fixed dimensions (m).
    double iceThickness = 0.8;
    double surfaceToIce = 0.4;
    double surfaceToSlush = 0.8;
    double sensorDepth = 1.2;
    double waterDepth = 7.0;
};

struct DepthLayout {
    DepthRect water, bottom;
    bool ice = false, slush = false;
    DepthRect iceBlocks[2], slushBlocks[2];
    // The instrument bitmap's place (18 x 39) and its foot; the beams' triangles.
    DepthRect instrument;
    double footX = 0, footY = 0;
    double beamBase[4][2] = {};  // x of each triangle's base ends on the bottom line
    double bottomLine = 0;
    bool arrow = false;
    double arrowX = 0, arrowFrom = 0, arrowTo = 0;
    // The labels' colours: red for a highlighted layer.
    bool waterRed = false, iceRed = false, slushRed = false;
};

inline constexpr int kInstrumentBitmapWidth = 18;
inline constexpr int kInstrumentBitmapHeight = 39;
inline constexpr int kPoleBitmapWidth = 2;
inline constexpr int kPoleBitmapHeight = 23;

// The vertical place of a height above the bottom in the rectangle (top to bottom).
double DepthY(const DepthPictureState& state, double top, double height, double h);
DepthLayout LayoutDepthPicture(const DepthPictureState& state, const DepthRect& area);

}  // namespace tessaro
