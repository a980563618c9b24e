// The moving-boat program's export writers: the three ASCII tables and the MATLAB file
// of a transect, behind the session's export seam. The program makes one set, hands it
// to every Session it creates (ConnectSessionExports) and the session's commands and its
// automatic export after a recording then write through it.
//
// A failed export is reported through the status handler's error handler with text
// 27046 ("Failed to export file.") and answers false; the session removes a MATLAB file
// that was not written whole. User-interface thread; the writers keep no state between
// exports and borrow the transect list.
#pragma once

#include <ctime>

#include "catalogue/parameter_catalog.h"
#include "measurement/session.h"
#include "measurement/session_exports.h"

namespace tessaro {

class TransectList;

class MovingBoatExportWriters final : public ISessionExportWriters {
public:
    // The measurement's transect list (may be null): the user's MATLAB export takes the
    // transect's area from it.
    explicit MovingBoatExportWriters(TransectList* transects = nullptr) : transects_(transects) {}

    bool WriteAsciiFiles(IFileStream& velocity, IFileStream& signalToNoise, IFileStream& summary,
                         const SampleList& samples, TransectData& transect,
                         ParameterCatalog& catalog, IStatusHandler* status) override;
    bool WriteMatFile(IFileStream& file, VexLib::CollectionRef& settings, const SampleList& samples,
                      TransectData& transect, ParameterCatalog& catalog, IStatusHandler* status,
                      int32_t option) override;

    // The MATLAB header's time (0: now).
    std::time_t createdOn = 0;

private:
    TransectList* transects_;
};

// Hands the writers to the session and wires its automatic export after a recording to
// the catalogue's "AutomaticMatlabExport" display setting: every sample is processed,
// then written beside the recording. The writers and the catalogue outlive the session.
void ConnectSessionExports(Session& session, MovingBoatExportWriters& writers,
                           ParameterCatalog& catalog, IStatusHandler* applicationStatus);

}  // namespace tessaro
