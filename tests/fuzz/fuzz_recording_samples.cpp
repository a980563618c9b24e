// Opens recordings of whole, arbitrary samples in a measurement session: the input is cut
// into pieces of one SampleData each (the last one filled up with zeros, at most
// kMaxSamples), and each piece is written as one whole sample record of a well-formed
// measurement file, so that every byte of the input reaches the processing that opening
// runs (references, transforms, discharge, edges). Promises: every sample is listed, in
// file order; a VTG interval is never of the wrong sign for its two time stamps (a
// difference that overflowed would be); nothing is written beside the file.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/file.h"
#include "base/localizer.h"
#include "tests/fuzz/fuzz_folder.h"
#include "processing/sample_blocks.h"
#include "measurement/session.h"
#include "records/measurement_file.h"
#include "records/zdff_file.h"

using namespace tessaro;

namespace {

constexpr size_t kMaxSamples = 8;

void Check(bool ok) {
    if (!ok) std::abort();
}

const std::string& Folder() { return FuzzInputFolder("tessaro-fuzz-samples-"); }

bool WriteRecording(const std::string& path, const uint8_t* data, size_t size, size_t samples) {
    File file;
    if (!file.Open(path.c_str(), 1, 0)) return false;
    ZdffFileWriter w;
    const std::vector<uint8_t> site(1024, 0);
    bool ok = w.Attach(&file, 65536, 32768, kZdffVersion) &&
              w.WriteStartSection("SN1", "Rio-0042", 160, "K4X", 1000) &&
              w.WriteHeaderItem(kSiteItemName, site.data(), uint16_t(site.size())) &&
              w.BeginDataSection();
    for (size_t i = 0; i < samples && ok; ++i) {
        SampleData s;
        std::memset(static_cast<void*>(&s), 0, sizeof s);
        const size_t at = i * sizeof s;
        std::memcpy(static_cast<void*>(&s), data + at, std::min(sizeof s, size - at));
        ok = w.WriteTypedRecord(kZdffRecordProcessedSample, &s, sizeof s);
    }
    ok = ok && w.EndDataSection() && w.Flush();
    w.Close();
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t samples = std::min(kMaxSamples, (size + sizeof(SampleData) - 1) / sizeof(SampleData));
    const std::string path = Folder() + "/input.tsdr";
    Check(WriteRecording(path, data, size, samples));
    const std::u16string name = Utf8ToUtf16(path);
    Session session(name, u"fuzz", nullptr, nullptr);
    Check(session.OpenDataFile(name, 1, nullptr) == 1);
    const SampleList& listed = session.Transect().listB;
    Check(size_t(listed.Count()) == samples);
    for (int i = 0; i < listed.Count(); ++i) {
        SampleData original;
        std::memset(static_cast<void*>(&original), 0, sizeof original);
        const size_t at = size_t(i) * sizeof original;
        std::memcpy(static_cast<void*>(&original), data + at, std::min(sizeof original, size - at));
        Check(listed.At(i)->data.sampleNumber == original.sampleNumber);
    }
    const SampleList& active = session.Transect().ActiveSamples();
    for (int i = 0; i < active.Count(); ++i) {
        const SampleRecord& r = *active.At(i);
        const SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(r.data.gps);
        // The true difference is positive exactly when the end is later.
        const bool later = gps.systemTimeStampEnd > gps.systemTimeStampStart;
        const int64_t interval = r.processed.vtgInterval;
        Check(interval == 0 || (interval > 0) == later);
    }
    Check(!std::filesystem::exists(Folder() + "/input.wsp"));
    return 0;
}
