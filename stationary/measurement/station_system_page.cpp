/*
 * Turns the state of a stationary session into a page model of element texts, hidden flags and
 * table rows for a window to write out. The builder collects the fixed texts from two tables, adds
 * the instrument's system rows, walks three id lists for the site, settings and quality tables,
 * and last decides which blocks to hide. Whether a set-up id gets a row is settled in one
 * function, which weighs the id against the session's phase, its options and its stored flags.
 * While connected the session is also changed: the software version is stored before the version
 * row and the site rows are read, so that order has to stay.
 */
#include "stationary/measurement/station_system_page.h"

#include <charconv>
#include <cstring>

#include "base/localizer.h"
#include "base/text.h"
#include "catalogue/site_information.h"
#include "stationary/catalogue/station_entry_model.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_session.h"
#include "stationary/measurement/station_system_settings.h"
#include "stationary/measurement/tagline_azimuth.h"

namespace tessaro {

namespace {

constexpr int32_t kTransducerDepth = 20009;
constexpr int32_t kStationSystemPageRatedDischarge = 20017;
constexpr int32_t kStationSystemPageQuality = 20029;
constexpr int32_t kKeystep = 20031;
constexpr int32_t kStationSystemPageTemperature = 20033;
constexpr int32_t kSoundSpeed = 20034;
constexpr int32_t kStationSystemPageUseMeasuredTemperature = 20035;
constexpr int32_t kStationSystemPageUseFixedSoundSpeed = 20036;
constexpr int32_t kStationSystemPageWaterTemperature = 20037;
constexpr int32_t kRadioPower = 20038;
// A catalogue parameter id, unlike the 200xx set-up ids above: it is looked up for the scale and
// offset that turn the catalogue's raw transducer depth into the displayed value.
constexpr int32_t kStationSystemPageTransducerDepthParameter = 10106;
// Largest set-up layout length at which a connected or finished session leaves out the temperature
// and sound speed rows; 103 is the first length that can show them.
constexpr uint16_t kShortLayout = 102;

constexpr uint32_t kStrSystemType = 26784, kStrSerialNumber = 26785, kStrFirmware = 26786;
constexpr uint32_t kStrRecordRawEnabled = 26804, kStrRecordRawDisabled = 26805;
constexpr uint32_t kStationSystemPageStrStartMeasurement = 26964;  // "Start Measurement"
// The site field's own label id reads "Low-Power" in the shared tables; the moving-boat
// field of the same meaning has the right text.
constexpr uint32_t kStrSoftwareVersion = 27382;

// Ties a page element to the string loaded for it. The tables hold string ids and not texts, so
// each build asks the Localizer again.
struct PageText {
    const char* id;
    uint32_t text;
};
// The first group of texts, then the second (the system table lies between them).
constexpr PageText kFirstTexts[] = {
    {"aPrint", 26892},
    {"spanFile", 26830},
    {"divStart", kStrSystemStartHere},
    {"divPage", 26788},
    {"divCompleteSteps", 26789},
    {"spanSiteInformationStep", kStrSystemSiteStep},
    {"spanSiteInformation", 26794},
    {"spanEnterInformation", 26795},
    {"aChangeSiteInformation", kStrSystemChangeSite},
    {"spanSystemConfigurationStep", 26797},
    {"spanSystemConfiguration", 26798},
};
constexpr PageText kSecondTexts[] = {
    {"spanSystemSettingsStep", kStrSystemSettingsStep},
    {"spanSystemSettings", 26800},
    {"spanModifySystemSettings", 26801},
    {"aChangeSystemSettings", kStrSystemChangeSettings},
    {"spanDischargeMeasurementStep", 26797},
    {"spanDischargeMeasurement", kStrEntryQualityTitle},
    {"aChangeMeasurementSettings", kStrSystemChangeQuality},
    {"spanEdgeEstimates", 26810},
    {"spanProfileExtrapolation", 26811},
    {"spanRecorderStep", 26812},
    {"spanRecorder", 26813},
    {"aDownloadAll", 26814},
    {"aDownloadSelected", 26815},
    {"aFormatRecorder", 26817},
    {"tdName", 26818},
    {"tdDate", 26819},
    {"tdSize", 26820},
    {"spanUtilitiesStep", 26812},
    {"spanUtilities", 26822},
    {"aCompassCalibration", 26823},
    {"aSetTime", 26824},
    {"aBeamCheck", 26825},
    {"aSystemTest", 26826},
    {"aUpdateFirmware", 26827},
    {"aChooseGpsApp", kStrTaglineCaption},
    {"divChangedText", 26829},
    {"divFileInformation", kStrSystemFileInformation},
    {"spanRecordRawData", 26803},
    {"spanDownloadRawData", 26816},
};

std::string StationSystemPageStr(uint32_t id) { return Localizer::LoadStringUtf8(id); }

// std::to_chars writes a point as decimal separator whatever the locale. It adds no terminating
// zero, which is why the string is built from the returned end pointer.
std::string Fixed(double value, int decimals) {
    char out[32];
    const auto r = std::to_chars(out, out + sizeof out, value, std::chars_format::fixed, decimals);
    return std::string(out, r.ptr);
}

// A flag that cannot be read counts as clear. The row rules build on this: with both flags
// unreadable, the temperature row may stay and the sound speed row goes.
bool SetupFlag(const StationSession& session, int32_t id) {
    double v = 0.0;
    return session.Model().setup.GetRawValue(id, v) && v != 0.0;
}

// The program's version into the site field and the session's site block.
void StoreSoftwareVersion(StationSession& session, const std::string& version) {
    SiteInformation& site = session.Model().siteInfo;
    const uint16_t v = session.systemInfo.definitionVersion;
    // The block is stored again only if SetField accepts the text, so a refused version does not
    // touch the session's site block.
    if (site.SetField(kStationSiteSoftwareVersion, Utf8ToUtf16(version), v))
        session.StoreSiteInfoBlock();
}

}  // namespace

const char* const kStationSystemPageTabletIds[21] = {"aPrint",
                                                     "aStationTemplate",
                                                     "aChangeSiteInformation",
                                                     "aOpenSiteInformation",
                                                     "aSaveSiteInformation",
                                                     "aChangeSystemSettings",
                                                     "divChangeDisplaySettings",
                                                     "inpRecordRawData",
                                                     "aChangeMeasurementSettings",
                                                     "aDownloadAll",
                                                     "aDownloadSelected",
                                                     "divDownloadRawData",
                                                     "aFormatRecorder",
                                                     "aCompassCalibration",
                                                     "aSetTime",
                                                     "aBeamCheck",
                                                     "aSystemTest",
                                                     "aUpdateFirmware",
                                                     "aChooseGpsApp",
                                                     "hrefStart",
                                                     "cbSelectMeasurementType"};

const int32_t kStationSystemSiteIds[8] = {13001, 13002, 13003, 13004, 13005, 13006, 13007, 13008};
// The order is that of the table, not numeric. An id listed here is not sure of a row:
// StationSystemSetupRow turns down 20031, for instance, without the pulse option.
const int32_t kStationSystemSettingsIds[10] = {20009, 20003, 20008, 20033, 20034,
                                               20005, 20007, 20032, 20031, 20038};
const int32_t kStationSystemQualityIds[3] = {20017, 20037, 20029};

// Linear search in which the first entry wins, so a second text added under the same id would go
// unseen. The pointer leads into the vector and does not outlive a change to texts.
const std::string* StationSystemPageModel::Text(const std::string& id) const {
    for (const auto& [element, text] : texts)
        if (element == id) return &text;
    return nullptr;
}

bool StationSystemPageModel::Hidden(const std::string& id) const {
    for (const auto& [element, hide] : hidden)
        if (element == id) return hide;
    return false;
}

// Applies the filters first and fills the row afterwards. The caller may use the row only on true:
// a missing depth conversion is noticed after the caption has been written, so false can leave a
// half-filled row.
bool StationSystemSetupRow(const StationSession& session, const StationParameterCatalog& catalog,
                           const StationSystemPageState& state, int32_t id, StationSystemRow& row) {
    const SetupEntry* entry = catalog.SetupEntries().Find(id);
    if (!entry) return false;
    const bool liveOrDone = state.connected || state.finished;
    if (id == kKeystep && !state.pulseOption) return false;
    // The two phases exclude one row each: connected or finished drops the quality row 20029,
    // while a plain file drops the transducer depth 20009, whose value comes from the catalogue
    // and not from the set-up.
    if (liveOrDone ? id == kStationSystemPageQuality : id == kTransducerDepth) return false;
    if (liveOrDone && state.setupLayoutLength <= kShortLayout &&
        (id == kStationSystemPageTemperature || id == kSoundSpeed))
        return false;
    // The two flags work in opposite directions. A set "measured temperature" flag removes the
    // entered temperature, whereas the sound speed appears only if its "fixed" flag is set.
    if (id == kStationSystemPageTemperature &&
        SetupFlag(session, kStationSystemPageUseMeasuredTemperature))
        return false;
    if (id == kSoundSpeed && !SetupFlag(session, kStationSystemPageUseFixedSoundSpeed))
        return false;
    if (id == kRadioPower && !state.radioLink) return false;

    // Clears what the previous id left behind, since the builder passes the same row object for
    // each id; without it a red mark would carry over to the next row.
    row = {};
    row.caption = Utf16ToUtf8(catalog.SetupCaption(id, true));
    if (id == kTransducerDepth) {
        double scale = 1.0, offset = 0.0;
        if (!catalog.FindEntry(kStationSystemPageTransducerDepthParameter) ||
            !catalog.GetConversion(kStationSystemPageTransducerDepthParameter, scale, offset))
            return false;
        // Raw to display units: with a scale of 0.001 and an offset of 0, a raw depth of 250
        // becomes 0.25.
        const double value = offset + scale * double(catalog.transducerDepth);
        row.value = Utf16ToUtf8(catalog.GetLocalizer().LocalNumberText(value, 3));
    } else if (id == kRadioPower) {
        row.value = StationSystemPageStr(state.radioPower == 10   ? kStrSystemRadioLow
                                         : state.radioPower == 19 ? kStrSystemRadioMedium
                                                                  : kStrSystemRadioHigh);
    } else {
        row.value = Utf16ToUtf8(catalog.FormatCurrentSetupValue(session.Model().setup, entry));
    }
    // Change marks belong to a file that is neither connected nor finished; in the other phases
    // the set-up rows stay unmarked.
    row.changed = !liveOrDone && session.Model().setup.IsChangedFromField(id);
    // A zero in these two fields is shown as not entered. The test is on the formatted text, so it
    // depends on the number of decimals the catalogue writes: "0.000" would not match and would
    // stay as it is.
    if ((id == kStationSystemPageWaterTemperature || id == kStationSystemPageRatedDischarge) &&
        (row.value == "0.0" || row.value == "0.00")) {
        row.value = "--";
        row.red = true;
    }
    return true;
}

// Texts may be appended in any order because they are found by element id, but the rows appear in
// the order they are pushed. The session is not const because of the software version stored on
// the way.
StationSystemPageModel BuildStationSystemPage(StationSession& session,
                                              const StationParameterCatalog& catalog,
                                              const StationSystemPageState& state) {
    StationSystemPageModel m;
    for (const PageText& t : kFirstTexts) m.texts.emplace_back(t.id, StationSystemPageStr(t.text));
    // Not translated.
    m.texts.emplace_back("aStationTemplate",
                         state.connected ? "Retrieve Station Template" : "Save Station Template");

    const ZcpSystemInfo& info = session.systemInfo;
    m.systemInfo.push_back(
        {StationSystemPageStr(kStrSystemType), session.SystemTypeText(), false, false});
    m.systemInfo.push_back(
        {StationSystemPageStr(kStrSerialNumber), session.SerialNumberText(), false, false});
    // The version is held as a whole number of hundredths: 275 gives "2.75".
    m.systemInfo.push_back({StationSystemPageStr(kStrFirmware),
                            Fixed(info.definitionVersion / 100.0, 2), false, false});
    SiteInformation& site = session.Model().siteInfo;
    if (site.FindEntry(kStationSiteSoftwareVersion)) {
        // Has to come before GetField, so that the row shows the running program's version.
        // Without a connection the field is left alone and shows the version already stored in it.
        if (state.connected) StoreSoftwareVersion(session, state.softwareVersion);
        std::u16string version;
        site.GetField(kStationSiteSoftwareVersion, version, info.definitionVersion);
        if (!version.empty())
            m.systemInfo.push_back(
                {StationSystemPageStr(kStrSoftwareVersion), Utf16ToUtf8(version), false, false});
    }

    for (const PageText& t : kSecondTexts) m.texts.emplace_back(t.id, StationSystemPageStr(t.text));
    // Runs after the second table is appended, because that is where the entry comes from. The
    // entry remains with an empty text, so Text returns a pointer to an empty string here and not
    // null.
    for (auto& [id, text] : m.texts)
        if (id == "aUpdateFirmware" && state.radioLink) text.clear();

    for (const int32_t id : kStationSystemSiteIds) {
        const SiteField* field = site.FindEntry(id);
        // A site field that the site information lacks is passed over, so the table can have fewer
        // than eight rows.
        if (!field) continue;
        std::u16string text;
        site.GetField(id, text, info.definitionVersion);
        m.site.push_back({Utf16ToUtf8(GetSiteFieldLabel(*field)), Utf16ToUtf8(text),
                          site.IsFieldChanged(id, info.definitionVersion) != 0, false});
    }
    StationSystemRow row;
    for (const int32_t id : kStationSystemSettingsIds)
        if (StationSystemSetupRow(session, catalog, state, id, row)) m.settings.push_back(row);
    for (const int32_t id : kStationSystemQualityIds)
        if (StationSystemSetupRow(session, catalog, state, id, row)) m.quality.push_back(row);

    m.texts.emplace_back("spanFileName", session.FilePath());

    const bool busy = state.sampling || state.finished;
    // Adds an entry for a false condition too, so the window receives an explicit "shown" for the
    // block. Each element id belongs in one call only, since Hidden stops at the first match.
    const auto hide = [&](std::initializer_list<const char*> ids, bool when) {
        for (const char* id : ids) m.hidden.emplace_back(id, when);
    };
    hide({"divFileName"}, state.connected);
    hide({"tblSystemSettings", "tblDisplaySettings", "divDischargeMeasurement"},
         state.setupNotRead);
    hide({"divChangeSiteInformation", "divOpenSiteInformation", "divSaveSiteInformation",
          "divChangeSystemSettings", "divChangeDischargeMeasurement"},
         busy);
    // Hidden in each phase, although some of these elements also get a text from the tables above.
    hide({"divRecordRawData", "divRecordRawDataDisplay", "divRecorder", "divEdgeEstimates",
          "divProfileExtrapolation", "spanSystemConfigurationStep", "spanEdgeEstimatesStep",
          "spanUtilitiesStep", "aChooseGpsApp"},
         true);
    hide({"divUtilities", "divUpdateFirmware", "divStartMeasurement"}, !state.CanStart());
    hide({"divChangedText"}, state.connected);
    // The step markers guide a connected user through the measurement; without a connection they
    // go and the "changed" legend of the line above takes their place.
    hide({"divStartHere", "spanSiteInformationStep", "spanSystemSettingsStep",
          "spanDischargeMeasurementStep", "spanProfileExtrapolationStep"},
         !state.connected);
    hide({"spanStationTemplate"}, !state.templateLoaded);
    hide({"divDownloadRawData"}, state.adminMode == 0);

    // Uses the same condition as the hidden flag of this element, so the text is set exactly when
    // the element is shown.
    if (state.templateLoaded)
        m.texts.emplace_back(
            "spanStationTemplate",
            Localizer::LoadStringUtf8(kStrSystemTemplateLoaded, state.templateName));
    if (state.connected) {
        m.recordRawChecked = state.recordRawData;
        m.texts.emplace_back("divRecordRawDataDisplay",
                             StationSystemPageStr(state.recordRawData ? kStrRecordRawEnabled
                                                                      : kStrRecordRawDisabled));
    }
    m.downloadRawChecked = state.downloadRawData;
    m.texts.emplace_back("hrefStart", StationSystemPageStr(kStationSystemPageStrStartMeasurement));
    m.measurementType = state.measurementType;
    return m;
}

}  // namespace tessaro
