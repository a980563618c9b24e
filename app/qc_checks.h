// The quality-control checks of a moving-boat measurement, without a window: sixteen
// categories of warnings (low battery, too few cells, bad bottom track, bad GPS, compass
// trouble, missing samples, beam separation, edges, a too short measurement, and
// transect-to-transect variations in width, area and discharge), each a plain function
// over the parameter catalogue, the set-up model, the active sample list and a transect
// list, and the state they share (QcState: counters, once-only flags, the live and full
// message lists, the shown and seen flags of the categories).
//
// Two runs use them. The live check (CheckNewestSample) looks at the newest sample of a
// running transect as it arrives; its messages are shown newest first and cleared by the
// first sample of the next transect. The full check (CheckAllSamples) goes through every
// sample of a stored measurement in order, with only the shown categories.
//
// Messages are string-table texts (the user's language) whose "%1" and "%2" are decimal
// numbers, each red (0x000000FF) or black (0). User-interface thread only; everything
// read is borrowed for the call.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaro {

class ParameterCatalog;
class SampleList;
class SetupModel;
class TransectList;
struct SampleRecord;

enum class QcCategory : int32_t {
    kEdges,
    kBattery,
    kCells,
    kBottomTrack,
    kGpsGga,
    kGpsVtg,
    kCompass,
    kSystemSetup,
    kMissingSamples,
    kBeamSeparation,
    kTransects,
    kTemperature,
    kWidth,
    kArea,
    kQ,
    kSubstitution,
};
inline constexpr int kQcCategoryCount = 16;

inline constexpr uint32_t kQcRed = 0x000000FF;  // a colour reference: red
inline constexpr uint32_t kQcBlack = 0;
inline constexpr uint32_t kQcNoWarnings = 29001;  // "No QC Warnings"

// The category's menu text ("Show Edge Warnings" ...) and menu command (9501 ...).
uint32_t QcMenuTextId(QcCategory category);
int QcMenuCommand(QcCategory category);
// The category of a menu command; false for a command outside 9501-9516.
bool QcCategoryOfCommand(int command, QcCategory& category);

// What the session says about the measurement.
struct QcSessionFlags {
    bool loopTestFile = false;  // opened as a loop test
    bool smbaTestFile = false;  // opened as an SMBA test
    bool liveLoopTest = false;  // a loop test is running on the instrument
    bool liveSmbaTest = false;  // an SMBA test is running on the instrument
    bool newCompass = false;    // the compass calibration record is of version 3 or later
    bool TestSession() const {
        return loopTestFile || smbaTestFile || liveLoopTest || liveSmbaTest;
    }
};

// What the checks read besides the sample: the catalogue (display units), the set-up
// of the measurement, its active sample list and the transect list of the run (the
// live list in the live check, the list of opened files in the full check; may be null:
// then no transect is compared).
struct QcSources {
    const ParameterCatalog* catalog = nullptr;
    const SetupModel* setup = nullptr;
    const SampleList* samples = nullptr;
    TransectList* transects = nullptr;
    QcSessionFlags flags;
};

// The sample a check looks at.
struct QcSample {
    const SampleRecord* sample = nullptr;
    const SampleRecord* previous = nullptr;  // the sample before it in the list, or none
    int64_t number = 0;                      // its sample number (10035)
    bool live = false;
    // The transect has been finished (live), or this is the last sample (full).
    bool complete = false;
    // The live check looks at a sample it has counted already (the same newest sample
    // once more, when the transect is finished): only the transect-level parts run.
    bool repeat = false;
};

struct QcMessage {
    std::string text;
    uint32_t colour = kQcBlack;
};

class QcState {
public:
    // 32-bit counters, zeroed by Clear.
    struct Counters {
        int32_t badBottomTrack = 0;
        int32_t consecutiveBadBottomTrack = 0;
        int32_t endEdgeSamples = 0;
        int32_t badGga = 0;
        int32_t badVtg = 0;
        int32_t missingStartEdge = 0;
        int32_t missingMoving = 0;
        int32_t missingEndEdge = 0;
        int32_t missingTotal = 0;
        int32_t beamSeparation = 0;
        int32_t consecutiveBeamSeparation = 0;
        int64_t lastBeamSeparationNumber = 0;  // 0: none yet
        int32_t depthSubstitutions = 0;
        int32_t trackSubstitutions = 0;
    };
    // Once-only flags, set by the constructor and by Clear.
    struct Once {
        bool startEdgePosition = true;
        bool endEdgePosition = true;
        bool startEdgeCount = true;
        bool endEdgeCount = true;
        bool startBank = true;
        bool battery = true;
    };

    Counters counters;
    Once once;
    bool hasMessages = false;
    // Set by the bottom-track check during a live loop test: the live check stops until
    // the next Clear.
    bool stop = false;

    // Appends the text to the live or the full list and marks the category seen.
    void AddMessage(bool live, QcCategory category, std::string text, uint32_t colour);
    // Empties the live or the full list, zeroes the counters, clears the has-messages and
    // stop flags and sets the once-only flags; the seen flags stay.
    void Clear(bool live);

    const std::vector<QcMessage>& LiveMessages() const { return live_; }
    // Grows with every Clear of the live list: a view that appended the live messages
    // knows by it that it must start again.
    uint32_t LiveGeneration() const { return liveGeneration_; }
    const std::vector<QcMessage>& FullMessages() const { return full_; }

    bool Shown(QcCategory c) const { return shown_[size_t(c)]; }
    bool Seen(QcCategory c) const { return seen_[size_t(c)]; }
    void SetShown(QcCategory c, bool shown) { shown_[size_t(c)] = shown; }
    // The categories that produced a warning since construction, in category order.
    std::vector<QcCategory> SeenCategories() const;

    // The live check of the newest sample of the active list (its cursor). Nothing is
    // checked when the cursor lies outside the list, the sample's step is below 2, the
    // stop flag is set, or the sample was checked already with the same transectComplete
    // flag. The cursor at 0 clears the live list first. True when the live list may have
    // changed.
    bool CheckNewestSample(const QcSources& sources, bool transectComplete);
    // The full check: the full list rebuilt from every sample of the active list with the
    // shown categories. False (nothing done) for an empty list.
    bool CheckAllSamples(const QcSources& sources);

private:
    void RunCategories(const QcSources& sources, const QcSample& sample, bool onlyShown);

    std::vector<QcMessage> live_;
    uint32_t liveGeneration_ = 0;
    std::vector<QcMessage> full_;
    std::array<bool, kQcCategoryCount> shown_ = [] {
        std::array<bool, kQcCategoryCount> a{};
        a.fill(true);
        return a;
    }();
    std::array<bool, kQcCategoryCount> seen_{};
    // The sample the live check looked at last, to know a repeat.
    const SampleRecord* lastLive_ = nullptr;
    int64_t lastLiveNumber_ = -1;
    int64_t lastLiveTime_ = 0;
    bool lastLiveComplete_ = false;
};

// ---- the sixteen categories, in the order the checks run ----
void CheckEdges(QcState& state, const QcSources& sources, const QcSample& sample);
void CheckBattery(QcState& state, const QcSources& sources, const QcSample& sample);
void CheckCells(QcState& state, const QcSources& sources, const QcSample& sample);
void CheckBottomTrack(QcState& state, const QcSources& sources, const QcSample& sample);
void CheckGpsGga(QcState& state, const QcSources& sources, const QcSample& sample);
void CheckGpsVtg(QcState& state, const QcSources& sources, const QcSample& sample);
void CheckCompass(QcState& state, const QcSources& sources, const QcSample& sample);
// Runs only for sample number 1.
void CheckSystemSetup(QcState& state, const QcSources& sources, const QcSample& sample);
void CheckMissingSamples(QcState& state, const QcSources& sources, const QcSample& sample);
void CheckBeamSeparation(QcState& state, const QcSources& sources, const QcSample& sample);
void CheckTransects(QcState& state, const QcSources& sources, const QcSample& sample);
void CheckTemperature(QcState& state, const QcSources& sources, const QcSample& sample);
void CheckWidth(QcState& state, const QcSources& sources, const QcSample& sample);
void CheckArea(QcState& state, const QcSources& sources, const QcSample& sample);
void CheckQ(QcState& state, const QcSources& sources, const QcSample& sample);
void CheckSubstitution(QcState& state, const QcSources& sources, const QcSample& sample);

// Runs one category.
void RunQcCategory(QcCategory category, QcState& state, const QcSources& sources,
                   const QcSample& sample);

}  // namespace tessaro
