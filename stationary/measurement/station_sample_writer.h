// Writes stationary samples into a measurement data file: per sample the start record,
// the 22 table records of the stationary layout and the end record, through the
// measurement file writer (which owns the file and the container). The file's
// descriptions come from MeasurementFileWriter::BuildStationDefinitions.
//
// Not thread-safe: one writer per recording, used on one thread. It keeps the cell rows
// of the last sample between calls (they are rebuilt for every sample); it borrows the
// file writer for each call.
#pragma once

#include <cstdint>
#include <vector>

#include "records/measurement_file.h"
#include "stationary/processing/station_sample.h"

namespace tessaro {

class StationSampleWriter {
public:
    // One sample's records; true only when every record was written (a closed file
    // answers false). The cell tables get AdpProfile's Ncells rows (at most 128), the
    // GPS table the sample's GPS count (at most 50) rows.
    bool WriteSample(MeasurementFileWriter& file, const StationSampleData& sample);

    // The rows of the last sample's cell tables ("AdpCells", "AdpRiverCells").
    const std::vector<StationRawCellRow>& RawCellRows() const { return rawRows_; }
    const std::vector<StationAveragedCellRow>& AveragedCellRows() const { return averagedRows_; }

private:
    void BuildCellRows(const StationSampleData& sample);

    std::vector<StationRawCellRow> rawRows_;
    std::vector<StationAveragedCellRow> averagedRows_;
};

}  // namespace tessaro
