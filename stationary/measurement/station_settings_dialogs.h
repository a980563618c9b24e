// What the stationary program's small settings dialogs read and store, without their
// windows: the quality settings (rated discharge 20017, water temperature 20037 and the
// measurement quality 20029 of the set-up model), the program settings' unit systems
// (each change tells the catalogue's listeners, code 1), the eight site-information rows
// with their length limits, and the two result texts of "Load Results".
//
// Window-free; user-interface thread (the texts come from the string tables). The set-up
// model, catalogue and site information are borrowed for each call.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessaro {

class SiteInformation;
class StationParameterCatalog;
class StationSetupModel;

inline constexpr int32_t kQualitySetupRated = 20017;
inline constexpr int32_t kQualitySetupTemperature = 20037;
inline constexpr int32_t kQualitySetupQuality = 20029;

// The values the quality settings show; a value that cannot be read is absent.
struct StationQualityValues {
    std::optional<int> quality;  // whole number part, low 8 bits
    std::optional<double> ratedDischarge;
    std::optional<double> waterTemperature;
};
StationQualityValues LoadQualityValues(const StationSetupModel& setup, bool metric);
// Stores 20029, 20017 and 20037 in this order as display values (the as-collected copy
// untouched).
void SaveQualityValues(StationSetupModel& setup, bool metric, int quality, double rated,
                       double temperature);

// OK of "Program Settings": each selection that differs is stored and notified (code 1,
// value 0, empty text). Returns the notifications sent.
int ApplyStationUnitChoices(StationParameterCatalog& catalog, int unitSystem, int latLon);

// The site-information rows (label, edit, field) in order.
struct StationSiteRow {
    int label;
    int edit;
    int32_t field;
};
extern const std::array<StationSiteRow, 8> kStationSiteRows;
// The most characters of a row's edit box: the field's table length, 0 (no limit) for a
// field without one.
int32_t StationSiteRowLimit(const SiteInformation& site, int32_t field, uint16_t version);
// Stores the texts (one per row, in row order); the first text whose length reaches the
// field's length stops the storing: its row index, -1 when all were stored.
int StoreStationSiteRows(SiteInformation& site, const std::vector<std::u16string>& texts,
                         uint16_t version);
// "Site Name (25 Chars)".
std::string StationSiteRowLabel(const SiteInformation& site, int32_t field, uint16_t version);
// "Site Name must be less than 25 characters".
std::string StationSiteTooLongText(const SiteInformation& site, int32_t field, uint16_t version);

// "Load Results": the compass text ("File Name: <name>\r\r<verdict>\r\r\rCalibration score:
// M<m>Q<q>", the scores as clamped by the verdict) and the system-test text ("File Name:
// <name>\r\r<result line>"); "Not Loaded" without a file. "\r" breaks the lines.
std::string StationCompassResultText(bool loaded, const std::string& fileName,
                                     const std::string& mText, const std::string& qText);
std::string StationSystemTestResultText(bool loaded, const std::string& fileName, int type);
std::string NotLoadedText();

}  // namespace tessaro
