// The ASCII exports of a transect: the profile table (".vel"), the signal-to-noise table
// (".snr") and the sample summary table (".sum"), comma-separated 8-bit text (ISO
// 8859-1) with a header line and one line per sample, every line ended by a carriage
// return alone. Every value is the text or the number the catalogue shows, in its
// display units; a missing or invalid per-cell value is "#N/A".
//
// The exporter reads through IExportValues (borrowed) and keeps no other state. Every
// write is checked: a writer answers false at the first one that fails (the file is
// then shorter; the caller reports it). Progress goes to the status handler after each
// row (position the row's index, range the number of samples). User-interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "base/handlers.h"
#include "base/streams.h"
#include "processing/sample_record.h"
#include "catalogue/setup_model.h"
#include "reports/export_values.h"

namespace tessaro {

class AsciiExporter {
public:
    explicit AsciiExporter(const IExportValues& values) : values_(values) {}

    bool WriteVelocityTable(IBaseStream& file, const SampleList& samples, const SetupModel& setup,
                            IStatusHandler* progress) const;
    // The setup model is not read by these two.
    bool WriteSnrTable(IBaseStream& file, const SampleList& samples, const SetupModel& setup,
                       IStatusHandler* progress) const;
    bool WriteSummaryTable(IBaseStream& file, const SampleList& samples, const SetupModel& setup,
                           IStatusHandler* progress) const;

    // The field text of a catalogue value: its commas deleted, 8-bit; empty when the
    // catalogue gives none.
    std::string FormatSampleText(const SampleRecord& sample, int32_t id, int component) const;
    // cellStart + cellSize x (index + 0.5) as "%0.2f", or "#N/A" when invalid.
    static std::string FormatCellLocation(int cellIndex, double cellStart, double cellSize,
                                          bool invalid);
    // "%0.3f", or "#N/A" when invalid.
    static std::string FormatCellValue(double value, bool invalid);

    // The number of cell columns: the largest recorded cell count, but at most the
    // largest Good Cell Index + 1.
    int CellColumns(const SampleList& samples) const;

private:
    enum class Table { kVelocity, kSnr };
    bool WriteCellTable(Table table, IBaseStream& file, const SampleList& samples,
                        const SetupModel* setup, IStatusHandler* progress) const;
    // Sample #, Date/Time, Frequency, Profile Type: the first four fields of every table.
    std::string LeadingFields(const SampleRecord& sample) const;

    const IExportValues& values_;
};

}  // namespace tessaro
