// The manual configuration of the instrument's acoustic profile: the four acquisition
// profiles (1000 or 3000 kHz, incoherent or pulse coherent), what "Manual Configuration"
// shows of them, the checks of what the user typed and the ASCII command lines that read
// the profiles from the instrument's "riveradpsetup" variable and write one back after
// "river_setdefault".
//
// Every line is one ASCII packet over the session's ZCP link, answered by one line that
// begins "OK" on success (5000 ms, one attempt a line). The link is checked before any
// line goes out: without an open link nothing is read or sent.
//
// User-interface thread; the connection is borrowed for the call.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaro {

class SystemConnection;

// The profiles by their command-set prefixes; kNoProfile for a pair outside the four.
enum class AcqProfile : int { kLfIc = 0, kLfPc = 1, kHfIc = 2, kHfPc = 3, kNone = -1 };

// The profile of the dialog's two lists: frequency 0 = 1000 kHz (LF), 1 = 3000 kHz
// (HF); mode 0 = IC, 1 = PC.
AcqProfile ProfileOfSelection(int frequencyIndex, int modeIndex);
int FrequencyIndexOf(AcqProfile profile);
int ModeIndexOf(AcqProfile profile);
bool IsPulseCoherent(AcqProfile profile);
// "LFIC", "LFPC", "HFIC" or "HFPC".
const char* ProfilePrefix(AcqProfile profile);

// One profile, lengths in whole millimetres.
struct ProfileSettings {
    int32_t batchesPerSequence = 0;
    int32_t cellSize[3] = {};  // IC: the three cell sizes; PC: cellSize[0] only
    int32_t shownCellSize = 0;
    int32_t cellCount = 0;
    int32_t blankingDistance = 0;
    int32_t pulseSeparation = 0;  // PC only
};

using ProfileTable = std::array<ProfileSettings, 4>;
// The defaults the dialog starts with (shown when the instrument is not read).
ProfileTable DefaultProfiles();

// What the four edits hold, in the units shown (metres or feet; the count as typed).
struct ProfileInputs {
    double cellCount = 0;
    double cellSize = 0;
    double blankingDistance = 0;
    double pulseSeparation = 0;
};

// The edits' values for a profile: lengths in metres or, without metric, feet.
ProfileInputs InputsOfProfile(const ProfileSettings& settings, bool metric);

// A refused entry: the string id of its message (0 with a literal text instead).
struct InputProblem {
    uint32_t stringId = 0;
    std::string text;
    bool operator==(const InputProblem&) const = default;
};

// The checks of OK, stopping at the first failure; nullopt-like empty problem
// (stringId 0 and no text) when the entries pass.
InputProblem ValidateProfileInputs(AcqProfile profile, const ProfileInputs& inputs, bool metric);

// The lines (each without its closing carriage return) that set the profile after the
// reset to defaults, in the order they are sent.
std::vector<std::string> ProfileApplyLines(AcqProfile profile, const ProfileInputs& inputs,
                                           bool metric);

// The string ids the dialog and its checks use.
inline constexpr uint32_t kStringProfileIc = 29099;
inline constexpr uint32_t kStringCellSizeM = 29100;
inline constexpr uint32_t kStringCellSizeFt = 29101;
inline constexpr uint32_t kStringCellCount = 29102;
inline constexpr uint32_t kStringBlankingM = 29103;
inline constexpr uint32_t kStringBlankingFt = 29104;
inline constexpr uint32_t kStringSendFailed = 29105;
inline constexpr uint32_t kStringCellCountZero = 29106;
inline constexpr uint32_t kStringBlankingShortM = 29107;
inline constexpr uint32_t kStringBlankingShortFt = 29108;
inline constexpr uint32_t kStringLfIcCellShortM = 29109;
inline constexpr uint32_t kStringLfIcCellShortFt = 29110;
inline constexpr uint32_t kStringHfIcCellShortM = 29111;
inline constexpr uint32_t kStringHfIcCellShortFt = 29112;
// A line failed after the instrument took "river_setdefault": it now runs its defaults.
inline constexpr uint32_t kStringResetThenFailed = 29960;
// Setup parameter 20031 "disableAutoVelocity".
inline constexpr int32_t kSetupDisableAutoVelocity = 20031;

// The outcome of writing a profile.
struct ApplyOutcome {
    bool ok = false;
    bool linkMissing = false;  // nothing was sent: the session has no open link
    bool resetDone = false;    // "river_setdefault" was taken before a later line failed
    std::string failedLine;    // the first line without an "OK" reply
};

class ManualConfiguration {
public:
    // connection null (or linkOpen false): the session has no link to the instrument.
    ManualConfiguration(SystemConnection* connection, bool linkOpen)
        : connection_(linkOpen ? connection : nullptr) {}

    bool HasLink() const { return connection_ != nullptr; }

    // One line (the carriage return is added): true on a reply beginning "OK" (letter
    // case ignored). QueryCommandLine gives that reply, or empty.
    bool SendCommandLine(const std::string& line);
    std::string QueryCommandLine(const std::string& line);

    // Reads the profile's members; a member without an "OK" reply keeps its value. For
    // IC profiles the cell size shown and the cell count take the read values only when
    // the three cell sizes are equal.
    void ReadProfile(AcqProfile profile, ProfileSettings& settings);
    // With disableAutoVelocity set, reads all four (HF IC, HF PC, LF IC, LF PC) and gives
    // the first of that order with batches; else (or without a link) reads nothing and
    // gives HF IC. kNone when all four have no batches.
    AcqProfile LoadInstrumentSetup(bool disableAutoVelocity, ProfileTable& table);
    // Sends "river_setdefault" and the profile's lines; the first line without "OK" ends
    // the sequence.
    ApplyOutcome ApplyProfile(AcqProfile profile, const ProfileInputs& inputs, bool metric);

    // Every line sent, in order, without its carriage return (for the tests).
    const std::vector<std::string>& Sent() const { return sent_; }

private:
    SystemConnection* connection_;
    std::vector<std::string> sent_;
};

}  // namespace tessaro
