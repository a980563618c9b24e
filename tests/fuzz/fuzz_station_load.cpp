// Loads the input as a stationary data file into a stationary session, once as its data
// and once merged into an open data file, then imports it as a CTD cast. Promises: every
// loaded sample is held to the record's room (50 GPS entries, 128 cells, 4 beams), the
// station list is left for the model to rebuild, a failed merge leaves every list
// empty, and what a merge wrote loads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "stationary/measurement/station_session.h"
#include "tests/fuzz/fuzz_folder.h"

using namespace tessaro;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

const std::string& Folder() { return FuzzInputFolder("tessaro-fuzz-station-load-"); }

template <typename List>
void CheckBounded(const List& list) {
    for (const auto& r : list.records) {
        Check(r.data.gpsNavCount <= kStationMaxGpsEntries);
        Check(r.data.adpProfile.ncells <= kStationMaxCells);
        Check(r.data.adpProfile.nbeams <= kStationMaxBeams);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Folder() + "/input.sta";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    {
        StationSession session;
        StationLoadRequest request;
        request.path = path;
        if (session.LoadFile(request)) {
            CheckBounded(session.Model().loadedStations);
            CheckBounded(session.Model().samples);
            Check(session.Model().stations.Count() == 0);
            session.Model().RebuildStations(0);
        }
    }
    {
        StationSession session;
        Check(session.NewInstrumentFile(Folder(), "merged") == 1);
        StationLoadRequest request;
        request.path = path;
        request.merge = true;
        if (!session.LoadFile(request)) {
            Check(session.Model().samples.Count() == 0 &&
                  session.Model().loadedStations.Count() == 0 &&
                  session.Model().stations.Count() == 0);
        }
        const std::string written = session.FilePath();
        Check(session.CloseFile() == 1);
        StationSession back;
        StationLoadRequest again;
        again.path = written;
        Check(back.LoadFile(again) == 1);
    }
    {
        StationSession session;
        StationLoadRequest request;
        request.path = path;
        request.ctd = true;
        session.LoadFile(request);
    }
    return 0;
}
