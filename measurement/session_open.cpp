// Opening a measurement data file into the session, reading the site information of
// another data file, the settings sidecar ".wsp" beside each data file, the screening
// marker file "usgsScreen" beside the program, and the session's names.
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/error_codes.h"
#include "base/file.h"
#include "base/file_system.h"
#include "base/handlers.h"
#include "base/localizer.h"
#include "base/log.h"
#include "base/text.h"
#include "compass/calibration_summary.h"
#include "measurement/sample_assembler.h"
#include "measurement/session.h"
#include "processing/sample_blocks.h"
#include "records/measurement_file.h"
#include "records/zdff_file.h"
#include "records/zdff_loader.h"
#include "records/zts_binary.h"

namespace tessaro {

namespace {

constexpr uint32_t kLoadReadStep = 0x4000;
constexpr int32_t kSetupScreeningDistance = 20010;
constexpr char kCompassRuntimeItem[] = "compassRuntimeInfo";
constexpr char kCompassCalibrationItem[] = "compassCalInfo";
constexpr char kWspLocked[] = "Locked";
constexpr char kWspLoop[] = "LoopCorrectionEnabled";
constexpr char kWspSmba[] = "SmbaCorrectionEnabled";
constexpr char kWspRecordEnabled[] = "RecordEnabled";
constexpr char kScreenMarkerLogTag[] = "screen-marker";
// "The sensor offset in %1 is out of range (%2 m; ...): it is not used."
constexpr uint32_t kStrScreenMarkerOutOfRange = 29992;

// Offsets of the fields the opening corrects for older record versions.
constexpr size_t kUserSetupUseMeasuredTemperature = 64;  // "UserSetup", byte
constexpr size_t kUserSetupUseCompositeTracks = 66;      // byte
constexpr size_t kUserSetupHeadingCorrection = 184;      // long, 0.01 degree
constexpr size_t kCompassExtrasPitchLimitL = 20;         // "CompassExtras", 16-bit words
constexpr size_t kCompassExtrasRollLimitH = 26;
constexpr uint16_t kCompassExtrasInvalid = 0x7F7F;

std::string FixedText(const char* text, size_t size) {
    return std::string(text, strnlen(text, size));
}

bool EqualNoCase(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The extension of the last part of a path, with its dot, in lower case ("" for none).
std::u16string LowerExtension(const std::u16string& path) {
    const size_t slash = path.find_last_of(u"/\\");
    const size_t dot = path.find_last_of(u'.');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return {};
    std::u16string ext = path.substr(dot);
    for (char16_t& c : ext)
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    return ext;
}

void ReportError(IStatusHandler* status, uint32_t code, const char* text) {
    if (!status) return;
    if (IErrorHandler* errors = status->GetErrorHandler()) errors->ReportError(code, text);
}

// Progress of item i of n, when the percentage changed.
void ReportItemProgress(IStatusHandler* status, size_t done, size_t count, uint32_t& last) {
    if (!status || count == 0) return;
    const uint32_t percent = uint32_t(done * 100 / count);
    if (percent == last) return;
    last = percent;
    status->SetProgress(percent, 100);
}

// Opens the file and the reader on it, strictly, with the item index (payloads on
// demand); false when either fails.
bool OpenMeasurementReader(const std::u16string& path, IStatusHandler* status,
                           std::unique_ptr<File>& file, ZdffFileReader& reader) {
    file = OpenFileStream(Utf16ToUtf8(path).c_str(), 0, 1);
    if (!file) return false;
    reader.SetStatusHandler(status, kLoadReadStep);
    if (!reader.Open(file.get(), false, true)) {
        reader.Close(true);
        file.reset();
        return false;
    }
    return true;
}

}  // namespace

// ---- loading a data file ------------------------------------------------------------------

int32_t Session::LoadFile(const std::u16string& path, IStatusHandler* status, bool ctd) {
    if (ctd) return LoadCtdFile(path, status) ? 1 : 0;
    return LoadMeasurementFile(path, status) ? 1 : 0;
}

void Session::NoteLoadedSample(const SampleData& data, bool recordedHere) {
    if (recordedHere) {
        // As in recording, from the session's current values: a difference taken as an
        // unsigned 32-bit value above 1 is a gap (a repeated number is none, a lower one is).
        if (uint32_t(data.sampleNumber) - uint32_t(lastRecordedNumber) > 1) gapFlag = 1;
        lastRecordedNumber = int32_t(data.sampleNumber);
    }
    loadedProcess_ = int32_t(data.process);
}

bool Session::AppendLoadedSample(const SampleData& data, bool recordedHere) {
    SampleRecord* record = transect_.listB.Append();
    if (!record) return false;
    record->data = data;
    NoteLoadedSample(record->data, recordedHere);
    return true;
}

// What one pass over a measurement file carries from section to section.
struct Session::LoadPass {
    Session* session = nullptr;
    IStatusHandler* status = nullptr;
    bool recordedHere = false;
    DerazUvoradAssembler assembler;
    uint64_t fileSize = 0;
    uint32_t lastPercent = 0;
    bool ended = false;  // the data section's end mark was read
};

// One section of the file, its payload loaded, in the file's order: a named item is
// taken, a whole sample goes straight into a new record of list B, a recorded sample's
// records into the assembler.
void Session::TakeLoadedSection(LoadPass& pass, const SectionEntry& entry) {
    const uint16_t marker = entry.marker;
    if (marker == kZdffDataSectionEnd) pass.ended = true;
    if (marker == kZdffHeaderItem) {
        TakeNamedItem(entry.HeaderItemName(), entry.payload, pass.status);
    } else if (marker == kZdffTypedRecord || marker == kZdffShortRecord) {
        const uint16_t type = entry.RecordType();
        if (type == kZdffRecordProcessedSample) {
            // A whole sample: exactly the bytes of one SampleData, or nothing.
            if (entry.payload.size() == sizeof(SampleData)) {
                if (SampleRecord* record = transect_.listB.Append()) {
                    std::memcpy(static_cast<void*>(&record->data), entry.payload.data(),
                                sizeof(SampleData));
                    NoteLoadedSample(record->data, false);
                }
            } else {
                loadErrors_.Add(kErrorMessages[size_t(ErrorId::MeasurementSampleLength)].code,
                                ErrorText(ErrorId::MeasurementSampleLength));
            }
        } else if (marker == kZdffTypedRecord) {
            AssembleLoadedRecord(pass.assembler, type, entry.payload, pass.recordedHere);
        }
    }
    ReportItemProgress(pass.status, size_t(entry.position + entry.payloadLength),
                       size_t(pass.fileSize), pass.lastPercent);
}

bool Session::LoadMeasurementFile(const std::u16string& path, IStatusHandler* status) {
    // One sequential pass: the header sections are indexed with their payloads, then
    // every section of the data section is taken where the reader's buffer holds it.
    loadCancelled_ = false;
    std::unique_ptr<File> file = OpenFileStream(Utf16ToUtf8(path).c_str(), 0, 1);
    if (!file) return false;
    ZdffFileReader reader;
    reader.SetStatusHandler(status, kLoadReadStep);
    if (!reader.ReadStartSection(file.get(), true) || !reader.ReadHeaderSections(true)) {
        loadCancelled_ = reader.Aborted();
        reader.Close(true);
        return false;
    }

    // What a failed pass must leave as it was.
    const int listBefore = transect_.listB.Count();
    const int32_t gapBefore = gapFlag, lastNumberBefore = lastRecordedNumber;

    const ZdffStartSection& start = reader.Start();
    systemInfo_.texts[0] = FixedText(start.text1, sizeof start.text1);
    systemInfo_.texts[1] = systemInfo_.texts[2] = systemInfo_.texts[3] =
        FixedText(start.text2, sizeof start.text2);
    systemInfo_.definitionVersion = start.definitionVersion;
    systemInfo_.texts[4] = FixedText(start.text3, sizeof start.text3);
    definitions_.DeleteAll();
    if (status) status->SetProgress(0, 100);
    LoadPass pass;
    pass.session = this;
    pass.status = status;
    pass.recordedHere = LowerExtension(path) == u".tsdr";
    pass.fileSize = file->GetSize();
    loadedProcess_ = 0;
    for (const SectionEntry& entry : reader.Index()) TakeLoadedSection(pass, entry);
    auto visit = [](void* context, const SectionEntry& entry) {
        LoadPass& p = *static_cast<LoadPass*>(context);
        p.session->TakeLoadedSection(p, entry);
    };
    if (!reader.ForEachDataSection(visit, &pass, false)) {
        loadCancelled_ = reader.Aborted();
        reader.Close(true);
        if (transect_.listB.Count() > listBefore)
            transect_.listB.RemoveRange(listBefore, transect_.listB.Count() - listBefore);
        gapFlag = gapBefore;
        lastRecordedNumber = lastNumberBefore;
        return false;
    }

    reader.Close(true);
    file.reset();
    loadedWithoutEnd = !pass.ended;
    endEdgeMissing = false;
    if (loadedProcess_ == 1 && transect_.listB.Count() > 0) {
        endEdgeMissing = true;
        for (int i = 0; i < transect_.listB.Count() && endEdgeMissing; ++i)
            if (transect_.listB.At(i)->data.step == 4) endEdgeMissing = false;
    }
    if (status) status->SetProgress(100, 100);
    transect_.listA.ShrinkToFit();
    transect_.listB.ShrinkToFit();

    transect_.process = loadedProcess_;
    transect_.step = 0;
    if (const SampleRecord* first = transect_.listB.At(0)) {
        const SampleSystemBlock system = LoadBlock<SampleSystemBlock>(first->data.system);
        systemInfo_.texts[3] = system.frequency[2] == 1000 ? "TQ-K4" : "TQ-K2";
        pulseFeature = system.enableKeystep;
        externalHeading = system.enableExternalHeading;
    }
    return true;
}

void Session::TakeNamedItem(const std::string& name, const std::vector<uint8_t>& data,
                            IStatusHandler* status) {
    const uint32_t length = uint32_t(data.size());
    if (name == kZtsDefinitionsItemName) {
        definitions_.DeleteAll();
        if (length < 4 || !ReadZtsDefinitions(data.data(), length, definitions_))
            ReportError(status, kZdffErrZtsResource, ErrorText(ErrorId::ZdffInvalidZtsResource));
    } else if (name == kSiteItemName) {
        SiteInformation& site = transect_.siteInfo;
        if (data.empty()) {
            const uint8_t zero[kSiteBlockSize] = {};
            site.StoreBlock(zero, sizeof zero, false, false, systemInfo_.definitionVersion);
        } else if (!site.StoreBlock(data.data(), data.size(), true, false,
                                    systemInfo_.definitionVersion)) {
            loadErrors_.Add(kErrorMessages[size_t(ErrorId::MeasurementSiteLength)].code,
                            ErrorText(ErrorId::MeasurementSiteLength));
        }
    } else if (name == kCompassRuntimeItem || name == kCompassCalibrationItem) {
        ZtsNamedRecord& record =
            name == kCompassRuntimeItem ? compassRuntime_ : compassCalibration_;
        const ZtsStructureDef* def = definitions_.FindByName(name.c_str());
        if (!def || def->size != length) return;
        ZtsRecord copy(def);
        if (!copy.CopyData(data.data(), length)) return;
        record.record = std::move(copy);
        if (name == kCompassCalibrationItem)
            SetCompassCalText(FormatCompassCalSummary(&record.record, SummaryLayout::kCr));
    }
}

void Session::AssembleLoadedRecord(DerazUvoradAssembler& assembler, uint16_t type,
                                   const std::vector<uint8_t>& payload, bool recordedHere) {
    // The records of a recorded sample (start, one sub-sample per table, end) are the
    // instrument's sample records as written: the assembler of the live path makes
    // whole samples of them.
    if (type != kZdffRecordSampleStart && type != kZdffRecordTable && type != kZdffRecordSampleEnd)
        return;
    assembler.AddRecord(uint8_t(type), payload.data(), uint32_t(payload.size()));
    if (!assembler.Complete()) return;
    SampleRecord* record = transect_.listB.Append();
    if (!record) {
        assembler.Reset();  // the sample is dropped, the assembler ready for the next
        return;
    }
    assembler.TakeSample(record->data);
    NoteLoadedSample(record->data, recordedHere);
}

// ---- the transect's settings ---------------------------------------------------------------

void Session::SaveTransectSettings(VexLib::CollectionRef& tree, bool forExport) {
    SetupModel& setup = transect_.setup;
    // The marker's screening distance is not the user's: the sidecar keeps the value
    // the marker replaced, unless the user changed the distance since.
    bool restore = false;
    if (!forExport && markerApplied) {
        ZtsValue now;
        if (setup.GetValue(kSetupScreeningDistance, now, "m") &&
            std::fabs(now.ToDouble() - markerAppliedDistance_) < 1e-6 &&
            setup.SetValue(kSetupScreeningDistance, ZtsValue(markerSavedDistance_), "m"))
            restore = true;
    }
    transect_.SaveSettings(tree, systemInfo_.definitionVersion, forExport, true);
    if (restore) setup.SetValue(kSetupScreeningDistance, ZtsValue(markerAppliedDistance_), "m");
    if (forExport) transect_.WriteSystemSettings(tree);
}

void Session::LoadTransectSettings(VexLib::CollectionRef& tree) {
    transect_.LoadSettings(tree, systemInfo_.definitionVersion);
}

// The whole transect again, every configuration, with the samples whose Use is 0 taken
// out afresh (the restart of the processing).
void Session::ReprocessOpenedTransect() {
    restartProcessing = 1;
    transect_.Reprocess(true, false);
}

void Session::RebuildConfigurations() { transect_.BuildConfigurations(); }

// ---- opening a measurement -----------------------------------------------------------------

int32_t Session::OpenDataFile(const std::u16string& path, int32_t process, IStatusHandler* status) {
    transect_.process = process;
    transect_.step = 0;
    if (!LoadFile(path, status, false)) return 0;
    if (SampleRecord* last = transect_.ActiveSamples().Last()) {
        SampleData& d = last->data;
        const uint16_t version = systemInfo_.definitionVersion;
        if (version <= 102) d.userSetup[kUserSetupUseMeasuredTemperature] = 1;
        if (version < 152) {
            SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(d.adpSensors);
            sensors.headingSource = 1;
            StoreBlock(sensors, d.adpSensors);
            std::memset(d.userSetup + kUserSetupHeadingCorrection, 0, 4);
            d.userSetup[kUserSetupUseCompositeTracks] = 1;
        }
        transect_.setup.LoadFromSample(d.userSetup, d.adpProfile, d.extrapolationSetup,
                                       d.adpSensors, version);
        uint16_t pitchLimitL, rollLimitH;
        float first;
        std::memcpy(&pitchLimitL, d.compassExtras + kCompassExtrasPitchLimitL, 2);
        std::memcpy(&rollLimitH, d.compassExtras + kCompassExtrasRollLimitH, 2);
        std::memcpy(&first, d.compassExtras, 4);
        // Magnetic-error values come only from the newer compass module.
        if (pitchLimitL != kCompassExtrasInvalid && rollLimitH != kCompassExtrasInvalid &&
            !std::isnan(first)) {
            magneticError = 1;
            newCompass = 1;
        }
    }
    ReadWspFile();
    ReprocessOpenedTransect();
    SampleList& active = transect_.ActiveSamples();
    active.cursor = active.Count() - 1;
    return 1;
}

// ---- site information of another file ---------------------------------------------------------

int32_t Session::ReadSiteInfoFromDataFile(const std::u16string& path, SiteInfoSummary& summary,
                                          IStatusHandler* status) {
    std::unique_ptr<File> file;
    ZdffFileReader reader;
    if (!OpenMeasurementReader(path, status, file, reader)) return 0;
    const ZdffStartSection& start = reader.Start();
    summary.texts[0] = FixedText(start.text1, sizeof start.text1);
    summary.texts[1] = summary.texts[2] = summary.texts[3] =
        FixedText(start.text2, sizeof start.text2);
    summary.texts[4] = FixedText(start.text3, sizeof start.text3);
    summary.version = start.definitionVersion;
    const uint16_t own = systemInfo_.definitionVersion;
    if ((own <= kSiteVersionNarrow) != (start.definitionVersion <= kSiteVersionNarrow)) {
        reader.Close(true);
        return 0;
    }
    uint32_t lastPercent = 0;
    const std::vector<SectionEntry>& index = reader.Index();
    for (size_t i = 0; i < index.size(); ++i) {
        if (index[i].marker == kZdffHeaderItem &&
            EqualNoCase(index[i].HeaderItemName(), kSiteItemName)) {
            SectionEntry entry = index[i];
            if (reader.LoadPayload(entry)) {
                SiteInformation& site = transect_.siteInfo;
                if (entry.payload.empty()) {
                    const uint8_t zero[kSiteBlockSize] = {};
                    site.StoreBlock(zero, sizeof zero, false, false, start.definitionVersion);
                } else if (!site.StoreBlock(entry.payload.data(), entry.payload.size(), true, true,
                                            start.definitionVersion)) {
                    loadErrors_.Add(kErrorMessages[size_t(ErrorId::MeasurementSiteLength)].code,
                                    ErrorText(ErrorId::MeasurementSiteLength));
                }
            }
        }
        ReportItemProgress(status, i + 1, index.size(), lastPercent);
    }
    reader.Close(true);
    return 1;
}

// ---- the settings sidecar ------------------------------------------------------------------

std::u16string Session::GetWspPath() const { return ExportStem(name_) + u".wsp"; }

int32_t Session::ReadWspFile() {
    VexLib::CollectionRef tree;
    wspDamaged = false;
    {
        const std::string path = Utf16ToUtf8(GetWspPath());
        File file;
        if (file.Open(path.c_str(), 0, 0)) {
            // What was read before a damaged part stays.
            wspDamaged = !tree.ReadNode(&file);
            file.Close();
        } else {
            wspDamaged = FileExists(path.c_str()) != 0;
        }
    }
    locked = int32_t(tree.PeekValue(kWspLocked, VexLib::Variant::Int(0)).ToInt64());
    LoadTransectSettings(tree);
    if (locked) {
        loopCorrectionApplied =
            int32_t(tree.PeekValue(kWspLoop, VexLib::Variant::UI1(0)).ToInt64());
        smbaCorrectionApplied =
            int32_t(tree.PeekValue(kWspSmba, VexLib::Variant::UI1(0)).ToInt64());
    }
    recordEnabled = int32_t(tree.PeekValue(kWspRecordEnabled, VexLib::Variant::Int(1)).ToInt64());
    ApplyScreenMarker();
    return 1;
}

int32_t Session::WriteWspFile(bool toggleLock, int32_t recordEnabledValue) {
    if (!toggleLock && locked) return 1;
    // A live session, or a name that is no path of a file (an instrument's file name).
    if (IsConnected() || liveSession || name_.empty() || name_[0] != u'/') return 1;
    VexLib::CollectionRef tree;
    SaveTransectSettings(tree, false);
    const int32_t lockValue = toggleLock ? (locked ? 0 : 1) : locked;
    tree.SetValue(kWspLocked, VexLib::Variant::Int(lockValue));
    // The corrections count as the state the lock keeps: written while the measurement
    // is still unlocked (the caller that locks writes first and flips the flag after).
    tree.SetValue(kWspLoop,
                  VexLib::Variant::UI1(uint8_t(!locked && loopCorrectionApplied ? 1 : 0)));
    tree.SetValue(kWspSmba,
                  VexLib::Variant::UI1(uint8_t(!locked && smbaCorrectionApplied ? 1 : 0)));
    tree.SetValue(kWspRecordEnabled, VexLib::Variant::Int(recordEnabledValue));
    if (!tree.SaveToFile(Utf16ToUtf8(GetWspPath()))) return 0;
    modified = 0;
    return 1;
}

// ---- the screening marker ----------------------------------------------------------------------

ScreenMarker ReadScreenMarkerFile(const std::string& folder) {
    ScreenMarker marker;
    if (folder.empty()) return marker;
    std::ifstream in(folder + "/usgsScreen", std::ios::binary);
    if (!in) return marker;
    marker.present = true;
    std::vector<std::string> lines;
    std::string line;
    while (lines.size() < 3 && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    if (lines.size() != 2) return marker;
    marker.text = lines[1];
    const double value = ParseRealText(lines[0].c_str());
    if (std::isfinite(value) && std::fabs(value) <= kScreenMarkerLimit) {
        marker.value = value;
        return marker;
    }
    // 1e308 or 7.8e33 m is no sensor offset: it would make the screening distance
    // infinite or absurd; the offset is left at 0 and the user is told.
    const std::string path = folder + "/usgsScreen";
    marker.problem = Localizer::LoadStringUtf8(kStrScreenMarkerOutOfRange, path, lines[0]);
    Log(LogLevel::Warning, kScreenMarkerLogTag, "%s: offset %s out of range, not used",
        path.c_str(), lines[0].c_str());
    return marker;
}

void Session::ReadScreenMarker(const std::string& folder) {
    const ScreenMarker marker = ReadScreenMarkerFile(folder);
    markerPresent = marker.present ? 1 : 0;
    markerValue = marker.value;
    markerText = marker.text;
    markerProblem = marker.problem;
}

void Session::ApplyScreenMarker() {
    markerApplied = false;
    if (!markerPresent || !markerEnabled) return;
    ZtsValue before;
    if (transect_.setup.GetValue(kSetupScreeningDistance, before, "m"))
        markerSavedDistance_ = before.ToDouble();
    const double distance = TransducerDepthMetres() + markerValue;
    if (!transect_.setup.SetValue(kSetupScreeningDistance, ZtsValue(distance), "m")) return;
    markerApplied = true;
    markerAppliedDistance_ = distance;
}

// ---- names ----------------------------------------------------------------------------------

void Session::SetDataFilePath(const std::u16string& path) {
    name_ = path;
    title_ = path;
}

void Session::SetConnectionNames(const std::string& port, const std::string& device) {
    if (!port.empty()) portName = port;
    if (!device.empty()) deviceName = device;
    // The names are UTF-8 here (the system code page of this platform).
    const std::u16string title = Utf8ToUtf16(port) + u" " + Utf8ToUtf16(device);
    name_ = title;
    title_ = title;
}

void Session::GetConnectionNames(std::string& port, std::string& device) const {
    port = portName;
    device = deviceName;
}

}  // namespace tessaro
