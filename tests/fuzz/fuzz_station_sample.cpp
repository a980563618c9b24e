// Feeds arbitrary sample records to the live path's assembler with the stationary
// layout: the input is a run of records, each a subtype byte, a 16-bit length and that
// many bytes (a record that runs past the end takes what is left), so that any order,
// length and table code reaches the table copies. Promises: a sample comes out only
// after a complete record sequence, whole and of the stationary size; its "GpsNav" count
// never exceeds the 50 entries the record holds; the 16-bit count's spare stays zero;
// every rejection lands in the error list, never past its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "measurement/sample_assembler.h"
#include "stationary/measurement/station_sample_decoder.h"
#include "stationary/processing/station_sample.h"

using namespace tessaro;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DerazUvoradAssembler assembler(StationSampleLayout());
    size_t p = 0;
    while (p + 3 <= size) {
        const uint8_t subtype = data[p];
        const size_t length = std::min<size_t>(size_t(data[p + 1] | data[p + 2] << 8), size - p - 3);
        assembler.AddRecord(subtype, data + p + 3, uint32_t(length));
        p += 3 + length;
        const bool complete = assembler.Complete();
        StationSampleData sample;
        const bool taken = assembler.TakeSampleAs(sample);
        Check(taken == complete);
        if (taken) {
            Check(sample.gpsNavCount <= kSampleGpsNavEntries);
            Check(sample.gpsNavSpare[0] == 0 && sample.gpsNavSpare[1] == 0);
            Check(!assembler.Complete() && !assembler.InSample());
        }
        Check(assembler.Errors().Entries().size() <= kMaxKeptSampleErrors);
    }
    return 0;
}
