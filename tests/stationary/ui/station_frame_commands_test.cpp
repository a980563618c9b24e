// The stationary frame's file commands over the program's own session windows: the
// order a multi-selection opens in, the memory limit, CTD casts into the current window,
// and the zip archive of the open measurements with unique member names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ui/application.h"
#include "app/ui/main_frame.h"
#include "base/localizer.h"
#include "base/string_tables.h"
#include "measurement/measurement_archive.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "records/measurement_file.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_sample_writer.h"
#include "stationary/ui/station_frame_commands.h"
#include "stationary/ui/station_session_window.h"
#include "stationary/ui/stationary_profile.h"
#include "tests/support/ctd_cast_file.h"
#include "tests/support/station_measurement_file.h"
#include "tests/support/station_samples.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;
namespace fs = std::filesystem;

class StationFileCommands : public ::testing::Test {
protected:
    StationFileCommands() {
        SetProgramStringModule(&StationaryProgramStringModule());
        Localizer::SetLanguageTable(StationaryLanguageTable());
        catalog = std::make_unique<StationParameterCatalog>(app.Language(), 0);
        frame = std::make_unique<CMainFrame>(app);
        container =
            std::make_unique<StationWindowContainer>(app, *catalog, StationaryProfile().startPage);
        container->SetFactory(&factory);
        host.Create(nullptr, {0, 0, 800, 600}, "host", 0);
        host.Show(true);
        container->CreateIn(host);
        commands = std::make_unique<StationFrameCommands>(app, *frame, *container);
        commands->SetMemoryLoad([this] { return memory; });
        ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
            messages.push_back(r.text);
            return r.defaultId;
        });
    }
    ~StationFileCommands() override {
        ui::SetMessageBoxHook({});
        commands.reset();
        container.reset();
        frame.reset();
        host.Destroy();
        ui::Application::Instance()->ProcessPendingEvents();
        Localizer::SetLanguageTable({});
        SetProgramStringModule(nullptr);
    }
    // A stored measurement of two stations and a sample between them.
    std::string WriteMeasurement(const std::string& name) {
        const std::string path = folder.Path() + "/" + name;
        test::WriteTwoStationMeasurement(path);
        return path;
    }
    std::vector<std::string> Titles() {
        std::vector<std::string> out;
        for (int i = 0; i < container->GetCount(); ++i)
            out.push_back(container->GetAt(i)->GetTitle());
        return out;
    }

    TempFolder folder;
    Application app{StationaryProfile()};
    std::unique_ptr<StationParameterCatalog> catalog;
    std::unique_ptr<CMainFrame> frame;
    StationWindowFactory factory;
    std::unique_ptr<StationWindowContainer> container;
    ui::Window host;
    std::unique_ptr<StationFrameCommands> commands;
    std::vector<std::string> messages;
    int memory = 10;
};

TEST_F(StationFileCommands, ASelectionOpensInByteOrderEachInItsOwnWindow) {
    const std::vector<std::string> chosen = {WriteMeasurement("b.sta"), WriteMeasurement("A.sta"),
                                             WriteMeasurement("a.sta")};
    commands->askFiles = [&](const std::string& filter, bool multiple) {
        EXPECT_EQ(filter, StationFrameCommands::kStationFilter);
        EXPECT_TRUE(multiple);
        return chosen;
    };
    commands->OpenMeasurementFiles();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"A", "a", "b"}));
    const VexLib::CollectionRef recent = app.Settings().Root().GetNode("RecentFiles");
    ASSERT_GT(recent.Count(), 0);
    EXPECT_EQ(recent.GetValueAt(0).ToText(), chosen[0]) << "b.sta opened last, first in the list";
    auto* window = dynamic_cast<StationSessionWindow*>(container->GetWindow(0));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetStationSession()->LoadErrors().Count(), 0u);
    EXPECT_GE(window->TabCount(), 4) << "system, samples, time series and transect pages";
}

TEST_F(StationFileCommands, MemoryUseOfNinetyPercentOpensAndNinetyOneRefuses) {
    const std::string path = WriteMeasurement("m.sta");
    memory = 91;
    EXPECT_EQ(commands->OpenDataFile(path, false, false), 0);
    EXPECT_EQ(container->GetCount(), 0);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], StationFrameCommands::kMemoryText);
    memory = 90;
    EXPECT_EQ(commands->OpenDataFile(path, false, false), 1);
    EXPECT_EQ(container->GetCount(), 1);
    EXPECT_EQ(commands->OpenDataFile(folder.Path() + "/missing.sta", false, false), 0);
    EXPECT_EQ(messages.size(), 3u) << "File does not exist";
}

// A path that names no file says what it names: a folder called like a measurement is
// a folder, a path of nothing does not exist; neither opens a window.
TEST_F(StationFileCommands, AFolderNamedLikeAMeasurementIsToldToBeAFolder) {
    const std::string named = folder.Path() + "/section.sta";
    ASSERT_TRUE(fs::create_directory(named));
    const struct Case {
        std::string path, told;
    } cases[] = {
        {named, named + " is a folder, not a file."},
        {folder.Path() + "/missing.sta", "File does not exist: " + folder.Path() + "/missing.sta"}};
    for (const Case& c : cases) {
        messages.clear();
        EXPECT_EQ(commands->OpenDataFile(c.path, false, false), 0);
        EXPECT_EQ(messages, std::vector<std::string>{c.told});
    }
    EXPECT_EQ(container->GetCount(), 0);
}

// A measurement file that lost its end while one sample of a station without a record
// was in it says "one sample", not "1 samples".
TEST_F(StationFileCommands, ACutFileWithOneSampleOfAStationNotInItSaysOneSample) {
    const std::string path = WriteMeasurement("cut.sta");
    fs::resize_file(path, fs::file_size(path) - 1);  // the end of the data section lost
    messages.clear();
    EXPECT_EQ(commands->OpenDataFile(path, false, false), 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("The file holds one sample of a station it has no whole record of"),
              std::string::npos)
        << messages[0];
    EXPECT_EQ(messages[0].find("1 samples"), std::string::npos) << messages[0];
}

TEST_F(StationFileCommands, ACastGoesIntoTheCurrentWindow) {
    const std::string cast = folder.Path() + "/cast.ctd";
    ASSERT_TRUE(
        WriteCtdCastFile(cast, {{1, 4.5f, 12.0f, 0.5f, 20}, {2, 4.6f, 11.8f, 1.5f, 20}}, {}, 2, 1));
    commands->askFiles = [&](const std::string&, bool) { return std::vector<std::string>{cast}; };
    commands->OpenCtdFiles();
    ASSERT_EQ(container->GetCount(), 1) << "the first cast makes a window of its own";
    commands->OpenCtdFiles();
    EXPECT_EQ(container->GetCount(), 1) << "the second goes into the current window";
    EXPECT_EQ(container->GetWindow(0)->GetStationSession()->CtdCasts().size(), 2u);
}

TEST_F(StationFileCommands, TheArchiveIsNamedByTheTimeAndHoldsEveryFileOnceUnderItsBareName) {
    fs::create_directories(folder.Path() + "/one");
    fs::create_directories(folder.Path() + "/two");
    const std::string a = folder.Path() + "/one/site.sta";
    const std::string b = folder.Path() + "/two/site.sta";
    std::ofstream(a) << "first";
    std::ofstream(b) << "second";
    commands->clock = [] {
        CalendarTime t{};
        t.year = 2024;
        t.month = 3;
        t.day = 3;
        t.hour = 14;
        t.minute = 5;
        t.second = 9;
        return t;
    };
    std::string proposed, opened;
    const std::string archive = folder.Path() + "/out.zip";
    commands->askSave = [&](const std::string&, const std::string& name) {
        proposed = name;
        return archive;
    };
    commands->openFolder = [&](const std::string& where) { opened = where; };
    ASSERT_TRUE(commands->CompressFiles({a, b}));
    EXPECT_EQ(proposed, "2024.03.03_14.05.09.zip");
    EXPECT_EQ(opened, folder.Path());

    const ArchiveUnpackResult unpacked = UnpackArchive(archive);
    ASSERT_TRUE(unpacked.ok) << unpacked.error;
    EXPECT_EQ(unpacked.written, (std::vector<std::string>{"site.sta", "site_2.sta"}));

    // A file that cannot be read: reported, and no archive is left.
    const std::string failed = folder.Path() + "/failed.zip";
    commands->askSave = [&](const std::string&, const std::string&) { return failed; };
    messages.clear();
    EXPECT_FALSE(commands->CompressFiles({a, folder.Path() + "/gone.sta"}));
    EXPECT_FALSE(fs::exists(failed));
    EXPECT_FALSE(fs::exists(failed + ".part"));
    EXPECT_EQ(messages.size(), 1u);
}

// A recorded measurement cut short (a copy or download that stopped early) opens with
// what it holds and a warning that says so in words; nothing is written beside it, not
// merely for looking, nor after a change. The whole file opens without a warning and
// keeps its changes in its sidecar as before.
TEST_F(StationFileCommands, ACutShortMeasurementIsToldAndNothingIsWrittenBesideIt) {
    const std::string whole = std::string(TESSARO_SOURCE_DIR) +
                              "/tests/fuzz/corpus/fuzz_station_load/stations_and_samples.sta";
    const std::uintmax_t size = fs::file_size(whole);
    ASSERT_GT(size, 30000u);
    const std::string warning = "is incomplete or damaged";
    struct Case {
        std::uintmax_t kept;
        int stations;
        bool damaged;
    };
    // Cut inside a sample, before the stations at the file's end; cut just before the
    // end of the data section (every sample and station whole); the whole file.
    for (const Case& c : {Case{30000, 0, true}, Case{size - 2, 2, true}, Case{size, 2, false}}) {
        SCOPED_TRACE(c.kept);
        const std::string path = folder.Path() + "/cut" + std::to_string(c.kept) + ".sta";
        const std::string sidecar = fs::path(path).replace_extension(".wsp").string();
        fs::copy_file(whole, path);
        fs::resize_file(path, c.kept);
        for (const bool changed : {false, true}) {
            SCOPED_TRACE(changed ? "changed" : "looked at");
            messages.clear();
            ASSERT_EQ(commands->OpenDataFile(path, false, false), 1);
            auto* window = dynamic_cast<StationSessionWindow*>(container->GetWindow(0));
            ASSERT_NE(window, nullptr);
            StationSession& session = *window->GetStationSession();
            EXPECT_EQ(session.FileDamaged(), c.damaged);
            EXPECT_EQ(session.Stations().Count(), c.stations) << "what the file holds is shown";
            EXPECT_EQ(session.Model().samples.Count(), 1);
            if (c.damaged) {
                ASSERT_EQ(messages.size(), 1u);
                EXPECT_NE(messages[0].find(warning), std::string::npos) << messages[0];
                EXPECT_NE(messages[0].find(path), std::string::npos) << messages[0];
            } else {
                EXPECT_TRUE(messages.empty()) << messages[0];
            }
            // The archive of the open files writes no sidecar for it either.
            commands->CollectOpenFiles();
            EXPECT_FALSE(fs::exists(sidecar));
            if (changed) session.modified = 1;
            container->CloseSessionWindow(window);
            EXPECT_EQ(fs::exists(sidecar), changed && !c.damaged);
        }
    }
}

// A measurement continued from a file is recorded under the first "<stem>_N" whose ".sta"
// is not in the folder yet; a gap is filled before the numbers go higher.
TEST(StationContinuedName, TakesTheFirstFreeNumber) {
    TempFolder folder;
    const std::string dir = folder.Path() + "/";
    const std::string source = "/elsewhere/site.sta";
    EXPECT_EQ(StationSessionWindow::ContinuedName(dir, source), "site_1");
    for (const char* taken : {"site_1.sta", "site_2.sta", "site_4.sta"})
        std::ofstream(dir + taken) << "x";
    EXPECT_EQ(StationSessionWindow::ContinuedName(dir, source), "site_3");
    std::ofstream(dir + "site_3.sta") << "x";
    EXPECT_EQ(StationSessionWindow::ContinuedName(dir, source), "site_5");
}

}  // namespace
}  // namespace tessaro
