/*
 * Holds the field layouts of the sample tables written by the moving-boat and the stationary
 * program, and turns them into SampleRecordInfo and SampleInfo descriptions. Each program has a
 * list of table specs pointing at field arrays, and tables that agree share one array.
 * BuildTableDescription converts one spec; the two public sample builders run it over a whole
 * list, the first entry becoming the main record. In the other direction, RestoreWholeFieldNames
 * matches a description against both lists to recover names that were cut to 19 characters. The
 * layouts are constant data, so the returned pointers need no release.
 */
#include "records/sample_tables.h"

#include <iterator>
#include <string>

namespace tessaro {

namespace {

// A row gives name, type, element count, units, scale, string length and byte offset, with an
// optional fill byte at the end. Offsets are the running sum of the sizes before them, with no
// padding: SampleNumber takes bytes 0 to 3, so the 8-byte SampleTime starts at 4 rather than at a
// multiple of 8. Status takes its size from the string length, 20, which brings the record to 28 +
// 20 = 48 bytes. This is the main record in both lists.
const TableField kTable130[] = {
    {"SampleNumber", kZtsDword, 1, "", 1.0f, 0, 0},
    {"SampleTime", kZtsTime64, 1, "", 1.0f, 0, 4},
    {"ActualSampleTime", kZtsTime64, 1, "", 1.0f, 0, 12},
    {"AdpSampleNumber", kZtsDword, 1, "", 1.0f, 0, 20},
    {"Process", kZtsWord, 1, "", 1.0f, 0, 24},
    {"Step", kZtsWord, 1, "", 1.0f, 0, 26},
    {"Status", kZtsFixedString, 1, "", 1.0f, 20, 28},
};
// For array fields the count multiplies the element size: InstrumentMatrix is 48 Longs, so it
// covers 48 x 4 = 192 bytes and EarthMatrix starts at 20 + 192 = 212. The stationary form differs
// in the last two bytes only, which it names as spares. Both forms have 13 fields, so the field
// count cannot tell them apart; the names of the last two can.
const TableField kTable131[] = {
    {"SerialNumber", kZtsFixedString, 1, "", 1.0f, 10, 0},
    {"FirmwareVersion", kZtsChar, 1, "", 1.0f, 0, 10},
    {"FirmwareRevision", kZtsChar, 1, "", 1.0f, 0, 11},
    {"NxdcrConfigs", kZtsChar, 1, "", 1.0f, 0, 12},
    {"CompassRevision", kZtsChar, 1, "", 1.0f, 0, 13},
    {"Frequency", kZtsWord, 3, "", 1.0f, 0, 14},
    {"InstrumentMatrix", kZtsLong, 48, "", 1.0f, 0, 20},
    {"EarthMatrix", kZtsLong, 16, "", 1.0f, 0, 212},
    {"RSSIref", kZtsWord, 12, "", 1.0f, 0, 276},
    {"enableKeystep", kZtsByte, 1, "", 1.0f, 0, 300},
    {"enableStationaryMethod", kZtsByte, 1, "", 1.0f, 0, 301},
    {"enableRawOutputVelocity", kZtsByte, 1, "", 1.0f, 0, 302},
    {"enableExternalHeading", kZtsByte, 1, "", 1.0f, 0, 303},
};
// The offsets mix single floats, float pairs and doubles: pRotatedMeanVelInMs takes 2 x 4 bytes
// from 28, so the next pair starts at 36. StartLatitude, a double, lies at 108, which is not a
// multiple of 8, so a record cannot be overlaid with a naturally aligned struct. Seven of the
// scalar fields are in cm/s and others in m/s; a caller should ask for units instead of assuming
// one for the whole table.
const TableField kTable133[] = {
    {"dAreaInM3", kZtsFloat, 1, "m3", 1.0f, 0, 0},
    {"dTopInCms", kZtsFloat, 1, "cm/s", 1.0f, 0, 4},
    {"dMidInCms", kZtsFloat, 1, "cm/s", 1.0f, 0, 8},
    {"dBotInCms", kZtsFloat, 1, "cm/s", 1.0f, 0, 12},
    {"dTotalInCms", kZtsFloat, 1, "cm/s", 1.0f, 0, 16},
    {"dLeftInCms", kZtsFloat, 1, "cm/s", 1.0f, 0, 20},
    {"dRightInCms", kZtsFloat, 1, "cm/s", 1.0f, 0, 24},
    {"pRotatedMeanVelInMs", kZtsFloat, 2, "m/s", 1.0f, 0, 28},
    {"pRotatedTopVelInMs", kZtsFloat, 2, "m/s", 1.0f, 0, 36},
    {"pRotatedMidVelInMs", kZtsFloat, 2, "m/s", 1.0f, 0, 44},
    {"pRotatedBotVelInMs", kZtsFloat, 2, "m/s", 1.0f, 0, 52},
    {"dBoatSpeedInMs", kZtsFloat, 1, "m/s", 1.0f, 0, 60},
    {"dWaterSpeedInMs", kZtsFloat, 1, "m/s", 1.0f, 0, 64},
    {"pMeanFlowVelInMs", kZtsFloat, 2, "m/s", 1.0f, 0, 68},
    {"dMeanFlowAngle", kZtsFloat, 1, "deg", 1.0f, 0, 76},
    {"StartTrackDistInM", kZtsFloat, 1, "m", 1.0f, 0, 80},
    {"EndTrackDistInM", kZtsFloat, 1, "m", 1.0f, 0, 84},
    {"TrackDMGInM", kZtsFloat, 1, "m", 1.0f, 0, 88},
    {"StartPosition", kZtsFloat, 2, "", 1.0f, 0, 92},
    {"EndPosition", kZtsFloat, 2, "", 1.0f, 0, 100},
    {"StartLatitude", kZtsDouble, 1, "", 1.0f, 0, 108},
    {"StartLongitude", kZtsDouble, 1, "", 1.0f, 0, 116},
    {"EndLatitude", kZtsDouble, 1, "", 1.0f, 0, 124},
    {"EndLongitude", kZtsDouble, 1, "", 1.0f, 0, 132},
    {"StartTrackDMGInM", kZtsFloat, 1, "m", 1.0f, 0, 140},
};
// The scale is a factor on the raw integer: a stored 12345 stands for 1234.5 mm. A reader that
// skips the scale gets a depth ten times too large.
const TableField kTable132[] = {
    {"WaterDepth", kZtsLong, 1, "mm", 0.1f, 0, 0},
};
// BatteryVoltage steps by 0.1 in one unsigned byte, so a raw 125 is 12.5 and the field cannot go
// above 25.5. LastGoodCellIndex is a Char, which is sign-extended on reading, so unlike the Byte
// fields before it, it can carry a negative value.
const TableField kTable143[] = {
    {"BatteryVoltage", kZtsByte, 1, "v", 0.1f, 0, 0},
    {"WirelessConnectState", kZtsByte, 1, "", 1.0f, 0, 1},
    {"BtStatus", kZtsByte, 1, "", 1.0f, 0, 2},
    {"DepthStatus", kZtsByte, 1, "", 1.0f, 0, 3},
    {"GpsGgaStatus", kZtsByte, 1, "", 1.0f, 0, 4},
    {"GpsVtgStatus", kZtsByte, 1, "", 1.0f, 0, 5},
    {"SystemStatus", kZtsByte, 1, "", 1.0f, 0, 6},
    {"GoodCells", kZtsByte, 1, "", 1.0f, 0, 7},
    {"LastGoodCellIndex", kZtsChar, 1, "", 1.0f, 0, 8},
};
// Ten 4-byte Longs fill bytes 0 to 39 and four single bytes end the record at 44. SampleNumber is
// a signed Long here but an unsigned Dword in table 130, so a value should be read through its own
// table's description.
const TableField kTable144[] = {
    {"SampleNumber", kZtsLong, 1, "", 1.0f, 0, 0},
    {"NavEastInMM", kZtsLong, 1, "mm", 1.0f, 0, 4},
    {"NavNorthInMM", kZtsLong, 1, "mm", 1.0f, 0, 8},
    {"NavUpInMM", kZtsLong, 1, "mm", 1.0f, 0, 12},
    {"NavMaxEastInMM", kZtsLong, 1, "mm", 1.0f, 0, 16},
    {"NavMaxNorthInMM", kZtsLong, 1, "mm", 1.0f, 0, 20},
    {"NavMaxUpInMM", kZtsLong, 1, "mm", 1.0f, 0, 24},
    {"NavMinEastInMM", kZtsLong, 1, "mm", 1.0f, 0, 28},
    {"NavMinNorthInMM", kZtsLong, 1, "mm", 1.0f, 0, 32},
    {"NavMinUpInMM", kZtsLong, 1, "mm", 1.0f, 0, 36},
    {"BtPG", kZtsChar, 1, "", 1.0f, 0, 40},
    {"VbPG", kZtsChar, 1, "", 1.0f, 0, 41},
    {"TwoCellPG", kZtsChar, 1, "", 1.0f, 0, 42},
    {"spare", kZtsByte, 1, "", 1.0f, 0, 43},
};
// Four Words without scale or units, 8 bytes in all; each is read as the plain stored number.
const TableField kTable147[] = {
    {"VertBeam", kZtsWord, 1, "", 1.0f, 0, 0},
    {"BtDepth", kZtsWord, 1, "", 1.0f, 0, 2},
    {"BtVel", kZtsWord, 1, "", 1.0f, 0, 4},
    {"HPR", kZtsWord, 1, "", 1.0f, 0, 6},
};
// One field that fills the whole record. An element is reached through its index, 0 to 127, and
// its byte offset equals that index.
const TableField kTable150[] = {
    {"VelocityMask", kZtsByte, 128, "", 1.0f, 0, 0},
};
// The moving-boat form, 228 bytes. It agrees with the stationary form up to RatedDischarge, apart
// from the name TransectAzimuth, and parts from it at byte 52: disableAutoVelocity is there in
// this form, but at 64 in the other. Code must therefore look fields up by name, not by a fixed
// offset. Scales differ between neighbours too: OffsetY counts whole mm, while StartGaugeHeight
// counts tenths, so a raw 12345 there is 1234.5 mm. A name such as systemTest_TemperatureSensor is
// stored as "systemTest_Temperat" and depends on RestoreWholeFieldNames after reading from bytes.
const TableField kTable134[] = {
    {"AvgInterval", kZtsWord, 1, "", 1.0f, 0, 0},
    {"SamplesPerBurst", kZtsWord, 1, "", 1.0f, 0, 2},
    {"CoordinateSystem", kZtsChar, 1, "", 1.0f, 0, 4},
    {"VelocityReference", kZtsChar, 1, "", 1.0f, 0, 5},
    {"TrackReference", kZtsChar, 1, "", 1.0f, 0, 6},
    {"DepthReference", kZtsChar, 1, "", 1.0f, 0, 7},
    {"TransectAzimuth", kZtsWord, 1, "deg", 0.01f, 0, 8},
    {"UserSalinity", kZtsWord, 1, "ppt", 0.01f, 0, 10},
    {"MagneticDeclination", kZtsLong, 1, "deg", 0.01f, 0, 12},
    {"DistanceToBank1", kZtsFloat, 1, "", 1.0f, 0, 16},
    {"EstimatedQ1", kZtsFloat, 1, "", 1.0f, 0, 20},
    {"EdgeMethod1", kZtsWord, 1, "", 1.0f, 0, 24},
    {"EdgeSpare1", kZtsByte, 2, "", 1.0f, 0, 26},
    {"DistanceToBank2", kZtsFloat, 1, "", 1.0f, 0, 28},
    {"EstimatedQ2", kZtsFloat, 1, "", 1.0f, 0, 32},
    {"EdgeMethod2", kZtsWord, 1, "", 1.0f, 0, 36},
    {"EdgeSpare2", kZtsByte, 2, "", 1.0f, 0, 38},
    {"startEdge", kZtsWord, 1, "", 1.0f, 0, 40},
    {"ScreeningDistance", kZtsWord, 1, "mm", 1.0f, 0, 42},
    {"RatedDischarge", kZtsDouble, 1, "", 1.0f, 0, 44},
    {"disableAutoVelocity", kZtsByte, 1, "", 1.0f, 0, 52},
    {"spare1", kZtsByte, 3, "", 1.0f, 0, 53},
    {"UserTemperature", kZtsLong, 1, "C", 0.01f, 0, 56},
    {"FixedSoundSpeed", kZtsFloat, 1, "", 1.0f, 0, 60},
    {"UseMeasuredTemperature", kZtsByte, 1, "", 1.0f, 0, 64},
    {"UseFixedSoundSpeed", kZtsByte, 1, "", 1.0f, 0, 65},
    {"UseCompositeTracks", kZtsByte, 1, "", 1.0f, 0, 66},
    {"ColorCodeStatus", kZtsByte, 1, "", 1.0f, 0, 67},
    {"compassCal_H", kZtsByte, 1, "", 1.0f, 0, 68},
    {"compassCal_V", kZtsByte, 1, "", 1.0f, 0, 69},
    {"compassCal_Q", kZtsByte, 1, "", 1.0f, 0, 70},
    {"compassCal_Spare1", kZtsByte, 1, "", 1.0f, 0, 71},
    {"compassCal_Spare2", kZtsByte, 16, "", 1.0f, 0, 72},
    {"compassCal_M", kZtsFloat, 1, "", 1.0f, 0, 88},
    {"compassCal_Time", kZtsTime64, 1, "", 1.0f, 0, 92},
    {"systemTest_Battery", kZtsShort, 1, "", 1.0f, 0, 100},
    {"systemTest_Digital", kZtsShort, 1, "", 1.0f, 0, 102},
    {"systemTest_Compass", kZtsShort, 1, "", 1.0f, 0, 104},
    {"systemTest_TemperatureSensor", kZtsShort, 1, "", 1.0f, 0, 106},
    {"systemTest_BtLink", kZtsShort, 1, "", 1.0f, 0, 108},
    {"systemTest_BtRSSI", kZtsShort, 1, "", 1.0f, 0, 110},
    {"systemTest_NoiseLevel", kZtsShort, 9, "", 1.0f, 0, 112},
    {"systemTest_Spare", kZtsByte, 2, "", 1.0f, 0, 130},
    {"systemTest_Time", kZtsTime64, 1, "", 1.0f, 0, 132},
    {"setTime_Status", kZtsByte, 1, "", 1.0f, 0, 140},
    {"setTime_Spare", kZtsByte, 3, "", 1.0f, 0, 141},
    {"setTime_PreviousTime", kZtsTime64, 1, "", 1.0f, 0, 144},
    {"setTime_NewTime", kZtsTime64, 1, "", 1.0f, 0, 152},
    {"spare", kZtsByte, 24, "", 1.0f, 0, 160},
    {"HeadingCorrection", kZtsLong, 1, "deg", 0.01f, 0, 184},
    {"GpsApplication", kZtsByte, 1, "", 1.0f, 0, 188},
    {"GpsConnectedStatus", kZtsByte, 1, "", 1.0f, 0, 189},
    {"MeasurementMethodStatus", kZtsByte, 1, "", 1.0f, 0, 190},
    {"spare2", kZtsByte, 1, "", 1.0f, 0, 191},
    {"HdtHeadingCorrection", kZtsLong, 1, "deg", 0.01f, 0, 192},
    {"OffsetX", kZtsLong, 1, "mm", 1.0f, 0, 196},
    {"OffsetY", kZtsLong, 1, "mm", 1.0f, 0, 200},
    {"StartGaugeHeight", kZtsLong, 1, "mm", 0.1f, 0, 204},
    {"EndGaugeHeight", kZtsLong, 1, "mm", 0.1f, 0, 208},
    {"StartGaugeHeightObservationTime", kZtsTime64, 1, "", 1.0f, 0, 212},
    {"EndGaugeHeightObservationTime", kZtsTime64, 1, "", 1.0f, 0, 220},
};
// The Top group covers bytes 0 to 11 and the Bot group repeats the same shape from 12 to 23. The
// spare bytes keep the 4-byte fields on multiples of 4: 1 + 1 + 2 puts dExponentTop at 4. Dropping
// a spare would move every later field and no longer match stored records.
const TableField kTable149[] = {
    {"nFitTypeTop", kZtsByte, 1, "", 1.0f, 0, 0},
    {"nEntireProfileTop", kZtsByte, 1, "", 1.0f, 0, 1},
    {"ExtraSpare2Top", kZtsByte, 2, "", 1.0f, 0, 2},
    {"dExponentTop", kZtsFloat, 1, "", 1.0f, 0, 4},
    {"nCellsTop", kZtsLong, 1, "", 1.0f, 0, 8},
    {"nFitTypeBot", kZtsByte, 1, "", 1.0f, 0, 12},
    {"nEntireProfileBot", kZtsByte, 1, "", 1.0f, 0, 13},
    {"ExtraSpare2Bot", kZtsByte, 2, "", 1.0f, 0, 14},
    {"dExponentBot", kZtsFloat, 1, "", 1.0f, 0, 16},
    {"nCellsBot", kZtsLong, 1, "", 1.0f, 0, 20},
    {"nDiscardType", kZtsByte, 1, "", 1.0f, 0, 24},
    {"ExtraSpare3", kZtsByte, 3, "", 1.0f, 0, 25},
    {"nDiscardCells", kZtsLong, 1, "", 1.0f, 0, 28},
    {"dDiscardPercent", kZtsFloat, 1, "", 1.0f, 0, 32},
};
// AmbiguityResolutionType and AmbiguityResolutionBeamSetId, at bytes 25 and 26, share their first
// 19 characters, so only their position tells them apart once stored. Swapping these two rows
// would make RestoreWholeFieldNames hand each one the other's name. AmbiguityVelocity counts
// hundredths: a raw 12345 is 123.45 mm/s.
const TableField kTable135[] = {
    {"Nbeams", kZtsByte, 1, "", 1.0f, 0, 0},
    {"TransducerType", kZtsByte, 1, "", 1.0f, 0, 1},
    {"CoordSystem", kZtsByte, 1, "", 1.0f, 0, 2},
    {"Ncells", kZtsByte, 1, "", 1.0f, 0, 3},
    {"TransducerDepth", kZtsWord, 1, "mm", 1.0f, 0, 4},
    {"Npings", kZtsWord, 1, "", 1.0f, 0, 6},
    {"TransmitLength", kZtsWord, 1, "mm", 1.0f, 0, 8},
    {"BlankDistance", kZtsWord, 1, "mm", 1.0f, 0, 10},
    {"CellSize", kZtsWord, 1, "mm", 1.0f, 0, 12},
    {"VelUnits", kZtsByte, 1, "", 1.0f, 0, 14},
    {"AmpUnits", kZtsByte, 1, "", 1.0f, 0, 15},
    {"CellStart", kZtsDword, 1, "mm", 1.0f, 0, 16},
    {"AmbiguityVelocity", kZtsLong, 1, "mm/s", 0.01f, 0, 20},
    {"VelocityProfileType", kZtsByte, 1, "", 1.0f, 0, 24},
    {"AmbiguityResolutionType", kZtsByte, 1, "", 1.0f, 0, 25},
    {"AmbiguityResolutionBeamSetId", kZtsByte, 1, "", 1.0f, 0, 26},
    {"Spare", kZtsByte, 1, "", 1.0f, 0, 27},
};
// Every field holds four elements, so one row takes 4 x 2 + 4 + 4 + 4 x 2 = 24 bytes. Vel has no
// units of its own here. Table 160 uses the same four names with wider Vel elements, so an offset
// taken from one table must not be used on the other.
const TableField kTable146[] = {
    {"Vel", kZtsShort, 4, "", 1.0f, 0, 0},
    {"VelStd", kZtsByte, 4, "", 1.0f, 0, 8},
    {"VelCorrelation", kZtsByte, 4, "", 1.0f, 0, 12},
    {"Amp", kZtsShort, 4, "SNR", 1.0f, 0, 16},
};
// Eight single bytes lead up to BeamRange at 8, whose four Dwords end at 24. Range is a separate
// single Dword at 60, not part of that array. Names such as Vel and Npings also occur in other
// tables, so a name only identifies a field together with its table.
const TableField kTable136[] = {
    {"Nbeams", kZtsChar, 1, "", 1.0f, 0, 0},
    {"TransducerType", kZtsChar, 1, "", 1.0f, 0, 1},
    {"Npings", kZtsByte, 1, "", 1.0f, 0, 2},
    {"GoodPings", kZtsByte, 1, "", 1.0f, 0, 3},
    {"CoordSystem", kZtsChar, 1, "", 1.0f, 0, 4},
    {"RangeUnits", kZtsByte, 1, "", 1.0f, 0, 5},
    {"VelUnits", kZtsByte, 1, "", 1.0f, 0, 6},
    {"AmpUnits", kZtsByte, 1, "", 1.0f, 0, 7},
    {"BeamRange", kZtsDword, 4, "", 1.0f, 0, 8},
    {"RangeStd", kZtsByte, 4, "", 1.0f, 0, 24},
    {"Vel", kZtsShort, 4, "", 1.0f, 0, 28},
    {"VelStd", kZtsByte, 4, "", 1.0f, 0, 36},
    {"Contrast", kZtsShort, 4, "", 1.0f, 0, 40},
    {"Strength", kZtsShort, 4, "SNR", 1.0f, 0, 48},
    {"Recovered", kZtsByte, 4, "%", 1.0f, 0, 56},
    {"Range", kZtsDword, 1, "", 1.0f, 0, 60},
};
// Names are the lookup keys, so callers have to use the spelling given here: GgaLongtitude in this
// table, but GgaLongitude in table 148. The latitude and longitude fields carry no units here,
// whereas table 148 declares "deg". VtgSpeedOverGroundA and VtgSpeedOverGroundB are exactly 19
// characters long, so the last letter that separates them survives storing. SystemTimeStampStart
// has 20 and is stored without its final "t".
const TableField kTable141[] = {
    {"GgaValid", kZtsLong, 1, "", 1.0f, 0, 0},
    {"GgaSystemTimeStamp", kZtsTime64, 1, "", 1.0f, 0, 4},
    {"GgaUtcTimeOfDay", kZtsLong, 1, "", 1.0f, 0, 12},
    {"GgaLatitude", kZtsDouble, 1, "", 1.0f, 0, 16},
    {"GgaNs", kZtsLong, 1, "", 1.0f, 0, 24},
    {"GgaLongtitude", kZtsDouble, 1, "", 1.0f, 0, 28},
    {"GgaEw", kZtsLong, 1, "", 1.0f, 0, 36},
    {"GgaFixQuality", kZtsLong, 1, "", 1.0f, 0, 40},
    {"GgaSateliteCount", kZtsLong, 1, "", 1.0f, 0, 44},
    {"GgaHorizDilution", kZtsFloat, 1, "", 1.0f, 0, 48},
    {"GgaAltitude", kZtsFloat, 1, "", 1.0f, 0, 52},
    {"GgaAltUnit", kZtsLong, 1, "", 1.0f, 0, 56},
    {"GgaHeightOfGeoid", kZtsFloat, 1, "", 1.0f, 0, 60},
    {"GgaHeightUnit", kZtsLong, 1, "", 1.0f, 0, 64},
    {"GgaDiffAge", kZtsFloat, 1, "", 1.0f, 0, 68},
    {"GgaDiffStationID", kZtsLong, 1, "", 1.0f, 0, 72},
    {"VtgValid", kZtsLong, 1, "", 1.0f, 0, 76},
    {"VtgSystemTimeStamp", kZtsTime64, 1, "", 1.0f, 0, 80},
    {"VtgTrackMadeGoodA", kZtsFloat, 1, "", 1.0f, 0, 88},
    {"VtgTmgRefA", kZtsLong, 1, "", 1.0f, 0, 92},
    {"VtgTrackMadeGoodB", kZtsFloat, 1, "", 1.0f, 0, 96},
    {"VtgTmgRefB", kZtsLong, 1, "", 1.0f, 0, 100},
    {"VtgSpeedOverGroundA", kZtsFloat, 1, "", 1.0f, 0, 104},
    {"VtgSogUnitsA", kZtsLong, 1, "", 1.0f, 0, 108},
    {"VtgSpeedOverGroundB", kZtsFloat, 1, "", 1.0f, 0, 112},
    {"VtgSogUnitsB", kZtsLong, 1, "", 1.0f, 0, 116},
    {"VtgActiveModeInd", kZtsLong, 1, "", 1.0f, 0, 120},
    {"SystemTimeStampStart", kZtsTime64, 1, "", 1.0f, 0, 124},
    {"UtcStart", kZtsLong, 1, "", 1.0f, 0, 132},
    {"LatitudeStart", kZtsDouble, 1, "", 1.0f, 0, 136},
    {"LongitudeStart", kZtsDouble, 1, "", 1.0f, 0, 144},
    {"SystemTimeStampEnd", kZtsTime64, 1, "", 1.0f, 0, 152},
    {"UtcEnd", kZtsLong, 1, "", 1.0f, 0, 160},
    {"LatitudeEnd", kZtsDouble, 1, "", 1.0f, 0, 164},
    {"LongitudeEnd", kZtsDouble, 1, "", 1.0f, 0, 172},
    {"GsvSatInView", kZtsLong, 1, "", 1.0f, 0, 180},
    {"RmcMagVarDeg", kZtsFloat, 1, "", 1.0f, 0, 184},
    {"dUtcStart", kZtsDouble, 1, "", 1.0f, 0, 188},
    {"dUtcEnd", kZtsDouble, 1, "", 1.0f, 0, 196},
    {"dUtcDiffTime", kZtsDouble, 1, "", 1.0f, 0, 204},
};
// Both time stamps are Time64 fields, 8 bytes each, while GgaUtcTime is a Double, so the two kinds
// of time need different handling. The last field starts at 56 and ends the record at 64.
const TableField kTable148[] = {
    {"VtgTimeStamp", kZtsTime64, 1, "", 1.0f, 0, 0},
    {"VtgTmgTrue", kZtsFloat, 1, "deg", 1.0f, 0, 8},
    {"VtgTmgMag", kZtsFloat, 1, "deg", 1.0f, 0, 12},
    {"VtgSogMPS", kZtsFloat, 1, "km/s", 1.0f, 0, 16},
    {"VtgMode", kZtsLong, 1, "", 1.0f, 0, 20},
    {"GgaTimeStamp", kZtsTime64, 1, "", 1.0f, 0, 24},
    {"GgaLatitude", kZtsDouble, 1, "deg", 1.0f, 0, 32},
    {"GgaLongitude", kZtsDouble, 1, "deg", 1.0f, 0, 40},
    {"GgaQuality", kZtsLong, 1, "", 1.0f, 0, 48},
    {"GgaAltitude", kZtsFloat, 1, "m", 1.0f, 0, 52},
    {"GgaUtcTime", kZtsDouble, 1, "", 1.0f, 0, 56},
};
// Signedness follows the range of the value: Temperature, Pitch and Roll are Shorts and may be
// negative, so a raw -150 is -1.5, while Heading is an unsigned Word where 35999 is 359.99 deg.
// Salinity counts tenths here but UserSalinity in table 134 counts hundredths, so 35 ppt is 350 in
// one and 3500 in the other. The four one-byte deviations, StdHeading to StdTemp, cannot exceed
// 25.5.
const TableField kTable137[] = {
    {"Temperature", kZtsShort, 1, "C", 0.01f, 0, 0},
    {"Salinity", kZtsWord, 1, "ppt", 0.1f, 0, 2},
    {"Heading", kZtsWord, 1, "deg", 0.01f, 0, 4},
    {"Pitch", kZtsShort, 1, "deg", 0.01f, 0, 6},
    {"Roll", kZtsShort, 1, "deg", 0.01f, 0, 8},
    {"BeamNoiseLevel", kZtsShort, 9, "dBm", 1.0f, 0, 10},
    {"SoundSpeed", kZtsLong, 1, "mm/s", 1.0f, 0, 28},
    {"Pressure", kZtsDword, 1, "mm", 1.0f, 0, 32},
    {"TempSamples", kZtsWord, 1, "", 1.0f, 0, 36},
    {"PressSamples", kZtsWord, 1, "", 1.0f, 0, 38},
    {"CompassSamples", kZtsWord, 1, "", 1.0f, 0, 40},
    {"StdPress", kZtsWord, 1, "mm", 1.0f, 0, 42},
    {"StdHeading", kZtsByte, 1, "deg", 0.1f, 0, 44},
    {"StdPitch", kZtsByte, 1, "deg", 0.1f, 0, 45},
    {"StdRoll", kZtsByte, 1, "deg", 0.1f, 0, 46},
    {"StdTemp", kZtsByte, 1, "C", 0.1f, 0, 47},
    {"SensorOrientation", kZtsChar, 1, "", 1.0f, 0, 48},
    {"HeadingSource", kZtsByte, 1, "", 1.0f, 0, 49},
    {"HdtHeading", kZtsWord, 1, "", 1.0f, 0, 50},
};
// Agrees with table 159 up to and including AmpUnits at 14. Byte 15 is a spare here but VelUnits
// there, so the two records are interchangeable for the first 15 bytes only.
const TableField kTable139[] = {
    {"TransducerType", kZtsChar, 1, "", 1.0f, 0, 0},
    {"Npings", kZtsByte, 1, "", 1.0f, 0, 1},
    {"GoodPings", kZtsByte, 1, "", 1.0f, 0, 2},
    {"RangeUnits", kZtsByte, 1, "", 1.0f, 0, 3},
    {"Range", kZtsDword, 1, "", 1.0f, 0, 4},
    {"RangeStd", kZtsWord, 1, "", 1.0f, 0, 8},
    {"Contrast", kZtsShort, 1, "", 1.0f, 0, 10},
    {"Strength", kZtsShort, 1, "SNR", 1.0f, 0, 12},
    {"AmpUnits", kZtsByte, 1, "", 1.0f, 0, 14},
    {"Spare1", kZtsByte, 1, "", 1.0f, 0, 15},
};
// Extends the shape of table 139 with velocity fields from byte 15. VelStd takes one byte at 18,
// and the spare at 19 makes the row 20 bytes long.
const TableField kTable159[] = {
    {"TransducerType", kZtsChar, 1, "", 1.0f, 0, 0},
    {"Npings", kZtsByte, 1, "", 1.0f, 0, 1},
    {"GoodPings", kZtsByte, 1, "", 1.0f, 0, 2},
    {"RangeUnits", kZtsByte, 1, "", 1.0f, 0, 3},
    {"Range", kZtsDword, 1, "", 1.0f, 0, 4},
    {"RangeStd", kZtsWord, 1, "", 1.0f, 0, 8},
    {"Contrast", kZtsShort, 1, "", 1.0f, 0, 10},
    {"Strength", kZtsShort, 1, "SNR", 1.0f, 0, 12},
    {"AmpUnits", kZtsByte, 1, "", 1.0f, 0, 14},
    {"VelUnits", kZtsByte, 1, "", 1.0f, 0, 15},
    {"Vel", kZtsShort, 1, "", 1.0f, 0, 16},
    {"VelStd", kZtsByte, 1, "", 1.0f, 0, 18},
    {"Spare1", kZtsByte, 1, "", 1.0f, 0, 19},
};
// A 4-byte float and twelve Shorts give 4 + 12 x 2 = 28 bytes. Temperature has scale 1 here, so a
// raw 21 is 21 C, whereas the field of the same name in table 137 would hold 2100 for it.
const TableField kTable162[] = {
    {"MagError", kZtsFloat, 1, "", 1.0f, 0, 0},
    {"Temperature", kZtsShort, 1, "C", 1.0f, 0, 4},
    {"AccX", kZtsShort, 1, "", 1.0f, 0, 6},
    {"AccY", kZtsShort, 1, "", 1.0f, 0, 8},
    {"AccZ", kZtsShort, 1, "", 1.0f, 0, 10},
    {"MagX", kZtsShort, 1, "", 1.0f, 0, 12},
    {"MagY", kZtsShort, 1, "", 1.0f, 0, 14},
    {"MagZ", kZtsShort, 1, "", 1.0f, 0, 16},
    {"MagFlux", kZtsShort, 1, "", 1.0f, 0, 18},
    {"PitchLimitL", kZtsShort, 1, "deg", 1.0f, 0, 20},
    {"PitchLimitH", kZtsShort, 1, "deg", 1.0f, 0, 22},
    {"RollLimitL", kZtsShort, 1, "deg", 1.0f, 0, 24},
    {"RollLimitH", kZtsShort, 1, "deg", 1.0f, 0, 26},
};
// Voltages are counted in thousandths: a raw 12345 is 12.345 V, and a Word ends at 65.535 V. The
// hyphens belong to the lookup names. The stationary list uses the same fields but adds fill
// bytes, so only there do these rows say how a missing value is marked.
const TableField kTable163[] = {
    {"Pcm-AvgVoltage", kZtsWord, 1, "V", 0.001f, 0, 0},
    {"Pcm-MinVoltage", kZtsWord, 1, "V", 0.001f, 0, 2},
    {"Base-AvgVoltage", kZtsWord, 1, "V", 0.001f, 0, 4},
    {"Base-MinVoltage", kZtsWord, 1, "V", 0.001f, 0, 6},
    {"Base-Rssi", kZtsShort, 1, "dBm", 1.0f, 0, 8},
    {"Base-State", kZtsWord, 1, "", 1.0f, 0, 10},
};
// Order matters: BuildSampleInfo makes the first entry the main record and appends the others in
// sequence, so "System" gets index 0 in SampleInfo::tables, and SampleRing takes the same index.
// Putting a table in the middle shifts the index of those after it. The third value is the record
// size, the sum of element size x count over the fields, and has to be changed along with the
// field array; std::size keeps the field count in step by itself.
const TableSpec kTables[] = {
    {130, "DerazUvorad", 48, kTable130, std::size(kTable130)},
    {131, "System", 304, kTable131, std::size(kTable131)},
    {133, "Survey", 144, kTable133, std::size(kTable133)},
    {132, "Summary", 4, kTable132, std::size(kTable132)},
    {143, "SystemStatus", 9, kTable143, std::size(kTable143)},
    {144, "EdgeStatistics", 44, kTable144, std::size(kTable144)},
    {147, "Screen", 8, kTable147, std::size(kTable147)},
    {150, "ProfileScreen", 128, kTable150, std::size(kTable150)},
    {134, "UserSetup", 228, kTable134, std::size(kTable134)},
    {149, "ExtrapolationSetup", 36, kTable149, std::size(kTable149)},
    {135, "AdpProfile", 28, kTable135, std::size(kTable135)},
    {146, "AdpCells", 24, kTable146, std::size(kTable146)},
    {136, "AdpBtrack", 64, kTable136, std::size(kTable136)},
    {141, "Gps", 212, kTable141, std::size(kTable141)},
    {148, "GpsNav", 64, kTable148, std::size(kTable148)},
    {137, "AdpSensors", 52, kTable137, std::size(kTable137)},
    {139, "DepthSounder", 16, kTable139, std::size(kTable139)},
    {159, "BathDs02", 20, kTable159, std::size(kTable159)},
    {162, "CompassExtras", 28, kTable162, std::size(kTable162)},
    {163, "PcmStats", 12, kTable163, std::size(kTable163)},
};

// The stationary program's forms of the tables that differ from the moving-boat ones.
const TableField kStationTable131[] = {
    {"SerialNumber", kZtsFixedString, 1, "", 1.0f, 10, 0},
    {"FirmwareVersion", kZtsChar, 1, "", 1.0f, 0, 10},
    {"FirmwareRevision", kZtsChar, 1, "", 1.0f, 0, 11},
    {"NxdcrConfigs", kZtsChar, 1, "", 1.0f, 0, 12},
    {"CompassRevision", kZtsChar, 1, "", 1.0f, 0, 13},
    {"Frequency", kZtsWord, 3, "", 1.0f, 0, 14},
    {"InstrumentMatrix", kZtsLong, 48, "", 1.0f, 0, 20},
    {"EarthMatrix", kZtsLong, 16, "", 1.0f, 0, 212},
    {"RSSIref", kZtsWord, 12, "", 1.0f, 0, 276},
    {"enableKeystep", kZtsByte, 1, "", 1.0f, 0, 300},
    {"enableStationaryMethod", kZtsByte, 1, "", 1.0f, 0, 301},
    {"spare1", kZtsByte, 1, "", 1.0f, 0, 302},
    {"spare2", kZtsByte, 1, "", 1.0f, 0, 303},
};
// "UserSetup" as the stationary program describes it: the fields back to back.
const TableField kStationTable134[] = {
    {"AvgInterval", kZtsWord, 1, "", 1.0f, 0, 0},
    {"SamplesPerBurst", kZtsWord, 1, "", 1.0f, 0, 2},
    {"CoordinateSystem", kZtsChar, 1, "", 1.0f, 0, 4},
    {"VelocityReference", kZtsChar, 1, "", 1.0f, 0, 5},
    {"TrackReference", kZtsChar, 1, "", 1.0f, 0, 6},
    {"DepthReference", kZtsChar, 1, "", 1.0f, 0, 7},
    {"TaglineAzimuth", kZtsWord, 1, "deg", 0.01f, 0, 8},
    {"UserSalinity", kZtsWord, 1, "ppt", 0.01f, 0, 10},
    {"MagneticDeclination", kZtsLong, 1, "deg", 0.01f, 0, 12},
    {"DistanceToBank1", kZtsFloat, 1, "", 1.0f, 0, 16},
    {"EstimatedQ1", kZtsFloat, 1, "", 1.0f, 0, 20},
    {"EdgeMethod1", kZtsWord, 1, "", 1.0f, 0, 24},
    {"EdgeSpare1", kZtsByte, 2, "", 1.0f, 0, 26},
    {"DistanceToBank2", kZtsFloat, 1, "", 1.0f, 0, 28},
    {"EstimatedQ2", kZtsFloat, 1, "", 1.0f, 0, 32},
    {"EdgeMethod2", kZtsWord, 1, "", 1.0f, 0, 36},
    {"EdgeSpare2", kZtsByte, 2, "", 1.0f, 0, 38},
    {"startEdge", kZtsWord, 1, "", 1.0f, 0, 40},
    {"ScreeningDistance", kZtsWord, 1, "mm", 1.0f, 0, 42},
    {"RatedDischarge", kZtsDouble, 1, "", 1.0f, 0, 44},
    {"StationaryDischargeMethod", kZtsLong, 1, "", 1.0f, 0, 52},
    {"TransducerDepthInM", kZtsFloat, 1, "m", 1.0f, 0, 56},
    {"ScreeningDistanceInM", kZtsFloat, 1, "m", 1.0f, 0, 60},
    {"disableAutoVelocity", kZtsByte, 1, "", 1.0f, 0, 64},
    {"Measurement Quality", kZtsByte, 1, "", 1.0f, 0, 65},
    {"UserTemperature", kZtsLong, 1, "C", 0.01f, 0, 66},
    {"FixedSoundSpeed", kZtsFloat, 1, "", 1.0f, 0, 70},
    {"UseMeasuredTemperature", kZtsByte, 1, "", 1.0f, 0, 74},
    {"UseFixedSoundSpeed", kZtsByte, 1, "", 1.0f, 0, 75},
    {"WaterTemperature", kZtsFloat, 1, "C", 1.0f, 0, 76},
    {"ExtraBytes", kZtsByte, 8, "", 1.0f, 0, 80},
    {"compassCal_H", kZtsByte, 1, "", 1.0f, 0, 88},
    {"compassCal_V", kZtsByte, 1, "", 1.0f, 0, 89},
    {"compassCal_Q", kZtsByte, 1, "", 1.0f, 0, 90},
    {"compassCal_Type", kZtsByte, 1, "", 1.0f, 0, 91},
    {"compassCal_Duration", kZtsLong, 1, "", 1.0f, 0, 92},
    {"compassCal_Spare2", kZtsByte, 16, "", 1.0f, 0, 96},
    {"compassCal_M", kZtsFloat, 1, "", 1.0f, 0, 112},
    {"compassCal_Time", kZtsTime64, 1, "", 1.0f, 0, 116},
    {"systemTest_Battery", kZtsShort, 1, "", 1.0f, 0, 124},
    {"systemTest_Digital", kZtsShort, 1, "", 1.0f, 0, 126},
    {"systemTest_Compass", kZtsShort, 1, "", 1.0f, 0, 128},
    {"systemTest_TemperatureSensor", kZtsShort, 1, "", 1.0f, 0, 130},
    {"systemTest_BtLink", kZtsShort, 1, "", 1.0f, 0, 132},
    {"systemTest_BtRSSI", kZtsShort, 1, "", 1.0f, 0, 134},
    {"systemTest_NoiseLevel", kZtsShort, 9, "", 1.0f, 0, 136},
    {"systemTest_Spare", kZtsByte, 2, "", 1.0f, 0, 154},
    {"systemTest_Time", kZtsTime64, 1, "", 1.0f, 0, 156},
    {"setTime_Status", kZtsByte, 1, "", 1.0f, 0, 164},
    {"setTime_Spare", kZtsByte, 3, "", 1.0f, 0, 165},
    {"setTime_PreviousTime", kZtsTime64, 1, "", 1.0f, 0, 168},
    {"setTime_NewTime", kZtsTime64, 1, "", 1.0f, 0, 176},
    {"spare", kZtsByte, 20, "", 1.0f, 0, 184},
};
// Covers the same 36 bytes as the moving-boat form but splits each two-byte spare, at 2 and at 14,
// into a percentage byte and a one-byte spare. That gives 16 fields instead of 14, and this count
// is enough for LayoutOf to tell the two forms apart.
const TableField kStationTable149[] = {
    {"nFitTypeTop", kZtsByte, 1, "", 1.0f, 0, 0},
    {"nEntireProfileTop", kZtsByte, 1, "", 1.0f, 0, 1},
    {"nPercentageTop", kZtsByte, 1, "", 1.0f, 0, 2},
    {"ExtraSpareTop", kZtsByte, 1, "", 1.0f, 0, 3},
    {"dExponentTop", kZtsFloat, 1, "", 1.0f, 0, 4},
    {"nCellsTop", kZtsLong, 1, "", 1.0f, 0, 8},
    {"nFitTypeBot", kZtsByte, 1, "", 1.0f, 0, 12},
    {"nEntireProfileBot", kZtsByte, 1, "", 1.0f, 0, 13},
    {"nPercentageBot", kZtsByte, 1, "", 1.0f, 0, 14},
    {"ExtraSpareBot", kZtsByte, 1, "", 1.0f, 0, 15},
    {"dExponentBot", kZtsFloat, 1, "", 1.0f, 0, 16},
    {"nCellsBot", kZtsLong, 1, "", 1.0f, 0, 20},
    {"nDiscardType", kZtsByte, 1, "", 1.0f, 0, 24},
    {"ExtraSpare3", kZtsByte, 3, "", 1.0f, 0, 25},
    {"nDiscardCells", kZtsLong, 1, "", 1.0f, 0, 28},
    {"dDiscardPercent", kZtsFloat, 1, "", 1.0f, 0, 32},
};
// Same as the moving-boat form up to SensorOrientation at 48. The last three bytes are one spare
// field here, while the other form has HeadingSource and HdtHeading there, so a heading source can
// be looked up in moving-boat descriptions only. Both records are 52 bytes long, so size does not
// distinguish them.
const TableField kStationTable137[] = {
    {"Temperature", kZtsShort, 1, "C", 0.01f, 0, 0},
    {"Salinity", kZtsWord, 1, "ppt", 0.1f, 0, 2},
    {"Heading", kZtsWord, 1, "deg", 0.01f, 0, 4},
    {"Pitch", kZtsShort, 1, "deg", 0.01f, 0, 6},
    {"Roll", kZtsShort, 1, "deg", 0.01f, 0, 8},
    {"BeamNoiseLevel", kZtsShort, 9, "dBm", 1.0f, 0, 10},
    {"SoundSpeed", kZtsLong, 1, "mm/s", 1.0f, 0, 28},
    {"Pressure", kZtsDword, 1, "mm", 1.0f, 0, 32},
    {"TempSamples", kZtsWord, 1, "", 1.0f, 0, 36},
    {"PressSamples", kZtsWord, 1, "", 1.0f, 0, 38},
    {"CompassSamples", kZtsWord, 1, "", 1.0f, 0, 40},
    {"StdPress", kZtsWord, 1, "mm", 1.0f, 0, 42},
    {"StdHeading", kZtsByte, 1, "deg", 0.1f, 0, 44},
    {"StdPitch", kZtsByte, 1, "deg", 0.1f, 0, 45},
    {"StdRoll", kZtsByte, 1, "deg", 0.1f, 0, 46},
    {"StdTemp", kZtsByte, 1, "C", 0.1f, 0, 47},
    {"SensorOrientation", kZtsChar, 1, "", 1.0f, 0, 48},
    {"Spare1", kZtsByte, 3, "", 1.0f, 0, 49},
};
// From byte 92 on, the fields repeat stationary table 149 in the same order, moved by 92:
// dExponentTop lies at 92 + 4 = 96, and the record ends at 92 + 36 = 128. A change to that group
// has to be made in both arrays to keep them alike. ScreeningDistanceInTNTHMM is a Word while the
// other fields ending in InTNTHMM are 4 bytes wide, so it holds at most 65535.
const TableField kStationTable138[] = {
    {"Active", kZtsLong, 1, "", 1.0f, 0, 0},
    {"IsEdge", kZtsLong, 1, "", 1.0f, 0, 4},
    {"MidLocationInTNTHMM", kZtsLong, 1, "", 1.0f, 0, 8},
    {"SensorDepthInTNTHMM", kZtsDword, 1, "", 1.0f, 0, 12},
    {"SurfaceType", kZtsDword, 1, "", 1.0f, 0, 16},
    {"IceDepthInTNTHMM", kZtsDword, 1, "", 1.0f, 0, 20},
    {"SlushDepthInTNTHMM", kZtsDword, 1, "", 1.0f, 0, 24},
    {"IceThicknessInTNTHMM", kZtsDword, 1, "", 1.0f, 0, 28},
    {"UserWaterDepthInTNTHMM", kZtsDword, 1, "", 1.0f, 0, 32},
    {"VelocityCorrectionFactor", kZtsFloat, 1, "", 1.0f, 0, 36},
    {"StationAvgTime", kZtsLong, 1, "", 1.0f, 0, 40},
    {"StartLocationInTNTHMM", kZtsLong, 1, "", 1.0f, 0, 44},
    {"EndLocationInTNTHMM", kZtsLong, 1, "", 1.0f, 0, 48},
    {"GaugeHeightInTNTHMM", kZtsLong, 1, "", 1.0f, 0, 52},
    {"AuxGaugeHeightInTNTHMM", kZtsLong, 1, "", 1.0f, 0, 56},
    {"GaugeHeightObservationTime", kZtsTime64, 1, "", 1.0f, 0, 60},
    {"EnableCompass", kZtsLong, 1, "", 1.0f, 0, 68},
    {"IsIslandEdge", kZtsLong, 1, "", 1.0f, 0, 72},
    {"ScreeningDistanceInTNTHMM", kZtsWord, 1, "", 1.0f, 0, 76},
    {"StationSampleCount", kZtsWord, 1, "", 1.0f, 0, 78},
    {"StationId", kZtsWord, 1, "", 1.0f, 0, 80},
    {"StationNumber", kZtsWord, 1, "", 1.0f, 0, 82},
    {"IsStationMeasurement", kZtsLong, 1, "", 1.0f, 0, 84},
    {"StationInvalidSamples", kZtsWord, 1, "", 1.0f, 0, 88},
    {"UseGps", kZtsByte, 1, "", 1.0f, 0, 90},
    {"Spare", kZtsByte, 1, "", 1.0f, 0, 91},
    {"nFitTypeTop", kZtsByte, 1, "", 1.0f, 0, 92},
    {"nEntireProfileTop", kZtsByte, 1, "", 1.0f, 0, 93},
    {"nPercentageTop", kZtsByte, 1, "", 1.0f, 0, 94},
    {"ExtraSpareTop", kZtsByte, 1, "", 1.0f, 0, 95},
    {"dExponentTop", kZtsFloat, 1, "", 1.0f, 0, 96},
    {"nCellsTop", kZtsLong, 1, "", 1.0f, 0, 100},
    {"nFitTypeBot", kZtsByte, 1, "", 1.0f, 0, 104},
    {"nEntireProfileBot", kZtsByte, 1, "", 1.0f, 0, 105},
    {"nPercentageBot", kZtsByte, 1, "", 1.0f, 0, 106},
    {"ExtraSpareBot", kZtsByte, 1, "", 1.0f, 0, 107},
    {"dExponentBot", kZtsFloat, 1, "", 1.0f, 0, 108},
    {"nCellsBot", kZtsLong, 1, "", 1.0f, 0, 112},
    {"nDiscardType", kZtsByte, 1, "", 1.0f, 0, 116},
    {"ExtraSpare3", kZtsByte, 3, "", 1.0f, 0, 117},
    {"nDiscardCells", kZtsLong, 1, "", 1.0f, 0, 120},
    {"dDiscardPercent", kZtsFloat, 1, "", 1.0f, 0, 124},
};
// StationDischarge starts at 12 because three floats come before it; with the alignment of a C++
// struct it would move to 16. PercentRatedDischarge is longer than 19 characters and is stored as
// "PercentRatedDischar".
const TableField kStationTable142[] = {
    {"StationMeanSpeed", kZtsFloat, 1, "", 1.0f, 0, 0},
    {"StationDepth", kZtsFloat, 1, "", 1.0f, 0, 4},
    {"StationWidth", kZtsFloat, 1, "", 1.0f, 0, 8},
    {"StationDischarge", kZtsDouble, 1, "", 1.0f, 0, 12},
    {"TotalDischarge", kZtsDouble, 1, "", 1.0f, 0, 20},
    {"PercentRatedDischarge", kZtsFloat, 1, "", 1.0f, 0, 28},
};
// The names are those of table 146, but Vel is four Doubles instead of four Shorts, so it takes 32
// bytes rather than 8 and the row grows from 24 to 48. Fetch a locator for each table instead of
// reusing one for both.
const TableField kStationTable160[] = {
    {"Vel", kZtsDouble, 4, "", 1.0f, 0, 0},
    {"VelStd", kZtsByte, 4, "", 1.0f, 0, 32},
    {"VelCorrelation", kZtsByte, 4, "", 1.0f, 0, 36},
    {"Amp", kZtsShort, 4, "SNR", 1.0f, 0, 40},
};
// Three arrays of 128 elements make up the bulk: VelocityMask takes 128 bytes from 24,
// NormalVelocityInMs 1024 from 152 and Discharge 512 from 1176, so LastGoodCellIndex starts at
// 1688. The same index in each array is read at a different stride of 1, 8 or 4 bytes. Changing
// one array's length moves every field after it as well as the total of 1784.
const TableField kStationTable161[] = {
    {"CellStartInM", kZtsFloat, 1, "", 1.0f, 0, 0},
    {"CellSizeInM", kZtsFloat, 1, "", 1.0f, 0, 4},
    {"SensorDepthInM", kZtsFloat, 1, "", 1.0f, 0, 8},
    {"WaterDepthInM", kZtsFloat, 1, "", 1.0f, 0, 12},
    {"BtDepthInM", kZtsFloat, 1, "", 1.0f, 0, 16},
    {"VbDepthInM", kZtsFloat, 1, "", 1.0f, 0, 20},
    {"VelocityMask", kZtsByte, 128, "", 1.0f, 0, 24},
    {"NormalVelocityInMs", kZtsDouble, 128, "", 1.0f, 0, 152},
    {"Discharge", kZtsFloat, 128, "", 1.0f, 0, 1176},
    {"LastGoodCellIndex", kZtsLong, 1, "", 1.0f, 0, 1688},
    {"ValidCellCount", kZtsLong, 1, "", 1.0f, 0, 1692},
    {"DmgVerticalInM", kZtsFloat, 1, "", 1.0f, 0, 1696},
    {"UtmStart_X", kZtsDouble, 1, "", 1.0f, 0, 1700},
    {"UtmStart_Y", kZtsDouble, 1, "", 1.0f, 0, 1708},
    {"UtmEnd_X", kZtsDouble, 1, "", 1.0f, 0, 1716},
    {"UtmEnd_Y", kZtsDouble, 1, "", 1.0f, 0, 1724},
    {"FirstGoodCellIndex", kZtsLong, 1, "", 1.0f, 0, 1732},
    {"VelocityInMs", kZtsDouble, 4, "", 1.0f, 0, 1736},
    {"TotalInCms", kZtsDouble, 1, "", 1.0f, 0, 1768},
    {"RotatedMeanVelocityInMs", kZtsFloat, 2, "", 1.0f, 0, 1776},
};
// "PcmStats" with the fill bytes of missing values.
const TableField kStationTable163[] = {
    {"Pcm-AvgVoltage", kZtsWord, 1, "V", 0.001f, 0, 0, 0xFF},
    {"Pcm-MinVoltage", kZtsWord, 1, "V", 0.001f, 0, 2, 0xFF},
    {"Base-AvgVoltage", kZtsWord, 1, "V", 0.001f, 0, 4, 0xFF},
    {"Base-MinVoltage", kZtsWord, 1, "V", 0.001f, 0, 6, 0xFF},
    {"Base-Rssi", kZtsShort, 1, "dBm", 1.0f, 0, 8, 0x7F},
    {"Base-State", kZtsWord, 1, "", 1.0f, 0, 10, 0xFF},
};
// Entries that point at a kTable array are shared with the moving-boat list, so editing such an
// array changes both programs' descriptions. Entries with their own array differ in names, sizes
// or fill bytes. Tables 138, 142, 160 and 161 occur in this list only and stand before 162, so
// "CompassExtras" and "PcmStats" have other indices here than in the moving-boat list; look them
// up by id.
const TableSpec kStationTables[] = {
    {130, "DerazUvorad", 48, kTable130, std::size(kTable130)},
    {131, "System", 304, kStationTable131, std::size(kStationTable131)},
    {133, "Survey", 144, kTable133, std::size(kTable133)},
    {132, "Summary", 4, kTable132, std::size(kTable132)},
    {143, "SystemStatus", 9, kTable143, std::size(kTable143)},
    {144, "EdgeStatistics", 44, kTable144, std::size(kTable144)},
    {147, "Screen", 8, kTable147, std::size(kTable147)},
    {150, "ProfileScreen", 128, kTable150, std::size(kTable150)},
    {134, "UserSetup", 204, kStationTable134, std::size(kStationTable134)},
    {149, "ExtrapolationSetup", 36, kStationTable149, std::size(kStationTable149)},
    {135, "AdpProfile", 28, kTable135, std::size(kTable135)},
    {146, "AdpCells", 24, kTable146, std::size(kTable146)},
    {136, "AdpBtrack", 64, kTable136, std::size(kTable136)},
    {141, "Gps", 212, kTable141, std::size(kTable141)},
    {148, "GpsNav", 64, kTable148, std::size(kTable148)},
    {137, "AdpSensors", 52, kStationTable137, std::size(kStationTable137)},
    {139, "DepthSounder", 16, kTable139, std::size(kTable139)},
    {159, "BathDs02", 20, kTable159, std::size(kTable159)},
    {138, "StationSetup", 128, kStationTable138, std::size(kStationTable138)},
    {142, "StationMeasurement", 32, kStationTable142, std::size(kStationTable142)},
    {160, "AdpRiverCells", 48, kStationTable160, std::size(kStationTable160)},
    {161, "MovingResult", 1784, kStationTable161, std::size(kStationTable161)},
    {162, "CompassExtras", 28, kTable162, std::size(kTable162)},
    {163, "PcmStats", 12, kStationTable163, std::size(kStationTable163)},
};

}  // namespace

// The count is written without a test, so the pointer must not be null. The same signature as
// StationTables lets LayoutOf go through both in one loop.
const TableSpec* MeasurementTables(size_t* count) {
    *count = std::size(kTables);
    return kTables;
}

const TableSpec* StationTables(size_t* count) {
    *count = std::size(kStationTables);
    return kStationTables;
}

// Compares ids one after the other and returns a pointer into the given list, or null when no
// entry has the id. Unlike SampleRing::FindTable, it gives the spec itself and no index.
const TableSpec* FindTable(const TableSpec* tables, size_t count, uint16_t tableId) {
    for (size_t t = 0; t < count; ++t) {
        if (tables[t].tableId == tableId) return &tables[t];
    }
    return nullptr;
}

// Begin takes the table's identity, then one field is appended per row, in row order. The offset
// and record size written in the spec are not passed on, so the order and sizes of the rows alone
// decide the layout. A parent id of 0 marks a main record, which is named "Samples"; a sub-table
// is named "SubSample".
void BuildTableDescription(const TableSpec& spec, uint16_t parentId, SampleRecordInfo& info) {
    info.Begin(spec.tableId, spec.name, parentId ? "SubSample" : "Samples", parentId, 0);
    for (size_t i = 0; i < spec.fieldCount; ++i) {
        const TableField& f = spec.fields[i];
        // Strings come first because their size is in stringLength; the general path would pass on
        // the count of 1 and lose the length.
        if (f.type == kZtsFixedString) {
            info.AddStringField(f.name, f.stringLength);
        } else if (f.scale != 1.0f) {
            // The final 0 is the bit width: none of these tables has bit-packed fields. The exact
            // comparison with 1.0f works because unscaled rows hold that very literal.
            info.AddScaledField(f.name, f.units, f.scale, f.type, f.count, 0);
        } else {
            info.AddField(f.name, f.units, f.type, f.count);
        }
        // The add functions used above take no fill byte, so it is set on the field just appended.
        // Base-Rssi has 0x7F, so its missing value is the byte pair 7F 7F; 0xFF would make a Short
        // read as -1, which could be a real level. A fill of 0 leaves the field as it was added.
        if (f.fill != 0) info.fields.back().fill = f.fill;
    }
}

namespace {

// The stored (19-character) name of a laid-down field equals the description's.
bool StoredNameMatches(const SampleField& f, const TableField& laid) {
    // The name array has 20 bytes including the terminator, so the laid-down name is cut to 19
    // before comparing. "UseMeasuredTemperature" becomes "UseMeasuredTemperat" and a shorter name
    // stays whole. Comparing the full name would fail for every long field.
    const std::string laidDown = laid.name;
    return ZtsNamesEqual(f.name, laidDown.substr(0, sizeof f.name - 1).c_str());
}

// The layout of either program that describes the table: same id and record name, and
// every field's stored name matching; else the first with the same id and name.
const TableSpec* LayoutOf(const SampleRecordInfo& info) {
    // Remembers the first layout with the right id and record name, used if no layout matches in
    // full.
    const TableSpec* first = nullptr;
    // The moving-boat list is searched first, so a table whose names agree in both is answered
    // from there. For table 163 the two differ in fill bytes, but that has no effect because only
    // names are taken from the result.
    for (const auto list : {MeasurementTables, StationTables}) {
        size_t n = 0;
        const TableSpec* tables = list(&n);
        for (size_t t = 0; t < n; ++t) {
            const TableSpec& layout = tables[t];
            // The id alone is not enough: a description may use the same number for a table of
            // another name, and must not be given names from this one.
            if (layout.tableId != info.tableId || !ZtsNamesEqual(layout.name, info.recordName))
                continue;
            if (!first) first = &layout;
            // Equal counts are also what keeps the loop below inside info.fields. A table 149 with
            // 16 fields fails here against the 14 of the moving-boat form, which stays as the
            // fallback, and then matches the stationary form.
            bool all = layout.fieldCount == info.fields.size();
            for (size_t i = 0; all && i < layout.fieldCount; ++i)
                all = StoredNameMatches(info.fields[i], layout.fields[i]);
            if (all) return &layout;
        }
    }
    // Null when no layout has this id and name; otherwise a partial match, whose fields the caller
    // must still check one by one.
    return first;
}

}  // namespace

// Pairs fields with the layout by position, not by searching for the name, because two fields of
// table 135 have the same stored name: index 14 gets AmbiguityResolutionType and index 15
// AmbiguityResolutionBeamSetId. The loop stops at the shorter of the two lists, since a fallback
// layout may have another number of fields.
void RestoreWholeFieldNames(SampleRecordInfo& info) {
    const TableSpec* layout = LayoutOf(info);
    // For a table unknown to both programs the whole names stay empty, and lookups go by the
    // stored names.
    if (!layout) return;
    // Every field of the table is given its name, the short ones too: a known whole name
    // never answers to a longer name that merely begins with it.
    for (size_t i = 0; i < info.fields.size() && i < layout->fieldCount; ++i) {
        SampleField& f = info.fields[i];
        // A name the field was built with is kept. The stored name is tested again because a
        // fallback layout may disagree at some positions; those fields keep only their stored name
        // while the others are still restored.
        if (f.wholeName.empty() && StoredNameMatches(f, layout->fields[i]))
            f.wholeName = layout->fields[i].name;
    }
}

namespace {

// Needs at least one spec, as tables[0] is read without a test. Everything after it goes into the
// second list, info.tables, and the list of fixed sub-records stays empty after Clear.
void BuildSampleInfo(const TableSpec* tables, size_t n, SampleInfo& info) {
    info.Clear();
    BuildTableDescription(tables[0], 0, info.main);
    for (size_t i = 1; i < n; ++i) {
        // The description is added empty and then filled in place through back(), which avoids
        // copying its field array.
        info.tables.emplace_back();
        BuildTableDescription(tables[i], kMainSampleTableId, info.tables.back());
    }
    // Must come last, when the main record has its fields: it sets the main total size, which
    // SampleRing uses as the size of a slot's main block.
    info.UpdateSize();
}

}  // namespace

// Replaces whatever info held with the moving-boat description: table 130 as the main record and
// the 19 other tables in list order.
void BuildMeasurementSampleInfo(SampleInfo& info) {
    size_t n = 0;
    const TableSpec* tables = MeasurementTables(&n);
    BuildSampleInfo(tables, n, info);
}

// Does the same for the stationary program, with table 130 as the main record and 23 sub-tables.
// An info from one builder does not fit records of the other, since tables such as 134 differ in
// size, 228 against 204 bytes.
void BuildStationSampleInfo(SampleInfo& info) {
    size_t n = 0;
    const TableSpec* tables = StationTables(&n);
    BuildSampleInfo(tables, n, info);
}

}  // namespace tessaro
