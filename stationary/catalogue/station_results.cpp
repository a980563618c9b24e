/*
 * Turns a station record into label and value texts by asking the catalogue once per table row,
 * and separately tests whether a station has valid cells.
 */
#include "stationary/catalogue/station_results.h"

#include <cmath>

#include "base/localizer.h"
#include "base/text.h"
#include "stationary/catalogue/station_parameter_catalog.h"

namespace tessaro {

bool StationHasNoValidCell(const StationRecord& record) {
    // An edge gives false even with a count of 0; otherwise a negative count is treated like 0.
    return record.data.stationSetup.isEdge == 0 && record.data.movingResult.validCellCount <= 0;
}

std::array<StationResultTexts, kStationResultRows.size()> StationResultRowTexts(
    const StationParameterCatalog& catalog, const StationRecord& record) {
    std::array<StationResultTexts, kStationResultRows.size()> texts;
    for (size_t i = 0; i < kStationResultRows.size(); ++i) {
        const int32_t id = kStationResultRows[i].parameter;
        texts[i].label = Utf16ToUtf8(catalog.GetCaptionById(id, true, false, 0, 0));
        double value = 0;
        int32_t precision = 0;
        // If the lookup fails or yields NaN or infinity, the value stays the empty string while
        // the label remains, so index i still matches kStationResultRows[i].
        if (catalog.GetSampleValue(record, id, value, precision) && std::isfinite(value))
            texts[i].value =
                Utf16ToUtf8(catalog.GetLocalizer().LocalNumberText(value, int(precision)));
    }
    return texts;
}

}  // namespace tessaro
