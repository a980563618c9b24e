// The stationary program's string tables: the texts in which it differs from the shared
// tables (base/strings/), put in front of them. Some ids mean another text here (26683
// is "Gauge Height", where the moving-boat program has "Speed of Sound"); the others are
// the stationary program's own captions and value texts. A language without a text of
// its own shows the US English one, as everywhere.
//
// Install the module once, before the first string is loaded:
// SetProgramStringModule(&StationaryStringModule()). Plain constant tables, any thread.
#pragma once

#include <cstdint>
#include <span>

#include "base/localizer.h"
#include "base/string_tables.h"

namespace tessaro {

// The stationary tables followed by the shared ones.
const StringModule& StationaryStringModule();

// The stationary program's language choices 0 to 15, as its settings store them: the
// moving-boat order without Polish, so 15 is Russian. The program installs it with
// Localizer::SetLanguageTable before it sets the first language.
std::span<const LanguageTableEntry> StationaryLanguageTable();

// The ids of the stationary program's own texts.
enum StationStringId : uint32_t {
    kStrGaugeHeight = 26683,
    kStrFlowAngle = 28700,
    kStrUserInputWaterDepth = 28701,
    kStrNormalVelocity = 28702,
    kStrMeanVelocity = 28703,
    kStrUseGps = 28704,
    kStrVelocityCorrectionFactor = 28705,
    kStrWaterSurfaceType = 28706,
    kStrSurfaceToBottomOfIce = 28707,
    kStrSurfaceToBottomOfSlush = 28708,
    kStrProfileType = 28709,
    kStrPowerLaw = 28710,
    kStrAuxGaugeHeight = 28712,
    kStrGaugeObservationTime = 28713,
    kStrIslandEdge = 28714,
    kStrStationSamples = 28715,
    kStrInstrumentAlignment = 28716,
    kStrStationStartLocation = 28717,
    kStrStationEndLocation = 28718,
    kStrMovingBed = 28719,
    kStrStationMeanVelocity = 28720,
    kStrStationDepth = 28721,
    kStrStationWidth = 28722,
    kStrStationId = 28723,
    kStrCount = 28724,
    kStrLeftBankEdge = 28725,
    kStrRightBankEdge = 28726,
    kStrSystemDefault = 28727,
    kStrNoQuality = 28728,
    kStrMidSection = 28729,
    kStrMeanSection = 28730,
    kStrIslandStartEdge = 28731,
    kStrIslandEndEdge = 28732,
    kStrThreePointSlope = 28733,
    kStrNoSlip = 28734,
    kStrNotAvailable = 28735,
    // The station template editor and the location dialog.
    kStrDepthAboveCover = 28800,
    kStrSlushAboveIce = 28801,
    kStrStationAtLocation = 28802,
    kStrEndEdgeAboveLast = 28803,
    kStrEndEdgeBelowLast = 28804,
    kStrAboveStartEdge = 28805,
    kStrBelowStartEdge = 28806,
    kStrBelowEndEdge = 28807,
    kStrAboveEndEdge = 28808,
    kStrEnterEndEdge = 28809,
    kStrDepthBelowSurface = 28810,
    kStrDepthBelowIce = 28811,
    kStrEnterLocation = 28812,
    kStrSaveClose = 28813,
    kStrAddStation = 28814,
    kStrInsertStation = 28815,
    kStrDeleteStation = 28816,
    kStrPreviousStation = 28817,
    kStrNextStation = 28818,
    kStrStationTemplate = 28819,
    // The station track plot.
    kStrTrueVelocity = 28950,
    // The station dialogs' "[Enter]" key hint after a button's text ("%1 [Enter]").
    kStrEnterKeyHint = 28989,
    // The start page's station template links.
    kStrStartStationTemplates = 28996,
    kStrStartCreateTemplate = 28997,
    kStrStartModifyTemplate = 28998,
    kStrStartSubtitle = 28999,
    // The system page and the station table.
    kStrSystemStartHere = 29400,
    kStrSystemSiteStep = 29401,
    kStrSystemChangeSite = 29402,
    kStrSystemSettingsStep = 29403,
    kStrSystemChangeSettings = 29404,
    kStrSystemChangeQuality = 29405,
    kStrSystemFileInformation = 29406,
    kStrSystemTemplateLoaded = 29407,
    kStrEditStation = 26699,
};

// The caption of the stationary set-up entry 20001 to 20038 (28951 to 28988, one past
// 28950 per id): the shared tables give several of the entries' label ids other texts.
inline constexpr uint32_t kStationSetupLabelFirst = 28950;
constexpr uint32_t StationSetupLabelString(int32_t setupId) {
    return kStationSetupLabelFirst + uint32_t(setupId - 20000);
}

// The texts of the dialogs of the session and the reports, here so the tables above
// them need nothing of those layers.
// The projection line dialog ("Get Projection Line", projection_line.h).
enum ProjectionLineString : uint32_t {
    kStrProjectionCaption = 29113,     // "Get Projection Line"
    kStrProjectionOneOnly = 29114,     // "Both start and end locations are required ..."
    kStrProjectionGetStart = 29115,    // "Get Start Location"
    kStrProjectionGetEnd = 29116,      // "Get End Location"
    kStrProjectionStop = 25162,        // "Stop"
    kStrProjectionSatellites = 26490,  // "Satellites"
    kStrProjectionHdop = 26491,        // "HDOP"
    kStrProjectionQuality = 26494,     // "GPS Quality"
    kStrProjectionCounter = 26301,     // "Counter"
    kStrProjectionWarning = 26281,     // "Warning"
    // The labels of the two points.
    kStrProjectionStartLatitude = 27752,   // "Start Latitude (deg)"
    kStrProjectionStartLongitude = 27753,  // "Start Longitude (deg)"
    kStrProjectionEndLatitude = 27754,
    kStrProjectionEndLongitude = 27755,
};

// The tagline azimuth dialog (tagline_azimuth.h).
enum TaglineAzimuthString : uint32_t {
    kStrTaglineCaption = 26294,      // "Get Tagline Azimuth"
    kStrTaglinePressStart = 26295,   // "Press start to get tagline azimuth"
    kStrTaglineOrient = 26296,       // "Orient Boat in the river with sensor ..."
    kStrTaglineRecommended = 26297,  // "Recommended to collect data for 10 to 20 seconds"
    kStrTaglinePressStop = 26298,    // "Press stop"
    kStrTaglineHeading = 26299,      // "Instrument Heading"
    kStrTaglineAverage = 26300,      // "Average Instrument Heading"
    kStrTaglineCounter = 26301,      // "Counter"
    // "Tagline Azimuth": the shared tables give 26548 another text ("Transect Azimuth").
    kStrTaglineAzimuth = 29860,
};

// The system settings dialog (station_system_settings.h).
enum StationSystemString : uint32_t {
    kStrSystemCaption = 26260,
    kStrSystemInvalid = 26261,
    kStrSystemAzimuthRange = 26277,  // "Tagline Azimuth must be between 0 and 360"
    kStrSystemSalinityRange = 26278,
    kStrSystemSoundSpeedRange = 26279,  // "... between %1 and %2"
    kStrSystemTemperatureRange = 26280,
    kStrSystemGetAzimuth = 26294,
    kStrSystemGetLine = 29118,
    kStrSystemDepthNegative = 29119,
    kStrSystemSoundGroup = 26392,
    // The radio group: the shared tables give 27330-27333 other texts.
    kStrSystemRadioPower = 29862,
    kStrSystemRadioHigh,
    kStrSystemRadioLow,
    kStrSystemRadioMedium,
    kStrSystemLineNotAvailable,  // the projection-line dialog is not part of this build yet
};

// The stationary program's report and toolbox texts where the shared tables have none or
// another text (their ids there mean other texts elsewhere in the program).
enum StationReportString : uint32_t {
    kStrStationDateMeasured = 29460,  // "Date Measured:"
    kStrStationUncertainty,           // "Discharge Uncertainty"
    kStrStationReportGenerated,
    kStrStationFileLocation,
    kStrStationDifferenceQ,  // "% difference Q"
    kStrStationTotalArea,
    kStrStationTotalWidth,
    kStrStationCategory,
    kStrStationIso,
    kStrStationStats,
    kStrStationCount,  // "# Stations"
    kStrStationInstrument,
    kStrStationOverall,
    kStrStationLocked,
    kStrStationMaxVelocity,  // "Maximum Measured Velocity"
    kStrStationMeanFlowAngle,
    kStrStationIndependentTemperature,
    kStrStationMeanTemperature,
    kStrStationMeanGaugeHeight,
    kStrStationLocation,
    kStrStationCastTime,
    kStrStationAsciiExport,
    kStrStationCtdPage,  // "Kestrin CTD Sound Speed Correction"
};

// The stationary program's own tables, one per language, compiled from
// stationary/catalogue/strings/<language>.tsv at build time.
const StringModule& StationaryOwnStringTables();

}  // namespace tessaro
