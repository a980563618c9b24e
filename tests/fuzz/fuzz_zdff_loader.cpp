// Loads the input as a data file into a data set (header items, descriptions, the sample
// assembler) and reads every field of every stream and sub-table back. Promises: an
// owning stream has one row store per sub-table and sample, every store in memory holds
// exactly the bytes of its records, and reading stays inside them (the sanitizers watch
// the reads).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/memory_stream.h"
#include "records/zdff_data_set.h"
#include "records/zdff_loader.h"
#include "records/zts_types.h"

using namespace tessaro;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckStore(const ZdffSampleStore& s) {
    if (!s.records.empty()) Check(s.records.size() == s.DataSize(s.count));
}

void ReadAll(ZdffStream& stream) {
    const uint32_t samples = stream.GetSampleCount();
    CheckStore(*stream.Store());
    std::vector<double> values;
    for (uint32_t i = 0; i < stream.GetFieldCount(); ++i) {
        ZdffField& f = *stream.GetField(i);
        ZtsConverter plan;
        if (stream.MakeReadPlan(f.GetName(), -1, nullptr, kZtsDouble, plan) && samples) {
            values.assign(size_t(samples) * plan.elementCount, 0.0);
            stream.ReadColumn(plan, 0, samples, values.data());
        }
        if (samples) (void)f.GetValue(samples - 1, nullptr);
    }
    for (uint32_t t = 0; t < stream.GetSubTableCount(); ++t) {
        ZdffSubTable& sub = *stream.GetSubTable(t);
        Check(sub.stores.size() == samples);
        for (const auto& s : sub.stores) CheckStore(*s);
        const uint32_t rows = sub.MaxRows(0, samples);
        if (rows == 0 || uint64_t(rows) * samples > 1u << 20) continue;
        for (const SampleField& f : sub.description.fields) {
            ZtsConverter plan;
            if (!sub.MakeReadPlan(f.Name(), -1, nullptr, kZtsDouble, plan)) continue;
            values.assign(size_t(samples) * rows * plan.elementCount, 0.0);
            sub.ReadColumn(plan, 0, samples, rows, nullptr, values.data());
        }
        ZdffStream view;
        ZdffRecordRef ref;
        if (stream.GetSample(samples - 1, ref) && ref.OpenSubTableAt(t, view)) ReadAll(view);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    MemoryFileStream in(bytes);
    ZdffFileReader reader;
    reader.SetStatusHandler(nullptr, 512);
    ZdffDataSet set;
    ZtsDefinitionList definitions;
    if (reader.ReadStartSection(&in, false)) {
        ZdffDataSetLoader loader;
        loader.Init(&reader, &set, nullptr);
        if (loader.LoadHeader(&definitions)) loader.LoadData();
        loader.Detach();
    }
    for (uint16_t i = 0; i < set.GetStreamCount(); ++i) ReadAll(*set.GetStream(i));
    return 0;
}
