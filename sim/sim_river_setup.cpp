/*
 * Describes the layout of a river set-up record, fills such a record from a simulated river, and
 * copies a record's values back into a sample. Going out, the layout and the bytes are built
 * together and placed in the simulator's configuration under one name. Coming back, a record is
 * read through the definition passed with it and overwrites the matching fields of the sample's
 * set-up blocks. Both directions find fields by their path text, so member names must agree
 * between the definition, the writer and the reader. They also convert between the record's
 * degrees and metres and the scaled integers of the blocks.
 */
#include "sim/sim_river_setup.h"

#include <cmath>
#include <cstring>

#include "processing/discharge.h"
#include "processing/sample_blocks.h"
#include "processing/sample_status_blocks.h"
#include "records/zts_record.h"
#include "sim/sim_instrument.h"

namespace tessaro::sim {

namespace {

// Serves as the structure's own name and as the key of both configuration entries, which keeps the
// definition and its variable paired.
constexpr const char* kSetupName = "RiverUserSetup";

// Each call builds a new object because the parent takes it over through a unique_ptr; Top and
// Bottom therefore call this twice instead of sharing one.
std::unique_ptr<ZtsStructureDef> FitDefinition() {
    auto fit = std::make_unique<ZtsStructureDef>();
    fit->Begin("riverExtrapolationFit");
    fit->AddMember("nFitType", kZtsByte);
    fit->AddMember("nEntireProfile", kZtsByte);
    fit->AddMember("nPercentage", kZtsByte);
    fit->AddMember("dExponent", kZtsFloat);
    fit->AddMember("nCells", kZtsLong);
    fit->UpdateSize();
    return fit;
}

// Describes one element of the two-element Edges array; the fields are then addressed by index, as
// in Edges[0].Method.
std::unique_ptr<ZtsStructureDef> EdgeDefinition() {
    auto edge = std::make_unique<ZtsStructureDef>();
    edge->Begin("riverEdge");
    edge->AddMember("DistanceToBank", kZtsFloat, "m");
    edge->AddMember("EstimatedQ", kZtsFloat, "m3/s");
    edge->AddMember("Method", kZtsWord);
    edge->AddMember("EdgeProfiles", kZtsByte);
    edge->AddMember("ShowEdgeDialog", kZtsByte);
    edge->UpdateSize();
    return edge;
}

}  // namespace

// Built from the inside out: the nested structures get their members and their size before the
// outer one takes them. Renaming a member here means changing the same path in
// SimRiverUserSetupBytes and CarryRiverUserSetup as well.
std::unique_ptr<ZtsStructureDef> SimRiverUserSetupDefinition() {
    auto extrapolation = std::make_unique<ZtsStructureDef>();
    extrapolation->Begin("riverExtrapolationSettings");
    extrapolation->AddMemberDef("Top", FitDefinition());
    extrapolation->AddMemberDef("Bottom", FitDefinition());
    extrapolation->AddMember("nDiscardType", kZtsByte);
    extrapolation->AddMember("nDiscardCells", kZtsLong);
    extrapolation->AddMember("dDiscardPercent", kZtsFloat);
    extrapolation->UpdateSize();

    auto s = std::make_unique<ZtsStructureDef>();
    s->Begin(kSetupName);
    s->AddMember("startEdge", kZtsWord);
    s->AddMember("magneticDeclination", kZtsFloat, "deg");
    s->AddMember("transectAzimuth", kZtsFloat, "deg");
    s->AddMember("coordinateSystem", kZtsWord);
    s->AddMember("trackReference", kZtsWord);
    s->AddMember("velocityReference", kZtsWord);
    s->AddMember("depthReference", kZtsWord);
    s->AddMember("userSalinity", kZtsFloat, "ppt");
    s->AddMember("sensorDepth", kZtsFloat, "m");
    s->AddMember("screeningDistance", kZtsFloat, "m");
    s->AddArrayOf("Edges", EdgeDefinition(), 2);
    s->AddMember("RatedDischarge", kZtsDouble, "m3/s");
    // The move hands the nested definition to the outer one, so extrapolation must not be used
    // after this line.
    s->AddMemberDef("riverExtrapolationSettings", std::move(extrapolation));
    s->AddMember("MeasurementQuality", kZtsByte);
    s->AddMember("disableAutoVelocity", kZtsByte);
    s->AddMember("userTemperature", kZtsFloat, "C");
    s->AddMember("fixedSoundSpeed", kZtsFloat, "m/s");
    s->AddMember("useMeasuredTemperature", kZtsByte);
    s->AddMember("useFixedSoundSpeed", kZtsByte);
    s->AddMember("useCompositeTracks", kZtsByte);
    s->AddMember("headingSource", kZtsByte);
    s->AddMember("headingCorrection", kZtsFloat, "deg");
    s->AddMember("gpsApplication", kZtsByte);
    s->AddMember("gpsConnectedStatus", kZtsByte);
    s->AddMember("measurementMethodStatus", kZtsByte);
    s->AddMember("ColorCodeStatus", kZtsByte);
    s->AddMember("hdtHeadingCorrection", kZtsFloat, "deg");
    s->AddMember("offsetX", kZtsFloat, "m");
    s->AddMember("offsetY", kZtsFloat, "m");
    s->AddMember("startGaugeHeight", kZtsLong);
    s->AddMember("endGaugeHeight", kZtsLong);
    s->AddMember("startGaugeHeightObservationTime", kZtsTime64);
    s->AddMember("endGaugeHeightObservationTime", kZtsTime64);
    s->UpdateSize();
    return s;
}

// Takes the values from a generated sample instead of working them out again from the
// configuration, so the record agrees with what the samples carry. The definition must have the
// member names of SimRiverUserSetupDefinition.
std::vector<uint8_t> SimRiverUserSetupBytes(const ZtsStructureDef& definition,
                                            const SimRiverModel& river) {
    // The set-up the first sample of the river's first transect carries.
    const bool fromLeft = river.Config().startLeft;
    // The null generator keeps this extra sample from drawing on any noise sequence. front() needs
    // the transect to hold at least one state; the temporary vector lives until Sample returns.
    const SampleData sample = river.Sample(1, river.Transect(fromLeft).front(), fromLeft, nullptr);
    const auto u = LoadBlock<SampleUserSetupBlock>(sample.userSetup);
    ExtrapolationSettings x{};
    std::memcpy(&x, sample.extrapolationSetup, sizeof x);

    // Starting from zeros gives every member not set below a defined value, for example
    // MeasurementQuality and the gauge heights. The record takes a 16-bit length, so the
    // definition must stay within 65535 bytes.
    std::vector<uint8_t> bytes(definition.size, 0);
    ZtsRecord r(&definition, bytes.data(), uint16_t(bytes.size()));
    r.SetFieldWord("startEdge", nullptr, u.startEdge);
    // The block holds angles, salinity and temperature as whole hundredths: 1250 becomes 12.5
    // degrees.
    r.SetFieldFloat("magneticDeclination", "deg", float(u.magneticDeclination * 0.01));
    r.SetFieldFloat("transectAzimuth", "deg", float(u.transectAzimuth * 0.01));
    r.SetFieldWord("coordinateSystem", nullptr, uint16_t(u.coordinateSystem));
    r.SetFieldWord("trackReference", nullptr, uint16_t(u.trackReference));
    r.SetFieldWord("velocityReference", nullptr, uint16_t(u.velocityReference));
    r.SetFieldWord("depthReference", nullptr, uint16_t(u.depthReference));
    r.SetFieldFloat("userSalinity", "ppt", float(u.userSalinity * 0.01));
    // Comes from the river's configuration, already in metres, while the screening distance on the
    // next line is scaled from the block's thousandths: 250 becomes 0.25 m.
    r.SetFieldFloat("sensorDepth", "m", float(river.Config().transducerDepth));
    r.SetFieldFloat("screeningDistance", "m", float(u.screeningDistance * 0.001));
    // Index 0 in the record pairs with the block's fields ending in 1, and index 1 with those
    // ending in 2; CarryRiverUserSetup uses the same pairing.
    r.SetFieldFloat("Edges[0].DistanceToBank", "m", u.distanceToBank1);
    r.SetFieldFloat("Edges[0].EstimatedQ", "m3/s", u.estimatedQ1);
    r.SetFieldWord("Edges[0].Method", nullptr, u.edgeMethod1);
    r.SetFieldFloat("Edges[1].DistanceToBank", "m", u.distanceToBank2);
    r.SetFieldFloat("Edges[1].EstimatedQ", "m3/s", u.estimatedQ2);
    r.SetFieldWord("Edges[1].Method", nullptr, u.edgeMethod2);
    r.SetFieldDouble("RatedDischarge", "m3/s", u.ratedDischarge);
    // Each prefix ends in a dot so that adding a member name gives the full path, such as
    // riverExtrapolationSettings.Top.nFitType.
    const struct {
        const char* name;
        const SetupExtrapolationFit& fit;
    } fits[] = {{"riverExtrapolationSettings.Top.", x.top},
                {"riverExtrapolationSettings.Bottom.", x.bottom}};
    for (const auto& f : fits) {
        const std::string at = f.name;
        r.SetFieldByte((at + "nFitType").c_str(), nullptr, f.fit.fitType);
        r.SetFieldByte((at + "nEntireProfile").c_str(), nullptr, f.fit.entireProfile);
        r.SetFieldByte((at + "nPercentage").c_str(), nullptr, f.fit.percentage);
        r.SetFieldFloat((at + "dExponent").c_str(), nullptr, f.fit.exponent);
        r.SetFieldLong((at + "nCells").c_str(), nullptr, f.fit.cells);
    }
    r.SetFieldByte("riverExtrapolationSettings.nDiscardType", nullptr, x.discardType);
    r.SetFieldLong("riverExtrapolationSettings.nDiscardCells", nullptr, x.discardCells);
    r.SetFieldFloat("riverExtrapolationSettings.dDiscardPercent", nullptr, x.discardPercent);
    r.SetFieldByte("disableAutoVelocity", nullptr, u.disableAutoVelocity);
    r.SetFieldFloat("userTemperature", "C", float(u.userTemperature * 0.01));
    r.SetFieldFloat("fixedSoundSpeed", "m/s", u.fixedSoundSpeed);
    r.SetFieldByte("useMeasuredTemperature", nullptr, u.useMeasuredTemperature);
    r.SetFieldByte("useFixedSoundSpeed", nullptr, u.useFixedSoundSpeed);
    r.SetFieldByte("useCompositeTracks", nullptr, u.useCompositeTracks);
    // The heading source is taken from the sample's sensor block, not from the user set-up block
    // that supplies the fields around it.
    const auto sensors = LoadBlock<SampleSensorsBlock>(sample.adpSensors);
    r.SetFieldByte("headingSource", nullptr, uint8_t(sensors.headingSource));
    r.SetFieldFloat("headingCorrection", "deg", float(u.headingCorrection * 0.01));
    return bytes;
}

// Assigning through the key replaces an entry already stored under that name. One definition
// object serves both the encoded layout and the bytes, so their sizes match.
void AddRiverUserSetup(SimConfig& config, const SimRiverModel& river) {
    const auto definition = SimRiverUserSetupDefinition();
    config.structureItems[kSetupName] = EncodeDefinitionItem(*definition);
    config.variables[kSetupName] =
        SimVariable{kZtsCustomData, SimRiverUserSetupBytes(*definition, river)};
}

// Returns false with the sample untouched when the byte count differs from the definition's size.
// Otherwise it overwrites the fields assigned below, even where the record has no usable value for
// them, and returns true.
bool CarryRiverUserSetup(const ZtsStructureDef& definition, const std::vector<uint8_t>& bytes,
                         SampleData& sample) {
    if (bytes.size() != definition.size) return false;
    // The record works on a mutable buffer and the input is const, hence the copy. It has to
    // outlive r and the lambdas that read through r.
    std::vector<uint8_t> copy = bytes;
    ZtsRecord r(&definition, copy.data(), uint16_t(copy.size()));
    // A field that cannot be read, is marked as no data, or is infinite or not a number counts as
    // 0. The finite test comes before any rounding because lround has no defined result for such
    // values.
    const auto number = [&](const std::string& path, const char* units) {
        ZtsValue v;
        if (!r.GetField(path.c_str(), units, v) || v.IsNoData()) return 0.0;
        const double x = v.ToDouble();
        return std::isfinite(x) ? x : 0.0;
    };
    const auto whole = [&](const std::string& path) { return std::lround(number(path, nullptr)); };
    // Rounds instead of truncating because a float seldom holds a decimal exactly: 0.29 is stored
    // as about 0.28999999, which times 100 must give 29, not 28.
    const auto hundredths = [&](const std::string& path, const char* units) {
        return std::lround(number(path, units) * 100);
    };
    // Loading the present block first keeps the fields that are not assigned below when the whole
    // block is stored again.
    auto u = LoadBlock<SampleUserSetupBlock>(sample.userSetup);
    u.startEdge = uint16_t(whole("startEdge"));
    u.magneticDeclination = int32_t(hundredths("magneticDeclination", "deg"));
    // An unsigned 16-bit count of hundredths covers 0 to 655.35 degrees, so a full circle fits:
    // 359.99 becomes 35999.
    u.transectAzimuth = uint16_t(hundredths("transectAzimuth", "deg"));
    u.coordinateSystem = int8_t(whole("coordinateSystem"));
    u.trackReference = int8_t(whole("trackReference"));
    u.velocityReference = int8_t(whole("velocityReference"));
    u.depthReference = int8_t(whole("depthReference"));
    u.userSalinity = uint16_t(hundredths("userSalinity", "ppt"));
    // Stored in thousandths of a metre, so 16 bits reach 65.535 m; the offsets further down use
    // the same scale in signed 32 bits.
    u.screeningDistance = uint16_t(std::lround(number("screeningDistance", "m") * 1000));
    u.distanceToBank1 = float(number("Edges[0].DistanceToBank", "m"));
    u.estimatedQ1 = float(number("Edges[0].EstimatedQ", "m3/s"));
    u.edgeMethod1 = uint16_t(whole("Edges[0].Method"));
    u.distanceToBank2 = float(number("Edges[1].DistanceToBank", "m"));
    u.estimatedQ2 = float(number("Edges[1].EstimatedQ", "m3/s"));
    u.edgeMethod2 = uint16_t(whole("Edges[1].Method"));
    u.ratedDischarge = number("RatedDischarge", "m3/s");
    u.disableAutoVelocity = uint8_t(whole("disableAutoVelocity"));
    u.userTemperature = int32_t(hundredths("userTemperature", "C"));
    u.fixedSoundSpeed = float(number("fixedSoundSpeed", "m/s"));
    u.useMeasuredTemperature = uint8_t(whole("useMeasuredTemperature"));
    u.useFixedSoundSpeed = uint8_t(whole("useFixedSoundSpeed"));
    u.useCompositeTracks = uint8_t(whole("useCompositeTracks"));
    u.headingCorrection = int32_t(hundredths("headingCorrection", "deg"));
    u.hdtHeadingCorrection = int32_t(hundredths("hdtHeadingCorrection", "deg"));
    u.offsetX = int32_t(std::lround(number("offsetX", "m") * 1000));
    u.offsetY = int32_t(std::lround(number("offsetY", "m") * 1000));
    StoreBlock(u, sample.userSetup);

    ExtrapolationSettings x{};
    std::memcpy(&x, sample.extrapolationSetup, sizeof x);
    // The const covers the table, not the fits its references point to: assignments in the loop
    // land in x, which the last memcpy puts back into the sample.
    const struct {
        const char* name;
        SetupExtrapolationFit& fit;
    } fits[] = {{"riverExtrapolationSettings.Top.", x.top},
                {"riverExtrapolationSettings.Bottom.", x.bottom}};
    for (const auto& f : fits) {
        const std::string at = f.name;
        f.fit.fitType = uint8_t(whole(at + "nFitType"));
        f.fit.entireProfile = uint8_t(whole(at + "nEntireProfile"));
        f.fit.percentage = uint8_t(whole(at + "nPercentage"));
        f.fit.exponent = float(number(at + "dExponent", nullptr));
        f.fit.cells = int32_t(whole(at + "nCells"));
    }
    x.discardType = uint8_t(whole("riverExtrapolationSettings.nDiscardType"));
    x.discardCells = int32_t(whole("riverExtrapolationSettings.nDiscardCells"));
    x.discardPercent = float(number("riverExtrapolationSettings.dDiscardPercent", nullptr));
    std::memcpy(sample.extrapolationSetup, &x, sizeof x);
    return true;
}

}  // namespace tessaro::sim
