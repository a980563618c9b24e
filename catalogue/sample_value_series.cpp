/*
 * Collects catalogue results for one id into flat arrays that grow sample by sample. The
 * constructor fixes whether Append takes the single-value path or the per-cell path. On the
 * per-cell path the cells of all columns lie end to end, and columnStart_ marks where each begins.
 * Update calls Append from Count() on.
 */
#include "catalogue/sample_value_series.h"

#include <algorithm>
#include <limits>
#include <new>

#include "catalogue/parameter_catalog.h"
#include "processing/sample_record.h"

namespace tessaro {

SampleValueSeries::SampleValueSeries(const ParameterCatalog& catalog, int32_t id, int component)
    : catalog_(catalog), id_(id), component_(component) {
    const ParameterEntry* entry = catalog_.FindEntry(id);
    perCell_ = entry && (entry->kind == 3 || entry->kind == 4);
}

void SampleValueSeries::Clear() {
    values_.clear();
    cellValues_.clear();
    cellFlags_.clear();
    // The leading 0 must stay: Count() is the size minus one, which would wrap on an empty vector.
    columnStart_.assign(1, 0);
}

bool SampleValueSeries::Append(const SampleRecord& record) {
    try {
        if (!perCell_) {
            double value = 0;
            int32_t precision = 0;
            if (!catalog_.GetSampleValue(record, id_, value, precision, nullptr, -1, component_))
                value = std::numeric_limits<double>::quiet_NaN();
            values_.push_back(value);
            return true;
        }
        // A failed lookup still adds a column, of length 0, so column i stays sample i.
        if (!catalog_.GetCellValues(record, id_, component_, scratch_)) scratch_.SetCount(0);
        const size_t start = cellValues_.size();
        // Room for the column's start before its cells go in (grown by doubling).
        if (columnStart_.size() == columnStart_.capacity())
            columnStart_.reserve(std::max<size_t>(256, columnStart_.capacity() * 2));
        cellValues_.insert(cellValues_.end(), scratch_.values.begin(), scratch_.values.end());
        try {
            cellFlags_.insert(cellFlags_.end(), scratch_.flags.begin(), scratch_.flags.end());
        } catch (const std::bad_alloc&) {
            // Keeps values and flags equally long when only the first insert succeeded.
            cellValues_.resize(start);
            throw;
        }
        // Columns of 3 and 2 cells give 0, 3, 5.
        columnStart_.push_back(cellValues_.size());  // room reserved above: cannot throw
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

size_t SampleValueSeries::Update(const SampleList& list) {
    if (size_t(list.Count()) < Count()) Clear();
    size_t appended = 0;
    for (int i = int(Count()); i < list.Count(); ++i) {
        if (!Append(*list.At(i))) break;
        ++appended;
    }
    return appended;
}

}  // namespace tessaro
