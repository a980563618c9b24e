/*
 * Writes a moving-boat transect as three ASCII tables or as one MATLAB file, and connects those
 * writers to a session. Both writers wrap the catalogue in a CatalogExportValues, hand it to an
 * exporter that lives for one call, and on failure send one message through ReportExportFailure
 * before they return false. ConnectSessionExports registers the writers with the session and
 * installs the two callbacks behind its automatic export.
 */
#include "reports/moving_boat_exports.h"

#include <cstring>

#include "base/localizer.h"
#include "processing/transect_summary_fill.h"
#include "reports/ascii_exporter.h"
#include "reports/export_values.h"
#include "reports/mat_exporter.h"

namespace tessaro {

namespace {

constexpr uint32_t kStringProcessingSamples = 26396;  // "Processing Samples..."

// Without a status handler, or when it has no error handler, nothing is shown and the caller
// learns of the failure from the false return alone.
void ReportExportFailure(IStatusHandler* status) {
    IErrorHandler* errors = status ? status->GetErrorHandler() : nullptr;
    if (errors == nullptr) return;
    const std::string text = Utf16ToUtf8(Localizer::LoadStringW(kStrMatExportFailed));
    errors->ReportError(kStrMatExportFailed, text.c_str());
}

}  // namespace

bool MovingBoatExportWriters::WriteAsciiFiles(IFileStream& velocity, IFileStream& signalToNoise,
                                              IFileStream& summary, const SampleList& samples,
                                              TransectData& transect, ParameterCatalog& catalog,
                                              IStatusHandler* status) {
    const CatalogExportValues values(catalog);
    const AsciiExporter exporter(values);
    // The && chain stops at the first table that fails, so the streams after it are not written
    // and one message covers the whole set.
    const bool written = exporter.WriteVelocityTable(velocity, samples, transect.setup, status) &&
                         exporter.WriteSnrTable(signalToNoise, samples, transect.setup, status) &&
                         exporter.WriteSummaryTable(summary, samples, transect.setup, status);
    if (!written) ReportExportFailure(status);
    return written;
}

bool MovingBoatExportWriters::WriteMatFile(IFileStream& file, VexLib::CollectionRef& settings,
                                           const SampleList& samples, TransectData& transect,
                                           ParameterCatalog& catalog, IStatusHandler* status,
                                           int32_t option) {
    const CatalogExportValues values(catalog);
    MatExporter exporter;
    MatExportOptions options{transects_, option == kMatExportOnCommand, false};
    // The transect's summary record as a list entry of it would hold it: the area of the
    // user's export when the list holds no entry of the transect.
    TransectSummaryRecord own = EmptyTransectSummary();
    // own is declared outside this block because options.transectRecord points at it until
    // WriteFile has run. A transect without active samples skips the block and leaves both
    // transect options at their defaults.
    if (const SampleRecord* last = transect.ActiveSamples().Last()) {
        uint8_t setup[kUserSetupBlockSize];
        std::memcpy(setup, transect.setup.CurrentBlock().data(), kUserSetupBlockSize);
        int64_t start = 0;
        transect.GetStartTime(&start);
        FillTransectSummary(own, "", transect.process, start, setup, last->data, &last->processed);
        uint16_t reference = 0;
        // The two bytes are copied out because the setup is a raw byte block here, where a
        // uint16_t pointer might be misaligned.
        std::memcpy(&reference, setup + ProcessingConfiguration::kTrackReferenceOffset,
                    sizeof reference);
        options.transectRecord = &own;
        options.transectReference = reference;
    }
    exporter.Init(values, options);
    exporter.SetCreatedOn(createdOn);
    const bool written = exporter.WriteFile(file, settings, samples, transect.setup);
    exporter.Clear();
    if (!written) ReportExportFailure(status);
    return written;
}

void ConnectSessionExports(Session& session, MovingBoatExportWriters& writers,
                           ParameterCatalog& catalog, IStatusHandler* applicationStatus) {
    session.SetExportWriters(&writers, applicationStatus);
    session.automaticExportEnabled = [&catalog] { return catalog.automaticMatlabExport != 0; };
    // The catalogue is captured by reference and the status handler as a copied pointer, so both
    // must live as long as the session can call this.
    session.automaticExport = [&catalog, applicationStatus](Session& s) {
        // Every sample is processed for every configuration first, which takes a while.
        if (applicationStatus)
            applicationStatus->ShowMessageById(kStringProcessingSamples, nullptr, nullptr, nullptr,
                                               nullptr, nullptr);
        s.Transect().ProcessAllSamples();
        return s.ExportRecordedMatFile(catalog);
    };
}

}  // namespace tessaro
