/*
 * Runs the station export that a command name selects and builds the title shown while exporting.
 * The Matlab export delivers its whole result itself, while the ASCII export gives only a success
 * number and a path, so its caption and message are put together here. The returned bool says
 * whether the name was recognised; whether the export worked is in the result.
 */
#include "stationary/station_export_commands.h"

#include <cctype>

#include "base/localizer.h"

namespace tessaro {

namespace {

constexpr uint32_t kStrAsciiExportCaption = 26714;  // "ASCII Export"
constexpr uint32_t kStrExporting = 26781;           // "Exporting..."
constexpr uint32_t kStrExportSucceeded = 27048;     // " successfully exported."
constexpr uint32_t kStrExportFailed = 27046;        // "Failed to export file."

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter because tolower is undefined for negative char values.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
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
    result.ok = session.ExportAscii(catalog, &result.path, progress) != 0;
    result.caption = Localizer::LoadStringW(kStrAsciiExportCaption);
    result.message = result.ok
                         ? Utf8ToUtf16(result.path) + Localizer::LoadStringW(kStrExportSucceeded)
                         : Localizer::LoadStringW(kStrExportFailed);
    return true;
}

std::u16string ExportProgressTitle(const StationSession& session) {
    std::string base = session.FilePath();
    // The folder is cut off before the dot is sought, so a dot in a folder name is not taken for
    // an extension; "/a.b/site.1.dat" gives "site.1".
    const size_t slash = base.find_last_of('/');
    if (slash != std::string::npos) base = base.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos) base.resize(dot);
    return Localizer::LoadStringW(kStrExporting) + Utf8ToUtf16(base);
}

}  // namespace tessaro
