// The files of a stationary measurement beside its data file: the data folder and the new
// data file, the settings sidecar (".wsp"), the site-information template
// (".stasiteinfo") and the two exports (".vel", ".snr", ".sum" and ".mat"), which the
// shared exporters write with their stationary options.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/data_folder.h"
#include "base/file.h"
#include "base/localizer.h"
#include "base/log.h"
#include "base/text.h"
#include "base/time_base.h"
#include "measurement/session_exports.h"
#include "processing/processing_settings.h"
#include "records/zdff_file.h"
#include "reports/ascii_exporter.h"
#include "reports/mat_exporter.h"
#include "stationary/measurement/station_export_records.h"
#include "stationary/measurement/station_session.h"

namespace tessaro {

namespace {

constexpr char kStationaryFolderName[] = "StationaryDataFiles";
constexpr char kWspLocked[] = "Locked";
constexpr char kSiteInfoExtension[] = ".stasiteinfo";
constexpr int32_t kStationSessionFilesSetupDischargeMethod = 20032;

// The path without the extension of its file-name part (whole without one).
std::string PathStem(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

// Created for writing, replacing an existing file, not shared; null when it cannot be.
std::unique_ptr<File> CreateExportFile(const std::string& path) {
    auto file = std::make_unique<File>();
    if (!file->Open(path.c_str(), 1, 0)) return nullptr;
    return file;
}

std::string StationSessionFilesFixedText(const char* text, size_t size) {
    return std::string(text, strnlen(text, size));
}

// "SystemHW" names the instrument as the report does: its serial number (the station
// record's own when the instrument reported none) and its firmware number in its two
// 8-bit fields, the version and the hundredths (4.12: 4 and 12), where a station record
// carries the letter the program stamps on it.
void NameInstrumentInSystemNode(VexLib::CollectionRef hw, const std::string& serial,
                                uint16_t firmware) {
    if (!serial.empty()) hw.SetValue(kSettingsSerialNumber, VexLib::Variant::Text(serial));
    const auto byte = [](unsigned v) { return int8_t(std::min(v, 127u)); };
    hw.SetValue(kSettingsFirmwareVersion, VexLib::Variant::I1(byte(firmware / 100u)));
    hw.SetValue(kSettingsFirmwareRevision, VexLib::Variant::I1(byte(firmware % 100u)));
}

}  // namespace

std::string StationSession::GetStationDataFolder() const {
    CalendarTime day{};
    TimeToCalendar(clock ? clock() : LocalTimeUs(), &day);
    const std::string dated = MakeDatedDataFolder(day, documentsFolder);
    return dated.empty() ? dated : MakeFolderLevel(dated, kStationaryFolderName);
}

int32_t StationSession::NewInstrumentFile() {
    if (name.empty()) {
        CalendarTime t{};
        TimeToCalendar(clock ? clock() : LocalTimeUs(), &t);
        char text[32];
        std::snprintf(text, sizeof text, "%4d%02d%02d%02d%02d%02d", int(t.year), int(t.month),
                      int(t.day), int(t.hour), int(t.minute), int(t.second));
        name = text;
    }
    return NewInstrumentFile(chosenDataFolder.empty() ? GetStationDataFolder() : chosenDataFolder,
                             name);
}

std::string StationSession::GetWspPath() const { return PathStem(filePath_) + ".wsp"; }

int32_t StationSession::ReadWspFile() {
    VexLib::CollectionRef tree;
    {
        File file;
        if (file.Open(GetWspPath().c_str(), 0, 0)) {
            tree.ReadNode(&file);  // what was read before a damaged part stays
            file.Close();
        }
    }
    locked = int32_t(tree.PeekValue(kWspLocked, VexLib::Variant::Int(0)).ToInt64());
    model_.ReadSettingsTree(tree);
    return 1;
}

int32_t StationSession::WriteWspFile(bool toggle, IStatusHandler* status) {
    if (!toggle && locked) return 1;
    // A live instrument, or a data file that is no absolute path.
    if (connection_ != nullptr || filePath_.empty() || filePath_[0] != '/') return 1;
    VexLib::CollectionRef tree;
    model_.WriteSettingsTree(tree, false, true);
    tree.SetValue(kWspLocked, VexLib::Variant::Int(toggle ? (locked ? 0 : 1) : locked));
    const std::string path = GetWspPath();
    if (!tree.SaveToFile(path)) {
        // The edits are not on disk: the measurement stays modified.
        Log(LogLevel::Warning, "session", "%s: %s", kStationErrSidecarWriteText, path.c_str());
        IErrorHandler* errors = status ? status->GetErrorHandler() : nullptr;
        if (errors) errors->ReportError(kStationErrSidecarWrite, kStationErrSidecarWriteText);
        return 0;
    }
    modified = 0;
    return 1;
}

int32_t StationSession::SaveSiteInfoFile(const StationSiteBlock& block, const std::string& path) {
    std::vector<uint8_t> site(3 + kStationSiteBlockSize);
    const uint16_t length = std::min<uint16_t>(block.length, uint16_t(kStationSiteBlockSize));
    site[0] = uint8_t(length);
    site[1] = uint8_t(length >> 8);
    std::memcpy(site.data() + 3, block.bytes, kStationSiteBlockSize);
    MeasurementFileWriter writer;
    if (!writer.Create(PathStem(path) + kSiteInfoExtension, systemInfo, site.data(), site.size(),
                       false, nullptr, nullptr))
        return 0;
    return writer.Close() ? 1 : 0;
}

int32_t StationSession::OpenSiteInfoFile(const std::string& path, StationStartTexts& out,
                                         IStatusHandler* progress) {
    std::unique_ptr<File> file = OpenFileStream(path.c_str(), 0, 1);
    if (!file) return 0;
    ZdffFileReader reader;
    reader.SetStatusHandler(progress, 16384);
    if (!reader.ReadStartSection(file.get(), true) || !reader.ReadHeaderSections(true)) {
        reader.Close(true);
        return 0;
    }
    const ZdffStartSection& start = reader.Start();
    out.texts[0] = StationSessionFilesFixedText(start.text1, sizeof start.text1);
    out.texts[1] = out.texts[2] = out.texts[3] =
        StationSessionFilesFixedText(start.text2, sizeof start.text2);
    out.texts[4] = StationSessionFilesFixedText(start.text3, sizeof start.text3);
    out.recordLength = start.definitionVersion;
    if (progress) progress->SetProgress(0, 100);
    const std::vector<SectionEntry>& index = reader.Index();
    uint32_t lastPercent = 0;
    for (size_t i = 0; i < index.size(); ++i) {
        if (index[i].marker == kZdffHeaderItem &&
            !TextDiffersNoCase(index[i].HeaderItemName().c_str(), kSiteItemName)) {
            SectionEntry entry = index[i];
            if (reader.LoadPayload(entry)) {
                const size_t length = entry.payload.size();
                uint8_t bytes[kStationSiteBlockSize] = {};
                // An item of another length is kept bounded (zeros after it) and listed.
                if (length)
                    std::memcpy(bytes, entry.payload.data(), std::min(length, sizeof bytes));
                model_.siteInfo.StoreBlock(bytes, sizeof bytes, length != 0, false,
                                           start.definitionVersion);
                if (length != 0 && length != kStationSiteBlockSize)
                    loadErrors_.Add(kStationLoadErrSiteLength, kStationLoadErrSiteLengthText);
            }
        }
        const uint32_t percent = uint32_t((i + 1) * 100 / index.size());
        if (progress && percent != lastPercent) progress->SetProgress(percent, 100);
        lastPercent = percent;
    }
    if (progress) progress->SetProgress(100, 100);
    reader.Close(true);
    return 1;
}

int32_t StationSession::ExportAscii(StationParameterCatalog& catalog, std::string* velocityPath,
                                    IStatusHandler* progress) {
    const std::string stem = PathStem(filePath_);
    const std::string paths[3] = {stem + ".vel", stem + ".snr", stem + ".sum"};
    if (velocityPath) *velocityPath = paths[0];
    std::unique_ptr<File> files[3];
    for (int i = 0; i < 3; ++i) {
        files[i] = CreateExportFile(paths[i]);
        if (!files[i]) {
            for (int j = 0; j < i; ++j) files[j]->Close();
            return 0;
        }
    }
    // The catalogue's texts come in US English through the value interface; the user's
    // language stays as it is.
    const CatalogExportValues values(catalog);
    const AsciiExporter exporter(values, AsciiExportOptions{.stationTables = true});
    const StationExportRecords stations(model_.stations.records, SampleKind::kStation);
    const SetupModel& setup = model_.setup.Model();
    bool written = exporter.WriteSummaryTable(*files[2], stations, setup, progress) &&
                   exporter.WriteVelocityTable(*files[0], stations, setup, progress) &&
                   exporter.WriteSnrTable(*files[1], stations, setup, progress);
    for (auto& f : files) {
        written = f->Flush() && written;
        f->Close();
    }
    return written ? 1 : 0;
}

StationExportResult StationSession::ExportMatFile(StationParameterCatalog& catalog,
                                                  IStatusHandler* progress) {
    StationExportResult result;
    result.path = PathStem(filePath_) + ".mat";
    result.caption = Localizer::LoadStringW(kStrMatExportCaption);
    result.message = Localizer::LoadStringW(kStrMatExportFailed);
    std::unique_ptr<File> file = CreateExportFile(result.path);
    if (!file) return result;
    VexLib::CollectionRef tree;
    model_.WriteSettingsTree(tree, true, true);
    if (model_.WriteSystemNode(tree))
        NameInstrumentInSystemNode(tree.GetNode(kSettingsSystemHw), SerialNumberText(),
                                   FirmwareNumber());
    const CatalogExportValues values(catalog);
    MatExporter exporter;
    double method = 0.0;
    model_.setup.GetRawValue(kStationSessionFilesSetupDischargeMethod, method);
    exporter.Init(
        values, MatExportOptions{
                    .stationary = true, .progress = progress, .dischargeMethod = int64_t(method)});
    const StationExportRecords stations(model_.stations.records, SampleKind::kStation);
    const StationExportRecords samples(model_.samples.records);
    bool written = exporter.WriteStationFile(*file, tree, stations, samples, model_.setup.Model());
    exporter.Clear();
    if (!written)
        Log(LogLevel::Warning, "session", "the MATLAB export ended early (%d)",
            int(exporter.Error()));
    // The MATLAB file flushes and closes the stream itself and answers for both.
    file->Close();
    // A short or broken file is worse than none.
    if (!written) {
        std::remove(result.path.c_str());
        return result;
    }
    result.ok = true;
    result.message = Utf8ToUtf16(result.path) + Localizer::LoadStringW(kStrExportSucceeded);
    return result;
}

}  // namespace tessaro
