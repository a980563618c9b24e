/*
 * Runs an export chosen by its command name and reports the outcome as a path, a caption and a
 * message. The MATLAB export returns its finished result from the session, while the ASCII result
 * is put together here.
 */
#include "stationary/reports/station_export_commands.h"

#include <string>

#include "base/localizer.h"
#include "base/text.h"
#include "measurement/session_exports.h"

namespace tessaro {

namespace {

constexpr uint32_t kStrAsciiExportCaption = 26714;  // "ASCII Export"
constexpr uint32_t kStrExporting = 26781;           // "Exporting..."

// TextDiffersNoCase() takes C strings and a string_view need not end in a NUL, hence the copy.
bool SameName(std::string_view a, const char* b) {
    return !TextDiffersNoCase(std::string(a).c_str(), b);
}

}  // namespace

bool RunStationExportCommand(std::string_view name, StationSession& session,
                             StationParameterCatalog& catalog, IStatusHandler* progress,
                             StationExportResult& result) {
    if (SameName(name, kStationCommandExportMatlab)) {
        result = session.ExportMatFile(catalog, progress);
        return true;
    }
    if (!SameName(name, kStationCommandExportAscii)) return false;
    result = StationExportResult();
    // ExportAscii() also fills in the path, which the success message below starts with.
    result.ok = session.ExportAscii(catalog, &result.path, progress) != 0;
    result.caption = Localizer::LoadStringW(kStrAsciiExportCaption);
    result.message = result.ok
                         ? Utf8ToUtf16(result.path) + Localizer::LoadStringW(kStrExportSucceeded)
                         : Localizer::LoadStringW(kStrMatExportFailed);
    return true;
}

std::u16string ExportProgressTitle(const StationSession& session) {
    std::string base = session.FilePath();
    // The folder goes first, so that a dot in a folder name is not taken for the extension:
    // "/run.1/site" gives "site", and "/run.1/site.v2.dat" gives "site.v2".
    const size_t slash = base.find_last_of('/');
    if (slash != std::string::npos) base = base.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos) base.resize(dot);
    return Localizer::LoadStringW(kStrExporting) + Utf8ToUtf16(base);
}

}  // namespace tessaro
