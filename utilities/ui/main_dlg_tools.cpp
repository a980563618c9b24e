// The main dialog's tools that work over the instrument link: the compass calibration,
// the recorder, the beam check, the terminal and the configuration and custom output
// uploads.
#include <string>
#include <vector>

#include "base/localizer.h"
#include "dialogs/beam_check.h"
#include "dialogs/ui/dlg_beam_check.h"
#include "dialogs/ui/dlg_compass.h"
#include "dialogs/ui/dlg_new_compass.h"
#include "platform/ui/file_dialog.h"
#include "utilities/compass_cal_host.h"
#include "utilities/config_upload.h"
#include "utilities/ui/access_number_dlg.h"
#include "utilities/ui/main_dlg.h"
#include "utilities/ui/recorder_dlg.h"
#include "utilities/ui/terminal_dlg.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

// The chosen file of the filter "<string> (*.<ext>)"; empty when cancelled.
std::string AskFile(ui::Window* owner, uint32_t filterId, const std::string& extension) {
    ui::OpenFileOptions options;
    const std::string pattern = "*." + extension;
    options.filter = Localizer::LoadStringUtf8(filterId) + " (" + pattern + ")|" + pattern + "|";
    const std::vector<std::string> chosen = ui::AskOpenFileNames(owner, options);
    return chosen.empty() ? std::string() : chosen.front();
}

}  // namespace

bool CMainDlg::AskAccessNumber() {
    const std::string stored = settings_.AccessNumber();
    CDlgAccessNumber dialog(IsValidAccessNumber(stored) ? stored : std::string());
    if (dialog.Run(this) != ui::kIdOk) return false;
    settings_.SetAccessNumber(dialog.Number());
    return true;
}

void CMainDlg::RunTool(int id) {
    if (id == kTerminal) {
        // The terminal needs no probe: it is the way to an instrument that answers none.
        if (!connector_.LinkOpen()) {
            ShowFinalMessageById(utilities_text::kNotConnected);
            return;
        }
    } else if (!connector_.PrepareInstrument()) {
        return;
    }
    switch (id) {
        case kCompass: {
            // The newer compass module is calibrated on the PC, the older compass itself.
            if (session_.NewerCompass()) {
                UtilitiesCompassCalHost host(session_, &bridge_);
                NewCompassRunOptions options;
                options.documentsFolder = compassDocuments_;
                options.runLimitMs = compassModuleLimitMs_;
                CDlgNewCompass dialog(host, CDlgNewCompass::kLive, options);
                InstallNewCompassShot();
                dialog.Run(this);
            } else {
                CompassCalRunContext context = UtilitiesCompassContext(session_, &bridge_);
                context.documentsFolder = compassDocuments_;
                context.clock = compassClock_;
                CDlgCompass dialog(context, static_cast<IGraphCatalog&>(catalog_));
                InstallCompassShotFromEnvironment();
                dialog.Run(this);
            }
            break;
        }
        case kRecorder: {
            CDlgRecorder dialog(*this);
            dialog.Run();
            break;
        }
        case kBeamCheck: {
            const ZcpSystemInfo& info = session_.SystemInfo();
            ConnectionBeamCheckLink link(session_.Connection(), session_.LinkStream(), &bridge_,
                                         BeamCheckReconnect::kProbe);
            CDlgBeamCheck dialog(link, static_cast<IGraphCatalog&>(catalog_),
                                 BeamCheckSystemLine(info.texts[0], info.texts[2], info.texts[4]));
            dialog.Run(this);
            break;
        }
        case kTerminal: {
            ComPortDriver* port = session_.OverSocket() ? nullptr : session_.Port();
            if (!port || !port->IsOpen()) return;
            // Nothing else reads the link while the terminal runs.
            session_.SetStream(nullptr);
            {
                CDlgTerminal dialog(*this, *port);
                dialog.Run();
            }
            session_.SetStream(session_.LinkStream());
            break;
        }
        case kConfiguration: {
            const std::string path = AskFile(this, upload_text::kConfigFiles, "ini");
            if (path.empty()) return;
            // The file is looked at first: a file that cannot be sent needs no number.
            if (!IsUsableConfigFile(path)) {
                ShowFinalMessageById(upload_text::kConfigUnreadable);
                return;
            }
            // Asked once: the number stays in the settings.
            if (!IsValidAccessNumber(settings_.AccessNumber()) && !AskAccessNumber()) return;
            ConfigUploader uploader(session_.Connection(), *this, &bridge_);
            uploader.SendConfigFile(path, settings_.AccessNumber());
            break;
        }
        case kCustomOutput: {
            const std::string path = AskFile(this, upload_text::kCustomOutputFiles, "txt");
            if (path.empty()) return;
            ConfigUploader uploader(session_.Connection(), *this, &bridge_);
            uploader.SendCustomOutputFile(path);
            break;
        }
        default: break;
    }
}

}  // namespace tessaro
