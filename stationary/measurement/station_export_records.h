// A stationary list (the station records of the station list, or every recorded sample)
// as the records the shared ASCII and MATLAB exporters read. The list is borrowed for
// the length of one export; user-interface thread.
#pragma once

#include <memory>
#include <vector>

#include "reports/export_values.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/processing/station_sample.h"

namespace tessaro {

class StationExportRecords final : public IExportRecords {
public:
    // kind: SampleKind::kStation for station records (their station results are read),
    // SampleKind::kStationSample for recorded samples.
    StationExportRecords(const std::vector<StationRecord>& records, SampleKind kind)
        : records_(&records), kind_(kind) {}
    // A section's samples (SampleKind::kStationSample): each is read as a record whose
    // profile is clear, one at a time (a sample read stays valid until the next one).
    explicit StationExportRecords(const StationSampleEntries& samples)
        : samples_(&samples), kind_(SampleKind::kStationSample) {}

    int Count() const override {
        return int(records_ ? records_->size() : samples_->size());
    }
    SampleRef At(int index) const override { return {kind_, &Record(index)}; }
    int RecordedCells(int index) const override;
    int RecordedBeams(int index) const override;
    int ProcessedCells(int index) const override;
    int ProcessedBeams(int index) const override;
    const uint8_t* SystemBlock(int index) const override { return Record(index).data.system; }
    uint32_t GpsCount(int index) const override;
    const uint8_t* GpsEntry(int index, uint32_t entry) const override {
        return Record(index).data.gpsNav[entry];
    }
    bool IsEdge(int index) const override;

private:
    const StationRecord& Record(int index) const;

    const std::vector<StationRecord>* records_ = nullptr;
    const StationSampleEntries* samples_ = nullptr;
    SampleKind kind_;
    mutable std::unique_ptr<StationRecord> scratch_;
    mutable int scratchIndex_ = -1;
};

}  // namespace tessaro
