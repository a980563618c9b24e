// Imports the input as a legacy profiler data file (".adp") with a companion settings
// file beside it built from the input's tail. Promises: a refused file leaves one of
// the reader's texts and no sample; every sample converted holds at most four beams
// and 128 cells of the moving step, and the count never exceeds the records the file
// can hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "reports/adp_file_reader.h"
#include "tests/fuzz/fuzz_folder.h"

using namespace tessaro;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

const std::string& Folder() { return FuzzInputFolder("tessaro-fuzz-adp-"); }

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Folder() + "/input.adp";
    WriteFile(path, data, size);
    // The last quarter also serves as the companion settings file.
    WriteFile(Folder() + "/input.cfg", data + size - size / 4, size / 4);
    AdpFileReader reader;
    if (!reader.Open(path)) {
        Check(!reader.GetLastError().empty());
        return 0;
    }
    Check(reader.Beams() >= 1 && reader.Beams() <= 4 && reader.Cells() <= 128);
    SampleList list;
    const bool any = reader.ConvertAll(list, nullptr);
    Check(any == (list.Count() > 0));
    Check(size_t(list.Count()) <= (size - AdpFileReader::kProfilesOffset) / reader.RecordSize());
    for (int i = 0; i < list.Count(); ++i) {
        const SampleData& d = list.At(i)->data;
        Check(d.process == 1 && d.step == 3 && d.adpProfile.nbeams <= 4 &&
              d.adpProfile.ncells <= 128);
    }
    double left = 0, right = 0, value = 0;
    reader.ReadEdgeDistances(&left, &right, &value);
    return 0;
}
