// The ASCII exports of a transect: the profile table (".vel"), the signal-to-noise table
// (".snr") and the sample summary table (".sum"), comma-separated 8-bit text (ISO
// 8859-1) with a header line and one line per sample, every line (the last included)
// ended by one carriage return and no line feed; the frequency field holds the water
// mode's first word ("1MHz", "3MHz"). Every value is the text or the number the catalogue shows, in its
// display units; a missing or invalid per-cell value is "#N/A".
//
// The stationary program writes its station tables with the same exporter (option
// stationTables): one row per station record, "Station #" and the station number leading
// the profile table, the normal velocity as each cell's eighth column, every recorded
// cell of a row, the water mode of 10118 and a 21-column station summary.
//
// The exporter reads through IExportValues (borrowed) and keeps no other state. Every
// write is checked: a writer answers false at the first one that fails (the file is
// then shorter; the caller reports it). Progress goes to the status handler after each
// row (position the row's index, range the number of samples). User-interface thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/handlers.h"
#include "base/streams.h"
#include "catalogue/setup_model.h"
#include "processing/sample_record.h"
#include "reports/export_values.h"

namespace tessaro {

struct AsciiExportOptions {
    bool stationTables = false;  // the stationary program's station tables
};

class AsciiExporter {
public:
    explicit AsciiExporter(const IExportValues& values, AsciiExportOptions options = {})
        : values_(values), options_(options) {}

    bool WriteVelocityTable(IBaseStream& file, const IExportRecords& records,
                            const SetupModel& setup, IStatusHandler* progress) const;
    // The setup model is not read by these two.
    bool WriteSnrTable(IBaseStream& file, const IExportRecords& records, const SetupModel& setup,
                       IStatusHandler* progress) const;
    bool WriteSummaryTable(IBaseStream& file, const IExportRecords& records,
                           const SetupModel& setup, IStatusHandler* progress) const;
    // The same over a moving-boat sample list.
    bool WriteVelocityTable(IBaseStream& file, const SampleList& samples, const SetupModel& setup,
                            IStatusHandler* progress) const {
        return WriteVelocityTable(file, RiverExportRecords(samples), setup, progress);
    }
    bool WriteSnrTable(IBaseStream& file, const SampleList& samples, const SetupModel& setup,
                       IStatusHandler* progress) const {
        return WriteSnrTable(file, RiverExportRecords(samples), setup, progress);
    }
    bool WriteSummaryTable(IBaseStream& file, const SampleList& samples, const SetupModel& setup,
                           IStatusHandler* progress) const {
        return WriteSummaryTable(file, RiverExportRecords(samples), setup, progress);
    }

    // The field text of a catalogue value: its commas deleted, 8-bit; empty when the
    // catalogue gives none.
    std::string FormatSampleText(SampleRef sample, int32_t id, int component) const;
    // cellStart + cellSize x (index + 0.5) as "%0.2f", or "#N/A" when invalid.
    static std::string FormatCellLocation(int cellIndex, double cellStart, double cellSize,
                                          bool invalid);
    // "%0.3f", or "#N/A" when invalid.
    static std::string FormatCellValue(double value, bool invalid);
    // What ends each line of every table: one carriage return, no line feed.
    static const char* LineEnd();

    // The number of cell columns: the largest recorded cell count, but at most the
    // largest Good Cell Index + 1.
    int CellColumns(const IExportRecords& records) const;
    int CellColumns(const SampleList& samples) const {
        return CellColumns(RiverExportRecords(samples));
    }

private:
    enum class Table { kVelocity, kSnr };
    bool WriteCellTable(Table table, IBaseStream& file, const IExportRecords& records,
                        const SetupModel* setup, IStatusHandler* progress) const;
    // Sample # (or the station number), Date/Time, Frequency, Profile Type: the first
    // four fields of every table.
    std::string LeadingFields(SampleRef sample, int32_t firstId) const;
    bool WriteStationSummary(IBaseStream& file, const IExportRecords& records, bool metric,
                             IStatusHandler* progress) const;
    // One row per record: the leading fields, then the catalogue texts of (id, component).
    bool WriteSummaryRows(IBaseStream& file, const IExportRecords& records, int32_t firstId,
                          std::span<const int32_t[2]> fields, IStatusHandler* progress) const;

    const IExportValues& values_;
    AsciiExportOptions options_;
};

}  // namespace tessaro
