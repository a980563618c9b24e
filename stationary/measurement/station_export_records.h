// A stationary list (the station records of the station list, or every recorded sample)
// as the records the shared ASCII and MATLAB exporters read. The list is borrowed for
// the length of one export; user-interface thread.
#pragma once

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
        : records_(records), kind_(kind) {}

    int Count() const override { return int(records_.size()); }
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
    const StationRecord& Record(int index) const { return records_[size_t(index)]; }

    const std::vector<StationRecord>& records_;
    SampleKind kind_;
};

}  // namespace tessaro
