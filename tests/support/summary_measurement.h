// The measurement the summary report's tests and benchmark fill their reports from:
// transects of the synthetic river (tests/support/synthetic_transect.h), each in a
// session of its own, in the post-processing list in start order. The four of
// FillSummaryMeasurement:
//   1 Bridge_000  included, TQ-K4 "Rio-0042", firmware 4.12, comment "Gusty wind"
//   2 Bridge_001  excluded (a gap in the numbering)
//   3 Bridge_002  included, serial "RIO-0042" (differs only in case), firmware 4.15,
//                 transducer depth 0.30 m, SMBA-corrected, measured temperature, locked
//                 and edited, an empty comment, starts on the right bank
//   4 Bridge_003  excluded, the last entry: the text file's date line takes its date
// The included transects last 13 h and 12 h: a 25-hour exposure. The discharge summary
// table is filled once, as its tab does before a report, so the list holds the corrected
// and temperature statistics. False when a part could not be built. Any thread.
#pragma once

#include <iterator>
#include <memory>
#include <vector>

#include "base/time_base.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/site_information.h"
#include "measurement/session.h"
#include "measurement/transect_list.h"
#include "reports/discharge_summary_table.h"
#include "tests/support/synthetic_transect.h"

namespace tessaro {

struct SummaryTransect {
    const char16_t* name;
    const char* serial;
    uint16_t version;
    int64_t start;
    int64_t hours;
    bool include;
};

inline bool AddSessionTransect(TransectList& list, std::vector<std::unique_ptr<Session>>& sessions,
                               const SummaryTransect& t, int index) {
    SyntheticTransect river;
    river.samples = 8;
    river.edgeSamples = 2;
    river.cells = 6;
    river.firstTime = t.start;
    if (index == 2) river.transducerDepth = 0.30f;
    auto session = std::make_unique<Session>(t.name, t.name, nullptr, nullptr);
    session->SystemInfo().texts[0] = "TQ-K4";
    session->SystemInfo().texts[1] = "River";  // the system name, no serial number
    session->SystemInfo().texts[4] = t.serial;
    session->SystemInfo().definitionVersion = t.version;
    TransectData& data = session->Transect();
    river.Configure(data.setup);
    for (int32_t i = 0; i < river.samples; ++i)
        if (!data.listB.Add(river.Sample(i))) return false;
    data.listB.cursor = data.listB.Count() - 1;
    data.BuildConfigurations();
    if (!data.Reprocess(false, false)) return false;
    data.siteInfo.SetField(kSiteComments, index == 0 ? u"Gusty wind" : u"", t.version);
    if (index == 2) {
        (void)data.setup.SetValue(20001, ZtsValue(1.0), nullptr, true);
        (void)data.setup.SetValue(20034, ZtsValue(1.0), nullptr, true);
        session->smbaCorrectionApplied = 1;
        session->smbaCorrection = 2.5;
        session->locked = 1;
        // An edited sample: its bottom track taken out.
        data.listB.At(3)->use = 0;
        data.toggledSample = 3;
        if (!data.Reprocess(false, true)) return false;
    }
    TransectEntry* entry = list.Add(session.get(), false, false, t.include);
    if (!entry) return false;
    entry->record.durationUs = t.hours * 3'600'000'000LL;
    sessions.push_back(std::move(session));
    list.UpdateStatistics();
    return true;
}

// The four transects into the list, then the summary table's statistics.
inline bool FillSummaryMeasurement(ParameterCatalog& catalog, TransectList& list,
                                   std::vector<std::unique_ptr<Session>>& sessions) {
    const SummaryTransect transects[] = {
        {u"/data/river/Bridge_000.tsdr", "Rio-0042", 412, CalendarToTime(2024, 5, 17, 9, 0, 0), 13,
         true},
        {u"/data/river/Bridge_001.tsdr", "Rio-0042", 412, CalendarToTime(2024, 5, 17, 10, 0, 0), 1,
         false},
        {u"/data/river/Bridge_002.tsdr", "RIO-0042", 415, CalendarToTime(2024, 5, 17, 11, 0, 0), 12,
         true},
        {u"/data/river/Bridge_003.tsdr", "Rio-0042", 412, CalendarToTime(2024, 5, 18, 8, 30, 0), 1,
         false},
    };
    for (size_t i = 0; i < std::size(transects); ++i)
        if (!AddSessionTransect(list, sessions, transects[i], int(i))) return false;
    DischargeSummaryTable(catalog, list).Fill({});
    return true;
}

inline void FillSummarySite(SiteInformation& site) {
    site.SetField(kSiteName, u"Bridge River", 412);
    site.SetField(kSiteStationNumber, u"08MF005", 412);
    site.SetField(kSiteParty, u"J. Doe & R. <Roe>", 412);
    site.SetField(kSiteComments, u"High water", 412);
}

}  // namespace tessaro
