#include "dialogs/discharge_tools.h"

#include <cstring>
#include "app/archive_files.h"

#include "base/localizer.h"

namespace tessaro {

namespace {

constexpr uint32_t kStringExporting = 26781;
constexpr uint32_t kStringExported = 27048;
constexpr uint32_t kStringAllExported = 26782;
constexpr uint32_t kStringMatlabCaption = 27047;
constexpr uint32_t kStringAsciiCaption = 26779;
constexpr int32_t kEventReprocessed = 2;
constexpr int32_t kEventSettingsApplied = 11;

void Reprocess(Session& s) {
    s.Transect().Reprocess(false, false);
    s.modified = 1;
}

}  // namespace

DischargeTools::DischargeTools(ParameterCatalog& catalog, TransectList& files,
                               IToolSessions& sessions)
    : catalog_(catalog), files_(files), sessions_(sessions) {}

bool DischargeTools::Holds(const Session* session) {
    for (int i = 0; i < sessions_.Count(); ++i)
        if (sessions_.At(i) == session) return true;
    return false;
}

bool DischargeTools::ApplyToSession(IProcessingControl& page, Session* session) {
    if (!Usable(session)) return false;
    page.Store(session);  // reprocessed whatever the store answers
    // A store that refused said so in a box, under which the program may have closed:
    // a measurement whose window went is not touched.
    if (!Holds(session)) return false;
    Reprocess(*session);
    session->Notify(kEventReprocessed, 0, 0);
    session->Notify(kEventSettingsApplied, 0, 0);
    return true;
}

bool DischargeTools::Apply(IProcessingControl& page) {
    Session* s = sessions_.Active();
    if (!s || !page.Validate()) return false;
    if (s != sessions_.Active()) return false;  // its window went under a message
    const bool applied = ApplyToSession(page, s);
    catalog_.stopApplySystemSettings = 0;
    catalog_.stopApplyThresholds = 0;
    return applied;
}

int DischargeTools::ApplyToAll(IProcessingControl& page, int pageIndex) {
    if (!sessions_.Active() || !page.Validate()) return 0;
    int applied = 0;
    // The progress window holds one level for the whole run, whatever was applied: each
    // session's showing takes the place of the one before it.
    bool shown = false;
    for (int i = 0; i < sessions_.Count(); ++i) {
        // Made before each session: the one whose store refused is still reprocessed,
        // those after it are not touched.
        if ((pageIndex == kSystemSettingsPage && catalog_.stopApplySystemSettings) ||
            (pageIndex == kThresholdsPage && catalog_.stopApplyThresholds))
            break;
        Session* s = sessions_.At(i);
        // The progress over the sessions: the one being reprocessed and how far.
        if (Usable(s) && services_.showStatus) {
            services_.showStatus(Utf8ToUtf16(BaseNameOfPath(Utf16ToUtf8(s->Name()))), true);
            if (shown && services_.hideStatus) services_.hideStatus();
            shown = true;
            if (services_.status)
                services_.status->SetProgress(uint32_t(i), uint32_t(sessions_.Count()));
        }
        if (ApplyToSession(page, s)) ++applied;
    }
    if (shown && services_.hideStatus) services_.hideStatus();
    catalog_.stopApplySystemSettings = 0;
    catalog_.stopApplyThresholds = 0;
    return applied;
}

bool DischargeTools::ResetToField(IProcessingControl& page) {
    Session* s = sessions_.Active();
    if (!Usable(s)) return false;
    if (services_.confirmReset && !services_.confirmReset()) return false;
    page.ResetToField(s);
    Reprocess(*s);
    s->Notify(kEventReprocessed, 0, 0);
    return true;
}

int32_t DischargeTools::RecordEnabledOf(const Session& session) const {
    // Both sides as base names without folder and extension: the list keeps the file's
    // name, the session its whole path.
    const std::string own = BaseNameOfPath(Utf16ToUtf8(session.Name()));
    for (int i = 0; i < files_.Count(); ++i) {
        const TransectEntry& e = *files_.GetItem(i);
        const std::string name(e.record.name, strnlen(e.record.name, sizeof e.record.name));
        if (BaseNameOfPath(name) == own) return e.record.use;
    }
    return 1;
}

bool DischargeTools::LockMeasurement() {
    Session* s = sessions_.Active();
    if (!Usable(s)) return false;
    if (!s->WriteWspFile(true, RecordEnabledOf(*s))) return false;
    s->ToggleLocked();
    if (s->HasDataFilePath() && s->locked && s->gapFlag == 0 && catalog_.automaticMatlabExport) {
        std::u16string path;
        s->ExportMatFile(services_.exportOwner, catalog_, &path);
    }
    return true;
}

bool DischargeTools::Export(Session& session, ExportKind kind, std::u16string* path) {
    const std::u16string text = Localizer::LoadStringW(kStringExporting) +
                                Utf8ToUtf16(BaseNameOfPath(Utf16ToUtf8(session.Name())));
    if (services_.showStatus) services_.showStatus(text, kind == ExportKind::kAscii);
    const bool ok = kind == ExportKind::kMatlab
                        ? session.ExportMatFile(services_.exportOwner, catalog_, path)
                        : session.ExportAsciiFiles(catalog_, path, services_.status) != 0;
    if (services_.hideStatus) services_.hideStatus();
    return ok;
}

bool DischargeTools::ExportCurrent(ExportKind kind) {
    Session* s = sessions_.Active();
    if (!Usable(s) || !s->HasDataFilePath()) return false;
    std::u16string path;
    if (!Export(*s, kind, &path)) return false;
    // The ASCII export writes three tables: the message names them all.
    std::string written = Utf16ToUtf8(path);
    if (kind == ExportKind::kAscii && written.size() > 4 && written.ends_with(".vel")) {
        const std::string stem = written.substr(0, written.size() - 4);
        written = stem + ".vel, " + stem + ".snr, " + stem + ".sum";
    }
    if (services_.showMessage)
        services_.showMessage(
            kind == ExportKind::kMatlab ? kStringMatlabCaption : kStringAsciiCaption,
            written + Localizer::LoadStringUtf8(kStringExported));
    return true;
}

bool DischargeTools::ExportAll(ExportKind kind) {
    bool failed = false;
    for (int i = 0; i < sessions_.Count(); ++i) {
        Session* s = sessions_.At(i);
        if (!Usable(s) || !s->HasDataFilePath()) continue;
        std::u16string path;
        if (!Export(*s, kind, &path)) failed = true;
    }
    if (!failed && services_.showMessage)
        services_.showMessage(
            kind == ExportKind::kMatlab ? kStringMatlabCaption : kStringAsciiCaption,
            Localizer::LoadStringUtf8(kStringAllExported));
    return !failed;
}

}  // namespace tessaro
