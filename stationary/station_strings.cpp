/*
 * Supplies the user interface texts of the stationary program and its list of language choices.
 * Two tables pair string ids with text, one in US English and one in German, and each is wrapped
 * together with its language id and entry count. StationaryStringModule puts both in front of the
 * shared tables and hands out a single list, built on first use. The demo installs that list with
 * SetProgramStringModule before it creates its Localizer. StationaryLanguageTable stands apart: it
 * returns constant number pairs and reads none of the texts.
 */
#include "stationary/station_strings.h"

#include "stationary/projection_line.h"
#include "stationary/station_entry_model.h"
#include "stationary/station_results.h"
#include "stationary/station_system_settings.h"
#include "stationary/tagline_azimuth.h"

namespace tessaro {

namespace {

// Holds a text for each id of the German table and for many more. Some wordings appear under two
// ids, such as "Island Start Edge" for kStrIslandStartEdge and kStrEntryIslandStartEdge, so a
// change of wording may be needed twice. Limits such as 5 seconds, +/-0.05 or 0 to 45 are plain
// text here and have to be changed along with the checks they describe. Markers such as %1 and %2
// must survive an edit or a translation. Where a text is split over two literals the compiler
// joins them directly, so the space before the closing quote separates the words.
const StringEntry kEnglishUs[] = {
    {kStrGaugeHeight, "Gauge Height"},
    {kStrFlowAngle, "Flow Angle"},
    {kStrUserInputWaterDepth, "User Input Water Depth"},
    {kStrNormalVelocity, "Normal Velocity"},
    {kStrMeanVelocity, "Mean Velocity"},
    {kStrUseGps, "Use Gps"},
    {kStrVelocityCorrectionFactor, "Velocity Correction Factor"},
    {kStrWaterSurfaceType, "Water Surface Type"},
    {kStrSurfaceToBottomOfIce, "Water Surface To Bottom Of Ice"},
    {kStrSurfaceToBottomOfSlush, "Water Surface To Bottom Of Slush Ice"},
    {kStrProfileType, "Profile Type"},
    {kStrPowerLaw, "Power Law"},
    {kStrAuxGaugeHeight, "Auxiliary Gauge Height"},
    {kStrGaugeObservationTime, "GH Observation Time"},
    {kStrIslandEdge, "Island Edge"},
    {kStrStationSamples, "# Station Samples"},
    {kStrInstrumentAlignment, "Instrument Alignment"},
    {kStrStationStartLocation, "Station Start Location"},
    {kStrStationEndLocation, "Station End Location"},
    {kStrMovingBed, "Moving Bed"},
    {kStrStationMeanVelocity, "Station Mean Velocity"},
    {kStrStationDepth, "Station Depth"},
    {kStrStationWidth, "Station Width"},
    {kStrStationId, "Station ID"},
    {kStrCount, "Count"},
    {kStrLeftBankEdge, "LEW(left bank)"},
    {kStrRightBankEdge, "REW(right bank)"},
    {kStrSystemDefault, "System (default)"},
    {kStrNoQuality, "--"},
    {kStrMidSection, "Mid-Section"},
    {kStrMeanSection, "Mean-Section"},
    {kStrIslandStartEdge, "Island Start Edge"},
    {kStrIslandEndEdge, "Island End Edge"},
    {kStrThreePointSlope, "Three Point Slope"},
    {kStrNoSlip, "No Slip"},
    {kStrNotAvailable, "N/A"},
    {kStrDepthAboveCover,
     "Transducer depth must be greater than water surface to bottom of Ice and Slush"},
    {kStrSlushAboveIce,
     "Water surface to bottom of Slush must be greater than water surface to bottom of Ice"},
    {kStrStationAtLocation,
     "An existing station was found at this same location (+/-0.05). \nPlease enter a different "
     "location."},
    {kStrEndEdgeAboveLast,
     "End Edge Location must be greater than last measurement station location"},
    {kStrEndEdgeBelowLast,
     "End Edge Location must be lesser than last measurement station location"},
    {kStrAboveStartEdge, "Location must be greater than start edge location"},
    {kStrBelowStartEdge, "Location must be lesser than start edge location"},
    {kStrBelowEndEdge, "Location must be lesser than end edge location"},
    {kStrAboveEndEdge, "Location must be greater than end edge location"},
    {kStrEnterEndEdge, "Enter end edge information"},
    {kStrDepthBelowSurface, "Transducer depth below water surface"},
    {kStrDepthBelowIce, "Transducer depth below ice"},
    {kStrEnterLocation, "Enter Location"},
    {kStrSaveClose, "Save/Close"},
    {kStrAddStation, "Add Station"},
    {kStrInsertStation, "Insert Station"},
    {kStrDeleteStation, "Delete Station"},
    {kStrPreviousStation, "Previous Station"},
    {kStrNextStation, "Next Station"},
    {kStrStationTemplate, "Station Template"},
    {kStrTrueVelocity, "True Velocity"},
    // The station entry dialog.
    {kStrEntryStation, "Station"},
    {kStrEntryStartEdge, "Start Edge"},
    {kStrEntryEndEdge, "End Edge"},
    {kStrEntryIslandStartEdge, "Island Start Edge"},
    {kStrEntryIslandEndEdge, "Island End Edge"},
    {kStrEntryMeasure, "Measure"},
    {kStrEntryStationNumber, "Station %1"},
    {kStrEntryLocationLabel, "Location from initial point"},
    {kStrEntryDistanceLabel, "Distance between stations"},
    {kStrEntryBelowSurfaceLabel, "Transducer depth below water surface"},
    {kStrEntryBelowIceLabel, "Transducer depth below ice"},
    {kStrEntryUseGps, "Use Gps"},
    {kStrEntryInvalid, "Invalid data entry"},
    {kStrEntryUserDepthNegative, "User input water depth must not be less than 0"},
    {kStrEntryTransducerNegative, "Transducer depth must not be less than 0"},
    {kStrEntryScreeningNegative, "Screening distance must not be less than 0"},
    {kStrEntryGaugeNegative, "Gauge Height must not be less than 0"},
    {kStrEntryAuxGaugeNegative, "Aux. Gauge Height must not be less than 0"},
    {kStrEntryAveragingShort, "Averaging time must be greater than 5 seconds"},
    {kStrEntrySlushAboveIce,
     "Water surface to bottom of Slush must be greater than water surface to bottom of Ice"},
    {kStrEntryTransducerAboveCover,
     "Transducer depth must be greater than water surface to bottom of Ice and Slush"},
    {kStrEntryTransducerAboveIce,
     "Transducer depth must be greater than water surface to bottom of Ice"},
    {kStrEntryStartAboveFirst,
     "Start Edge Location must be lesser than first measurement station location"},
    {kStrEntryStartBelowFirst,
     "Start Edge Location must be greater than first measurement station location"},
    {kStrEntryEndBelowLast,
     "End Edge Location must be greater than last measurement station location"},
    {kStrEntryEndAboveLast,
     "End Edge Location must be lesser than last measurement station location"},
    {kStrEntryBelowStart, "Location must be greater than start edge location"},
    {kStrEntryAboveStart, "Location must be lesser than start edge location"},
    {kStrEntryAboveEnd, "Location must be lesser than end edge location"},
    {kStrEntryBelowEnd, "Location must be greater than end edge location"},
    {kStrEntryWarning, "Warning"},
    {kStrEntryDuplicateRefused,
     "An existing station was found at this same location (+/-0.05). \nPlease enter a "
     "different location."},
    {kStrEntryDuplicateReplace,
     "An existing station was found at this same location (+/-0.05). \nDo you want to "
     "replace the existing station with this new station?"},
    {kStrEntryConfirmEndEdge,
     "Are you sure you want to End Edge? \nModifications to individual stations will still "
     "be possible but NO additional stations can be added"},
    {kStrEntryIslandEdgeCaption, "Island Edge"},
    {kStrEntryConfirmIsland, "Are you sure you want to start an Island Edge?"},
    {kStrEntryDeselectIsland, "Please deselect Island Edge and click Measure"},
    {kStrEntryEndEdgeButton, "End Edge"},
    {kStrEntryProfileExtrapolation, "Profile Extrapolation"},
    {kStrEntryPrevious, "Previous"},
    {kStrEntryNext, "Next"},
    {kStrEntryIslandEdgeBox, "Island Edge"},
    {kStrEntryCoordinates, "Coordinate System"},
    {kStrEntryObservationTime, "Observation time"},
    {kStrEntryQualityTitle, "Quality Settings"},
    // The tagline azimuth, results and system settings dialogs.
    {kStrTaglineCaption, "Get Tagline Azimuth"},
    {kStrTaglinePressStart, "Press start to get tagline azimuth"},
    {kStrTaglineOrient,
     "Orient Boat in the river with sensor connector/plug facing downstream perpendicular to "
     "the tagline"},
    {kStrTaglineRecommended, "Recommended to collect data for 10 to 20 seconds"},
    {kStrTaglinePressStop, "Press stop"},
    {kStrTaglineHeading, "Instrument Heading"},
    {kStrTaglineAverage, "Average Instrument Heading"},
    {kStrTaglineCounter, "Counter"},
    {kStrTaglineAzimuth, "Tagline Azimuth"},
    {kStrResultsRepeat, "Repeat"},
    {kStrSystemAzimuthRange, "Tagline Azimuth must be between 0 and 360"},
    {kStrSystemSalinityRange, "Salinity must be between 0 and 45"},
    {kStrSystemSoundSpeedRange, "Sound Speed must be between %1 and %2"},
    {kStrSystemTemperatureRange, "Temperature must be between %1 and %2"},
    {kStrSystemGetLine, "Get GPS Projection Line"},
    {kStrSystemDepthNegative, "Transducer depth must not be less than 0"},
    {kStrSystemRadioPower, "Radio Transmit Power"},
    {kStrSystemRadioHigh, "High"},
    {kStrSystemRadioLow, "Low"},
    {kStrSystemRadioMedium, "Medium"},
    {kStrSystemLineNotAvailable, "The GPS projection line is not available in this version"},
    {kStrProjectionCaption, "Get Projection Line"},
    {kStrProjectionOneOnly,
     "Both start and end locations are required to create a projection line. \nAre you sure "
     "you want to continue?"},
    {kStrProjectionGetStart, "Get Start Location"},
    {kStrProjectionGetEnd, "Get End Location"},
    {kStrProjectionWarning, "Warning"},
    // The system page and the station table.
    {kStrSystemStartHere, "Start Here"},
    {kStrSystemSiteStep, "Step 1:  "},
    {kStrSystemChangeSite, "Change Site Information"},
    {kStrSystemSettingsStep, "Step 2: "},
    {kStrSystemChangeSettings, "Change System Settings"},
    {kStrSystemChangeQuality, "Change Quality Settings"},
    {kStrSystemFileInformation,
     "Recorded file is located under My Documents\\Bravik Data\\YYYY_MM_DD\\StationaryDataFiles"},
    {kStrSystemTemplateLoaded, "Station Template %1 loaded for this measurement"},
    {kStrEditStation, "edit station"},
};

// Covers only part of the English ids: kStrNoQuality, the messages about depths and locations and
// the kStrEntry ids, among others, have no German text here. Each row carries its own id, so the
// two tables may differ in length and order, and a gap shifts nothing. To translate another text,
// add a row with the same id as in the English table. The umlauts are not ASCII, so the bytes of
// these literals depend on the encoding the source is compiled with.
const StringEntry kGerman[] = {
    {kStrGaugeHeight, "Pegelstand"},
    {kStrFlowAngle, "Strömungswinkel"},
    {kStrUserInputWaterDepth, "Eingegebene Wassertiefe"},
    {kStrNormalVelocity, "Normalgeschwindigkeit"},
    {kStrMeanVelocity, "Mittlere Geschwindigkeit"},
    {kStrUseGps, "GPS verwenden"},
    {kStrVelocityCorrectionFactor, "Geschwindigkeitskorrekturfaktor"},
    {kStrWaterSurfaceType, "Art der Wasseroberfläche"},
    {kStrSurfaceToBottomOfIce, "Wasseroberfläche bis Eisunterkante"},
    {kStrSurfaceToBottomOfSlush, "Wasseroberfläche bis Unterkante Schneematsch"},
    {kStrProfileType, "Profiltyp"},
    {kStrPowerLaw, "Potenzgesetz"},
    {kStrAuxGaugeHeight, "Hilfspegelstand"},
    {kStrGaugeObservationTime, "Ablesezeit Pegel"},
    {kStrIslandEdge, "Inselrand"},
    {kStrStationSamples, "# Messungen der Station"},
    {kStrInstrumentAlignment, "Geräteausrichtung"},
    {kStrStationStartLocation, "Anfangsposition der Station"},
    {kStrStationEndLocation, "Endposition der Station"},
    {kStrMovingBed, "Bewegte Sohle"},
    {kStrStationMeanVelocity, "Mittlere Geschwindigkeit der Station"},
    {kStrStationDepth, "Stationstiefe"},
    {kStrStationWidth, "Stationsbreite"},
    {kStrStationId, "Stations-ID"},
    {kStrCount, "Anzahl"},
    {kStrLeftBankEdge, "LU (linkes Ufer)"},
    {kStrRightBankEdge, "RU (rechtes Ufer)"},
    {kStrSystemDefault, "System (Standard)"},
    {kStrMidSection, "Mittelschnitt"},
    {kStrMeanSection, "Mittelwertschnitt"},
    {kStrIslandStartEdge, "Inselanfangsrand"},
    {kStrIslandEndEdge, "Inselendrand"},
    {kStrThreePointSlope, "Dreipunktsteigung"},
    {kStrNoSlip, "Haftbedingung"},
    {kStrNotAvailable, "k. A."},
    {kStrTrueVelocity, "Wahre Geschwindigkeit"},
};

}  // namespace

// 1033 is the Windows language id of US English: sublanguage 1 times 1024 plus primary language 9.
// The count is the array's size divided by that of one row, so new rows are counted without
// further edits. This works only while kEnglishUs is a real array; for a pointer the division
// would give a wrong number.
const StringTable kStationStringsEnglishUs{1033, kEnglishUs,
                                           sizeof kEnglishUs / sizeof kEnglishUs[0]};
// 7 is the primary language id of German with no sublanguage (0 times 1024 plus 7), so the table
// is not tied to one country.
const StringTable kStationStringsGerman{7, kGerman, sizeof kGerman / sizeof kGerman[0]};

// Each call returns the same object, which lasts until the program ends, so a caller may keep its
// address, as the demo does when it passes it to SetProgramStringModule. The list is const, so
// callers cannot add tables of their own to it.
const StringModule& StationaryStringModule() {
    // The lambda runs once, on the first call; if several threads arrive together, the language
    // makes the others wait until the list is complete. Building it here and not at namespace
    // scope also means that SharedStringModule is first called when the texts are needed, not
    // while static objects of other files may still be waiting for their initialisation.
    static const StringModule module = [] {
        // The list holds the addresses of the two tables, not copies, which is why they are
        // namespace-scope objects that outlive it.
        StringModule m{&kStationStringsEnglishUs, &kStationStringsGerman};
        // One reference serves both calls below, so begin() and end() come from the same list, as
        // insert requires.
        const StringModule& shared = SharedStringModule();
        // Appending keeps the station tables at positions 0 and 1, with the shared ones behind
        // them in their own order. The entries are copied at this moment, so a table added to the
        // shared list later would not appear here.
        m.insert(m.end(), shared.begin(), shared.end());
        return m;
    }();
    return module;
}

// The span does not own its elements; it only refers to the array inside the function.
std::span<const LanguageTableEntry> StationaryLanguageTable() {
    // Must stay static: a span over an ordinary local array would dangle as soon as the function
    // returned. The first numbers 9 and 10 each occur in two pairs, so a choice is identified by
    // both numbers together and not by the first alone.
    static constexpr LanguageTableEntry kChoices[] = {
        {9, 1},  {9, 2},  {10, 0}, {3, 1},  {4, 0},  {12, 0}, {7, 0},  {16, 0},
        {18, 1}, {17, 1}, {22, 1}, {31, 1}, {14, 1}, {54, 1}, {10, 2}, {25, 1},
    };
    // The array converts to a span that takes its length, now 16, from the array type, so a pair
    // can be added or removed without a count to keep in step.
    return kChoices;
}

}  // namespace tessaro
