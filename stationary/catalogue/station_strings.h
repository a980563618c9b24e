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

// The stationary program's own tables, one per language, compiled from
// stationary/catalogue/strings/<language>.tsv at build time.
const StringModule& StationaryOwnStringTables();

}  // namespace tessaro
