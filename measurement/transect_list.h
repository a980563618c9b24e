// The transects of a measurement as the discharge summary shows them: one entry per
// transect holding its 440-byte summary record, kept sorted by start time, and the
// mean, standard deviation and coefficient of variation (COV) of every summary
// quantity over the entries marked for use, stored at each quantity's own position in
// three summary-shaped records.
//
// Entries come from open sessions (refreshed through IDischargeRecordLink) or from
// summaries the instrument keeps (the list is the sink of
// RiverDataCollector::GetSummaries; such an entry has no session).
//
// Threads: the user-interface thread only, no locks. Ownership: the list owns its
// entries; an entry does not own its session, and a session that closes is detached
// first (DetachSession). A refresh that fails leaves the entry as it was; an append
// that cannot allocate leaves the list as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "measurement/river_data_collector.h"
#include "processing/sample_record.h"
#include "measurement/session.h"
#include "processing/transect_summary.h"

namespace tessaro {

class TransectEntry {
public:
    // Binds the session (may be null) and refreshes from it; use 1, reference index 0.
    explicit TransectEntry(IDischargeRecordLink* session);
    // An entry without a session holding a summary record as the instrument sent it
    // (its use word included).
    explicit TransectEntry(const TransectSummaryRecord& record);

    // Re-reads everything from the session: site information summary, process, file
    // path, last sample, setup block, start time; then fills the summary record (its
    // use word kept) and takes the reference index from the setup's track reference.
    // False without a session or when the session cannot deliver a part (nor a last
    // sample); the entry then keeps all its previous values.
    bool Refresh();
    // Forgets the session and the site information, clears the path; use 1, index 0.
    void Clear();

    IDischargeRecordLink* session = nullptr;
    SiteInfoSummary siteInfo;
    uint8_t setup[kUserSetupBlockSize] = {};
    std::u16string path;
    int16_t referenceIndex = 0;  // the reference slot the statistics take
    TransectSummaryRecord record = EmptyTransectSummary();
};

// Which program's statistics a list computes: the stationary program's list leaves the
// gauge heights and gauge observation times out (their statistics stay zero).
enum class TransectStatisticsForm { kMovingBoat, kStationary };

class TransectList final : public ISummarySink {
public:
    explicit TransectList(TransectStatisticsForm form = TransectStatisticsForm::kMovingBoat)
        : form_(form) {}
    TransectList(const TransectList&) = delete;
    TransectList& operator=(const TransectList&) = delete;
    ~TransectList() { RemoveAll(); }

    // A new entry for the session, appended and sorted in, statistics recomputed. Its use
    // becomes 0 when exclude1 or exclude2 is set or include is clear. Null (the list as
    // it was) when it cannot be appended.
    TransectEntry* Add(IDischargeRecordLink* session, bool exclude1, bool exclude2, bool include);
    // The stationary program's form, which has no reference-selection flags: the entry is
    // used.
    TransectEntry* Add(IDischargeRecordLink* session) { return Add(session, false, false, true); }
    TransectStatisticsForm Form() const { return form_; }
    // Null outside 0..count-1.
    TransectEntry* GetItem(int index);
    int Count() const { return int(entries_.size()); }
    bool FindByStartTime(int64_t time) const;
    // The first entry bound to the session loses it (and keeps its last values); its
    // index, or the count when none was bound.
    int DetachSession(const IDischargeRecordLink* session);
    // Sets the reference index of every entry (all) or of the last one only; each entry
    // so set whose name begins "Loop_" or "Smba_" (case ignored) gets use 0. The
    // statistics are left to the next recomputation.
    void SetReference(int16_t reference, bool all);
    // Deletes the entry and recomputes; nothing outside 0..count-1.
    void RemoveAt(int index);
    // Deletes every entry and recomputes (clearing the statistics).
    void RemoveAll();
    // Refreshes every entry that has a session, then recomputes.
    void RefreshAll();
    // Ascending by start time (signed); equal times keep no particular order.
    void Sort();
    // Sum of the 64-bit durations of the entries whose use word is exactly 1.
    int64_t TotalDuration() const;
    void UpdateStatistics();

    // ---- ISummarySink (the instrument's summaries) ----
    bool HasSummary(int64_t startTime) override { return FindByStartTime(startTime); }
    // Appends an entry without a session holding the record, sorts; no recomputation.
    bool AddSummary(const uint8_t (&record)[kTransectSummarySize]) override;

    // The statistics of the used entries, each at the quantity's own position; every
    // other field stays zero.
    const TransectSummaryRecord& Means() const { return means_; }
    const TransectSummaryRecord& StdDevs() const { return stdDevs_; }
    const TransectSummaryRecord& Covs() const { return covs_; }

    // Mean, standard deviation and COV of the loop- and SMBA-corrected total discharge,
    // which the discharge summary computes and stores here; zero at construction.
    double loopStatistics[3] = {};
    double smbaStatistics[3] = {};
    // The same of the temperature (display units) of the sessions' last samples.
    double temperatureStatistics[3] = {};

private:
    bool Append(std::unique_ptr<TransectEntry> entry);

    TransectStatisticsForm form_ = TransectStatisticsForm::kMovingBoat;
    std::vector<std::unique_ptr<TransectEntry>> entries_;
    TransectSummaryRecord means_ = EmptyTransectSummary();
    TransectSummaryRecord stdDevs_ = EmptyTransectSummary();
    TransectSummaryRecord covs_ = EmptyTransectSummary();
};

}  // namespace tessaro
