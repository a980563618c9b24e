// The values of one parameter id over a sample list, extracted for the per-sample views
// (a contour, a time series): the series remembers how many samples it holds, so that
// after a new sample only that sample's value or column is extracted and appended,
// never the whole list again.
//
// A per-sample id (catalogue kind 0 to 2) gives one value per sample in display units,
// NaN where the sample has none. A per-cell id (kind 3 and 4) gives one column per
// sample of its cell values (the given component; -1 all beams, rows one after the
// other) with a flag per value (1: not valid); columns may differ in length.
//
// Plain value holder; it reads the catalogue and the list it is given, on the thread
// that owns them (the user-interface thread). The values follow the catalogue's units
// and modes at the time each sample was appended: after a unit or mode change, or a
// reprocess that changed results, call Clear and Update again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "catalogue/parameter_values.h"

namespace tessaro {

class ParameterCatalog;
struct SampleRecord;
class SampleList;

class SampleValueSeries {
public:
    SampleValueSeries(const ParameterCatalog& catalog, int32_t id, int component = 0);

    // Appends the samples of the list from Count() on; when the list holds fewer
    // samples than the series (a new measurement, a removed range) the series starts
    // again from the list's first sample. The number of samples appended: fewer than
    // were new when the storage cannot grow (the series keeps what it had).
    size_t Update(const SampleList& list);
    // Appends one sample; false (nothing appended) when the storage cannot grow.
    bool Append(const SampleRecord& record);
    void Clear();

    int32_t Id() const { return id_; }
    bool PerCell() const { return perCell_; }
    size_t Count() const { return perCell_ ? columnStart_.size() - 1 : values_.size(); }

    // Per-sample ids: the value of sample i.
    const std::vector<double>& Values() const { return values_; }
    // Per-cell ids: the values and flags of sample i's column, and its length.
    const float* Column(size_t i) const { return cellValues_.data() + columnStart_[i]; }
    const uint8_t* ColumnFlags(size_t i) const { return cellFlags_.data() + columnStart_[i]; }
    size_t ColumnLength(size_t i) const { return columnStart_[i + 1] - columnStart_[i]; }

private:
    const ParameterCatalog& catalog_;
    int32_t id_;
    int component_;
    bool perCell_ = false;
    std::vector<double> values_;
    std::vector<float> cellValues_;
    std::vector<uint8_t> cellFlags_;
    std::vector<size_t> columnStart_{0};  // per-cell ids: Count() + 1 entries
    CellValues scratch_;
};

}  // namespace tessaro
