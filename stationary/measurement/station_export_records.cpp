/*
 * Gives the exporters one view of two kinds of list. Station records are read in place, while
 * plain samples are copied one by one into a single scratch record, so both kinds pass through
 * Record and the accessors need no case of their own. Recorded counts are capped at the sample's
 * array sizes.
 */
#include "stationary/measurement/station_export_records.h"

#include <algorithm>

namespace tessaro {

namespace {

// The processing block on display, or null.
const StationConfigurationBlock* StationExportRecordsActiveBlock(const StationProfile& p) {
    // An active index outside the list gives null: with two configurations, 0 and 1 are valid,
    // while -1 and 2 are not.
    return p.active >= 0 && size_t(p.active) < p.configurations.size()
               ? &p.configurations[size_t(p.active)]
               : nullptr;
}

}  // namespace

const StationRecord& StationExportRecords::Record(int index) const {
    if (records_) return (*records_)[size_t(index)];
    if (!scratch_) scratch_ = std::make_unique<StationRecord>();
    // Repeated reads of one index copy once. Another index overwrites the same record, changing
    // what earlier references show.
    if (scratchIndex_ != index) {
        scratch_->data = (*samples_)[size_t(index)].data;
        scratchIndex_ = index;
    }
    return *scratch_;
}

int StationExportRecords::RecordedCells(int index) const {
    return std::min<int>(Record(index).data.adpProfile.ncells, int(kSampleCells));
}

int StationExportRecords::RecordedBeams(int index) const {
    return std::min<int>(Record(index).data.adpProfile.nbeams, int(kSampleBeams));
}

int StationExportRecords::ProcessedCells(int index) const {
    const StationConfigurationBlock* block = StationExportRecordsActiveBlock(Record(index).profile);
    // -1 means that no processing block is active, as distinct from a block with 0 cells.
    return block ? block->cellCount : -1;
}

int StationExportRecords::ProcessedBeams(int index) const {
    const StationConfigurationBlock* block = StationExportRecordsActiveBlock(Record(index).profile);
    return block ? block->beamCount : -1;
}

uint32_t StationExportRecords::GpsCount(int index) const {
    return std::min<uint32_t>(Record(index).data.gpsNavCount, kSampleGpsNavEntries);
}

bool StationExportRecords::IsEdge(int index) const {
    const StationSetup& s = Record(index).data.stationSetup;
    return s.isEdge != 0 || s.isIslandEdge != 0;
}

}  // namespace tessaro
