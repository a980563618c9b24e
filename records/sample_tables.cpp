#include "records/sample_tables.h"

#include <iterator>

namespace {

const TableField kTable130[] = {
    {"SampleNumber", kSampleDword, 1, "", 1.0f, 0, 0},
    {"SampleTime", kSampleTime64, 1, "", 1.0f, 0, 4},
    {"ActualSampleTime", kSampleTime64, 1, "", 1.0f, 0, 12},
    {"AdpSampleNumber", kSampleDword, 1, "", 1.0f, 0, 20},
    {"Process", kSampleWord, 1, "", 1.0f, 0, 24},
    {"Step", kSampleWord, 1, "", 1.0f, 0, 26},
    {"Status", kSampleFixedString, 1, "", 1.0f, 20, 28},
};
const TableField kTable131[] = {
    {"SerialNumber", kSampleFixedString, 1, "", 1.0f, 10, 0},
    {"FirmwareVersion", kSampleChar, 1, "", 1.0f, 0, 10},
    {"FirmwareRevision", kSampleChar, 1, "", 1.0f, 0, 11},
    {"NxdcrConfigs", kSampleChar, 1, "", 1.0f, 0, 12},
    {"CompassRevision", kSampleChar, 1, "", 1.0f, 0, 13},
    {"Frequency", kSampleWord, 3, "", 1.0f, 0, 14},
    {"InstrumentMatrix", kSampleLong, 48, "", 1.0f, 0, 20},
    {"EarthMatrix", kSampleLong, 16, "", 1.0f, 0, 212},
    {"RSSIref", kSampleWord, 12, "", 1.0f, 0, 276},
    {"enableKeystep", kSampleByte, 1, "", 1.0f, 0, 300},
    {"enableStationaryMethod", kSampleByte, 1, "", 1.0f, 0, 301},
    {"enableRawOutputVelocity", kSampleByte, 1, "", 1.0f, 0, 302},
    {"enableExternalHeading", kSampleByte, 1, "", 1.0f, 0, 303},
};
const TableField kTable133[] = {
    {"dAreaInM3", kSampleFloat, 1, "m3", 1.0f, 0, 0},
    {"dTopInCms", kSampleFloat, 1, "cm/s", 1.0f, 0, 4},
    {"dMidInCms", kSampleFloat, 1, "cm/s", 1.0f, 0, 8},
    {"dBotInCms", kSampleFloat, 1, "cm/s", 1.0f, 0, 12},
    {"dTotalInCms", kSampleFloat, 1, "cm/s", 1.0f, 0, 16},
    {"dLeftInCms", kSampleFloat, 1, "cm/s", 1.0f, 0, 20},
    {"dRightInCms", kSampleFloat, 1, "cm/s", 1.0f, 0, 24},
    {"pRotatedMeanVelInMs", kSampleFloat, 2, "m/s", 1.0f, 0, 28},
    {"pRotatedTopVelInMs", kSampleFloat, 2, "m/s", 1.0f, 0, 36},
    {"pRotatedMidVelInMs", kSampleFloat, 2, "m/s", 1.0f, 0, 44},
    {"pRotatedBotVelInMs", kSampleFloat, 2, "m/s", 1.0f, 0, 52},
    {"dBoatSpeedInMs", kSampleFloat, 1, "m/s", 1.0f, 0, 60},
    {"dWaterSpeedInMs", kSampleFloat, 1, "m/s", 1.0f, 0, 64},
    {"pMeanFlowVelInMs", kSampleFloat, 2, "m/s", 1.0f, 0, 68},
    {"dMeanFlowAngle", kSampleFloat, 1, "deg", 1.0f, 0, 76},
    {"StartTrackDistInM", kSampleFloat, 1, "m", 1.0f, 0, 80},
    {"EndTrackDistInM", kSampleFloat, 1, "m", 1.0f, 0, 84},
    {"TrackDMGInM", kSampleFloat, 1, "m", 1.0f, 0, 88},
    {"StartPosition", kSampleFloat, 2, "", 1.0f, 0, 92},
    {"EndPosition", kSampleFloat, 2, "", 1.0f, 0, 100},
    {"StartLatitude", kSampleDouble, 1, "", 1.0f, 0, 108},
    {"StartLongitude", kSampleDouble, 1, "", 1.0f, 0, 116},
    {"EndLatitude", kSampleDouble, 1, "", 1.0f, 0, 124},
    {"EndLongitude", kSampleDouble, 1, "", 1.0f, 0, 132},
    {"StartTrackDMGInM", kSampleFloat, 1, "m", 1.0f, 0, 140},
};
const TableField kTable132[] = {
    {"WaterDepth", kSampleLong, 1, "mm", 0.1f, 0, 0},
};
const TableField kTable143[] = {
    {"BatteryVoltage", kSampleByte, 1, "v", 0.1f, 0, 0},
    {"WirelessConnectState", kSampleByte, 1, "", 1.0f, 0, 1},
    {"BtStatus", kSampleByte, 1, "", 1.0f, 0, 2},
    {"DepthStatus", kSampleByte, 1, "", 1.0f, 0, 3},
    {"GpsGgaStatus", kSampleByte, 1, "", 1.0f, 0, 4},
    {"GpsVtgStatus", kSampleByte, 1, "", 1.0f, 0, 5},
    {"SystemStatus", kSampleByte, 1, "", 1.0f, 0, 6},
    {"GoodCells", kSampleByte, 1, "", 1.0f, 0, 7},
    {"LastGoodCellIndex", kSampleChar, 1, "", 1.0f, 0, 8},
};
const TableField kTable144[] = {
    {"SampleNumber", kSampleLong, 1, "", 1.0f, 0, 0},
    {"NavEastInMM", kSampleLong, 1, "mm", 1.0f, 0, 4},
    {"NavNorthInMM", kSampleLong, 1, "mm", 1.0f, 0, 8},
    {"NavUpInMM", kSampleLong, 1, "mm", 1.0f, 0, 12},
    {"NavMaxEastInMM", kSampleLong, 1, "mm", 1.0f, 0, 16},
    {"NavMaxNorthInMM", kSampleLong, 1, "mm", 1.0f, 0, 20},
    {"NavMaxUpInMM", kSampleLong, 1, "mm", 1.0f, 0, 24},
    {"NavMinEastInMM", kSampleLong, 1, "mm", 1.0f, 0, 28},
    {"NavMinNorthInMM", kSampleLong, 1, "mm", 1.0f, 0, 32},
    {"NavMinUpInMM", kSampleLong, 1, "mm", 1.0f, 0, 36},
    {"BtPG", kSampleChar, 1, "", 1.0f, 0, 40},
    {"VbPG", kSampleChar, 1, "", 1.0f, 0, 41},
    {"TwoCellPG", kSampleChar, 1, "", 1.0f, 0, 42},
    {"spare", kSampleByte, 1, "", 1.0f, 0, 43},
};
const TableField kTable147[] = {
    {"VertBeam", kSampleWord, 1, "", 1.0f, 0, 0},
    {"BtDepth", kSampleWord, 1, "", 1.0f, 0, 2},
    {"BtVel", kSampleWord, 1, "", 1.0f, 0, 4},
    {"HPR", kSampleWord, 1, "", 1.0f, 0, 6},
};
const TableField kTable150[] = {
    {"VelocityMask", kSampleByte, 128, "", 1.0f, 0, 0},
};
const TableField kTable134[] = {
    {"AvgInterval", kSampleWord, 1, "", 1.0f, 0, 0},
    {"SamplesPerBurst", kSampleWord, 1, "", 1.0f, 0, 2},
    {"CoordinateSystem", kSampleChar, 1, "", 1.0f, 0, 4},
    {"VelocityReference", kSampleChar, 1, "", 1.0f, 0, 5},
    {"TrackReference", kSampleChar, 1, "", 1.0f, 0, 6},
    {"DepthReference", kSampleChar, 1, "", 1.0f, 0, 7},
    {"TransectAzimuth", kSampleWord, 1, "deg", 0.01f, 0, 8},
    {"UserSalinity", kSampleWord, 1, "ppt", 0.01f, 0, 10},
    {"MagneticDeclination", kSampleLong, 1, "deg", 0.01f, 0, 12},
    {"DistanceToBank1", kSampleFloat, 1, "", 1.0f, 0, 16},
    {"EstimatedQ1", kSampleFloat, 1, "", 1.0f, 0, 20},
    {"EdgeMethod1", kSampleWord, 1, "", 1.0f, 0, 24},
    {"EdgeSpare1", kSampleByte, 2, "", 1.0f, 0, 26},
    {"DistanceToBank2", kSampleFloat, 1, "", 1.0f, 0, 28},
    {"EstimatedQ2", kSampleFloat, 1, "", 1.0f, 0, 32},
    {"EdgeMethod2", kSampleWord, 1, "", 1.0f, 0, 36},
    {"EdgeSpare2", kSampleByte, 2, "", 1.0f, 0, 38},
    {"startEdge", kSampleWord, 1, "", 1.0f, 0, 40},
    {"ScreeningDistance", kSampleWord, 1, "mm", 1.0f, 0, 42},
    {"RatedDischarge", kSampleDouble, 1, "", 1.0f, 0, 44},
    {"disableAutoVelocity", kSampleByte, 1, "", 1.0f, 0, 52},
    {"spare1", kSampleByte, 3, "", 1.0f, 0, 53},
    {"UserTemperature", kSampleLong, 1, "C", 0.01f, 0, 56},
    {"FixedSoundSpeed", kSampleFloat, 1, "", 1.0f, 0, 60},
    {"UseMeasuredTemperature", kSampleByte, 1, "", 1.0f, 0, 64},
    {"UseFixedSoundSpeed", kSampleByte, 1, "", 1.0f, 0, 65},
    {"UseCompositeTracks", kSampleByte, 1, "", 1.0f, 0, 66},
    {"ColorCodeStatus", kSampleByte, 1, "", 1.0f, 0, 67},
    {"compassCal_H", kSampleByte, 1, "", 1.0f, 0, 68},
    {"compassCal_V", kSampleByte, 1, "", 1.0f, 0, 69},
    {"compassCal_Q", kSampleByte, 1, "", 1.0f, 0, 70},
    {"compassCal_Spare1", kSampleByte, 1, "", 1.0f, 0, 71},
    {"compassCal_Spare2", kSampleByte, 16, "", 1.0f, 0, 72},
    {"compassCal_M", kSampleFloat, 1, "", 1.0f, 0, 88},
    {"compassCal_Time", kSampleTime64, 1, "", 1.0f, 0, 92},
    {"systemTest_Battery", kSampleShort, 1, "", 1.0f, 0, 100},
    {"systemTest_Digital", kSampleShort, 1, "", 1.0f, 0, 102},
    {"systemTest_Compass", kSampleShort, 1, "", 1.0f, 0, 104},
    {"systemTest_TemperatureSensor", kSampleShort, 1, "", 1.0f, 0, 106},
    {"systemTest_BtLink", kSampleShort, 1, "", 1.0f, 0, 108},
    {"systemTest_BtRSSI", kSampleShort, 1, "", 1.0f, 0, 110},
    {"systemTest_NoiseLevel", kSampleShort, 9, "", 1.0f, 0, 112},
    {"systemTest_Spare", kSampleByte, 2, "", 1.0f, 0, 130},
    {"systemTest_Time", kSampleTime64, 1, "", 1.0f, 0, 132},
    {"setTime_Status", kSampleByte, 1, "", 1.0f, 0, 140},
    {"setTime_Spare", kSampleByte, 3, "", 1.0f, 0, 141},
    {"setTime_PreviousTime", kSampleTime64, 1, "", 1.0f, 0, 144},
    {"setTime_NewTime", kSampleTime64, 1, "", 1.0f, 0, 152},
    {"spare", kSampleByte, 24, "", 1.0f, 0, 160},
    {"HeadingCorrection", kSampleLong, 1, "deg", 0.01f, 0, 184},
    {"GpsApplication", kSampleByte, 1, "", 1.0f, 0, 188},
    {"GpsConnectedStatus", kSampleByte, 1, "", 1.0f, 0, 189},
    {"MeasurementMethodStatus", kSampleByte, 1, "", 1.0f, 0, 190},
    {"spare2", kSampleByte, 1, "", 1.0f, 0, 191},
    {"HdtHeadingCorrection", kSampleLong, 1, "deg", 0.01f, 0, 192},
    {"OffsetX", kSampleLong, 1, "mm", 1.0f, 0, 196},
    {"OffsetY", kSampleLong, 1, "mm", 1.0f, 0, 200},
    {"StartGaugeHeight", kSampleLong, 1, "mm", 0.1f, 0, 204},
    {"EndGaugeHeight", kSampleLong, 1, "mm", 0.1f, 0, 208},
    {"StartGaugeHeightObservationTime", kSampleTime64, 1, "", 1.0f, 0, 212},
    {"EndGaugeHeightObservationTime", kSampleTime64, 1, "", 1.0f, 0, 220},
};
const TableField kTable149[] = {
    {"nFitTypeTop", kSampleByte, 1, "", 1.0f, 0, 0},
    {"nEntireProfileTop", kSampleByte, 1, "", 1.0f, 0, 1},
    {"ExtraSpare2Top", kSampleByte, 2, "", 1.0f, 0, 2},
    {"dExponentTop", kSampleFloat, 1, "", 1.0f, 0, 4},
    {"nCellsTop", kSampleLong, 1, "", 1.0f, 0, 8},
    {"nFitTypeBot", kSampleByte, 1, "", 1.0f, 0, 12},
    {"nEntireProfileBot", kSampleByte, 1, "", 1.0f, 0, 13},
    {"ExtraSpare2Bot", kSampleByte, 2, "", 1.0f, 0, 14},
    {"dExponentBot", kSampleFloat, 1, "", 1.0f, 0, 16},
    {"nCellsBot", kSampleLong, 1, "", 1.0f, 0, 20},
    {"nDiscardType", kSampleByte, 1, "", 1.0f, 0, 24},
    {"ExtraSpare3", kSampleByte, 3, "", 1.0f, 0, 25},
    {"nDiscardCells", kSampleLong, 1, "", 1.0f, 0, 28},
    {"dDiscardPercent", kSampleFloat, 1, "", 1.0f, 0, 32},
};
const TableField kTable135[] = {
    {"Nbeams", kSampleByte, 1, "", 1.0f, 0, 0},
    {"TransducerType", kSampleByte, 1, "", 1.0f, 0, 1},
    {"CoordSystem", kSampleByte, 1, "", 1.0f, 0, 2},
    {"Ncells", kSampleByte, 1, "", 1.0f, 0, 3},
    {"TransducerDepth", kSampleWord, 1, "mm", 1.0f, 0, 4},
    {"Npings", kSampleWord, 1, "", 1.0f, 0, 6},
    {"TransmitLength", kSampleWord, 1, "mm", 1.0f, 0, 8},
    {"BlankDistance", kSampleWord, 1, "mm", 1.0f, 0, 10},
    {"CellSize", kSampleWord, 1, "mm", 1.0f, 0, 12},
    {"VelUnits", kSampleByte, 1, "", 1.0f, 0, 14},
    {"AmpUnits", kSampleByte, 1, "", 1.0f, 0, 15},
    {"CellStart", kSampleDword, 1, "mm", 1.0f, 0, 16},
    {"AmbiguityVelocity", kSampleLong, 1, "mm/s", 0.01f, 0, 20},
    {"VelocityProfileType", kSampleByte, 1, "", 1.0f, 0, 24},
    {"AmbiguityResolutionType", kSampleByte, 1, "", 1.0f, 0, 25},
    {"AmbiguityResolutionBeamSetId", kSampleByte, 1, "", 1.0f, 0, 26},
    {"Spare", kSampleByte, 1, "", 1.0f, 0, 27},
};
const TableField kTable146[] = {
    {"Vel", kSampleShort, 4, "", 1.0f, 0, 0},
    {"VelStd", kSampleByte, 4, "", 1.0f, 0, 8},
    {"VelCorrelation", kSampleByte, 4, "", 1.0f, 0, 12},
    {"Amp", kSampleShort, 4, "SNR", 1.0f, 0, 16},
};
const TableField kTable136[] = {
    {"Nbeams", kSampleChar, 1, "", 1.0f, 0, 0},
    {"TransducerType", kSampleChar, 1, "", 1.0f, 0, 1},
    {"Npings", kSampleByte, 1, "", 1.0f, 0, 2},
    {"GoodPings", kSampleByte, 1, "", 1.0f, 0, 3},
    {"CoordSystem", kSampleChar, 1, "", 1.0f, 0, 4},
    {"RangeUnits", kSampleByte, 1, "", 1.0f, 0, 5},
    {"VelUnits", kSampleByte, 1, "", 1.0f, 0, 6},
    {"AmpUnits", kSampleByte, 1, "", 1.0f, 0, 7},
    {"BeamRange", kSampleDword, 4, "", 1.0f, 0, 8},
    {"RangeStd", kSampleByte, 4, "", 1.0f, 0, 24},
    {"Vel", kSampleShort, 4, "", 1.0f, 0, 28},
    {"VelStd", kSampleByte, 4, "", 1.0f, 0, 36},
    {"Contrast", kSampleShort, 4, "", 1.0f, 0, 40},
    {"Strength", kSampleShort, 4, "SNR", 1.0f, 0, 48},
    {"Recovered", kSampleByte, 4, "%", 1.0f, 0, 56},
    {"Range", kSampleDword, 1, "", 1.0f, 0, 60},
};
const TableField kTable141[] = {
    {"GgaValid", kSampleLong, 1, "", 1.0f, 0, 0},
    {"GgaSystemTimeStamp", kSampleTime64, 1, "", 1.0f, 0, 4},
    {"GgaUtcTimeOfDay", kSampleLong, 1, "", 1.0f, 0, 12},
    {"GgaLatitude", kSampleDouble, 1, "", 1.0f, 0, 16},
    {"GgaNs", kSampleLong, 1, "", 1.0f, 0, 24},
    {"GgaLongtitude", kSampleDouble, 1, "", 1.0f, 0, 28},
    {"GgaEw", kSampleLong, 1, "", 1.0f, 0, 36},
    {"GgaFixQuality", kSampleLong, 1, "", 1.0f, 0, 40},
    {"GgaSateliteCount", kSampleLong, 1, "", 1.0f, 0, 44},
    {"GgaHorizDilution", kSampleFloat, 1, "", 1.0f, 0, 48},
    {"GgaAltitude", kSampleFloat, 1, "", 1.0f, 0, 52},
    {"GgaAltUnit", kSampleLong, 1, "", 1.0f, 0, 56},
    {"GgaHeightOfGeoid", kSampleFloat, 1, "", 1.0f, 0, 60},
    {"GgaHeightUnit", kSampleLong, 1, "", 1.0f, 0, 64},
    {"GgaDiffAge", kSampleFloat, 1, "", 1.0f, 0, 68},
    {"GgaDiffStationID", kSampleLong, 1, "", 1.0f, 0, 72},
    {"VtgValid", kSampleLong, 1, "", 1.0f, 0, 76},
    {"VtgSystemTimeStamp", kSampleTime64, 1, "", 1.0f, 0, 80},
    {"VtgTrackMadeGoodA", kSampleFloat, 1, "", 1.0f, 0, 88},
    {"VtgTmgRefA", kSampleLong, 1, "", 1.0f, 0, 92},
    {"VtgTrackMadeGoodB", kSampleFloat, 1, "", 1.0f, 0, 96},
    {"VtgTmgRefB", kSampleLong, 1, "", 1.0f, 0, 100},
    {"VtgSpeedOverGroundA", kSampleFloat, 1, "", 1.0f, 0, 104},
    {"VtgSogUnitsA", kSampleLong, 1, "", 1.0f, 0, 108},
    {"VtgSpeedOverGroundB", kSampleFloat, 1, "", 1.0f, 0, 112},
    {"VtgSogUnitsB", kSampleLong, 1, "", 1.0f, 0, 116},
    {"VtgActiveModeInd", kSampleLong, 1, "", 1.0f, 0, 120},
    {"SystemTimeStampStart", kSampleTime64, 1, "", 1.0f, 0, 124},
    {"UtcStart", kSampleLong, 1, "", 1.0f, 0, 132},
    {"LatitudeStart", kSampleDouble, 1, "", 1.0f, 0, 136},
    {"LongitudeStart", kSampleDouble, 1, "", 1.0f, 0, 144},
    {"SystemTimeStampEnd", kSampleTime64, 1, "", 1.0f, 0, 152},
    {"UtcEnd", kSampleLong, 1, "", 1.0f, 0, 160},
    {"LatitudeEnd", kSampleDouble, 1, "", 1.0f, 0, 164},
    {"LongitudeEnd", kSampleDouble, 1, "", 1.0f, 0, 172},
    {"GsvSatInView", kSampleLong, 1, "", 1.0f, 0, 180},
    {"RmcMagVarDeg", kSampleFloat, 1, "", 1.0f, 0, 184},
    {"dUtcStart", kSampleDouble, 1, "", 1.0f, 0, 188},
    {"dUtcEnd", kSampleDouble, 1, "", 1.0f, 0, 196},
    {"dUtcDiffTime", kSampleDouble, 1, "", 1.0f, 0, 204},
};
const TableField kTable148[] = {
    {"VtgTimeStamp", kSampleTime64, 1, "", 1.0f, 0, 0},
    {"VtgTmgTrue", kSampleFloat, 1, "deg", 1.0f, 0, 8},
    {"VtgTmgMag", kSampleFloat, 1, "deg", 1.0f, 0, 12},
    {"VtgSogMPS", kSampleFloat, 1, "km/s", 1.0f, 0, 16},
    {"VtgMode", kSampleLong, 1, "", 1.0f, 0, 20},
    {"GgaTimeStamp", kSampleTime64, 1, "", 1.0f, 0, 24},
    {"GgaLatitude", kSampleDouble, 1, "deg", 1.0f, 0, 32},
    {"GgaLongitude", kSampleDouble, 1, "deg", 1.0f, 0, 40},
    {"GgaQuality", kSampleLong, 1, "", 1.0f, 0, 48},
    {"GgaAltitude", kSampleFloat, 1, "m", 1.0f, 0, 52},
    {"GgaUtcTime", kSampleDouble, 1, "", 1.0f, 0, 56},
};
const TableField kTable137[] = {
    {"Temperature", kSampleShort, 1, "C", 0.01f, 0, 0},
    {"Salinity", kSampleWord, 1, "ppt", 0.1f, 0, 2},
    {"Heading", kSampleWord, 1, "deg", 0.01f, 0, 4},
    {"Pitch", kSampleShort, 1, "deg", 0.01f, 0, 6},
    {"Roll", kSampleShort, 1, "deg", 0.01f, 0, 8},
    {"BeamNoiseLevel", kSampleShort, 9, "dBm", 1.0f, 0, 10},
    {"SoundSpeed", kSampleLong, 1, "mm/s", 1.0f, 0, 28},
    {"Pressure", kSampleDword, 1, "mm", 1.0f, 0, 32},
    {"TempSamples", kSampleWord, 1, "", 1.0f, 0, 36},
    {"PressSamples", kSampleWord, 1, "", 1.0f, 0, 38},
    {"CompassSamples", kSampleWord, 1, "", 1.0f, 0, 40},
    {"StdPress", kSampleWord, 1, "mm", 1.0f, 0, 42},
    {"StdHeading", kSampleByte, 1, "deg", 0.1f, 0, 44},
    {"StdPitch", kSampleByte, 1, "deg", 0.1f, 0, 45},
    {"StdRoll", kSampleByte, 1, "deg", 0.1f, 0, 46},
    {"StdTemp", kSampleByte, 1, "C", 0.1f, 0, 47},
    {"SensorOrientation", kSampleChar, 1, "", 1.0f, 0, 48},
    {"HeadingSource", kSampleByte, 1, "", 1.0f, 0, 49},
    {"HdtHeading", kSampleWord, 1, "", 1.0f, 0, 50},
};
const TableField kTable139[] = {
    {"TransducerType", kSampleChar, 1, "", 1.0f, 0, 0},
    {"Npings", kSampleByte, 1, "", 1.0f, 0, 1},
    {"GoodPings", kSampleByte, 1, "", 1.0f, 0, 2},
    {"RangeUnits", kSampleByte, 1, "", 1.0f, 0, 3},
    {"Range", kSampleDword, 1, "", 1.0f, 0, 4},
    {"RangeStd", kSampleWord, 1, "", 1.0f, 0, 8},
    {"Contrast", kSampleShort, 1, "", 1.0f, 0, 10},
    {"Strength", kSampleShort, 1, "SNR", 1.0f, 0, 12},
    {"AmpUnits", kSampleByte, 1, "", 1.0f, 0, 14},
    {"Spare1", kSampleByte, 1, "", 1.0f, 0, 15},
};
const TableField kTable159[] = {
    {"TransducerType", kSampleChar, 1, "", 1.0f, 0, 0},
    {"Npings", kSampleByte, 1, "", 1.0f, 0, 1},
    {"GoodPings", kSampleByte, 1, "", 1.0f, 0, 2},
    {"RangeUnits", kSampleByte, 1, "", 1.0f, 0, 3},
    {"Range", kSampleDword, 1, "", 1.0f, 0, 4},
    {"RangeStd", kSampleWord, 1, "", 1.0f, 0, 8},
    {"Contrast", kSampleShort, 1, "", 1.0f, 0, 10},
    {"Strength", kSampleShort, 1, "SNR", 1.0f, 0, 12},
    {"AmpUnits", kSampleByte, 1, "", 1.0f, 0, 14},
    {"VelUnits", kSampleByte, 1, "", 1.0f, 0, 15},
    {"Vel", kSampleShort, 1, "", 1.0f, 0, 16},
    {"VelStd", kSampleByte, 1, "", 1.0f, 0, 18},
    {"Spare1", kSampleByte, 1, "", 1.0f, 0, 19},
};
const TableField kTable162[] = {
    {"MagError", kSampleFloat, 1, "", 1.0f, 0, 0},
    {"Temperature", kSampleShort, 1, "C", 1.0f, 0, 4},
    {"AccX", kSampleShort, 1, "", 1.0f, 0, 6},
    {"AccY", kSampleShort, 1, "", 1.0f, 0, 8},
    {"AccZ", kSampleShort, 1, "", 1.0f, 0, 10},
    {"MagX", kSampleShort, 1, "", 1.0f, 0, 12},
    {"MagY", kSampleShort, 1, "", 1.0f, 0, 14},
    {"MagZ", kSampleShort, 1, "", 1.0f, 0, 16},
    {"MagFlux", kSampleShort, 1, "", 1.0f, 0, 18},
    {"PitchLimitL", kSampleShort, 1, "deg", 1.0f, 0, 20},
    {"PitchLimitH", kSampleShort, 1, "deg", 1.0f, 0, 22},
    {"RollLimitL", kSampleShort, 1, "deg", 1.0f, 0, 24},
    {"RollLimitH", kSampleShort, 1, "deg", 1.0f, 0, 26},
};
const TableField kTable163[] = {
    {"Pcm-AvgVoltage", kSampleWord, 1, "V", 0.001f, 0, 0},
    {"Pcm-MinVoltage", kSampleWord, 1, "V", 0.001f, 0, 2},
    {"Base-AvgVoltage", kSampleWord, 1, "V", 0.001f, 0, 4},
    {"Base-MinVoltage", kSampleWord, 1, "V", 0.001f, 0, 6},
    {"Base-Rssi", kSampleShort, 1, "dBm", 1.0f, 0, 8},
    {"Base-State", kSampleWord, 1, "", 1.0f, 0, 10},
};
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

}  // namespace

const TableSpec* MeasurementTables(size_t* count) {
    *count = std::size(kTables);
    return kTables;
}

void BuildTableDescription(const TableSpec& spec, uint16_t parentId, SampleRecordInfo& info) {
    info.Begin(spec.tableId, spec.name, parentId ? "SubSample" : "Samples", parentId, 0);
    for (size_t i = 0; i < spec.fieldCount; ++i) {
        const TableField& f = spec.fields[i];
        if (f.type == kSampleFixedString) {
            info.AddStringField(f.name, f.stringLength);
        } else if (f.scale != 1.0f) {
            info.AddScaledField(f.name, f.units, f.scale, f.type, f.count, 0);
        } else {
            info.AddField(f.name, f.units, f.type, f.count);
        }
    }
}

void BuildMeasurementSampleInfo(SampleInfo& info) {
    info.Clear();
    size_t n = 0;
    const TableSpec* tables = MeasurementTables(&n);
    BuildTableDescription(tables[0], 0, info.main);
    for (size_t i = 1; i < n; ++i) {
        info.tables.emplace_back();
        BuildTableDescription(tables[i], kMainSampleTableId, info.tables.back());
    }
    info.UpdateSize();
}
