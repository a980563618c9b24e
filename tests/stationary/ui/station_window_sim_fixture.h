// The running program's stationary session windows against the simulated stationary
// instrument over a real pseudo-terminal: the frame, the container and the frame's
// commands as the program wires them, every result's "Close" pressed as it is shown,
// message boxes answered Yes where they offer it, and the dialogs each test names
// answered by its own handler (any other dialog is cancelled and named). The instrument
// the fixture starts is stopped when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/ui/application.h"
#include "app/ui/main_frame.h"
#include "app/ui/program_profile.h"
#include "base/collection_data.h"
#include "base/localizer.h"
#include "base/string_tables.h"
#include "link/scan_device.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/message_box.h"
#include "sim/sim_files.h"
#include "sim/sim_flash.h"
#include "sim/sim_instrument.h"
#include "sim/sim_live_samples.h"
#include "sim/sim_river.h"
#include "sim/sim_samples.h"
#include "sim/sim_stationary.h"
#include "stationary/catalogue/station_entry_model.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/ui/dlg_station_entry.h"
#include "stationary/ui/dlg_station_results.h"
#include "stationary/ui/station_frame_commands.h"
#include "stationary/ui/station_session_window.h"
#include "stationary/ui/stationary_profile.h"
#include "tests/stationary/measurement/station_link_fixture.h"
#include "tests/support/temp_folder.h"

namespace tessaro::test {

// The application's front end with every result's "Close" pressed as it is shown.
class StationWindowClosingFrontEnd final : public ISessionFrontEnd {
public:
    StationWindowClosingFrontEnd(Application& app, platform::ui::Window* owner,
                                 std::vector<std::string>& results, std::vector<uint32_t>& informed)
        : app_(app), inner_(MakeApplicationFrontEnd(app, owner)), results_(results),
          informed_(informed) {}
    void ShowStatusById(uint32_t id, bool cancel) override { inner_->ShowStatusById(id, cancel); }
    void ShowStatusText(const std::string& text) override { inner_->ShowStatusText(text); }
    void HideStatus(bool completely) override { inner_->HideStatus(completely); }
    void FinishStatusById(uint32_t id) override {
        results_.push_back(std::to_string(id));
        PressCloseSoon();
        inner_->FinishStatusById(id);
    }
    void FinishStatusText(const std::string& text) override {
        results_.push_back(text);
        PressCloseSoon();
        inner_->FinishStatusText(text);
    }
    bool StatusCancelled() override { return inner_->StatusCancelled(); }
    void ShowProgressById(uint32_t id) override { inner_->ShowProgressById(id); }
    void Inform(uint32_t textId, uint32_t captionId, bool warning,
                const std::string& arg) override {
        informed_.push_back(textId);
        inner_->Inform(textId, captionId, warning, arg);
    }
    bool SelectPortManually(int16_t*, bool*, bool*) override { return false; }
    bool SelectSystem(const ScanRequest&, const std::string&, ScanTableEntry&) override {
        return false;
    }
    bool SelectBtDevice(BtModem&, std::string*) override { return false; }

private:
    void PressCloseSoon() {
        Application& app = app_;
        platform::ui::Application::Instance()->Post(
            [&app] { app.StatusDialog().Dialog().ClickItem(StatusDlg::kCancelButton); });
    }
    Application& app_;
    std::unique_ptr<ISessionFrontEnd> inner_;
    std::vector<std::string>& results_;
    std::vector<uint32_t>& informed_;
};

class StationWindowSimFixture : public ::testing::Test {
protected:
    StationWindowSimFixture() {
        SetProgramStringModule(&StationaryProgramStringModule());
        Localizer::SetLanguageTable(StationaryLanguageTable());
        app.WireStatusHandlers();
        catalog = std::make_unique<StationParameterCatalog>(app.Language(), 0);
        frame = std::make_unique<CMainFrame>(app);
        container =
            std::make_unique<StationWindowContainer>(app, *catalog, StationaryProfile().startPage);
        container->SetFactory(&factory);
        host.Create(nullptr, {0, 0, 1000, 700}, "host", 0);
        host.Show(true);
        container->CreateIn(host);
        commands = std::make_unique<StationFrameCommands>(app, *frame, *container);
        commands->SetMemoryLoad([] { return 10; });
        frame->SetSessionWindows(container.get());
        RegisterProfileCommands(app.Commands(), StationaryProfile(), frame.get());
        factory.prepare = [this](StationSessionWindow& w) {
            w.SetPresetLink(entry);
            w.GetStationSession()->documentsFolder = folder.Path();
            w.documentsFolder = folder.Path();
            w.frameCommand = [this](int32_t command) { frameCommands.push_back(command); };
            w.SetFrontEnd(
                std::make_unique<StationWindowClosingFrontEnd>(app, &w, results, informed));
        };
        platform::ui::SetMessageBoxHook([this](const platform::ui::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            for (const auto& [id, text] : r.buttons)
                if (id == platform::ui::kIdYes) return platform::ui::kIdYes;
            return r.defaultId;
        });
        platform::ui::SetDialogHook([this](platform::ui::Dialog& d) {
            if (!answer || !answer(d)) {
                unexpectedDialogs.push_back(d.GetText());
                if (!d.Ended()) d.EndDialog(platform::ui::kIdCancel);
            }
            if (!d.Ended()) {
                unexpectedDialogs.push_back("left open: " + d.GetText());
                d.EndDialog(platform::ui::kIdCancel);
            }
        });
    }
    ~StationWindowSimFixture() override {
        platform::ui::ClearTestHooks();
        frame->SetSessionWindows(nullptr);
        commands.reset();
        container.reset();
        frame.reset();
        host.Destroy();
        platform::ui::Application::Instance()->ProcessPendingEvents();
        if (instrument) instrument->Stop();
        Localizer::SetLanguageTable({});
        SetProgramStringModule(nullptr);
    }

    // more: further lines of the simulator's script.
    void StartInstrument(const std::string& more = {}, int definitionVersion = 401) {
        std::string reason;
        ASSERT_TRUE(config.ApplyScript(std::string("rate 57600\ntext 1 TQ-S1\n") +
                                           sim::SimRiverService::kInstrumentScript +
                                           sim::kStationaryScript +
                                           "text 2 Rio-0042\ntext 5 SN4242\nversion " +
                                           std::to_string(definitionVersion) + "\nvar Time 13" +
                                           Hex64(kStationInstrumentTime) + "\n" + more,
                                       &reason))
            << reason;
        if (configure) configure(config);
        instrument = std::make_unique<sim::SimInstrument>(config);
        river = std::make_shared<sim::SimRiverService>();
        live = std::make_shared<sim::SimLiveSamples>();
        instrument->AddService(river);
        instrument->AddService(live);
        files = std::make_shared<sim::SimFileService>();
        instrument->AddService(files);
        flash = std::make_shared<sim::SimFlashService>();
        instrument->AddService(flash);
        ASSERT_TRUE(instrument->Start());
        ASSERT_TRUE(ParseSerialPortEntry(instrument->DevicePath() + "@57600", entry));
    }

    // A named command of the program as the automation and the pages raise it.
    int Command(const char* name, const char* argument = nullptr) {
        VexLib::CollectionRef args;
        if (argument) args.Append(VexLib::Variant::Text(argument));
        return app.Commands().Dispatch(name, argument ? args.Get() : nullptr);
    }

    // "FileNew": a window connected to the instrument and prepared.
    StationSessionWindow* Connected() {
        StationSessionWindow* w = commands->NewConnection(false);
        EXPECT_NE(w, nullptr) << (results.empty() ? std::string() : results.back());
        if (w) {
            EXPECT_TRUE(w->HasLiveLink());
        }
        return w;
    }

    // The station dialog's answers in turn: 'o' OK with the least averaging time (and the
    // location of `locations` at its place, when there is one), 'e' the end of the
    // section, anything else Cancel. Answered through `answer`.
    // A station's results are accepted.
    bool AnswerStationDialog(platform::ui::Dialog& d, const std::string& script) {
        if (dynamic_cast<DlgStationMeasurementResults*>(&d)) {
            ++resultDialogs;
            d.ClickItem(DlgStationMeasurementResults::kAccept);
            return true;
        }
        if (!dynamic_cast<DlgStationEntry*>(&d)) return false;
        const char what = size_t(entryDialogs) < script.size() ? script[size_t(entryDialogs)] : 'c';
        ++entryDialogs;
        if (what == 'o') {
            const size_t typed = size_t(entryDialogs - 1);
            if (typed < locations.size() && !locations[typed].empty())
                d.SetItemText(kStationEntryRows[kRowLocation].edit, locations[typed]);
            d.SetItemText(1303, "5");
            d.ClickItem(DlgStationEntry::kOk);
        } else if (what == 'e') {
            d.ClickItem(DlgStationEntry::kEndEdge);
        } else {
            d.ClickItem(DlgStationEntry::kCancel);
        }
        return true;
    }

    // Samples as the instrument streams them (numbered from 1 in each file it opens,
    // carrying the step the host set), a timer tick of the window after each, until the
    // station being averaged has ended and its results were taken.
    void MeasureStation(StationSessionWindow& w) {
        ASSERT_EQ(w.GetStationSession()->Model().step, 3) << "a station is averaging";
        const int before = resultDialogs;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (resultDialogs == before && std::chrono::steady_clock::now() < until) {
            if (river->FilesOpened() != filesOpened) {
                filesOpened = river->FilesOpened();
                sampleNumber = 0;
            }
            if (live->Idle()) {
                SampleData sample =
                    sim::MakeSimStationSample(++sampleNumber, river->Process(), river->Step());
                sim::CarryInstrumentSerial(sample, config.texts[1]);  // as the instrument's stream
                live->Queue(sim::MeasurementFrames(sample));
            }
            w.PollTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_GT(resultDialogs, before) << "the station did not end within 20 s";
    }

    // A section to its end on the connected window: the start edge, one station, the
    // end chosen, the end edge and End Transect. Its file's path goes to path.
    void MeasureOneStationSection(StationSessionWindow& w, std::string& path) {
        StationSession& s = *w.GetStationSession();
        entryDialogs = 0;
        answer = [this](platform::ui::Dialog& d) { return AnswerStationDialog(d, "ooeo"); };
        w.ChangeStep(kStationNext, 0);
        ASSERT_TRUE(s.FileOpen()) << (unexpectedDialogs.empty() ? "" : unexpectedDialogs[0]);
        path = s.FilePath();
        ASSERT_NO_FATAL_FAILURE(MeasureStation(w));
        ASSERT_EQ(s.Model().step, 6);
        w.ChangeStep(kStationNext, 0);
        ASSERT_TRUE(w.MeasurementFinished());
    }
    // The recorded file opened again in a window of its own: the container's second, or
    // its only one when the measuring window was closed first.
    StationSessionWindow* Reopened(const std::string& path) {
        EXPECT_EQ(commands->OpenDataFile(path, false, false), 1);
        if (auto* second = dynamic_cast<StationSessionWindow*>(container->GetWindow(1))) return second;
        return dynamic_cast<StationSessionWindow*>(container->GetWindow(0));
    }

    TempFolder folder;
    sim::SimConfig config;
    // Changes the instrument's configuration after its script, before it starts.
    std::function<void(sim::SimConfig&)> configure;
    std::unique_ptr<sim::SimInstrument> instrument;
    std::shared_ptr<sim::SimRiverService> river;
    std::shared_ptr<sim::SimLiveSamples> live;
    std::shared_ptr<sim::SimFileService> files;
    std::shared_ptr<sim::SimFlashService> flash;
    ScanTableEntry entry;

    Application app{StationaryProfile()};
    std::unique_ptr<StationParameterCatalog> catalog;
    std::unique_ptr<CMainFrame> frame;
    StationWindowFactory factory;
    std::unique_ptr<StationWindowContainer> container;
    platform::ui::Window host;
    std::unique_ptr<StationFrameCommands> commands;

    // The test's dialogs: true when it answered the dialog.
    std::function<bool(platform::ui::Dialog&)> answer;
    int entryDialogs = 0, resultDialogs = 0;
    std::vector<std::string> locations;  // typed into the station dialogs in turn (m)
    uint32_t sampleNumber = 0, filesOpened = 0;
    std::vector<std::string> unexpectedDialogs, boxes, results;
    std::vector<uint32_t> informed;  // the front end's Inform texts
    std::vector<int32_t> frameCommands;
};

}  // namespace tessaro::test
