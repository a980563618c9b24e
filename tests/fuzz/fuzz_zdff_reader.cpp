// Opens the input as a data file, indexing with and without payloads, and walks the
// data section through the callback pass. Every section the reader reports must lie
// inside the file, after the start section, in file order without overlap; a recognised
// section's header and payload are the file's own bytes and its checksum holds; a run
// of unrecognised bytes is not empty. Payloads loaded later equal those read at once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory_stream.h"
#include "records/zdff_file.h"
#include "zcp/zcp_checksum.h"

using namespace tessaro;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

struct FileCheck {
    const std::string& bytes;
    uint64_t end = kZdffStartSectionSize;  // where the last reported section ended
    size_t sections = 0;

    const uint8_t* At(uint64_t position) const { return reinterpret_cast<const uint8_t*>(bytes.data()) + position; }

    // Checks one entry and returns where it ends in the file.
    uint64_t Entry(const SectionEntry& e) {
        const uint64_t size = bytes.size();
        Check(e.position >= end && e.position <= size);
        uint64_t last = 0;
        if (e.marker == 0) {
            Check(e.payloadLength > 0);
            last = e.position + e.payloadLength;
            Check(last <= size);
            if (e.hasPayload) {
                Check(e.payload.size() == e.payloadLength);
                Check(std::memcmp(e.payload.data(), At(e.position), e.payloadLength) == 0);
            }
        } else if (e.marker == kZdffDataSectionStart || e.marker == kZdffDataSectionEnd) {
            Check(e.header.size() == 2 && e.payloadLength == 0 && !e.hasPayload);
            last = e.position + 2;
            Check(last <= size && Le16(At(e.position)) == e.marker);
        } else {
            Check(e.headerSize == ZdffHeaderSize(Le16(At(e.position))) && e.headerSize != 0);
            last = e.position + e.headerSize + uint64_t(e.payloadLength) + 2;
            Check(last <= size);
            const uint16_t stored = Le16(At(e.position));
            if (stored == kZdffCompactRecord) {
                // Indexed as a typed record of the same type and length.
                Check(e.marker == kZdffTypedRecord && e.header.size() == 8);
                Check(Le16(e.header.data()) == kZdffTypedRecord);
                Check(Le16(e.header.data() + 2) == Le16(At(e.position + 2)));
            } else {
                Check(e.marker == stored && e.header.size() == e.headerSize);
                Check(std::memcmp(e.header.data(), At(e.position), e.headerSize) == 0);
            }
            Check(ZcpChecksum(At(e.position), e.headerSize + e.payloadLength) ==
                  Le16(At(e.position + e.headerSize + e.payloadLength)));
            if (e.hasPayload) {
                Check(e.payload.size() == e.payloadLength);
                Check(e.payloadLength == 0 ||
                      std::memcmp(e.payload.data(), At(e.position + e.headerSize), e.payloadLength) == 0);
            }
        }
        end = last;
        ++sections;
        return last;
    }
};

void Visit(void* context, const SectionEntry& entry) {
    auto* check = static_cast<FileCheck*>(context);
    const bool mark = entry.marker == kZdffDataSectionStart || entry.marker == kZdffDataSectionEnd;
    Check(entry.marker != 0 && entry.hasPayload == !mark);
    check->Entry(entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<SectionEntry> kept;
    for (bool keep : {true, false}) {
        MemoryFileStream in(bytes);
        ZdffFileReader reader;
        reader.SetStatusHandler(nullptr, 256);
        reader.Open(&in, keep, true);
        FileCheck check{bytes};
        for (const SectionEntry& entry : reader.Index()) {
            const bool mark = entry.marker == kZdffDataSectionStart || entry.marker == kZdffDataSectionEnd;
            Check(entry.hasPayload == (keep && !mark));
            check.Entry(entry);
        }
        if (keep) {
            kept = reader.Index();
            continue;
        }
        // The same sections either way; a payload loaded afterwards is the one read at once.
        Check(kept.size() == reader.Index().size());
        for (size_t i = 0; i < kept.size(); ++i) {
            SectionEntry entry = reader.Index()[i];
            Check(entry.position == kept[i].position && entry.marker == kept[i].marker &&
                  entry.payloadLength == kept[i].payloadLength);
            if (reader.LoadPayload(entry) && kept[i].hasPayload) Check(entry.payload == kept[i].payload);
        }
    }
    MemoryFileStream in(bytes);
    ZdffFileReader reader;
    FileCheck check{bytes};
    if (reader.ReadStartSection(&in, true) && reader.ReadHeaderSections(false)) {
        check.end = reader.DataPosition() ? reader.DataPosition() : check.end;
        reader.ForEachDataSection(Visit, &check);
    }
    return 0;
}
