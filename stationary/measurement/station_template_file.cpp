/*
 * Writes lists of station records to a data file and reads them back. Both public writers go
 * through WriteTemplate and differ only in the filter that picks stations and in whether a start
 * bank is given. Each record passes as a copy through the version and start-bank changes to the
 * sample writer. Reading runs the other way: the sections are walked once, typed records feed an
 * assembler, and finished samples gather in a private list that is joined to the caller's only at
 * the end.
 */
#include "stationary/measurement/station_template_file.h"

#include <cstring>
#include <memory>

#include "base/file.h"
#include "base/handlers.h"
#include "measurement/sample_assembler.h"
#include "processing/sample_blocks.h"
#include "records/measurement_file.h"
#include "records/zdff_file.h"
#include "stationary/measurement/station_sample_decoder.h"
#include "stationary/measurement/station_sample_writer.h"
#include "stationary/processing/station_blocks.h"
#include "zcp/zcp_client.h"

namespace tessaro {

namespace {

// The read buffer of a template, as for every data file.
constexpr uint32_t kTemplateReadStep = 0x4000;

// Loads the whole block, changes one member and stores it back, so the other system values of the
// record survive.
void SetFirmwareVersion(StationSampleData& s, int8_t version) {
    SampleSystemBlock system = LoadBlock<SampleSystemBlock>(s.system);
    system.firmwareVersion = version;
    StoreBlock(system, s.system);
}

// The writer's form of the site item: a 16-bit length, one spare byte, then the bytes.
std::vector<uint8_t> SiteItem(const std::vector<uint8_t>& bytes) {
    // The length field has 16 bits, so longer input is cut at 65535 bytes; count and copied bytes
    // then still agree.
    const size_t n = std::min<size_t>(bytes.size(), 0xFFFF);
    std::vector<uint8_t> block(3 + n, 0);
    // Low byte first: 300 bytes give 0x2C, 0x01, the spare zero and then the data, 303 bytes in
    // all.
    block[0] = uint8_t(n);
    block[1] = uint8_t(n >> 8);
    // An empty vector may hand out a null pointer, which memcpy must not get even for zero bytes.
    if (n) std::memcpy(block.data() + 3, bytes.data(), n);
    return block;
}

// Writes the records that pass the filter; first gets the start bank when it is an edge.
template <class Keep>
bool WriteTemplate(const std::string& path, const std::vector<StationRecord>& stations,
                   const ZcpSystemInfo& system, const std::vector<uint8_t>& siteBytes,
                   const int32_t* startEdge, IErrorHandler* errors, Keep keep) {
    MeasurementFileWriter file;
    file.BuildStationDefinitions();
    const std::vector<uint8_t> site = SiteItem(siteBytes);
    // No definitions and no sample descriptions: a reader knows the stationary layout.
    if (!file.Create(path, system, site.data(), site.size(), false, nullptr, nullptr)) {
        if (errors)
            errors->ReportError(uint32_t(file.LastErrorCode()), file.LastErrorText().c_str());
        return false;
    }
    StationSampleWriter writer;
    bool ok = true, first = true;
    for (const StationRecord& station : stations) {
        if (!keep(station)) continue;
        // A copy, because the version and the start bank are changed below and the caller's list
        // is const.
        StationSampleData record = station.data;
        SetFirmwareVersion(record, kTemplateFirmwareVersion);
        // Only the first kept station is looked at: if it is no edge, a later edge does not get
        // the bank either.
        if (first && startEdge && IsBankEdge(station)) {
            StationUserSetupHead head = UserSetupHead(record);
            head.startEdge = uint16_t(*startEdge);
            StoreUserSetupHead(head, record);
        }
        first = false;
        // WriteSample stands left of the &&, so after a failed record the remaining ones are still
        // tried while the result stays false.
        ok = writer.WriteSample(file, record) && ok;
    }
    // Close comes first for the same reason: it has to run even when a record failed.
    return file.Close() && ok;
}

}  // namespace

std::string StationTemplatePath(const std::string& chosen) {
    const size_t slash = chosen.find_last_of("/\\");
    const size_t dot = chosen.find_last_of('.');
    // A dot inside a folder name is no extension: "a.b/section" becomes "a.b/section.statemp",
    // while "plan.old.txt" becomes "plan.old.statemp".
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? chosen.substr(0, dot) : chosen) + kStationTemplateExtension;
}

bool WriteStationTemplate(const std::string& path, const std::vector<StationRecord>& stations,
                          const ZcpSystemInfo& system, const std::vector<uint8_t>& siteBytes,
                          IErrorHandler* errors) {
    return WriteTemplate(path, stations, system, siteBytes, nullptr, errors,
                         [](const StationRecord&) { return true; });
}

bool WriteSessionStationsAsTemplate(const std::string& path,
                                    const std::vector<StationRecord>& sessionStations,
                                    const ZcpSystemInfo& system,
                                    const std::vector<uint8_t>& siteBytes, uint16_t startEdge,
                                    IErrorHandler* errors) {
    // A local of the pointer's type; it outlives the call that reads it.
    const int32_t edge = startEdge;
    return WriteTemplate(path, sessionStations, system, siteBytes, &edge, errors,
                         [](const StationRecord& r) { return IsActive(r); });
}

bool ReadStationTemplate(const std::string& path, std::vector<StationRecord>& stations) {
    std::unique_ptr<File> file = OpenFileStream(path.c_str(), 0, 1);
    if (!file) return false;
    ZdffFileReader reader;
    reader.SetStatusHandler(nullptr, kTemplateReadStep);
    if (!reader.ReadStartSection(file.get(), true) || !reader.ReadHeaderSections(false)) {
        reader.Close(true);
        return false;
    }
    // The visitor captures nothing and gets its state through the context pointer; the assembler
    // has to live across calls because one sample spans several records.
    struct Pass {
        DerazUvoradAssembler assembler{StationSampleLayout()};
        std::vector<StationRecord> read;
    } pass;
    auto visit = [](void* context, const SectionEntry& entry) {
        Pass& p = *static_cast<Pass*>(context);
        if (entry.marker != kZdffTypedRecord) return;
        const uint16_t type = entry.RecordType();
        // Checked on the full 16 bits before the cast below, which would otherwise let an
        // unrelated larger type pass for one of these after losing its high byte.
        if (type != kZdffRecordSampleStart && type != kZdffRecordTable &&
            type != kZdffRecordSampleEnd)
            return;
        p.assembler.AddRecord(uint8_t(type), entry.payload.data(), uint32_t(entry.payload.size()));
        if (!p.assembler.Complete()) return;
        StationRecord& r = p.read.emplace_back();
        p.assembler.TakeSampleAs(r.data);
    };
    const bool ok = reader.ForEachDataSection(visit, &pass, false);
    reader.Close(true);
    if (!ok) return false;
    // Reached only after the whole pass succeeded, which is what keeps the caller's list unchanged
    // on failure.
    for (StationRecord& r : pass.read) stations.push_back(std::move(r));
    return true;
}

}  // namespace tessaro
