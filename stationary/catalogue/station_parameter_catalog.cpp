#include "stationary/catalogue/station_parameter_catalog.h"

#include <initializer_list>
#include <iterator>

#include "base/localizer.h"
#include "stationary/catalogue/station_strings.h"

namespace tessaro {

namespace {

// An inclusive id range of the column tables below; a single id converts to one.
struct IdRange {
    IdRange(int32_t id) : first(id), last(id) {}
    IdRange(int32_t a, int32_t b) : first(a), last(b) {}
    int32_t first;
    int32_t last;
};

bool In(int32_t id, std::initializer_list<IdRange> ranges) {
    for (const IdRange& r : ranges) {
        if (id >= r.first && id <= r.last) return true;
    }
    return false;
}

// The defined ids and the string ids of their captions.
struct CaptionRow {
    int32_t id;
    uint32_t textId;
};
const CaptionRow kCaptions[] = {
    {10000, 26403},                         // "None"
    {10001, 26404},                         // "Velocity"
    {10002, 26407},                         // "Pitch"
    {10003, 26408},                         // "Roll"
    {10004, 26409},                         // "Heading"
    {10005, 26410},                         // "Temperature"
    {10006, 26411},                         // "Time"
    {10007, 26412},                         // "Vel StdDev"
    {10008, 26519},                         // "Vb Signal"
    {10009, 26414},                         // "% Good"
    {10010, 26415},                         // "Pressure"
    {10012, 26417},                         // "SNR"
    {10019, 26819},                         // "Date"
    {10020, 26416},                         // "Amplitude"
    {10024, 27363},                         // "RSSI Base "
    {10035, 26418},                         // "Sample"
    {10036, 26419},                         // "Correlation"
    {10041, 26420},                         // "Speed"
    {10042, kStrFlowAngle},                 // "Flow Angle"
    {10043, 26422},                         // "Voltage"
    {10044, 26424},                         // "File"
    {10045, 26425},                         // "Start Date"
    {10046, 26426},                         // "Start Time"
    {10047, 26427},                         // "Duration"
    {10048, 26428},                         // "Top Q"
    {10049, 26429},                         // "Middle Q"
    {10050, 26430},                         // "Bottom Q"
    {10051, 26431},                         // "Left Q"
    {10052, 26432},                         // "Right Q"
    {10053, 26433},                         // "Total Q"
    {10054, 26434},                         // "% Measured"
    {10055, 26435},                         // "% Discharge"
    {10056, 26436},                         // "Track"
    {10057, 26437},                         // "DMG"
    {10058, 26441},                         // "Boat Speed"
    {10059, 26442},                         // "Depth"
    {10060, kStrUserInputWaterDepth},       // "User Input Water Depth"
    {10061, 26444},                         // "# Cells"
    {10063, kStrNormalVelocity},            // "Normal Velocity"
    {10064, 26446},                         // "Boat/Water Speed"
    {10065, 26423},                         // "Range"
    {10066, 26466},                         // "Cell Start"
    {10067, 26467},                         // "Cell Size"
    {10071, 26454},                         // "Start Track"
    {10072, 26455},                         // "End Track"
    {10073, 26456},                         // "Start"
    {10075, 26457},                         // "Track"
    {10077, 26458},                         // "Start Longitude"
    {10078, 26459},                         // "Start Latitude"
    {10079, 26460},                         // "Longitude"
    {10080, 26461},                         // "Latitude"
    {10081, kStrMeanVelocity},              // "Mean Velocity"
    {10083, 26464},                         // "Mean Speed"
    {10084, 26405},                         // "Speed"
    {10085, 26476},                         // "Process"
    {10086, 26477},                         // "Step"
    {10087, 26465},                         // "Boat Vel"
    {10088, kStrUseGps},                    // "Use Gps"
    {10089, 26507},                         // "Use"
    {10090, 26468},                         // "Start E"
    {10091, 26469},                         // "Start E"
    {10092, 26470},                         // "Start N"
    {10093, 26471},                         // "Start N"
    {10094, 26472},                         // "End E"
    {10095, 26473},                         // "End E"
    {10096, 26474},                         // "End N"
    {10097, 26475},                         // "End N"
    {10098, 26478},                         // "Vel Var"
    {10099, 26479},                         // "VB Depth"
    {10100, 26480},                         // "BT Depth"
    {10101, 26481},                         // "BT Vel"
    {10103, 26482},                         // "# Pings"
    {10104, 26483},                         // "Extrapolation"
    {10105, kStrVelocityCorrectionFactor},  // "Velocity Correction Factor"
    {10106, 26554},                         // "Transducer Depth"
    {10107, kStrWaterSurfaceType},          // "Water Surface Type"
    {10108, 26487},                         // "Ice Thickness"
    {10109, kStrSurfaceToBottomOfIce},      // "Water Surface To Bottom Of Ice"
    {10110, kStrSurfaceToBottomOfSlush},    // "Water Surface To Bottom Of Slush Ice"
    {10111, 26462},                         // "Utc"
    {10112, 26490},                         // "Satellites"
    {10113, 26491},                         // "HDOP"
    {10114, 26492},                         // "GPS Age"
    {10115, 26493},                         // "Altitude"
    {10116, 26494},                         // "GPS Quality"
    {10117, 26555},                         // "Screening Distance"
    {10118, 26690},                         // "Water Profiling"
    {10119, 26550},                         // "Track Reference"
    {10120, 26552},                         // "Depth Reference"
    {10121, 26495},                         // "Wireless"
    {10122, 26496},                         // "Bottom-Track"
    {10123, 26497},                         // "Depth Status"
    {10124, kStrProfileType},               // "Profile Type"
    {10125, 26499},                         // "GPS VTG Status"
    {10126, 26500},                         // "System Status"
    {10127, 26501},                         // "Battery Voltage Status"
    {10128, 26439},                         // "Start DMG"
    {10129, 26508},                         // "% Discharge"
    {10130, 26447},                         // "GC-BC (deg)"
    {10131, 26448},                         // "D(BT)/D(GPS)"
    {10132, 26440},                         // "Area"
    {10133, 26406},                         // "Direction"
    {10134, 26438},                         // "Width"
    {10135, 26449},                         // "BMG-GMG mag"
    {10136, 26450},                         // "BMG-GMG dir"
    {10137, 26506},                         // "Good Cell Index"
    {10138, 26413},                         // "Discharge"
    {10139, kStrPowerLaw},                  // "Power Law"
    {10140, 26504},                         // "Top Fit"
    {10141, 26505},                         // "Bottom Fit"
    {10142, 26502},                         // "Data Collection Status"
    {10143, 26509},                         // "Noise Level"
    {10144, kStrGaugeHeight},               // "Gauge Height"
    {10145, kStrAuxGaugeHeight},            // "Auxiliary Gauge Height"
    {10146, kStrGaugeObservationTime},      // "GH Observation Time"
    {10147, 26549},                         // "Coordinate System"
    {10148, kStrIslandEdge},                // "Island Edge"
    {10149, kStrStationSamples},            // "# Station Samples"
    {10150, kStrInstrumentAlignment},       // "Instrument Alignment"
    {10152, 26510},                         // "UTM Start"
    {10153, 26517},                         // "Vb Strength"
    {10154, 26511},                         // "UTM"
    {10155, 26512},                         // "BT Beam Depth"
    {10156, 26513},                         // "BT Strength"
    {10157, 26518},                         // "DMG Vertical"
    {10158, kStrNormalVelocity},            // "Normal Velocity"
    {10160, 26520},                         // "BT Frequency"
    {10161, 26521},                         // "WT Frequency"
    {10162, kStrStationStartLocation},      // "Station Start Location"
    {10163, 26667},                         // "Location"
    {10164, kStrStationEndLocation},        // "Station End Location"
    {10166, 26514},                         // "BT Contrast"
    {10167, 26515},                         // "BT Mean Strength"
    {10168, 26516},                         // "BT Mean Contrast"
    {10169, 26526},                         // "Speed in Last Cell"
    {10170, kStrMovingBed},                 // "Moving Bed"
    {10171, 26528},                         // "Station Q"
    {10172, kStrStationMeanVelocity},       // "Station Mean Velocity"
    {10173, kStrStationDepth},              // "Station Depth"
    {10174, kStrStationWidth},              // "Station Width"
    {10175, 26672},                         // "Averaging Time"
    {10176, kStrStationId},                 // "Station ID"
    {10177, 26525},                         // "Use"
    {10179, kStrCount},                     // "Count"
    {10180, 26666},                         // "Station Number"
    {10181, 26677},                         // "Amb Velocity"
    {10182, 26678},                         // "Relative Boat Speed"
    {10183, 26550},                         // "Track Reference"
    {10184, 26406},                         // "Direction"
    {10185, 26715},                         // "Kestrin CTD Sample Number"
    {10186, 26716},                         // "Kestrin CTD Conductivity"
    {10187, 26717},                         // "Kestrin CTD Temperature"
    {10188, 26718},                         // "Kestrin CTD Pressure"
    {10189, 26719},                         // "Kestrin CTD Depth"
    {10190, 26720},                         // "Kestrin CTD Sound Speed"
    {10191, 26766},                         // "Kestrin CTD Salinity"
    {10192, 26564},                         // "Top Fit Type"
    {10193, 26565},                         // "Top Use Cells"
    {10194, 26566},                         // "Top Exponent"
    {10195, 26567},                         // "Top Cells"
    {10196, 26727},                         // "Top Percentage"
    {10197, 26568},                         // "Bottom Fit Type"
    {10198, 26569},                         // "Bottom Use Cells"
    {10199, 26570},                         // "Bottom Exponent"
    {10200, 26571},                         // "Bottom Cells"
    {10201, 26728},                         // "Bottom Percentage"
    {10202, 26572},                         // "Discard Last"
    {10203, 26573},                         // "Discard Cells"
    {10204, 26574},                         // "Discard %"
    {10205, 27324},                         // "Magnetic error"
    {10206, 27325},                         // "Minimum Pitch"
    {10207, 27326},                         // "Maximum Pitch"
    {10208, 27327},                         // "Minimum Roll"
    {10209, 27328},                         // "Maximum Roll"
};
static_assert(std::size(kCaptions) == size_t(kStationParameterEntryCount));

int32_t GroupOf(int32_t id) {
    if (id == 10000) return 11000;
    if (In(id, {10009,
                10020,
                10065,
                {10071, 10073},
                {10089, 10098},
                10104,
                10128,
                10137,
                {10139, 10141},
                10143}))
        return 11001;
    if (In(id, {{10044, 10046}})) return 11002;
    if (In(id, {{10004, 10006},
                10008,
                10010,
                10012,
                10019,
                10024,
                10035,
                10043,
                10047,
                10066,
                10067,
                10085,
                10086,
                10103}))
        return 11003;
    if (In(id, {{10048, 10059},
                10061,
                10063,
                10064,
                10075,
                10081,
                10083,
                10087,
                10129,
                10132,
                10134,
                10138,
                10157,
                10158,
                10170,
                10171,
                {10182, 10184}}))
        return 11004;
    if (In(id, {10060,
                10088,
                {10105, 10110},
                10117,
                {10144, 10149},
                {10162, 10164},
                {10172, 10177},
                10179,
                10180,
                {10192, 10204}}))
        return 11005;
    if (In(id, {{10121, 10127}, 10142})) return 11006;
    if (In(id, {{10099, 10101}, 10119, 10120, 10153, 10155, 10156, 10160, {10166, 10168}}))
        return 11008;
    if (In(id, {{10077, 10080}, {10111, 10116}, 10130, 10131, 10135, 10136, 10152, 10154}))
        return 11009;
    if (In(id,
           {10001, 10007, 10036, 10041, 10042, 10084, 10118, 10133, 10150, 10161, 10169, 10181}))
        return 11010;
    if (In(id, {{10185, 10191}})) return 11011;
    return 11012;  // 10002, 10003, 10205 to 10209
}

UnitClass UnitOf(int32_t id) {
    using U = UnitClass;
    if (In(id, {10001,
                10007,
                10041,
                10058,
                10063,
                10081,
                10083,
                10084,
                10087,
                10098,
                10101,
                10104,
                {10139, 10141},
                10158,
                10169,
                10172,
                10181,
                10182,
                10190}))
        return U::kSpeed;
    if (In(id, {10056,          10057, 10059,          10060, {10065, 10067}, {10071, 10073}, 10075,
                {10090, 10097}, 10099, 10100,          10106, {10108, 10110}, 10115,          10117,
                10128,          10134, 10135,          10144, 10145,          10152,          10154,
                10155,          10157, {10162, 10164}, 10173, 10174,          10189}))
        return U::kLength;
    if (In(id, {{10048, 10053}, 10138, 10171})) return U::kDischarge;
    if (id == 10132) return U::kArea;
    if (In(id, {10005, 10187})) return U::kTemperature;
    if (In(id, {{10002, 10004}, 10042, {10077, 10080}, 10133, 10136, 10150, 10184, {10206, 10209}}))
        return U::kAngle;
    if (In(id, {10008, 10012, 10143, 10153, 10156, {10166, 10168}})) return U::kLevel;
    if (In(id, {10009, 10036, 10054, 10055, 10129, 10205})) return U::kPercent;
    if (id == 10020) return U::kCounts;
    if (id == 10043) return U::kVoltage;
    if (id == 10186) return U::kConductivity;
    if (id == 10191) return U::kSalinity;
    return U::kNone;
}

double RawScaleOf(int32_t id) {
    if (In(id, {{10002, 10005}})) return 0.01;
    if (In(id, {10012, 10020, {10206, 10209}})) return 0.1;
    if (In(id, {10060, 10106, {10108, 10110}, 10117, 10144, 10145, {10162, 10164}})) return 0.0001;
    if (id == 10181) return 0.00001;
    return 1.0;
}

int32_t PrecisionOf(int32_t id) {
    if (In(id,
           {10000,          10006,          10010,          10019,          10024, 10035,
            {10044, 10047}, 10061,          10085,          10086,          10088, 10089,
            10103,          10107,          10111,          10112,          10116, {10118, 10127},
            10137,          10142,          10143,          {10146, 10149}, 10160, 10161,
            10170,          {10175, 10177}, 10179,          10180,          10183, 10185,
            10186,          {10191, 10193}, {10195, 10198}, {10200, 10203}}))
        return 0;
    if (In(id, {10041,          {10048, 10052}, 10056,          10057,          10059, 10060, 10063,
                10066,          10067,          10087,          {10090, 10097}, 10099, 10100, 10105,
                {10108, 10110}, {10113, 10115}, 10117,          10128,          10135, 10152, 10154,
                10155,          10157,          {10162, 10164}, 10169,          10173, 10174, 10189,
                10190,          10205}))
        return 2;
    if (In(id, {10053, 10058, 10081, 10083, 10101, 10106, 10131, 10132, 10134, 10144, 10145, 10171,
                10172, 10182, 10194, 10199}))
        return 3;
    if (In(id, {10138, 10158, 10181})) return 4;
    if (In(id, {10077, 10078})) return 6;
    if (In(id, {10079, 10080})) return 8;
    return 1;
}

int32_t KindOf(int32_t id) {
    if (In(id, {{10002, 10005},
                10043,
                10054,
                10055,
                10063,
                {10108, 10110},
                10129,
                10136,
                10184,
                10187}))
        return 1;
    if (In(id, {10059, 10060, 10099, 10100, 10106, 10117, 10155, 10173, 10188, 10189})) return 2;
    if (In(id, {10008, 10084, 10104, 10133, {10138, 10141}, 10158})) return 3;
    if (In(id, {10001, 10007, 10012, 10020, 10036, 10098})) return 4;
    return 0;
}

int32_t ComponentsOf(int32_t id) {
    if (In(id, {10063, 10073, 10075, 10081, 10152, 10154})) return 2;
    if (In(id, {10002, 10003, 10182, 10205})) return 3;
    if (In(id, {10087, 10101, 10155, 10156, 10166})) return 4;
    if (id == 10143) return 9;
    return 1;
}

bool ExportedOf(int32_t id) {
    return !In(id,
               {10000,          10009,          10010,          10020,          10024,
                10041,          10042,          {10044, 10047}, {10054, 10058}, {10063, 10065},
                {10071, 10073}, 10077,          10078,          {10083, 10085}, {10089, 10098},
                {10118, 10137}, {10139, 10143}, 10150,          10152,          10153,
                10156,          10157,          {10166, 10170}, 10182,          {10184, 10191}});
}

ChoiceList ChoicesOf(const std::vector<std::u16string>& texts) {
    ChoiceList list;
    for (size_t i = 0; i < texts.size(); ++i) list.Add(ChoiceItem{int32_t(i), texts[i], i != 0});
    return list;
}

}  // namespace

StationParameterCatalog::StationParameterCatalog(Localizer& localizer, int language)
    : ParameterTable(localizer) {
    displaySettings_.xAxisParameter = 10163;  // "Location"
    localizer_.SetLanguage(language);
    BuildEntries();
    BuildErrorTable();
    BuildChoiceTexts();
    BuildDefaultLegends();
    BuildSummaryColumns();
}

void StationParameterCatalog::SetLanguage(int language) {
    localizer_.SetLanguage(language);
    // The entries name their texts by id: they stay, with the precisions and ranges the
    // stored display settings gave them. What holds texts is built again, and the legends
    // take their captions and units in the new language.
    BuildErrorTable();
    BuildChoiceTexts();
    for (LegendItem& item : legendItems_) {
        const ParameterEntry* entry = FindEntry(item.id);
        if (!entry) continue;
        item.caption = GetCaption(entry, false, false, -2, 0);
        item.unit = GetUnitLabel(entry);
    }
}

void StationParameterCatalog::BuildEntries() {
    entries_.clear();
    entries_.reserve(std::size(kCaptions));
    for (const CaptionRow& row : kCaptions) {
        const int32_t id = row.id;
        const UnitClassInfo& unit = GetUnitClassInfo(UnitOf(id));
        ParameterEntry e;
        e.id = id;
        e.group = GroupOf(id);
        e.nameTextId = int32_t(row.textId);
        e.englishUnitTextId = unit.englishTextId;
        e.metricUnitTextId = unit.metricTextId;
        e.rawScale = RawScaleOf(id);
        e.englishFactor = unit.englishFactor;
        e.englishOffset = unit.englishOffset;
        e.precision = PrecisionOf(id);
        e.kind = KindOf(id);
        e.editStyle = id == 10060 ? 1 : id == 10089 ? 2 : 0;
        e.components = ComponentsOf(id);
        e.exportFlag = ExportedOf(id) ? 1 : 0;
        e.autoScale = In(id, {{10206, 10209}}) ? 0 : 1;
        entries_.push_back(e);
    }
    IndexEntries();
}

void StationParameterCatalog::BuildChoiceTexts() {
    for (auto& list : choiceTexts_) list.clear();
    auto add = [&](StationChoiceList list, std::initializer_list<uint32_t> ids) {
        for (uint32_t id : ids) choiceTexts_[size_t(list)].push_back(Localizer::LoadStringW(id));
    };
    using L = StationChoiceList;
    add(L::kStartEdge, {kStrLeftBankEdge, kStrRightBankEdge});
    add(L::kWaterReference, {kStrSystemDefault, 26585});  // "Bottom-Track"
    add(L::kTrackReference, {kStrSystemDefault, 26585});
    add(L::kDepthReference, {26588, 26585});    // "Vertical Beam", "Bottom-Track"
    add(L::kCoordinateSystem, {26590, 26591});  // "XYZ", "ENU"
    add(L::kQuality, {kStrNoQuality, 26592, 26593, 26594, 26595});
    add(L::kAutomaticVelocity, {26680, 26679});  // "Enabled", "Disabled"
    add(L::kDischargeMethod, {kStrMidSection, kStrMeanSection});
    add(L::kEdgeMethod, {26596, 26597, 26598});
    add(L::kExtrapolationFit, {26599, 26600});    // "Constant", "Power Fit"
    add(L::kExtrapolationCells, {26601, 26602});  // "Entire Profile", "Only Use"
    add(L::kDiscardType, {26603, 26604});         // "cells", "% of profile"
    add(L::kDiscardMode, {26681, 26599});         // "Automatic", "Constant"
}

std::u16string StationParameterCatalog::ChoiceText(StationChoiceList list, int64_t index) const {
    const auto& texts = choiceTexts_[size_t(list)];
    return index >= 0 && uint64_t(index) < texts.size() ? texts[size_t(index)] : std::u16string();
}

ChoiceList StationParameterCatalog::GetWaterReferenceChoices() const {
    return ChoicesOf(ChoiceTexts(StationChoiceList::kWaterReference));
}
ChoiceList StationParameterCatalog::GetTrackReferenceChoices() const {
    return ChoicesOf(ChoiceTexts(StationChoiceList::kTrackReference));
}
ChoiceList StationParameterCatalog::GetDepthReferenceChoices() const {
    return ChoicesOf(ChoiceTexts(StationChoiceList::kDepthReference));
}
ChoiceList StationParameterCatalog::GetCoordinateSystemChoices() const {
    return ChoicesOf(ChoiceTexts(StationChoiceList::kCoordinateSystem));
}

int32_t StationParameterCatalog::Notify(int32_t code, int32_t value, const std::u16string& text) {
    // One shared copy for all listeners; it lives on while a listener keeps it.
    const auto shared = std::make_shared<const std::u16string>(text);
    return listeners_.CallEach(
        [&](StationUiEventHandler& handler) { return handler.OnUiEvent(code, value, shared); });
}

}  // namespace tessaro
