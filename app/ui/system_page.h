// What the system page shows: which instrument the session talks to (type, serial
// number, firmware, the program version kept in its site information), the files on
// its recorder with dates and sizes and the recorder's space, and the links to the
// instrument utilities, each shown or hidden by the session's state. Window-free: it
// fills a freshly loaded "system.htm"; TabWndSystem shows it. Missing elements are
// skipped. User-interface thread only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace platform::ui {
class HtmlDocument;
}

namespace tessaro {

class IStatusHandler;
class Localizer;
class Session;

// The system-page links that get the tablet text size.
inline constexpr std::initializer_list<const char*> kSystemPageLinks = {
    "aPrint",      "aDownloadAll",        "aDownloadSelected", "aFormatRecorder",
    "aBeamCheck",  "aUpdateFirmware",     "aChooseGpsApp",     "aLoopMethod",
    "aSmbaMethod", "aManualConfiguration"};

struct SystemPageState {
    uint8_t adminLevel = 0;           // the setting "AdminMode"
    int diagnosticsMode = 0;          // the setting "DiagnosticsMode"
    bool connected = false;           // Session::IsConnected
    bool running = false;             // the instrument is sampling
    bool firmwareLinkHidden = false;  // links of kinds 6 and 9 offer no firmware update
    bool tablet = false;
};

// Fills texts, the system table, the file table and visibility. While connected and
// after the site block was read from the instrument, the program version is stored in
// the site field "Software Version" and the block sent, only when the field differs.
void FillSystemPage(platform::ui::HtmlDocument& page, Session& session,
                    const SystemPageState& state, const Localizer& language,
                    IStatusHandler* status);

// Rebuilds the recorder file table ("tblFiles": the header row kept) and the space line.
void FillRecorderFiles(platform::ui::HtmlDocument& page, Session& session,
                       const SystemPageState& state, const Localizer& language);

// "%1 GB", "%1 MB", "%1 KB" (above 2^30, 2^20 and 1024 bytes) or "%1 Bytes", two decimals.
std::string FormatByteSize(uint64_t bytes);
// The whole percentage of free in total, 0 when the total is 0.
uint32_t FreePercent(uint64_t freeSpace, uint64_t totalSpace);

}  // namespace tessaro
