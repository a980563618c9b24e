// The stationary session window's part of the measurement steps: what the step machine
// shows and asks (questions, the progress window, the station dialog, the results), the
// keys, the pages of a step, the station template and the end of a measurement.
#include <chrono>
#include <filesystem>

#include "app/ui/application.h"
#include "app/ui/main_frame.h"
#include "base/error_codes.h"
#include "base/localizer.h"
#include "base/log.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "stationary/measurement/station_template_file.h"
#include "stationary/ui/dlg_station_entry.h"
#include "stationary/ui/dlg_station_results.h"
#include "stationary/ui/station_frame_commands.h"
#include "stationary/ui/station_session_window.h"

namespace tessaro {

namespace ui = platform::ui;
namespace sp = station_page;

namespace {

constexpr const char* kStationSessionStepsLogTag = "stations";
constexpr const char* kStationSessionStepsTemplateFilter = "(*.statemp)|*.statemp|";
constexpr const char* kTemplateQuestion =
    "Station template has been modified. Do you want save this template?";
constexpr uint32_t kStationSessionStepsWarningCaption = 26281;
// Keys of the numeric pad and the main keyboard.
constexpr int kKeyF5 = ui::kKeyF1 + 4;
// The function keys have consecutive codes, so F8 lies seven above F1.
constexpr int kKeyF8 = ui::kKeyF1 + 7;
constexpr int kKeyF11 = ui::kKeyF1 + 10;
constexpr int kKeyF12 = ui::kKeyF1 + 11;
constexpr int32_t kStationSessionStepsDisplayChanged = 2;
constexpr int32_t kSetupStartEdge = 20001;
// The data file's failures: "%1" a station's number, "%2" the file; the window's mark;
// "%1" the file, "%2" the stations it lacks; "%1" the folder, "%2" the system's reason.
constexpr uint32_t kStationNotStored = 27863;
constexpr uint32_t kNotRecorded = 27864;
constexpr uint32_t kFileLacksStations = 27865;
constexpr uint32_t kDataFolderUnusable = 27866;
// "%1" the section's data file.
constexpr uint32_t kSectionWithoutInstrument = 27874;

// The steady clock does not jump when the computer's time is set, so the distance between two key
// presses stays right. Its starting point is arbitrary: only differences between two values mean
// something.
int64_t SteadyMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// ---- what the steps show and ask ----

bool StationSessionWindow::Ask(uint32_t textId, uint32_t captionId) {
    return frontEnd_->AskYesNo(textId, captionId, true);
}

void StationSessionWindow::Tell(uint32_t textId, uint32_t captionId) {
    frontEnd_->Inform(textId, captionId, true, {});
}

void StationSessionWindow::ShowStatus(uint32_t textId) { frontEnd_->ShowStatusById(textId, true); }

void StationSessionWindow::HideStatus() { frontEnd_->HideStatus(true); }

// The code goes in front of the text: code 12 with "No answer" is shown as "12,No answer". The
// table is searched only when the caller has no text.
void StationSessionWindow::FinishStatus(uint32_t code, const std::string& text) {
    // A failure the link could not name (a silent or vanished instrument) is told in the
    // table's words for its code, else as the lost connection it is.
    const ErrorMessage* known = text.empty() ? FindErrorMessage(code) : nullptr;
    if (text.empty() && !(known && known->text && *known->text)) {
        frontEnd_->FinishStatusById(station_step_text::kConnectionLost);
        return;
    }
    // known is used only for an empty text, and then the test above has made sure that it points
    // to an entry with words.
    frontEnd_->FinishStatusText(std::to_string(code) + "," + (text.empty() ? known->text : text));
}

IStatusHandler* StationSessionWindow::Status() { return &app_.StatusBridge(); }

// A stationDialog function set from outside replaces the window entirely. Otherwise the dialog
// edits the record it is given, and its result is translated into the step machine's three
// answers; whatever is neither OK nor the end of the section counts as Cancel.
int StationSessionWindow::RunStationDialog(int index, int32_t kind, StationRecord& record,
                                           StationEntryContext& context) {
    if (stationDialog) return stationDialog(index, kind, record, context);
    BusyScope busy(*this);
    DlgStationEntry dlg(catalog_, session_->Model(), record, index, kind, context);
    const int result = dlg.Run(this);
    if (result == DlgStationEntry::kEndEdgeResult) return kStationDialogEndSection;
    return result == ui::kIdOk ? kStationDialogOk : kStationDialogCancel;
}

// The results dialog handles events while it is open, and the window may be closed meanwhile. The
// local copy of alive_ keeps the flag readable even then.
bool StationSessionWindow::AcceptStation() {
    const std::shared_ptr<bool> alive = alive_;
    bool accepted = false;
    // With a function in place of the dialog, the session is asked to accept here, and only if
    // that function said yes.
    if (resultsDialog) {
        accepted = resultsDialog() && session_->AcceptLastStation(catalog_) != 0;
    } else {
        BusyScope busy(*this);
        // The namespace is needed: without it the name would find this method itself.
        accepted = tessaro::AcceptStation(this, catalog_, *session_) != 0;
    }
    // Must come before any use of a member, since the window may no longer exist.
    if (!*alive || !accepted) return accepted;
    // Every accepted station the file does not take is told, not only the first failure.
    const StationRecord* last = session_->Stations().Last();
    if (session_->FileOpen() && last && !session_->StationStored(last->data.stationSetup.stationId)) {
        // A copy, because events are handled while the message is open and the list could change
        // under the pointer.
        const StationRecord told = *last;
        TellStationNotStored(told);
    }
    return true;
}

// The text names the lost connection first and the section's file in a second paragraph. It is
// passed ready-made, which is why the text id is 0.
void StationSessionWindow::TellSectionWithoutInstrument(const std::string& file) {
    const std::string text = Localizer::LoadStringUtf8(station_step_text::kConnectionLost) +
                             "\n\n" + Localizer::LoadStringUtf8(kSectionWithoutInstrument, file);
    Log(LogLevel::Warning, kStationSessionStepsLogTag, "%s", text.c_str());
    BusyScope busy(*this);
    frontEnd_->Inform(0, station_step_text::kConnectionErrorCaption, true, text);
}

// The user is shown the station's number, while AcceptStation looks it up in the file by its id;
// the two are separate fields.
void StationSessionWindow::TellStationNotStored(const StationRecord& station) {
    const std::string text = Localizer::LoadStringUtf8(
        kStationNotStored, std::to_string(station.data.stationSetup.stationNumber),
        session_->FilePath());
    Log(LogLevel::Error, kStationSessionStepsLogTag, "%s", text.c_str());
    // The general failure is told with it.
    recordingFailures_.pending.clear();
    BusyScope busy(*this);
    frontEnd_->Inform(0, kStationSessionStepsWarningCaption, true, text);
}

// The mark needs a live link and a section that is started and not finished. A window named
// "River" then reads "River - " and the mark while no file is open or recording has stopped, and
// plain "River" otherwise.
std::string StationSessionWindow::GetTitle() const {
    // A section under way whose records do not reach its file says so until one does.
    const bool measuring = HasLiveLink() && steps_ && steps_->started && !steps_->finished;
    if (measuring && (!session_->FileOpen() || session_->recordingStopped))
        return name_ + " - " + Localizer::LoadStringUtf8(kNotRecorded);
    return name_;
}

// Without lacking stations only the failure's own text is returned. With stations 3 and 7 lacking,
// a second paragraph names the file and "3, 7".
std::string StationSessionWindow::RecordingIncompleteText() const {
    std::string text = session_->RecordingFailureText();
    const std::vector<uint16_t> lacking = session_->StationsNotStored();
    if (lacking.empty()) return text;
    std::string numbers;
    for (const uint16_t n : lacking) numbers += (numbers.empty() ? "" : ", ") + std::to_string(n);
    return text + "\n\n" +
           Localizer::LoadStringUtf8(kFileLacksStations, session_->FilePath(), numbers);
}

// An empty result means that no other folder is to be used. An empty folder name appears as "-" so
// that the question does not show a gap.
std::string StationSessionWindow::AskOtherDataFolder(const std::string& folder,
                                                     const std::string& reason) {
    const std::string text = Localizer::LoadStringUtf8(
        kDataFolderUnusable, folder.empty() ? std::string("-") : folder, reason);
    if (!frontEnd_->AskYesNoText(text, kStationSessionStepsWarningCaption)) return {};
    BusyScope busy(*this);
    return ui::AskFolder(this, {}, documentsFolder);
}

// The summary report is opened through the frame's command. A frameCommand set from outside takes
// its place; without a frame window nothing happens.
void StationSessionWindow::MeasurementEnded() {
    if (frameCommand) {
        frameCommand(station_open_text::kSummaryReportCommand);
        return;
    }
    if (CMainFrame* frame = app_.Frame(); frame && frame->IsWindow())
        frame->RunWindowCommand(station_open_text::kSummaryReportCommand);
}

// Declining the question and leaving the file box both give false, the same answer as a template
// that was not written.
bool StationSessionWindow::AskSaveTemplate() {
    if (!frontEnd_->AskYesNoText(kTemplateQuestion, kStationSessionStepsWarningCaption))
        return false;
    ui::SaveFileOptions ask;
    ask.filter = kStationSessionStepsTemplateFilter;
    ask.defaultExtension = "statemp";
    const std::string chosen = ui::AskSaveFile(this, ask);
    if (chosen.empty()) return false;
    // Only the used part of the site block is taken, as its length field says, not the whole
    // array.
    std::vector<uint8_t> site(std::begin(session_->siteBlock.bytes),
                              std::begin(session_->siteBlock.bytes) + session_->siteBlock.length);
    return WriteSessionStationsAsTemplate(
        StationTemplatePath(chosen), session_->Stations().records, session_->systemInfo, site,
        uint16_t(session_->Model().setup.GetStartEdge()), app_.StatusBridge().GetErrorHandler());
}

// The controller lets go first, while the link still has its stream and port; then the link is
// taken apart. The timers come last because they are set by what is left of the link.
void StationSessionWindow::DetachLink() {
    controller_->Disconnect();
    link_->Bind(nullptr);
    link_->SetStream(nullptr);
    link_->DropPort();
    SyncTimers();
}

// The transect tab stands for the pair: step 1 without tabs opens all three pages, and step 2
// after it asks only for the samples page. A time series page closed by the user stays closed
// while the transect tab is open.
void StationSessionWindow::OpenTabsForStep(const ProcessStep& now, const ProcessStep&) {
    if (now.step == 1 || now.step == 2) OpenPage(sp::kSamples);
    if ((now.step >= 1 && now.step <= 3) && FindTab(sp::kTransect) < 0) {
        OpenPage(sp::kTimeSeries);
        OpenPage(sp::kTransect);
    }
}

// ---- the station template ----

bool StationSessionWindow::LoadStationTemplate(const std::string& given) {
    VexLib::CollectionRef node = app_.Settings().Root().GetNode(StationFrameCommands::kFilesNode);
    std::string path = given;
    // A path given by the caller skips the file box and leaves the remembered folder alone.
    if (path.empty()) {
        ui::OpenFileOptions ask;
        ask.filter = kStationSessionStepsTemplateFilter;
        ask.initialFolder =
            node.GetValue(StationFrameCommands::kDefaultPathKey, VexLib::Variant::Text(""))
                .ToText();
        const std::vector<std::string> chosen = ui::AskOpenFileNames(this, ask);
        if (chosen.empty()) return false;
        path = chosen.front();
        std::string folder = std::filesystem::path(path).parent_path().string();
        // The folder is remembered with a closing slash: "/data/t/a.statemp" stores "/data/t/".
        if (!folder.empty() && folder.back() != '/') folder += '/';
        node.SetValue(StationFrameCommands::kDefaultPathKey, VexLib::Variant::Text(folder));
    }
    std::vector<StationRecord> stations;
    // Nothing in the session has changed up to here, so an unreadable or empty template leaves it
    // as it was. The test also makes sure that there is a first station to look at.
    if (!ReadStationTemplate(path, stations) || stations.empty()) return false;
    uint16_t startEdge = 0;
    if (stations.front().data.stationSetup.isEdge) {
        // The start bank stored with the first station, read through a set-up model of
        // its own so that nothing else of the template's set-up is taken.
        StationSetupModel stored(SharedStationSetupEntryTable(), nullptr);
        StationSetupModel::UserSetupBlock block;
        // The length comes from the record's block, so the model's block must hold at least as
        // many bytes.
        std::copy(std::begin(stations.front().data.userSetup),
                  std::end(stations.front().data.userSetup), block.begin());
        stored.LoadUserSetup(block, true, false);
        startEdge = uint16_t(stored.GetStartEdge());
        ZtsValue value;
        value.SetShort(int16_t(startEdge));
        // Only this one entry reaches the session's set-up; the temporary model and the rest of
        // the stored block are dropped.
        session_->Model().setup.Model().SetValue(kSetupStartEdge, value);
    }
    // The stations are moved into the step machine and must not be used after this; the start edge
    // was read from them before.
    steps_->LoadTemplate(std::move(stations), std::filesystem::path(path).filename().string(),
                         startEdge);
    NotifySession(kStationEventChangedByWindow, IsWindow() ? int32_t(Handle()) : 0, 0);
    return true;
}

// ---- keys ----

bool StationSessionWindow::KeyDown(int key, bool ctrl, bool shift) {
    const bool connected = HasLiveLink();
    // With a live link the cursor stays where it is, but the key still counts as handled.
    const auto move = [&](int32_t kind) {
        if (!connected) session_->MoveCursor(kind);
        return true;
    };
    // Left and right follow the way across the river. From a start edge of 0 the right arrow moves
    // like Down (2); from the other bank it moves like Up (3).
    const bool startLeft = session_->Model().setup.GetStartEdge() == 0;
    switch (key) {
        // Shift matters only together with Ctrl: Down alone gives 2, with Ctrl 5, with both 7.
        case ui::kKeyDown: return move(ctrl ? (shift ? 7 : 5) : 2);
        case ui::kKeyUp: return move(ctrl ? (shift ? 6 : 4) : 3);
        case ui::kKeyRight: return move(startLeft ? 2 : 3);
        case ui::kKeyLeft: return move(startLeft ? 3 : 2);
        case kKeyF5:
        case kKeyF11:
            // The step machine gets the time of the key press; stepKeyClock can supply it in place
            // of the steady clock.
            steps_->StepKey(stepKeyClock ? stepKeyClock() : SteadyMicroseconds());
            return true;
        case ui::kKeyPadPlus:
        case ui::kKeyPlus:
            // Plus and minus without Ctrl are reported as not handled, so that they remain
            // ordinary keys.
            if (!ctrl) return false;
            session_->ScaleDisplayRange(0);
            return true;
        case ui::kKeyPadMinus:
        case ui::kKeyMinus:
            if (!ctrl) return false;
            session_->ScaleDisplayRange(1);
            return true;
        case kKeyF8: steps_->EndOrAbortKey(); return true;
        case kKeyF12:
            if (!ctrl) return false;
            // The switch belongs to the catalogue, so the views have to be told to draw their
            // values anew.
            catalog_.processedValues = catalog_.processedValues ? 0 : 1;
            NotifySession(kStationSessionStepsDisplayChanged, 0, 0);
            return true;
        default: return false;
    }
}

}  // namespace tessaro

namespace tessaro {

namespace {

constexpr uint32_t kErrorCaption = 27031;
constexpr uint32_t kNoDataText = 27052;
constexpr uint32_t kErrorOpeningCaption = 27053;
// The highest number that ContinuedName puts behind a name.
constexpr int kMaxContinuations = 9999;

}  // namespace

// Takes the first free number: "/data/A12.sta" becomes "A12_1", or "A12_2" if "A12_1.sta" is in
// the folder. The folder must end with a separator, since the name is simply appended. Numbers 1
// to 9998 are tried, and 9999 is the fallback.
std::string StationSessionWindow::ContinuedName(const std::string& folder,
                                                const std::string& path) {
    const std::string stem = std::filesystem::path(path).stem().string();
    std::error_code ec;
    for (int n = 1; n < kMaxContinuations; ++n) {
        const std::string name = stem + "_" + std::to_string(n);
        // Without a folder there is nothing to compare with and the first name is taken. The form
        // with an error code does not throw; a folder that cannot be examined counts as not
        // holding the file.
        if (folder.empty() || !std::filesystem::exists(folder + name + ".sta", ec)) return name;
    }
    return stem + "_" + std::to_string(kMaxContinuations);
}

// Opens an earlier measurement, copies its stations into a new file and goes on measuring. With
// restart the collector is led through the start and sample steps here; otherwise Start takes up
// the measurement. False means that no file was chosen or opened, or that the window is gone.
bool StationSessionWindow::ContinueFromFile(bool restart, const std::string& given) {
    BusyScope busy(*this);
    const std::shared_ptr<bool> alive = alive_;
    std::string path = given;
    if (path.empty()) {
        VexLib::CollectionRef node =
            app_.Settings().Root().GetNode(StationFrameCommands::kFilesNode);
        ui::OpenFileOptions ask;
        ask.title = Localizer::LoadStringUtf8(station_open_text::kSelectFiles);
        ask.filter =
            Localizer::LoadStringUtf8(station_open_text::kStationFiles, "(*.sta)") + "|*.sta|";
        ask.initialFolder = node.GetValue("DefaultGisPath", VexLib::Variant::Text("")).ToText();
        const std::vector<std::string> chosen = ui::AskOpenFileNames(this, ask);
        if (chosen.empty()) return false;
        path = chosen.front();
        std::string folder = std::filesystem::path(path).parent_path().string();
        if (!folder.empty() && folder.back() != '/') folder += '/';
        node.SetValue("DefaultGisPath", VexLib::Variant::Text(folder));
    }
    std::error_code ec;
    // A missing file, a folder and a path that cannot be examined all end here, without an
    // exception.
    if (!std::filesystem::is_regular_file(path, ec)) {
        frontEnd_->Inform(0, kErrorCaption, true, station_open_text::NotAFileText(path));
        return false;
    }
    StationStepMachine& steps = *steps_;
    // Set before the file is opened, so that it already holds while opening goes on, and taken
    // back if that fails.
    steps.continuedFromFile = true;
    if (!session_->OpenStationFile(path, 2, true, Status())) {
        frontEnd_->Inform(0, kErrorOpeningCaption, true,
                          Localizer::LoadStringUtf8(kNoDataText) + path);
        steps.continuedFromFile = false;
        session_->CloseFile();
        return false;
    }
    // The window may have been closed while the file was being opened; no member may be touched
    // then.
    if (!*alive) return false;
    StationRecordList& list = session_->Stations();
    // Numbering goes on from the last station's id; an empty file starts at 1.
    session_->stationIdCounter =
        list.Count() > 0 ? list.records.back().data.stationSetup.stationId : uint16_t(1);
    for (StationRecord& r : list.records) r.data.stationSetup.isStationMeasurement = 1;
    OpenPage(sp::kSamples);
    OpenPage(sp::kTimeSeries);
    OpenPage(sp::kTransect);
    // The continuation is written under a name of its own, never over an earlier one.
    const std::string name = ContinuedName(session_->GetStationDataFolder(), path);
    // Both names must be set before the new file is made. The stations read from the old file are
    // then written to it, so that it holds the whole section; if it cannot be made, measuring goes
    // on without that step.
    session_->name = name;
    session_->instrumentFileName = name;
    if (session_->NewInstrumentFile()) session_->WriteStationRecords();
    name_ = name;

    StationDataCollector& collector = link_->Collector();
    bool ok = true;
    if (!restart) {
        ok = collector.Start(false, 1, 1, StationStepMachine::kOutputFormat, Status(),
                             StationStepMachine::kStartValueC);
        // A measurement found at step 3 is taken straight on to sampling, as a restart is below.
        if (ok && session_->Model().step == 3) {
            ok = collector.AdvanceStep(kStationStepSample, 0, nullptr, Status(), 0);
            session_->Model().process = 2;
            session_->Model().step = 5;
        }
    } else {
        frontEnd_->ShowStatusText({});
        std::string ignored;
        // The sample step is sent only if the start step was taken. The text it returns is not
        // needed.
        ok = collector.AdvanceStep(kStationStepStart, StationStepMachine::kOutputFormat, &ignored,
                                   Status(), StationStepMachine::kStartValueC) &&
             collector.AdvanceStep(kStationStepSample, 0, nullptr, Status(), 0);
        session_->Model().process = 2;
        session_->Model().step = 5;
        steps.started = true;
        frontEnd_->HideStatus(true);
    }
    // Only logged: the old stations are loaded by now, so the window carries on and the function
    // still gives true.
    if (!ok)
        Log(LogLevel::Warning, kStationSessionStepsLogTag,
            "the continued measurement's start was not taken");
    controller_->StartStationTimer();
    SyncTimers();
    // Read once, before the events go out. A listener may close the window, which is why alive is
    // tested again before each further event and before linkFrame_ is read.
    const int32_t handle = IsWindow() ? int32_t(Handle()) : 0;
    NotifySession(kStationEventDataChanged, 0, 0);
    if (*alive) NotifySession(kStationEventLinkIndicator, handle, linkFrame_);
    if (*alive) NotifySession(kStationEventChangedByWindow, handle, 0);
    return true;
}

}  // namespace tessaro
