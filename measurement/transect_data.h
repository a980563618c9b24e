// The data of one transect as the session holds it: the current process and step, the
// setup model (whose current block the processing uses), the site information, the
// three sample lists and the averaging count.
//
// This is the part the session's own operations (cursor, active list, step rule, last
// sample, start time, selecting the results on display) work on; the per-sample
// processing, reprocessing, configurations and settings of the transect join it here.
// Not thread-safe: the user-interface thread uses it (the new-data step under the
// session's lock).
#pragma once

#include <array>
#include <cstdint>

#include "base/collection_data.h"
#include "measurement/processing_settings.h"
#include "measurement/sample_record.h"
#include "measurement/setup_model.h"
#include "measurement/site_information.h"

namespace tessaro {

class TransectData {
public:
    TransectData() = default;
    TransectData(const TransectData&) = delete;
    TransectData& operator=(const TransectData&) = delete;

    // List A in process 2, and in process 1 when the averaging count is not 1; list B
    // otherwise.
    SampleList& ActiveSamples();
    const SampleList& ActiveSamples() const;
    // Empties lists A, B and C; their cursors become -1.
    void ClearSamples();
    // The SampleTime of the first record of list B; false and 0 when list B is empty.
    bool GetStartTime(int64_t* time) const;
    // Makes the result of the configuration on display (coordinate system, track
    // reference as track reference and reference slot, depth reference, from the
    // setup model's current block) current in every record of the active list that
    // has one.
    void SelectResults();

    int32_t process = 0;
    int32_t step = 0;
    int32_t averagingCount = 1;  // 1 = no averaging
    // The measurement setup (its entries from the shared table) and the site texts.
    SetupModel setup{SharedSetupEntryTable(), nullptr};
    SiteInformation siteInfo{nullptr};

    SampleList listA;  // averaged or station records
    SampleList listB;  // samples as received
    SampleList listC;  // all samples

    // ---- Processing settings and the settings tree (transect_settings.cpp) ----------
    // The screening thresholds (processingSettings.thresholds) and the screening state.
    ProcessingSettings processingSettings;
    float soundSpeedRatio = 1.0f;
    float headingCorrection = 0.0f;  // degrees
    int32_t compositeTracks = 1;
    // Reads the setup model's and the site information's values (site texts in the
    // layout of the version), then "MinCellSnr", "HeadingCorrection" and the Use mark
    // of every sample of list B named by its index. A value that does not convert
    // gives its key's default (1.0, 0, 1) and a logged warning; a sample node whose
    // name is no index is skipped with a warning. False when any value fell back.
    bool LoadSettings(VexLib::CollectionRef& tree, uint16_t version);
    // Writes the setup model's values (cleanSetupNames: see SetupModel::SaveToSettings),
    // with withSite the site texts, then "MinCellSnr", "HeadingCorrection" and one node
    // per sample of list B ("0", "1", ...) holding its "Use".
    void SaveSettings(VexLib::CollectionRef& tree, uint16_t version, bool cleanSetupNames,
                      bool withSite) const;
    // The "SystemHW" node from the last sample of list B; false (nothing written) when
    // list B is empty.
    bool WriteSystemSettings(VexLib::CollectionRef& tree) const;
};

}  // namespace tessaro
