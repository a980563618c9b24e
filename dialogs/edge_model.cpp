/*
 * Moves edge settings between the setup record and the plain field structs that the two edge
 * dialogs edit, converting gauge heights on the way. Loading turns missing values into 0 or -1,
 * and storing skips a method or start edge that is still negative, so an unread index is not
 * written back. Two different indices run through the code: the bank picks method, distance and
 * flow, while the edge (start or end) picks gauge height and time.
 */
#include "dialogs/edge_model.h"

#include "catalogue/setup_model.h"
#include "catalogue/setup_values.h"
#include "processing/setup_block.h"
#include "records/zts_types.h"

namespace tessaro {

namespace {

constexpr int32_t kEdgeStartEdge = 20001;
// Per bank: distance, user flow, method; auto-edge profile count and show flag.
constexpr int32_t kDistance[2] = {20011, 20014};
constexpr int32_t kFlow[2] = {20012, 20015};
constexpr int32_t kEdgeModelMethod[2] = {20013, 20016};
constexpr int32_t kProfiles[2] = {20036, 20038};
constexpr int32_t kShowDialog[2] = {20037, 20039};
// Per edge (0 start, 1 end): gauge height and its observation time.
constexpr int32_t kGauge[2] = {20052, 20053};
constexpr int32_t kGaugeTime[2] = {20054, 20055};
// Factors from one stored unit to the shown one: 12345 becomes 1.2345 m or about 4.05 ft.
constexpr double kGaugeMetres = 0.0001;
constexpr double kGaugeFeet = 0.000328084;

bool ReadEdgeValue(const SetupModel& setup, int32_t id, const char* unit, ZtsValue& v) {
    return setup.GetValue(id, v, unit) && !v.IsNoData();
}

double ReadEdgeNumber(const SetupModel& setup, int32_t id, const char* unit) {
    ZtsValue v;
    return ReadEdgeValue(setup, id, unit, v) ? v.ToDouble() : 0.0;
}

// The -1 marks a value that is missing or holds no data and keeps it apart from a stored 0;
// callers must deal with it before using the result as an index or a count.
int ReadEdgeIndex(const SetupModel& setup, int32_t id) {
    ZtsValue v;
    return ReadEdgeValue(setup, id, nullptr, v) ? v.ToInt32() : -1;
}

int64_t ReadTime(const SetupModel& setup, int32_t id) {
    ZtsValue v;
    if (!ReadEdgeValue(setup, id, nullptr, v)) return 0;
    return v.GetKind() == kZtsTime64 ? v.ToTime64() : v.ToInt64();
}

void WriteTime(SetupModel& setup, int32_t id, int64_t t) {
    ZtsValue v;
    v.SetInt64(t);
    setup.SetValue(id, v);
}

}  // namespace

EdgeModel::EdgeModel(SetupModel& setup, bool connected, uint16_t setupLength, bool metric)
    : setup_(setup), connected_(connected), length_(setupLength), metric_(metric) {}

bool EdgeModel::GaugeInLayout() const { return length_ > kSetupVersionSoundSpeed; }

double EdgeModel::GaugeShown(double stored) const {
    return stored * (metric_ ? kGaugeMetres : kGaugeFeet);
}

double EdgeModel::GaugeStored(double shown) const {
    return shown / (metric_ ? kGaugeMetres : kGaugeFeet);
}

BankInputs EdgeModel::LoadBank(int bank) const {
    BankInputs b;
    b.method = ReadEdgeIndex(setup_, kEdgeModelMethod[bank]);
    b.distance = ReadEdgeNumber(setup_, kDistance[bank], LengthUnit());
    b.flow = ReadEdgeNumber(setup_, kFlow[bank], FlowUnit());
    return b;
}

void EdgeModel::StoreBank(int bank, const BankInputs& inputs) const {
    if (inputs.method >= 0) WriteSetupWord(setup_, kEdgeModelMethod[bank], inputs.method);
    setup_.SetValue(kDistance[bank], ZtsValue(inputs.distance), LengthUnit());
    setup_.SetValue(kFlow[bank], ZtsValue(inputs.flow), FlowUnit());
}

EdgeSettingsFields EdgeModel::LoadSettings(int64_t now) const {
    EdgeSettingsFields f;
    f.banks[0] = LoadBank(0);
    f.banks[1] = LoadBank(1);
    f.startEdge = ReadEdgeIndex(setup_, kEdgeStartEdge);
    if (GaugeInLayout()) {
        // Only the left bank's count and flag are read; StoreSettings writes the same pair to both
        // banks.
        f.profiles = ReadEdgeIndex(setup_, kProfiles[0]);
        // A missing count arrives as -1; without this clamp the test for non-zero below would
        // switch auto-edge on.
        if (f.profiles < 0) f.profiles = 0;
        f.autoEdge = f.profiles != 0;
        f.showEdgeDialog = ReadEdgeIndex(setup_, kShowDialog[0]) > 0;
        f.startGauge = GaugeShown(ReadEdgeNumber(setup_, kGauge[0], "m"));
        f.endGauge = GaugeShown(ReadEdgeNumber(setup_, kGauge[1], "m"));
        f.startTime = connected_ ? now : ReadTime(setup_, kGaugeTime[0]);
        f.endTime = connected_ ? now : ReadTime(setup_, kGaugeTime[1]);
    }
    return f;
}

bool EdgeModel::SettingsAccepted(const EdgeSettingsFields& f) const {
    const bool mustBePositive = !connected_ || (f.autoEdge && !f.showEdgeDialog);
    if (!mustBePositive) return true;
    return f.banks[0].distance > 0 && f.banks[1].distance > 0;
}

void EdgeModel::StoreSettings(const EdgeSettingsFields& f) const {
    const bool layout = GaugeInLayout();
    // The count itself is the on/off switch: unticked auto-edge is saved as 0, which LoadSettings
    // reads back as off.
    const int profiles = f.autoEdge ? f.profiles : 0;
    for (int bank = 0; bank < 2; ++bank) {
        StoreBank(bank, f.banks[bank]);
        if (layout) {
            WriteSetupByte(setup_, kProfiles[bank], profiles);
            WriteSetupByte(setup_, kShowDialog[bank], f.showEdgeDialog ? 1 : 0);
        }
    }
    if (f.startEdge >= 0) WriteSetupWord(setup_, kEdgeStartEdge, f.startEdge);
    if (!layout) return;
    setup_.SetValue(kGauge[0], ZtsValue(GaugeStored(f.startGauge)), "m");
    WriteTime(setup_, kGaugeTime[0], f.startTime);
    setup_.SetValue(kGauge[1], ZtsValue(GaugeStored(f.endGauge)), "m");
    WriteTime(setup_, kGaugeTime[1], f.endTime);
}

int EdgeModel::InitialBank(bool startEdge) const {
    // Anything but a stored 1, a missing value included, counts as bank 0. With 1 stored, the
    // start edge gives 1 and the end edge 1 - 1 = 0.
    const int start = ReadEdgeIndex(setup_, kEdgeStartEdge) == 1 ? 1 : 0;
    return startEdge ? start : 1 - start;
}

bool EdgeModel::AutoEdgeOn() const {
    return GaugeInLayout() && ReadEdgeIndex(setup_, kProfiles[0]) > 0;
}

EdgeFields EdgeModel::LoadEdge(bool startEdge, int bank, int64_t now) const {
    EdgeFields f;
    // Forces the bank into 0 or 1, since it indexes the two-entry id tables in LoadBank.
    f.bank = bank == 1 ? 1 : 0;
    f.inputs = LoadBank(f.bank);
    const int edge = startEdge ? 0 : 1;
    if (GaugeInLayout()) {
        f.gauge = GaugeShown(ReadEdgeNumber(setup_, kGauge[edge], "m"));
        f.time = connected_ ? now : ReadTime(setup_, kGaugeTime[edge]);
    }
    f.showEdgeDialog = AutoEdgeOn();
    return f;
}

bool EdgeModel::StoreEdge(bool startEdge, const EdgeFields& f) const {
    const int bank = f.bank == 1 ? 1 : 0;
    // Just the start edge is recorded; InitialBank derives the end edge from it, so storing the
    // end edge leaves this value alone.
    if (startEdge) WriteSetupWord(setup_, kEdgeStartEdge, bank);
    StoreBank(bank, f.inputs);
    // The bank values are already stored at this point; a short record merely has no place for the
    // gauge height, the time and the flags.
    if (!GaugeInLayout()) return false;
    const int edge = startEdge ? 0 : 1;
    setup_.SetValue(kGauge[edge], ZtsValue(GaugeStored(f.gauge)), "m");
    WriteTime(setup_, kGaugeTime[edge], f.time);
    if (f.showEdgeDialog) return false;
    WriteSetupByte(setup_, kShowDialog[0], 0);
    WriteSetupByte(setup_, kShowDialog[1], 0);
    return true;
}

}  // namespace tessaro
