// What the two edge dialogs show, check and store: per bank the edge method, the
// distance to the bank and the flow the user enters; the start edge; the automatic
// edge (a profile count, 0 = off, and whether the edge dialog is still shown); the
// gauge heights and their observation times at the start and end of the measurement.
//
// "Edge Inputs" edits both banks at once; "Edge" edits the bank of one edge while a
// transect is measured (the end edge is always the bank opposite the start edge).
// Gauge heights, observation times and the auto-edge values exist only in setup
// records longer than 150 bytes: with a shorter record they are neither shown nor
// written. Gauge heights are stored in tenths of a millimetre and shown in metres or
// feet; observation times are microseconds since 2000-01-01 00:00 local time.
//
// Window-free; user-interface thread; the setup model is borrowed.
#pragma once

#include <cstdint>

namespace tessaro {

class SetupModel;

inline constexpr int kEdgeMethodUserInput = 0;

struct BankInputs {
    int method = -1;  // 0 user input, 1 vertical bank, 2 sloped bank; -1 none read
    double distance = 0;
    double flow = 0;
};

struct EdgeSettingsFields {
    BankInputs banks[2];  // 0 left, 1 right
    int startEdge = -1;
    bool autoEdge = false;
    int profiles = 0;
    bool showEdgeDialog = false;
    double startGauge = 0, endGauge = 0;  // display units
    int64_t startTime = 0, endTime = 0;
};

struct EdgeFields {
    int bank = 0;
    BankInputs inputs;
    double gauge = 0;
    int64_t time = 0;
    bool showEdgeDialog = false;
};

class EdgeModel {
public:
    static constexpr uint32_t kStringDistanceNotPositive = 26116;
    static constexpr uint32_t kStringInputError = 26117;
    static constexpr int kAutoEdgeProfiles = 10;  // the count ticking auto-edge proposes

    EdgeModel(SetupModel& setup, bool connected, uint16_t setupLength, bool metric);

    bool Connected() const { return connected_; }
    bool GaugeInLayout() const;
    const char* LengthUnit() const { return metric_ ? "m" : "ft"; }
    const char* FlowUnit() const { return metric_ ? "cms" : "cfs"; }
    // Gauge heights between stored tenths of a millimetre and display units.
    double GaugeShown(double stored) const;
    double GaugeStored(double shown) const;

    // ---- "Edge Inputs" ----
    // The pickers start at now on a connected session, else at the stored times.
    EdgeSettingsFields LoadSettings(int64_t now) const;
    // Both distances must be positive on a file, and on a connected session when the
    // edges will not be asked for (auto-edge on without the edge dialog).
    bool SettingsAccepted(const EdgeSettingsFields& f) const;
    void StoreSettings(const EdgeSettingsFields& f) const;

    // ---- "Edge" ----
    // The bank shown first: the start edge, or for the end edge the other bank.
    int InitialBank(bool startEdge) const;
    // Whether auto-edge is on for this session (the start edge's profile count).
    bool AutoEdgeOn() const;
    // Bank values of the chosen bank; gauge height and time of the edge edited.
    EdgeFields LoadEdge(bool startEdge, int bank, int64_t now) const;
    static bool EdgeAccepted(const EdgeFields& f) { return f.inputs.distance > 0; }
    // Stores the edge; with the "Show Edge Dialog" box unticked the flags 20037 and
    // 20039 become 0 (true is answered when that happened).
    bool StoreEdge(bool startEdge, const EdgeFields& f) const;

private:
    BankInputs LoadBank(int bank) const;
    void StoreBank(int bank, const BankInputs& inputs) const;

    SetupModel& setup_;
    bool connected_;
    uint16_t length_;
    bool metric_;
};

}  // namespace tessaro
