/*
 * Looks through the samples of a measurement for signs of poor data and files each finding as a
 * coloured message under a QC category. CheckNewestSample does this while measuring, one sample at
 * a time; CheckAllSamples goes through the whole list from its start. Both describe the sample in
 * a QcSample and pass it to RunCategories, which reaches the check functions through the table in
 * RunQcCategory. What has to be remembered between samples, such as counts, runs and once-only
 * flags, lives in QcState, so samples must come in order and a new pass must begin with Clear.
 */
#include "app/qc_checks.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/setup_model.h"
#include "measurement/transect_list.h"
#include "processing/sample_blocks.h"
#include "processing/sample_record.h"
#include "processing/sample_status_blocks.h"
#include "processing/statistics.h"

namespace tessaro {

namespace {

// Menu texts and commands are numbered in the order of QcCategory, so a category moved in the
// enumeration takes another text and command.
constexpr uint32_t kFirstMenuText = 29002;
constexpr int kFirstMenuCommand = 9501;
// The time windows: a previous transect is compared only when it began at most four
// hours before; a measurement shorter than 720 seconds is too short.
constexpr int64_t kFourHoursUs = int64_t(4) * 3600 * 1000000;
// The cast comes first so that the product is formed in 64 bits. Four hours are 14,400,000,000
// microseconds, which 32 bits cannot hold.
constexpr int64_t kMinimumDurationUs = int64_t(720) * 1000000;
// NaN marks a set-up value that cannot be read. Comparisons such as == 0 or > 5 are false for it,
// but != is true, which the early returns of the tracking checks rely on.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The sample value in display units (0 when the sample has none).
double Value(const QcSources& s, const SampleRecord& r, int32_t id, int index = 0,
             bool flag = false) {
    double value = 0.0;
    int32_t precision = 0;
    s.catalog->GetSampleValue(r, id, value, precision, nullptr, -1, index, flag);
    return value;
}

// A set-up value in the given units; NaN when it cannot be read (fails every test).
double SetupValue(const QcSources& s, int32_t id, const char* units = nullptr) {
    ZtsValue value;
    if (!s.setup || !s.setup->GetValue(id, value, units) || value.IsNoData()) return kNaN;
    return value.ToDouble();
}

// Values come in display units, so fixed limits are needed in two versions, for instance 3.0 and
// 9.84 for the same length in metres and feet.
bool Metric(const QcSources& s) { return s.catalog->unitSystem == kUnitsMetric; }

std::string Text(uint32_t id) { return Localizer::LoadStringUtf8(id); }
std::string Text(uint32_t id, int64_t a) {
    return Localizer::LoadStringUtf8(id, std::to_string(a));
}
std::string Text(uint32_t id, int64_t a, int64_t b) {
    return Localizer::LoadStringUtf8(id, std::to_string(a), std::to_string(b));
}
// The singular text for a count of 1, else the plural one (its id follows).
uint32_t Counted(uint32_t singular, int64_t count) { return count == 1 ? singular : singular + 1; }

// The sample decides the list: messages of a live check and of a full check are kept apart.
void Add(QcState& q, const QcSample& x, QcCategory c, std::string text, uint32_t colour) {
    q.AddMessage(x.live, c, std::move(text), colour);
}

// The checks treat step 2 as the start edge, 3 as the moving part and 4 as the end edge.
int Step(const QcSample& x) { return x.sample->data.step; }
int64_t Time(const SampleRecord& r) { return r.data.sampleTime; }
int64_t Number(const QcSources& s, const SampleRecord& r) { return int64_t(Value(s, r, 10035)); }

// A negative difference is refused too, so a transect that began later than the one checked never
// counts as its predecessor.
bool Within4Hours(int64_t earlier, int64_t later) {
    const int64_t d = later - earlier;
    return d >= 0 && d <= kFourHoursUs;
}

bool Included(const TransectEntry* e) { return e && e->record.use != 0; }

// The value is taken for the entry's own reference index, so entries may differ in their
// reference.
double EntryValue(const QcSources& s, const TransectEntry& e, int32_t id) {
    double value = 0.0;
    int32_t precision = 0;
    s.catalog->GetTransectValue(e.record, id, value, precision, e.referenceIndex);
    return value;
}

// The entry of the transect whose first sample is the first of the active list; -1.
int CurrentEntryIndex(const QcSources& s) {
    // The match is by exact start time, the only link used here between the sample list and the
    // transect list. Without samples, transects or a match the result is -1, and callers must test
    // for it.
    const SampleRecord* first = s.samples ? s.samples->At(0) : nullptr;
    if (!first || !s.transects) return -1;
    for (int i = 0; i < s.transects->Count(); ++i) {
        if (s.transects->GetItem(i)->record.startTime == Time(*first)) return i;
    }
    return -1;
}

int IncludedCount(const QcSources& s) {
    int n = 0;
    for (int i = 0; s.transects && i < s.transects->Count(); ++i)
        n += Included(s.transects->GetItem(i));
    return n;
}

// The running area of the sample in raw units (m^2): its current result's, else the
// instrument's own for its reference.
double RawArea(const SampleRecord& r) {
    // The processed result comes first. Only without one is the instrument's survey row used,
    // chosen by the track reference stored in the sample; a reference without a row gives 0.
    if (const ConfigurationResult* c = r.processed.Current()) return c->area;
    const auto setup = LoadBlock<SampleUserSetupBlock>(r.data.userSetup);
    const int at = SurveyRowOfReference(setup.trackReference);
    if (at < 0) return 0.0;
    SampleSurveyRow row;
    std::memcpy(&row, r.data.survey[at], sizeof row);
    return row.areaInM3;
}

// The variation against the previous transect and the COV over the transects of one
// quantity; liveValue is the running transect's value (live check only).
void CheckQuantity(QcState& q, const QcSources& s, const QcSample& x, QcCategory category,
                   int32_t id, uint32_t variationText, uint32_t covText, double liveValue) {
    // The comparison needs the finished value of a transect, so it runs only on the sample that
    // completes one, and not at all in a test session.
    if (!x.complete || s.flags.TestSession() || !s.transects) return;
    TransectList& list = *s.transects;
    const int n = list.Count();
    // The change is taken in percent of the previous value: 106 after 100 is 6 and warns, 104 is 4
    // and does not. A previous value of 0 is left out, as it would be a divisor.
    const auto varies = [](double value, double previous) {
        return previous != 0.0 && std::fabs(value - previous) / previous * 100.0 > 5.0;
    };
    std::vector<float> values;
    // In a live check the running transect has no entry yet. The last entry is therefore its
    // predecessor, and its own value comes in as liveValue.
    if (x.live) {
        const TransectEntry* previous = n > 0 ? list.GetItem(n - 1) : nullptr;
        if (Included(previous) && Within4Hours(previous->record.startTime, Time(*x.sample)) &&
            varies(liveValue, EntryValue(s, *previous, id)))
            Add(q, x, category, Text(variationText), kQcRed);
        // Three included entries and the running transect make the four values that the COV needs.
        if (IncludedCount(s) < 3) return;
        for (int i = 0; i < n; ++i)
            if (Included(list.GetItem(i)))
                values.push_back(float(EntryValue(s, *list.GetItem(i), id)));
        values.push_back(float(liveValue));
    } else {
        // In a full check the transect is itself an entry, so its predecessor stands one place
        // before it. Index 0 has none and -1 means not found; both skip the variation but still
        // reach the COV.
        const int current = CurrentEntryIndex(s);
        if (current > 0) {
            const TransectEntry* previous = list.GetItem(current - 1);
            if (Included(previous) && Within4Hours(previous->record.startTime, Time(*x.sample)) &&
                varies(EntryValue(s, *list.GetItem(current), id), EntryValue(s, *previous, id)))
                Add(q, x, category, Text(variationText), kQcRed);
        }
        // Four entries are required here because the current transect is already among them, which
        // matches the three plus one of the live check.
        if (IncludedCount(s) < 4) return;
        for (int i = 0; i < n; ++i)
            if (Included(list.GetItem(i)))
                values.push_back(float(EntryValue(s, *list.GetItem(i), id)));
    }
    const float mean = MeanOfFloats(values.data(), uint32_t(values.size()));
    // A mean of 0 would be a divisor in the next step.
    if (mean == 0.0f) return;
    // The limit is a fraction, not a percentage. The values 90, 100, 100 and 110 have a mean of
    // 100 and a deviation above 7, so the COV is over 0.07 and warns.
    const double cov = StdDevOfFloats(values.data(), uint32_t(values.size())) / mean;
    if (cov > 0.05) Add(q, x, category, Text(covText), kQcRed);
}

bool BadBottomTrack(double status) { return status == 1 || status == 3; }

}  // namespace

uint32_t QcMenuTextId(QcCategory category) { return kFirstMenuText + uint32_t(category); }
int QcMenuCommand(QcCategory category) { return kFirstMenuCommand + int(category); }

// The reverse of QcMenuCommand: 9501 gives the first category. For a command outside the range the
// result is false and category is left untouched.
bool QcCategoryOfCommand(int command, QcCategory& category) {
    const int index = command - kFirstMenuCommand;
    if (index < 0 || index >= kQcCategoryCount) return false;
    category = QcCategory(index);
    return true;
}

// ---- state ----

void QcState::AddMessage(bool live, QcCategory category, std::string text, uint32_t colour) {
    hasMessages = true;
    (live ? live_ : full_).push_back({std::move(text), colour});
    // This mark survives Clear, so SeenCategories still reports a category after its messages are
    // gone.
    seen_[size_t(category)] = true;
}

// Only the message list is separate for live and full checks. The counters, the once flags,
// hasMessages and stop are shared, so clearing either list resets them for both.
void QcState::Clear(bool live) {
    (live ? live_ : full_).clear();
    // Tells holders of the live list that it was emptied, which its length alone would not show
    // once new messages have come in.
    if (live) ++liveGeneration_;
    counters = Counters{};
    once = Once{};
    hasMessages = false;
    stop = false;
}

std::vector<QcCategory> QcState::SeenCategories() const {
    std::vector<QcCategory> seen;
    for (int i = 0; i < kQcCategoryCount; ++i)
        if (seen_[size_t(i)]) seen.push_back(QcCategory(i));
    return seen;
}

void QcState::RunCategories(const QcSources& s, const QcSample& x, bool onlyShown) {
    for (int i = 0; i < kQcCategoryCount; ++i) {
        const QcCategory c = QcCategory(i);
        if (onlyShown && !Shown(c)) continue;
        // The set-up belongs to the transect as a whole, so it is checked only at sample number 1.
        if (c == QcCategory::kSystemSetup && x.number != 1) continue;
        RunQcCategory(c, *this, s, x);
    }
}

// Returns true only when the checks were run. It may be called repeatedly for the same sample:
// pointer, number and time together tell whether the sample is new.
bool QcState::CheckNewestSample(const QcSources& s, bool transectComplete) {
    if (!s.catalog || !s.samples) return false;
    const SampleList& list = *s.samples;
    const SampleRecord* sample = list.At(list.cursor);
    // A sample with a step below 2 lies before the start edge and is neither checked nor
    // remembered.
    if (!sample || sample->data.step < 2) return false;
    QcSample x;
    x.sample = sample;
    x.live = true;
    x.complete = transectComplete;
    if (list.cursor == 0) {
        // The first sample of a transect: the warnings of the one before go.
        if (sample != lastLive_ || Time(*sample) != lastLiveTime_) Clear(true);
    } else {
        x.previous = list.At(list.cursor - 1);
    }
    // This test comes after the clearing above, because Clear resets stop: a stopped check begins
    // again with the first sample of the next transect.
    if (stop) return false;
    x.number = Number(s, *sample);
    // The same sample again: it is counted once; only a transect newly finished adds.
    if (sample == lastLive_ && x.number == lastLiveNumber_ && Time(*sample) == lastLiveTime_) {
        // If a sample was checked as unfinished and now completes the transect, it passes once
        // more as a repeat, so that the checks made at completion can run. With an unchanged state
        // there is nothing to add.
        if (transectComplete == lastLiveComplete_ || !transectComplete) return false;
        x.repeat = true;
    }
    lastLive_ = sample;
    lastLiveNumber_ = x.number;
    lastLiveTime_ = Time(*sample);
    lastLiveComplete_ = transectComplete;
    // A live check runs the hidden categories as well, while CheckAllSamples leaves them out.
    RunCategories(s, x, false);
    return true;
}

bool QcState::CheckAllSamples(const QcSources& s) {
    if (!s.catalog || !s.samples || s.samples->Count() == 0) return false;
    // The counters must start from zero, or a second pass would add to the numbers of the first.
    Clear(false);
    const SampleList& list = *s.samples;
    for (int i = 0; i < list.Count(); ++i) {
        QcSample x;
        x.sample = list.At(i);
        x.previous = list.At(i - 1);
        x.number = Number(s, *x.sample);
        // Only the last sample counts as completing the transect, so totals and comparisons appear
        // once, at the end.
        x.complete = i == list.Count() - 1;
        RunCategories(s, x, true);
    }
    return true;
}

// ---- categories ----

void CheckEdges(QcState& q, const QcSources& s, const QcSample& x) {
    const int step = Step(x);
    const double cells = Value(s, *x.sample, 10061);
    // The flag falls only when the warning is given, so every sample of the start edge is tested
    // until one has fewer than two cells.
    if (!x.repeat && step == 2 && q.once.startEdgePosition && cells < 2) {
        Add(q, x, QcCategory::kEdges, Text(29030), kQcRed);
        q.once.startEdgePosition = false;
    }
    if (!x.repeat && step == 4 && q.once.endEdgePosition && cells < 2) {
        Add(q, x, QcCategory::kEdges, Text(29031), kQcRed);
        q.once.endEdgePosition = false;
    }
    if (s.flags.TestSession()) return;
    if (!x.repeat && step == 3 && x.previous && q.once.startEdgeCount) {
        // Here the flag falls whether or not a warning follows, as only the first moving sample
        // can tell how long the start edge was. If the sample before it has number 7, the edge had
        // fewer than 10 and warns.
        q.once.startEdgeCount = false;
        if (Number(s, *x.previous) < 10) Add(q, x, QcCategory::kEdges, Text(29032), kQcRed);
    }
    if (step == 4) {
        // The count is raised before the test for completion, so the last sample is included. A
        // repeat was counted on its first pass.
        if (!x.repeat) ++q.counters.endEdgeSamples;
        if (x.complete && q.once.endEdgeCount) {
            q.once.endEdgeCount = false;
            if (q.counters.endEdgeSamples < 10) Add(q, x, QcCategory::kEdges, Text(29033), kQcRed);
        }
    }
    // The two edge parts are added and compared with the total: 3 and 4 out of 100 make 7 percent,
    // above the limit of 5.
    if (x.complete) {
        const double total = Value(s, *x.sample, 10053);
        const double edges = Value(s, *x.sample, 10051) + Value(s, *x.sample, 10052);
        if (total != 0.0 && edges / total * 100.0 > 5.0)
            Add(q, x, QcCategory::kEdges, Text(29034), kQcRed);
    }
    if (!s.transects) return;
    const auto startEdgeOf = [&](const TransectEntry& e) { return EntryValue(s, e, 20001); };
    if (x.live) {
        // A live check looks at the bank once, at the first moving sample, against the last stored
        // transect.
        if (x.repeat || step != 3 || !q.once.startBank) return;
        q.once.startBank = false;
        const int n = s.transects->Count();
        const TransectEntry* last = n > 0 ? s.transects->GetItem(n - 1) : nullptr;
        // The sample holds the edge as stored in its block, while the entry gives a double, hence
        // the rounding before they are compared.
        const auto sampleEdge = LoadBlock<SampleUserSetupBlock>(x.sample->data.userSetup).startEdge;
        if (Included(last) && Within4Hours(last->record.startTime, Time(*x.sample)) &&
            std::lround(startEdgeOf(*last)) == int64_t(sampleEdge))
            Add(q, x, QcCategory::kEdges, Text(29035), kQcRed);
    } else if (x.number == 1) {
        // A full check compares the two entries instead, once, at sample number 1. The first entry
        // has nothing before it.
        const int current = CurrentEntryIndex(s);
        if (current <= 0) return;
        const TransectEntry* entry = s.transects->GetItem(current);
        const TransectEntry* before = s.transects->GetItem(current - 1);
        if (Included(before) && Within4Hours(before->record.startTime, entry->record.startTime) &&
            startEdgeOf(*entry) == startEdgeOf(*before))
            Add(q, x, QcCategory::kEdges, Text(29035), kQcRed);
    }
}

void CheckBattery(QcState& q, const QcSources& s, const QcSample& x) {
    // The flag lets one warning through for each pass, since a low battery would otherwise be
    // reported on every later sample.
    if (!q.once.battery || !(Value(s, *x.sample, 10127) <= 2)) return;
    q.once.battery = false;
    Add(q, x, QcCategory::kBattery, Text(29018), kQcRed);
}

void CheckCells(QcState& q, const QcSources& s, const QcSample& x) {
    if (x.repeat || !(Value(s, *x.sample, 10061) < 2)) return;
    // Edge samples get a text of their own; both texts name the sample number.
    const bool edge = Step(x) == 2 || Step(x) == 4;
    Add(q, x, QcCategory::kCells, Text(edge ? 29019 : 29020, x.number), kQcBlack);
}

void CheckBottomTrack(QcState& q, const QcSources& s, const QcSample& x) {
    // Set-up value 20005 selects the tracking check: 1 runs this one, 2 CheckGpsGga and 3
    // CheckGpsVtg. An unreadable value is NaN, differs from all three and skips them.
    if (x.repeat || SetupValue(s, 20005) != 1) return;
    const QcCategory c = QcCategory::kBottomTrack;
    QcState::Counters& n = q.counters;
    if (BadBottomTrack(Value(s, *x.sample, 10122))) {
        ++n.badBottomTrack;
        const bool edited = Value(s, *x.sample, 10089) == 0;
        // Counted picks the singular or plural text: the third bad sample with edited set takes
        // 29023 + 1 = 29024.
        Add(q, x, c,
            Text(Counted(edited ? 29023 : 29021, n.badBottomTrack), x.number, n.badBottomTrack),
            kQcBlack);
        const bool previousBad = x.previous && BadBottomTrack(Value(s, *x.previous, 10122));
        // A run continues only if the sample directly before was bad as well; otherwise it starts
        // again at 1.
        n.consecutiveBadBottomTrack = previousBad ? n.consecutiveBadBottomTrack + 1 : 1;
        if (n.consecutiveBadBottomTrack > 8) {
            Add(q, x, c, Text(29025), kQcRed);
            if (!s.flags.TestSession()) {
                Add(q, x, c, Text(29026), kQcRed);
                Add(q, x, c, Text(29027), kQcRed);
            }
            // Starting again from 0 spaces out the red warnings: in an unbroken run they come at
            // the 9th, 18th and 27th bad sample.
            n.consecutiveBadBottomTrack = 0;
            // Ends the live checking of a loop test from the next call on. The remaining
            // categories still see this sample.
            if (x.live && s.flags.liveLoopTest) q.stop = true;
        }
    }
    if ((s.flags.loopTestFile || s.flags.liveLoopTest) && Step(x) != 2 && Step(x) != 4) {
        const double speed = Value(s, *x.sample, 10058);
        const bool metric = Metric(s);
        if (speed > (metric ? 0.7 : 2.3))
            Add(q, x, c, Text(metric ? 29028 : 29029, x.number), kQcBlack);
    }
}

void CheckGpsGga(QcState& q, const QcSources& s, const QcSample& x) {
    if (x.repeat || SetupValue(s, 20005) != 2) return;
    const double status = Value(s, *x.sample, 10124);
    if (status == 0) return;
    const QcCategory c = QcCategory::kGpsGga;
    // Without a previous sample the status counts as 0, so the first sample can never be a drop
    // from 4 to 3.
    const double previousStatus = x.previous ? Value(s, *x.previous, 10124) : 0.0;
    const bool lowQuality = (status == 1 || status == 2) && Value(s, *x.sample, 10116) != 5;
    const bool dropped = status == 3 && previousStatus == 4;
    if (lowQuality || dropped) {
        const int32_t count = ++q.counters.badGga;
        Add(q, x, c, Text(Counted(lowQuality ? 29036 : 29038, count), x.number, count), kQcBlack);
    }
    if (Value(s, *x.sample, 10113) > 2) Add(q, x, c, Text(29040, x.number), kQcBlack);
    if (x.previous) {
        // The change is taken between neighbouring samples only, so a slow drift over many samples
        // does not warn.
        const double change = std::fabs(Value(s, *x.sample, 10115) - Value(s, *x.previous, 10115));
        const bool metric = Metric(s);
        if (change > (metric ? 3.0 : 9.84)) Add(q, x, c, Text(metric ? 29041 : 29042), kQcBlack);
    }
}

void CheckGpsVtg(QcState& q, const QcSources& s, const QcSample& x) {
    if (x.repeat || SetupValue(s, 20005) != 3) return;
    const double vtg = Value(s, *x.sample, 10125);
    if (vtg == 0) return;
    const QcCategory c = QcCategory::kGpsVtg;
    if (Value(s, *x.sample, 10124) <= 1 && vtg != 2 && vtg != 4) {
        const int32_t count = ++q.counters.badVtg;
        Add(q, x, c, Text(Counted(29043, count), x.number, count), kQcBlack);
    }
    // Low speed is normal at the edges, where the boat is held in place, so only other steps are
    // tested.
    if (Step(x) != 2 && Step(x) != 4) {
        const bool metric = Metric(s);
        if (Value(s, *x.sample, 10058) < (metric ? 0.1 : 0.32)) {
            const int32_t count = ++q.counters.badVtg;
            Add(q, x, c, Text(Counted(metric ? 29045 : 29047, count), x.number, count), kQcBlack);
        }
    }
}

void CheckCompass(QcState& q, const QcSources& s, const QcSample& x) {
    if (x.repeat || !s.flags.newCompass) return;
    const SampleRecord& r = *x.sample;
    const auto outside = [](double v, double low, double high) { return v < low || v > high; };
    // The limits are read from the sample itself through the catalogue and are not fixed here.
    if (outside(Value(s, r, 10002), Value(s, r, 10193), Value(s, r, 10194)) &&
        outside(Value(s, r, 10003), Value(s, r, 10195), Value(s, r, 10196)))
        Add(q, x, QcCategory::kCompass, Text(29049, x.number), kQcBlack);
    if (std::fabs(Value(s, r, 10192)) > 3.5)
        Add(q, x, QcCategory::kCompass, Text(29050, x.number), kQcBlack);
}

void CheckSystemSetup(QcState& q, const QcSources& s, const QcSample& x) {
    if (x.repeat) return;
    const QcCategory c = QcCategory::kSystemSetup;
    // All tests here are for equality, so a set-up value that cannot be read gives no warning.
    const double track = SetupValue(s, 20005);
    if (SetupValue(s, 20009) == 0) Add(q, x, c, Text(29051), kQcRed);
    if ((track == 2 || track == 3) && SetupValue(s, 20002) == 0) Add(q, x, c, Text(29052), kQcRed);
    if (track == 0) Add(q, x, c, Text(29053), kQcRed);
    if (SetupValue(s, 20004) == 0) Add(q, x, c, Text(29054), kQcRed);
}

void CheckMissingSamples(QcState& q, const QcSources& s, const QcSample& x) {
    if (!x.previous) return;
    const QcCategory c = QcCategory::kMissingSamples;
    QcState::Counters& n = q.counters;
    const int64_t previous = Number(s, *x.previous);
    // The number of samples left out between two neighbours: after 12 comes 15, so the gap is 2
    // and samples 13 and 14 are reported.
    const int64_t gap = x.number - previous - 1;
    if (gap == 0 && !x.complete) return;
    // A sample number that repeats or goes back is no gap.
    if (!x.repeat && gap > 0) {
        // The gap is charged to the step of the sample that follows it. Any other step adds only
        // to the total.
        int32_t* counter = Step(x) == 2   ? &n.missingStartEdge
                           : Step(x) == 3 ? &n.missingMoving
                           : Step(x) == 4 ? &n.missingEndEdge
                                          : nullptr;
        if (counter) *counter += int32_t(gap);
        for (int64_t k = previous + 1; k < x.number; ++k) {
            ++n.missingTotal;
            Add(q, x, c, Text(Counted(29055, n.missingTotal), k, n.missingTotal), kQcBlack);
        }
        if (gap > 8) Add(q, x, c, Text(29057), kQcRed);
    }
    // The totals for each step are written once, at completion, and also when the completing
    // sample comes as a repeat.
    if (!x.complete) return;
    if (n.missingStartEdge)
        Add(q, x, c, Text(Counted(29058, n.missingStartEdge), n.missingStartEdge), kQcBlack);
    if (n.missingMoving)
        Add(q, x, c, Text(Counted(29060, n.missingMoving), n.missingMoving), kQcBlack);
    if (n.missingEndEdge)
        Add(q, x, c, Text(Counted(29062, n.missingEndEdge), n.missingEndEdge), kQcBlack);
}

void CheckBeamSeparation(QcState& q, const QcSources& s, const QcSample& x) {
    if (x.repeat || !(Value(s, *x.sample, 10061) >= 2)) return;
    thread_local CellValues snr;
    // The values lie beam after beam. With 4 beams of 10 cells, cell 3 of beam 2 is at 2 * 10 + 3
    // = 23, and the first 10 flags belong to beam 0.
    if (!s.catalog->GetCellValues(*x.sample, 10012, -1, snr)) return;
    const size_t cells = x.sample->data.adpProfile.ncells < kSampleCells
                             ? size_t(x.sample->data.adpProfile.ncells)
                             : size_t(kSampleCells);
    if (cells == 0) return;
    const size_t beams = snr.Count() / cells;
    if (beams == 0) return;
    int examined = 0;
    bool separated = true;
    // The first five valid cells must all be separated. One that is not ends the search and the
    // sample gives no message.
    for (size_t cell = 0; cell < cells && examined < 5; ++cell) {
        if (snr.flags[cell] != 0) continue;  // beam 0 invalid: the cell is not examined
        ++examined;
        float low = snr.values[cell], high = low;
        for (size_t b = 1; b < beams; ++b) {
            low = std::fmin(low, snr.values[b * cells + cell]);
            high = std::fmax(high, snr.values[b * cells + cell]);
        }
        // Highest and lowest beam must differ by more than 10: 25 and 12 do, 22 and 12 do not.
        // Written with a negation so that a NaN difference counts as not separated.
        if (!(high - low > 10.0f)) {
            separated = false;
            break;
        }
    }
    // A sample without a valid cell shows no separation.
    if (examined == 0 || !separated) return;
    QcState::Counters& n = q.counters;
    ++n.beamSeparation;
    Add(q, x, QcCategory::kBeamSeparation,
        Text(Counted(29064, n.beamSeparation), x.number, n.beamSeparation), kQcBlack);
    // The first separated sample starts a run of one.
    n.consecutiveBeamSeparation =
        n.lastBeamSeparationNumber != 0 && n.lastBeamSeparationNumber == x.number - 1
            ? n.consecutiveBeamSeparation + 1
            : 1;
    if (n.consecutiveBeamSeparation > 8) {
        Add(q, x, QcCategory::kBeamSeparation, Text(29066), kQcRed);
        n.consecutiveBeamSeparation = 0;
    }
    // Set after the run was judged, because the test above needs the number of the separated
    // sample before this one.
    n.lastBeamSeparationNumber = x.number;
}

void CheckTransects(QcState& q, const QcSources& s, const QcSample& x) {
    if (!x.complete || !s.transects) return;
    // The running transect is not yet an entry in a live check, so three stored ones stand for
    // four.
    if (IncludedCount(s) < (x.live ? 3 : 4)) return;
    int64_t total = 0;
    for (int i = 0; i < s.transects->Count(); ++i) {
        const TransectEntry* e = s.transects->GetItem(i);
        if (Included(e)) total += e->record.durationUs;
    }
    if (x.live) {
        const auto setup = LoadBlock<SampleUserSetupBlock>(x.sample->data.userSetup);
        // Adds the running transect, whose time is estimated from its samples: number 300 with an
        // interval of 1000 gives 300,000,000 microseconds, or 300 seconds of the 720 needed.
        total += x.number * int64_t(setup.avgInterval) * 1000;
    }
    if (total < kMinimumDurationUs) Add(q, x, QcCategory::kTransects, Text(29067), kQcRed);
}

void CheckTemperature(QcState& q, const QcSources& s, const QcSample& x) {
    if (!x.complete || !s.samples) return;
    const SampleRecord* first = s.samples->At(0);
    if (!first) return;
    const auto temperature = [](const SampleRecord& r) {
        return int32_t(LoadBlock<SampleSensorsBlock>(r.data.adpSensors).temperature);
    };
    // Compares only the first and the completing sample, in raw stored units: 1850 and 2050 differ
    // by 200 and warn. A peak in between goes unnoticed.
    if (std::abs(temperature(*x.sample) - temperature(*first)) >= 200)
        Add(q, x, QcCategory::kTemperature, Text(29068), kQcRed);
}

void CheckWidth(QcState& q, const QcSources& s, const QcSample& x) {
    if (!x.complete) return;
    const char* units = Metric(s) ? "m" : "ft";
    // The running width is the sample's own width with the two set-up distances added. These are
    // requested in the catalogue's unit system, as the sample value is already in display units.
    const double width =
        SetupValue(s, 20011, units) + Value(s, *x.sample, 10057) + SetupValue(s, 20014, units);
    CheckQuantity(q, s, x, QcCategory::kWidth, 10134, 29069, 29070, width);
}

void CheckArea(QcState& q, const QcSources& s, const QcSample& x) {
    if (!x.complete) return;
    double scale = 1.0, offset = 0.0;
    // The raw area is converted by hand because the stored transects it is compared with come in
    // display units.
    s.catalog->GetConversion(10132, scale, offset);
    CheckQuantity(q, s, x, QcCategory::kArea, 10132, 29071, 29072,
                  RawArea(*x.sample) * scale + offset);
}

void CheckQ(QcState& q, const QcSources& s, const QcSample& x) {
    if (!x.complete) return;
    CheckQuantity(q, s, x, QcCategory::kQ, 10053, 29073, 29074, Value(s, *x.sample, 10053));
}

void CheckSubstitution(QcState& q, const QcSources& s, const QcSample& x) {
    const QcCategory c = QcCategory::kSubstitution;
    QcState::Counters& n = q.counters;
    if (!x.repeat) {
        const double wanted = SetupValue(s, 20007);
        const double used = Value(s, *x.sample, 10148);
        // The two codes are numbered differently, so equal numbers do not mean agreement: a set-up
        // of 1 with a sample of 1 is a substitution, and so is 0 with 2 or 3.
        if (wanted == 1 && used == 1) {
            ++n.depthSubstitutions;
            Add(q, x, c, Text(29076, x.number), kQcBlack);
        } else if (wanted == 0 && (used == 2 || used == 3)) {
            ++n.depthSubstitutions;
            Add(q, x, c, Text(29075, x.number), kQcBlack);
        }
    }
    if (x.complete && n.depthSubstitutions)
        Add(q, x, c, Text(Counted(29077, n.depthSubstitutions), n.depthSubstitutions), kQcBlack);
    const double composite = SetupValue(s, 20042);
    // Track substitution is judged only when set-up value 20042 is readable and not 0. The depth
    // part above does not depend on it.
    if (std::isnan(composite) || composite == 0) return;
    if (!x.repeat) {
        const double track = SetupValue(s, 20005);
        // Translates the set-up's track number into the sample's code. A set-up of 2 expects 3, so
        // a sample with 1 is counted and gets text 29080. An unknown or unreadable track gives 0
        // and is not judged.
        const int expected = track == 0 ? 5 : track == 1 ? 1 : track == 2 ? 3 : track == 3 ? 4 : 0;
        const double used = Value(s, *x.sample, 10147, 0, true);
        const bool accepted = used == expected || (expected == 1 && used == 2);
        if (expected != 0 && !accepted) {
            ++n.trackSubstitutions;
            const uint32_t text = used == 5                ? 29079
                                  : used == 1 || used == 2 ? 29080
                                  : used == 3              ? 29081
                                  : used == 4              ? 29082
                                                           : 0;
            if (text) Add(q, x, c, Text(text, x.number), kQcBlack);
        }
    }
    if (x.complete && n.trackSubstitutions)
        Add(q, x, c, Text(Counted(29083, n.trackSubstitutions), n.trackSubstitutions), kQcBlack);
}

void RunQcCategory(QcCategory category, QcState& q, const QcSources& s, const QcSample& x) {
    using Check = void (*)(QcState&, const QcSources&, const QcSample&);
    // The entries must stand in the order of QcCategory. A category added without an entry would
    // leave a null pointer here, and calling it would crash.
    static constexpr Check kChecks[kQcCategoryCount] = {
        CheckEdges,          CheckBattery,        CheckCells,     CheckBottomTrack,
        CheckGpsGga,         CheckGpsVtg,         CheckCompass,   CheckSystemSetup,
        CheckMissingSamples, CheckBeamSeparation, CheckTransects, CheckTemperature,
        CheckWidth,          CheckArea,           CheckQ,         CheckSubstitution,
    };
    const int index = int(category);
    // The test for a sample is made here for all checks, which use x.sample without testing it.
    if (index >= 0 && index < kQcCategoryCount && x.sample) kChecks[index](q, s, x);
}

}  // namespace tessaro
