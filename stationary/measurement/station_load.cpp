// Loading a stationary data file (as the session's data, or merged into its open data
// file) and importing a CTD cast; opening a stored measurement into the station model.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/file.h"
#include "base/file_system.h"
#include "base/localizer.h"
#include "compass/calibration_summary.h"
#include "measurement/ctd_import.h"
#include "measurement/sample_assembler.h"
#include "processing/sample_blocks.h"
#include "records/zdff_file.h"
#include "records/zts_binary.h"
#include "stationary/measurement/station_sample_decoder.h"
#include "stationary/measurement/station_session.h"
#include "stationary/processing/station_blocks.h"

namespace tessaro {

namespace {

constexpr uint32_t kLoadReadStep = 0x4000;
constexpr char kCompassRuntimeItem[] = "compassRuntimeInfo";
constexpr char kCompassCalibrationItem[] = "compassCalInfo";
constexpr int16_t kCompassExtrasInvalid = 32639;
constexpr size_t kPitchLimitLOffset = 20;  // "CompassExtras", 16-bit words
constexpr size_t kRollLimitHOffset = 26;
constexpr size_t kMagErrorOffset = 0;                 // float
constexpr size_t kUseMeasuredTemperatureOffset = 64;  // "UserSetup", byte
constexpr uint16_t kOldestSetupLength = 102;

// The file name without its folder and extension.
std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

// The step word of a sample start record: after its master id and table count, at
// offset 26 of the file's 48-byte header.
constexpr size_t kStartRecordStepOffset = 2 + 26;
constexpr int16_t kSampleStep = 2;  // a recorded sample; station records carry their kind

int16_t StartRecordStep(const std::vector<uint8_t>& payload) {
    int16_t step = 0;
    if (payload.size() >= kStartRecordStepOffset + 2)
        std::memcpy(&step, payload.data() + kStartRecordStepOffset, 2);
    return step;
}

}  // namespace

// The station list is written whole after every change (each pass opening with its start
// edge), so a pass cut off by the end of the program leaves the pass before it whole in
// the file: the load keeps that pass until the next one has shown itself whole.
struct StationSession::LoadPass {
    const StationLoadRequest* request = nullptr;
    DerazUvoradAssembler assembler{StationSampleLayout()};
    uint64_t fileSize = 0;
    uint32_t lastPercent = 0;
    std::vector<StationRecord> previousPass;  // the pass before the one being read
    bool inPass = false;       // the last whole record read was a station record
    bool passDamaged = false;  // a record of the pass being read was cut off or lost
    int16_t pendingStep = 0;   // of the sample being assembled
    uint32_t tornStationRecords = 0;
};

int32_t StationSession::LoadFile(const StationLoadRequest& request) {
    return (request.ctd ? LoadCtdCast(request) : LoadDataFile(request)) ? 1 : 0;
}

bool StationSession::LoadCtdCast(const StationLoadRequest& request) {
    CtdCastFile file;
    if (!ReadCtdCastFile(request.path, request.progress, file)) return false;
    CtdCast cast;
    cast.kind = 1;
    const std::string base = request.path.substr(request.path.find_last_of("/\\") + 1);
    cast.fileName = Utf8ToUtf16(base);
    if (!ProcessCtdCast(file, request.ctdProcess, cast)) return false;
    ctdCasts_.push_back(std::move(cast));
    return true;
}

void StationSession::FileLoadedSample(LoadPass& pass, StationRecord& record) {
    StationSampleData& sample = record.data;
    BoundStationSample(sample);
    const bool merge = pass.request->merge;
    if (sample.stationSetup.isStationMeasurement) {
        if (sample.step == 1) {
            EndPass(pass);
            pass.previousPass = std::move(model_.loadedStations.records);
            model_.loadedStations.Clear();
        }
        model_.loadedStations.Add(record);
        model_.process = sample.process;
        model_.step = sample.step;
        pass.inPass = true;
        return;
    }
    if (pass.inPass) {
        // Something follows the pass: it ended there.
        pass.inPass = false;
        EndPass(pass);
    }
    model_.samples.Add(record);
    if (merge) WriteRecord(sample);
}

void StationSession::TakeNamedItem(LoadPass& pass, const std::string& itemName,
                                   const std::vector<uint8_t>& data) {
    const size_t length = data.size();
    if (itemName == kZtsDefinitionsItemName) {
        definitions.DeleteAll();
        if (length >= 4) ReadZtsDefinitions(data.data(), uint32_t(length), definitions);
    } else if (itemName == kSiteItemName) {
        uint8_t block[kStationSiteBlockSize] = {};
        const size_t kept = std::min(length, kStationSiteBlockSize);
        if (kept) std::memcpy(block, data.data(), kept);
        // An item of another length is kept bounded (zeros after it) and listed.
        model_.siteInfo.StoreBlock(block, sizeof block, true, false, systemInfo.definitionVersion);
        if (length != 0 && length != kStationSiteBlockSize)
            loadErrors_.Add(kStationLoadErrSiteLength, kStationLoadErrSiteLengthText);
        if (pass.request->merge) {
            std::memcpy(siteBlock.bytes, block, sizeof block);
            siteBlock.length = uint16_t(kStationSiteBlockSize);
            if (name.empty()) name = BaseName(pass.request->path) + "_1";
        }
    } else if (itemName == kCompassRuntimeItem || itemName == kCompassCalibrationItem) {
        ZtsNamedRecord& record =
            itemName == kCompassRuntimeItem ? compassRuntime_ : compassCalibration_;
        const ZtsStructureDef* def = definitions.FindByName(itemName.c_str());
        if (!def || def->size != length) return;
        ZtsRecord copy(def);
        if (!copy.CopyData(data.data(), uint32_t(length))) return;
        record.record = std::move(copy);
        if (itemName == kCompassCalibrationItem)
            compassCalibrationText = FormatCompassCalSummary(&record.record, SummaryLayout::kCr);
    }
}

void StationSession::NoteTornRecord(LoadPass& pass) {
    if (pass.pendingStep == kSampleStep) return;  // a sample of the station under way
    ++pass.tornStationRecords;
    // Only a record inside a pass spoils it; a pass's cut-off start edge leaves the
    // previous pass the one read.
    if (pass.inPass) pass.passDamaged = true;
}

void StationSession::EndPass(LoadPass& pass) {
    if (pass.passDamaged) KeepStationsOfPreviousPass(pass);
    pass.passDamaged = false;
    pass.previousPass.clear();
}

void StationSession::NoteTornStart(LoadPass& pass, const std::vector<uint8_t>& raw, bool inRecord) {
    // Bytes that are no whole section: the file's end cut a sample start record short.
    const auto le16 = [&raw](size_t at) { return uint16_t(raw[at] | (raw[at + 1] << 8)); };
    constexpr size_t kTypedRecordHeader = 8;  // marker, type, length
    // Cut inside its type word, between samples: a record began there, inside a pass the
    // pass's next station record.
    const bool markerOnly =
        raw.size() >= 2 && raw.size() < 4 && le16(0) == kZdffTypedRecord && !inRecord;
    if (!markerOnly &&
        (raw.size() < 4 || le16(0) != kZdffTypedRecord || le16(2) != kZdffRecordSampleStart))
        return;
    pass.assembler.Reset();
    const size_t step = kTypedRecordHeader + kStartRecordStepOffset;
    // Cut before its step word: inside a pass it is the pass's next station record.
    pass.pendingStep = raw.size() >= step + 2 ? int16_t(le16(step))
                                              : (pass.inPass ? int16_t(0) : kSampleStep);
    NoteTornRecord(pass);
}

void StationSession::KeepStationsOfPreviousPass(LoadPass& pass) {
    std::vector<StationRecord>& merged = model_.loadedStations.records;
    const auto find = [&merged](uint16_t id) {
        return std::find_if(merged.begin(), merged.end(), [id](const StationRecord& r) {
            return r.data.stationSetup.stationId == id;
        });
    };
    // The pass being written runs in list order and stops somewhere: a station it lacks
    // goes back in after the station that came before it in the whole pass.
    uint16_t before = 0;
    bool first = true;
    for (StationRecord& r : pass.previousPass) {
        const uint16_t id = r.data.stationSetup.stationId;
        if (find(id) == merged.end()) {
            auto at = first ? merged.begin() : find(before);
            if (!first && at != merged.end()) ++at;
            merged.insert(at, std::move(r));
        }
        before = id;
        first = false;
    }
    pass.previousPass.clear();
}

bool StationSession::LoadDataFile(const StationLoadRequest& request) {
    std::unique_ptr<File> file = OpenFileStream(request.path.c_str(), 0, 1);
    if (!file) return false;
    ZdffFileReader reader;
    reader.SetStatusHandler(request.progress, kLoadReadStep);
    if (!reader.ReadStartSection(file.get(), true) || !reader.ReadHeaderSections(true)) {
        reader.Close(true);
        return false;
    }
    if (!request.merge) {
        const ZdffStartSection& start = reader.Start();
        systemInfo.texts[0] = std::string(start.text1, strnlen(start.text1, sizeof start.text1));
        systemInfo.texts[1] = std::string(start.text2, strnlen(start.text2, sizeof start.text2));
        systemInfo.texts[4] = std::string(start.text3, strnlen(start.text3, sizeof start.text3));
        systemInfo.definitionVersion = start.definitionVersion;
        setupRecordLength = start.definitionVersion;
    }
    loadErrors_.Clear();
    LoadPass pass;
    pass.request = &request;
    pass.fileSize = file->GetSize();
    if (request.progress) request.progress->SetProgress(0, 100);

    struct Visit {
        StationSession* session;
        LoadPass* pass;
        uint16_t lastMarker = 0;  // of the last section read
        bool unknownBytes = false;
    } visit{this, &pass};
    auto take = [](void* context, const SectionEntry& entry) {
        Visit& v = *static_cast<Visit*>(context);
        StationSession& s = *v.session;
        LoadPass& p = *v.pass;
        v.lastMarker = entry.marker;
        if (entry.marker == 0) {
            v.unknownBytes = true;
            if (p.inPass) p.passDamaged = true;
            // Bytes lost inside a record: what came of it before them and what follows
            // them (the tail of another record, whose start was lost with them) are no
            // one record, so the record is dropped, never finished from the bytes after.
            const bool inRecord = p.assembler.InSample();
            if (inRecord) {
                s.NoteTornRecord(p);
                p.assembler.Reset();
            }
            s.NoteTornStart(p, entry.payload, inRecord);
        }
        if (entry.marker == kZdffHeaderItem) {
            s.TakeNamedItem(p, entry.HeaderItemName(), entry.payload);
        } else if (entry.marker == kZdffTypedRecord) {
            const uint16_t type = entry.RecordType();
            if (type == kZdffRecordSampleStart) {
                // A sample that never reached its end: a station record cut off spoils
                // the pass it belongs to.
                if (p.assembler.InSample()) s.NoteTornRecord(p);
                p.pendingStep = StartRecordStep(entry.payload);
            }
            if (type == kZdffRecordSampleStart || type == kZdffRecordTable ||
                type == kZdffRecordSampleEnd) {
                p.assembler.AddRecord(uint8_t(type), entry.payload.data(),
                                      uint32_t(entry.payload.size()));
                if (p.assembler.Complete()) {
                    StationRecord record;
                    if (p.assembler.TakeSampleAs(record.data)) s.FileLoadedSample(p, record);
                }
            }
        }
        if (p.request->progress && p.fileSize) {
            const uint32_t percent =
                uint32_t(std::min<uint64_t>(entry.position + entry.payloadLength, p.fileSize) *
                         100 / p.fileSize);
            if (percent != p.lastPercent) {
                p.lastPercent = percent;
                p.request->progress->SetProgress(percent, 100);
            }
        }
    };
    for (const SectionEntry& entry : reader.Index()) take(&visit, entry);
    if (!reader.ForEachDataSection(take, &visit, false)) {
        reader.Close(true);
        return false;
    }
    if (pass.assembler.InSample()) NoteTornRecord(pass);
    const bool unfinished = visit.unknownBytes || visit.lastMarker != kZdffDataSectionEnd;
    // The last pass is the file's tail and the file never closed, or one of its records
    // was lost: the stations it does not hold whole are taken from the pass before it.
    if ((pass.inPass && unfinished) || pass.passDamaged) KeepStationsOfPreviousPass(pass);
    if (!request.merge) {
        fileDamaged_ = unfinished || pass.assembler.InSample() || pass.tornStationRecords > 0;
        tornStationRecords_ = pass.tornStationRecords;
        // Samples that belong to no station of the file: a station still being measured
        // when the file ended, or one whose record never reached it whole.
        unfinishedStationSamples_ = 0;
        const auto& kept = model_.loadedStations.records;
        for (const StationSampleEntry& sample : model_.samples.records) {
            const uint16_t id = sample.data.stationSetup.stationId;
            if (std::none_of(kept.begin(), kept.end(), [id](const StationRecord& r) {
                    return r.data.stationSetup.stationId == id;
                }))
                ++unfinishedStationSamples_;
        }
    }

    if (request.merge) {
        StationRecordList& stationSamples = model_.loadedStations;
        StationSampleList& samples = model_.samples;
        StationRecordList& stations = model_.stations;
        if (samples.Count() > 0) {
            const StationRecord* lastStation = stations.Last();
            const uint16_t id = samples.Last()->data.stationSetup.stationId;
            const bool otherStation = lastStation &&
                                      id != lastStation->data.stationSetup.stationId &&
                                      id != uint16_t(lastStation->data.stationSetup.stationId + 1);
            if (otherStation) {
                for (const StationRecord& r : stationSamples.records) WriteRecord(r.data);
            } else {
                stationSamples.Clear();
                for (const StationRecord& r : stations.records) {
                    stationSamples.Add(r);
                    WriteRecord(r.data);
                }
            }
        } else if (stations.Count() == 1 && IsBankEdge(*stations.At(0))) {
            stationSamples.Clear();
            stationSamples.Add(*stations.At(0));
            WriteRecord(stationSamples.At(0)->data);
        } else {
            stations.Clear();
            samples.Clear();
            stationSamples.Clear();
            reader.Close(true);
            return false;
        }
    }

    model_.stations.Clear();
    if (request.progress) request.progress->SetProgress(100, 100);
    reader.Close(true);
    model_.loadedStations.records.shrink_to_fit();
    model_.samples.records.shrink_to_fit();
    if (!request.merge) {
        if (const StationRecord* last = model_.loadedStations.Last())
            model_.process = last->data.process;
        model_.step = 0;
    }
    if (const StationSampleEntry* last = model_.samples.Last()) {
        instrumentModel = StationInstrumentModelOf(last->data);
        keystep = LoadBlock<SampleSystemBlock>(last->data.system).enableKeystep;
    }
    return true;
}

const char* StationInstrumentModelOf(const StationSampleData& sample) {
    const SampleSystemBlock system = LoadBlock<SampleSystemBlock>(sample.system);
    return system.frequency[2] == 1000 ? "TQ-K4" : "TQ-K2";
}

std::string StationSession::SystemTypeText() const {
    // Live, the sample list holds what the file holds: its last sample names the model
    // as it will when the file is read again.
    if (const StationSampleEntry* last = model_.samples.Last())
        return StationInstrumentModelOf(last->data);
    return instrumentModel.empty() ? systemInfo.texts[3] : instrumentModel;
}

int32_t StationSession::OpenStationFile(const std::string& path, int32_t process, bool live,
                                        IStatusHandler* status) {
    if (!live) {
        model_.process = process;
        model_.step = 0;
    }
    StationLoadRequest request;
    request.path = path;
    request.progress = status;
    if (!LoadFile(request)) return 0;
    StationSampleEntry* last = model_.samples.Last();
    auto loadSetup = [&](bool alsoField) {
        StationSampleData& s = last->data;
        if (setupRecordLength <= kOldestSetupLength) s.userSetup[kUseMeasuredTemperatureOffset] = 1;
        StationSetupModel::UserSetupBlock block;
        std::copy(std::begin(s.userSetup), std::end(s.userSetup), block.begin());
        model_.setup.LoadSetupRecords(block, s.extrapolationSetup, setupRecordLength);
        model_.setup.LoadUserSetup(block, true, alsoField);
    };
    if (live) {
        if (!last && model_.loadedStations.Count() != 1) return 0;
        if (last) loadSetup(false);
    } else {
        if (!last) return 0;
        loadSetup(true);
        int16_t pitchLimitL, rollLimitH;
        float magError;
        std::memcpy(&pitchLimitL, last->data.compassExtras + kPitchLimitLOffset, 2);
        std::memcpy(&rollLimitH, last->data.compassExtras + kRollLimitHOffset, 2);
        std::memcpy(&magError, last->data.compassExtras + kMagErrorOffset, 4);
        if (pitchLimitL != kCompassExtrasInvalid && rollLimitH != kCompassExtrasInvalid &&
            !std::isnan(magError))
            compassExtrasPresent = 1;
    }
    // A stored measurement is this session's data file: its settings sidecar, its
    // exports and its lock live beside it. Without a sidecar the file's own values stay.
    bool sidecar = false;
    if (!live) {
        filePath_ = path;
        sidecar = FileExists(GetWspPath().c_str()) != 0;
        if (sidecar) ReadWspFile();
    }
    model_.RebuildStations(0);
    if (!live) {
        if (sidecar) ReadWspFile();
        model_.ReprocessAllSamples();
        model_.ComputeIsoUncertainty();
    }
    return 1;
}

}  // namespace tessaro
