/*
 * Turns settings, site information and result files into the values and texts that dialogs show,
 * and writes edited values back. The functions keep no state between calls; each works on the
 * objects passed to it. The site-row table is what ties the site functions together: an edited
 * text is matched to a field by its position there, and the index returned for a refused text
 * leads back to the field whose message is to be shown. Both result texts fall back to the same
 * not-loaded text and are cut to a fixed length.
 */
#include "stationary/measurement/station_settings_dialogs.h"

#include <charconv>

#include "base/localizer.h"
#include "catalogue/site_information.h"
#include "compass/compass_cal_report.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_setup_model.h"

namespace tessaro {

namespace {

constexpr uint32_t kStrNotLoaded = 26701;
constexpr uint32_t kStrScore = 25163;  // "\r\rCalibration score: M%1Q%2"
constexpr uint32_t kStrSystemTestPass = 26287;
constexpr uint32_t kStrChars = 26238;
constexpr uint32_t kStrMustBeLess = 26239;
constexpr uint32_t kStrCharacters = 26240;
constexpr int kSystemTestTypes = 5;

// The only caller passes a float widened to double. Its largest value has 39 digits before the
// point, so 64 bytes hold it with sign and decimals.
std::string StationSettingsDialogsFixed2(double v) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 2);
    return std::string(buffer, r.ptr);
}

}  // namespace

StationQualityValues LoadQualityValues(const StationSetupModel& setup, bool metric) {
    StationQualityValues v;
    double x = 0;
    // The fraction is dropped before the mask: 3.9 gives 3, 256 gives 0 and -1 gives 255.
    if (setup.GetDisplayValue(kQualitySetupQuality, x, metric)) v.quality = int(int64_t(x) & 0xFF);
    if (setup.GetDisplayValue(kQualitySetupRated, x, metric)) v.ratedDischarge = x;
    if (setup.GetDisplayValue(kQualitySetupTemperature, x, metric)) v.waterTemperature = x;
    return v;
}

void SaveQualityValues(StationSetupModel& setup, bool metric, int quality, double rated,
                       double temperature) {
    // The same mask as on loading, so 300 is stored as 44.
    setup.SetDisplayValue(kQualitySetupQuality, double(quality & 0xFF), metric, false);
    setup.SetDisplayValue(kQualitySetupRated, rated, metric, false);
    setup.SetDisplayValue(kQualitySetupTemperature, temperature, metric, false);
}

int ApplyStationUnitChoices(StationParameterCatalog& catalog, int unitSystem, int latLon) {
    int notified = 0;
    // Each value is stored before its notification, so a listener that reads the catalogue finds
    // it. When both differ, the first notification goes out while latLonFormat still has its old
    // value.
    if (catalog.unitSystem != unitSystem) {
        catalog.unitSystem = unitSystem;
        catalog.Notify(1, 0);
        ++notified;
    }
    if (catalog.latLonFormat != latLon) {
        catalog.latLonFormat = latLon;
        catalog.Notify(1, 0);
        ++notified;
    }
    return notified;
}

const std::array<StationSiteRow, 8> kStationSiteRows = {{
    {1089, 1088, kSiteName},
    {1090, 1091, kSiteStationNumber},
    {1053, 1054, kSiteLocation},
    {1094, 1092, kSiteParty},
    {1095, 1093, kSiteBoatMotor},
    {1056, 1055, kSiteMeasurementNumber},
    {1252, 1299, kStationSiteGaugeHeight},
    {1058, 1057, kStationSiteComments},
}};

int32_t StationSiteRowLimit(const SiteInformation& site, int32_t field, uint16_t version) {
    return site.GetFieldLength(field, version);
}

int StoreStationSiteRows(SiteInformation& site, const std::vector<std::u16string>& texts,
                         uint16_t version) {
    for (size_t i = 0; i < kStationSiteRows.size() && i < texts.size(); ++i) {
        const int32_t field = kStationSiteRows[i].field;
        // The cut comes before the length check, so a field longer than 260 never refuses a text.
        const std::u16string text = texts[i].substr(0, 260);
        const int32_t length = site.GetFieldLength(field, version);
        // The length itself is already too long: a field of 25 takes 24 characters. On a refusal
        // the rows before this one stay stored, and this one and those after it are untouched.
        if (length > 0 && int32_t(text.size()) >= length) return int(i);
        site.SetField(field, text, version);
    }
    return -1;
}

std::string StationSiteRowLabel(const SiteInformation& site, int32_t field, uint16_t version) {
    return Utf16ToUtf8(site.FindField(field)) + " (" +
           std::to_string(site.GetFieldLength(field, version)) +
           Localizer::LoadStringUtf8(kStrChars);
}

std::string StationSiteTooLongText(const SiteInformation& site, int32_t field, uint16_t version) {
    return Utf16ToUtf8(site.FindField(field)) + Localizer::LoadStringUtf8(kStrMustBeLess) +
           std::to_string(site.GetFieldLength(field, version)) +
           Localizer::LoadStringUtf8(kStrCharacters);
}

std::string NotLoadedText() { return Localizer::LoadStringUtf8(kStrNotLoaded); }

std::string StationCompassResultText(bool loaded, const std::string& fileName,
                                     const std::string& mText, const std::string& qText) {
    if (!loaded) return NotLoadedText();
    CompassCalScore score;
    // std::from_chars takes neither leading spaces nor a plus sign, so both are skipped first: "
    // +7" gives 7. Text without a number, or a number too large for int, counts as 0.
    const char* q = qText.c_str();
    while (*q == ' ') ++q;
    if (*q == '+') ++q;
    int qValue = 0;
    if (std::from_chars(q, qText.c_str() + qText.size(), qValue).ec != std::errc()) qValue = 0;
    score.q = qValue;
    score.m = float(Localizer::ReadNumber(Utf8ToUtf16(mText.substr(0, 259))));
    std::string narrow;
    std::u16string wide;
    CompassCalReport().FormatVerdict(score, narrow, wide, false);
    // Built after the verdict, because the score line prints the score as FormatVerdict left it.
    const std::string text =
        "File Name: " + fileName + "\r\r" + Utf16ToUtf8(wide) + "\r" +
        Localizer::LoadStringUtf8(kStrScore, StationSettingsDialogsFixed2(score.m),
                                  std::to_string(score.q));
    return text.substr(0, 519);
}

std::string StationSystemTestResultText(bool loaded, const std::string& fileName, int type) {
    if (!loaded) return NotLoadedText();
    // The result lines have consecutive string ids, so type 3 reads 26290. A type outside 0 to 4
    // shows the not-loaded text instead of some unrelated string.
    const std::string line = type >= 0 && type < kSystemTestTypes
                                 ? Localizer::LoadStringUtf8(kStrSystemTestPass + uint32_t(type))
                                 : NotLoadedText();
    return ("File Name: " + fileName + "\r\r" + line).substr(0, 259);
}

}  // namespace tessaro
