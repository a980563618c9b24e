// Reading a recording back for the tests: the samples of a measurement data file through
// the ZDFF reader and the sample assembler (byte for byte), and the sample numbers the
// data-set loader finds.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/file.h"
#include "measurement/sample_assembler.h"
#include "records/zdff_data_set.h"
#include "records/zdff_file.h"
#include "records/zdff_loader.h"
#include "records/zts_types.h"

namespace tessaro {

// Every whole sample of the file's data section, in file order.
inline std::vector<SampleData> ReadRecordedSamples(const std::string& path) {
    std::vector<SampleData> out;
    File file;
    ZdffFileReader reader;
    if (!file.Open(path.c_str(), 0, 1) || !reader.Open(&file, true, false)) {
        ADD_FAILURE() << "cannot read " << path;
        return out;
    }
    DerazUvoradAssembler assembler;
    for (const SectionEntry& e : reader.Index()) {
        const uint16_t type = e.RecordType();
        if (type != kZdffRecordTable && type != kZdffRecordSampleStart &&
            type != kZdffRecordSampleEnd)
            continue;
        assembler.AddRecord(uint8_t(type), e.payload.data(), uint32_t(e.payload.size()));
        SampleData s;
        s.Init();
        if (assembler.TakeSample(s)) out.push_back(s);
    }
    return out;
}

// The SampleNumber of every sample the data-set loader takes from the file.
inline std::vector<uint32_t> LoadedSampleNumbers(const std::string& path, ZdffDataSet& set) {
    std::vector<uint32_t> numbers;
    if (!LoadZdffDataSet(path, set, nullptr, nullptr, false) || set.GetStreamCount() == 0) {
        ADD_FAILURE() << "the loader does not take " << path;
        return numbers;
    }
    ZdffStream& stream = *set.GetStream(0);
    numbers.resize(stream.GetSampleCount());
    if (!numbers.empty() &&
        !stream.ReadValuesByName("SampleNumber", 0, "", 0, uint32_t(numbers.size()), kZtsDword,
                                 numbers.data())) {
        ADD_FAILURE() << "no SampleNumber in " << path;
    }
    return numbers;
}

}  // namespace tessaro
