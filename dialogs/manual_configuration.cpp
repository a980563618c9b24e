/*
 * Turns the dialog's list selections and typed lengths into ASCII command lines, and fills the
 * profile table from the instrument's replies. TruncateInputs reduces the entries to whole numbers
 * once for both ValidateProfileInputs and ProfileApplyLines, so the checks judge the integers that
 * are sent. Set lines and queries name a member the same way: variable, profile prefix, field.
 * ManualConfiguration sends one line at a time and judges it by whether the reply begins "OK".
 * ApplyProfile does not validate, so a caller that wants the checks runs ValidateProfileInputs
 * first.
 */
#include "dialogs/manual_configuration.h"

#include <cmath>
#include <cstdlib>

#include "base/text.h"
#include "measurement/system_connection.h"

namespace tessaro {

namespace {

constexpr double kFeetPerMetre = 3.28084;
const char kVariable[] = "riveradpsetup.";

// The length test comes first, so a reply shorter than the prefix, an empty one included, does not
// match.
bool BeginsNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           CompareTextNoCaseN(text.c_str(), prefix.c_str(), uint32_t(prefix.size())) == 0;
}

// Leading decimal digits (an optional sign first); none give 0.
int32_t LeadingInteger(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Stopping once the value passes INT32_MAX keeps the 64-bit accumulator from overflowing
        // on a long run of digits. The clamp below then gives 2147483647, or -2147483647 after a
        // minus sign.
        if (value > INT32_MAX) break;
    }
    if (value > INT32_MAX) value = INT32_MAX;
    return int32_t(negative ? -value : value);
}

// The entries in metres and the count, truncated as the instrument takes them.
struct Truncated {
    int32_t count, cell, blanking, pulse;
};

// The range is tested before the cast because converting an out-of-range double to int32_t is
// undefined. NaN and the infinities become 0, so such a cell count fails the zero check.
int32_t TruncToInt(double value) {
    if (!std::isfinite(value)) return 0;
    const double t = std::trunc(value);
    if (t > INT32_MAX) return INT32_MAX;
    if (t < INT32_MIN) return INT32_MIN;
    return int32_t(t);
}

double ToMetres(double shown, bool metric) { return metric ? shown : shown / kFeetPerMetre; }

// Feet become metres before the scaling to millimetres, and the fraction is dropped, not rounded:
// 0.17 ft is about 0.0518 m and gives 51, while 0.16 ft gives 48 and fails the 50 mm blanking
// check.
Truncated TruncateInputs(const ProfileInputs& in, bool metric) {
    return {TruncToInt(in.cellCount), TruncToInt(ToMetres(in.cellSize, metric) * 1000),
            TruncToInt(ToMetres(in.blankingDistance, metric) * 1000),
            TruncToInt(ToMetres(in.pulseSeparation, metric) * 1000)};
}

std::string Member(AcqProfile profile, const char* name) {
    return std::string(kVariable) + ProfilePrefix(profile) + name;
}

std::string Set(const std::string& member, int64_t value) {
    return member + "=" + std::to_string(value);
}

}  // namespace

AcqProfile ProfileOfSelection(int frequencyIndex, int modeIndex) {
    if ((frequencyIndex != 0 && frequencyIndex != 1) || (modeIndex != 0 && modeIndex != 1))
        return AcqProfile::kNone;
    // The enum encodes the pair, so frequency 1 with mode 0 gives 2, kHfIc. FrequencyIndexOf and
    // ModeIndexOf undo this by division and remainder, and the same value indexes ProfileTable, so
    // renumbering the enum breaks all of them.
    return AcqProfile(frequencyIndex * 2 + modeIndex);
}

int FrequencyIndexOf(AcqProfile profile) {
    // kNone needs its own branch: -1 / 2 truncates to 0 and would pass for the low frequency.
    return profile == AcqProfile::kNone ? -1 : int(profile) / 2;
}

int ModeIndexOf(AcqProfile profile) { return profile == AcqProfile::kNone ? -1 : int(profile) % 2; }

bool IsPulseCoherent(AcqProfile profile) { return ModeIndexOf(profile) == 1; }

const char* ProfilePrefix(AcqProfile profile) {
    switch (profile) {
        case AcqProfile::kLfIc: return "LFIC";
        case AcqProfile::kLfPc: return "LFPC";
        case AcqProfile::kHfIc: return "HFIC";
        case AcqProfile::kHfPc: return "HFPC";
        default: return "";
    }
}

ProfileTable DefaultProfiles() {
    ProfileTable t;
    // The values are positional, in the member order of ProfileSettings: batches, cell sizes,
    // shown size, cell count, blanking, pulse separation. Reordering that struct would silently
    // shift them.
    t[int(AcqProfile::kLfIc)] = {4, {250, 250, 250}, 250, 100, 100, 0};
    t[int(AcqProfile::kLfPc)] = {4, {90, 0, 0}, 90, 2, 160, 480};
    t[int(AcqProfile::kHfIc)] = {12, {50, 50, 50}, 50, 100, 50, 0};
    t[int(AcqProfile::kHfPc)] = {12, {20, 0, 0}, 20, 40, 50, 1000};
    return t;
}

ProfileInputs InputsOfProfile(const ProfileSettings& s, bool metric) {
    const double f = metric ? 1.0 : kFeetPerMetre;
    return {double(s.cellCount), s.shownCellSize / 1000.0 * f, s.blankingDistance / 1000.0 * f,
            s.pulseSeparation / 1000.0 * f};
}

InputProblem ValidateProfileInputs(AcqProfile profile, const ProfileInputs& inputs, bool metric) {
    const Truncated t = TruncateInputs(inputs, metric);
    // The test is on the truncated count, so an entry of 0.5 is refused as zero too.
    if (t.count == 0) return {kStringCellCountZero, {}};
    if (t.blanking < 50) return {metric ? kStringBlankingShortM : kStringBlankingShortFt, {}};
    switch (profile) {
        case AcqProfile::kLfIc:
            if (t.cell < 200) return {metric ? kStringLfIcCellShortM : kStringLfIcCellShortFt, {}};
            break;
        case AcqProfile::kLfPc:
            if (t.cell < 60)
                return {
                    0, metric ? "Cell size is less than 0.06 m" : "Cell size is less than 0.20 ft"};
            break;
        case AcqProfile::kHfIc:
            if (t.cell < 50) return {metric ? kStringHfIcCellShortM : kStringHfIcCellShortFt, {}};
            break;
        case AcqProfile::kHfPc:
            if (t.cell < 20)
                return {
                    0, metric ? "Cell size is less than 0.02 m" : "Cell size is less than 0.07 ft"};
            break;
        // Without one of the four profiles there is no cell size limit to apply, so only the count
        // and the blanking distance have been checked.
        default: return {};
    }
    if (IsPulseCoherent(profile) && t.pulse == 0) return {0, "Pulse separation cannot be zero"};
    return {};
}

std::vector<std::string> ProfileApplyLines(AcqProfile profile, const ProfileInputs& inputs,
                                           bool metric) {
    if (profile == AcqProfile::kNone) return {};
    const Truncated t = TruncateInputs(inputs, metric);
    const bool hf = FrequencyIndexOf(profile) == 1;
    const int32_t batches = hf ? 12 : 4;
    std::vector<std::string> lines{"river_setdefault"};
    // Every profile gets a batch line, with 0 for those not chosen. LoadInstrumentSetup takes a
    // nonzero batch count as the mark of the profile in use, so a later read finds just this one.
    for (AcqProfile p :
         {AcqProfile::kLfIc, AcqProfile::kLfPc, AcqProfile::kHfIc, AcqProfile::kHfPc})
        lines.push_back(Set(Member(p, "batchesPerSequence"), p == profile ? batches : 0));
    // The on- and off-depth members are spelt with a lower-case c, as the instrument
    // names them.
    const std::string lower =
        std::string(hf ? "HF" : "LF") + (IsPulseCoherent(profile) ? "Pc" : "Ic");
    if (!IsPulseCoherent(profile)) {
        // Of the two incoherent profiles only the low-frequency one gets a depth line.
        if (!hf) lines.push_back(std::string(kVariable) + lower + "OnDepth=0");
        lines.push_back(Set(Member(profile, "cellCount"), t.count));
        for (int i = 0; i < 3; ++i)
            lines.push_back(
                Set(Member(profile, ("cellSize[" + std::to_string(i) + "]").c_str()), t.cell));
        lines.push_back(Set(Member(profile, "blankingDistance"), t.blanking));
        return lines;
    }
    // Off depth: two cells beyond the profile, from the count as typed.
    const int32_t offDepth =
        TruncToInt((inputs.cellCount + 2) * ToMetres(inputs.cellSize, metric) * 1000);
    lines.push_back(Set(Member(profile, "cellCount"), t.count));
    lines.push_back(Set(Member(profile, "cellSize"), t.cell));
    lines.push_back(std::string(kVariable) + lower + "OnDepth=0");
    // With 10.5 cells of 0.5 m the off depth is 12.5 * 0.5 * 1000 = 6250 mm, while the cellCount
    // line carries 10.
    lines.push_back(Set(std::string(kVariable) + lower + "OffDepth", offDepth));
    lines.push_back(Set(Member(profile, "blankingDistance"), t.blanking));
    // The pulse length has no entry of its own and follows the cell size.
    lines.push_back(Set(Member(profile, "pulseLength"), t.cell));
    lines.push_back(Set(Member(profile, "pulseSeparation"), t.pulse));
    return lines;
}

bool ManualConfiguration::SendCommandLine(const std::string& line) {
    std::string reply;
    if (!connection_) return false;
    // The line is recorded before its reply is known, so Sent also lists a line that failed.
    sent_.push_back(line);
    connection_->SendAsciiCommand(line + "\r", &reply, nullptr);
    return BeginsNoCase(reply, "OK");
}

std::string ManualConfiguration::QueryCommandLine(const std::string& line) {
    std::string reply;
    if (!connection_) return {};
    sent_.push_back(line);
    connection_->SendAsciiCommand(line + "\r", &reply, nullptr);
    // The reply line ends with its carriage return.
    while (!reply.empty() && (reply.back() == '\r' || reply.back() == '\n')) reply.pop_back();
    return BeginsNoCase(reply, "OK") ? reply : std::string();
}

void ManualConfiguration::ReadProfile(AcqProfile profile, ProfileSettings& s) {
    if (profile == AcqProfile::kNone) return;
    // The reply must repeat the member and its unit: for LFIC,
    // "OK:riveradpsetup.LFICcellSize[0](mm)=250" gives 250. No "OK" leaves the target untouched.
    const auto read = [&](const std::string& name, const char* unit, int32_t& into) {
        const std::string member = Member(profile, name.c_str());
        const std::string reply = QueryCommandLine(member);
        if (reply.empty()) return;
        const std::string prefix = "OK:" + member + unit + "=";
        if (BeginsNoCase(reply, prefix)) into = LeadingInteger(reply.substr(prefix.size()));
        else into = 0;  // an "OK" reply of another shape has no digits where they belong
    };
    read("batchesPerSequence", "", s.batchesPerSequence);
    if (IsPulseCoherent(profile)) {
        read("cellSize", "(mm)", s.cellSize[0]);
        s.shownCellSize = s.cellSize[0];
        read("cellCount", "", s.cellCount);
        read("blankingDistance", "(mm)", s.blankingDistance);
        read("pulseSeparation", "(mm)", s.pulseSeparation);
        return;
    }
    for (int i = 0; i < 3; ++i) read("cellSize[" + std::to_string(i) + "]", "(mm)", s.cellSize[i]);
    const bool equal = s.cellSize[0] == s.cellSize[1] && s.cellSize[1] == s.cellSize[2];
    if (equal) s.shownCellSize = s.cellSize[0];
    // The count goes through a local so that unequal cell sizes, such as 250, 250, 500, leave the
    // table's earlier count in place. The three sizes themselves are already overwritten by then.
    int32_t count = s.cellCount;
    read("cellCount", "", count);
    if (equal) s.cellCount = count;
    read("blankingDistance", "(mm)", s.blankingDistance);
}

AcqProfile ManualConfiguration::LoadInstrumentSetup(bool disableAutoVelocity, ProfileTable& table) {
    if (!disableAutoVelocity || !connection_) return AcqProfile::kHfIc;
    constexpr AcqProfile kOrder[] = {AcqProfile::kHfIc, AcqProfile::kHfPc, AcqProfile::kLfIc,
                                     AcqProfile::kLfPc};
    // All four are read before one is chosen, so the table is filled for every profile. A batch
    // count that gets no "OK" keeps the caller's value and still takes part in the choice.
    for (AcqProfile p : kOrder) ReadProfile(p, table[int(p)]);
    for (AcqProfile p : kOrder)
        if (table[int(p)].batchesPerSequence != 0) return p;
    return AcqProfile::kNone;
}

ApplyOutcome ManualConfiguration::ApplyProfile(AcqProfile profile, const ProfileInputs& inputs,
                                               bool metric) {
    ApplyOutcome outcome;
    if (!connection_) {
        outcome.linkMissing = true;
        return outcome;
    }
    const std::vector<std::string> lines = ProfileApplyLines(profile, inputs, metric);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!SendCommandLine(lines[i])) {
            outcome.failedLine = lines[i];
            outcome.resetDone = i > 0;
            return outcome;
        }
    }
    outcome.ok = true;
    return outcome;
}

}  // namespace tessaro
