// Site information in the running program: the site block the instrument keeps is read
// on connecting, the texts typed in "Change Site Information" (named command
// "SiteInformation") go into the section recorded next, and the reopened ".sta", the
// summary report page, the ".dis" text and the MATLAB file all carry them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "catalogue/site_information.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/grab.h"
#include "platform/ui/html/html_dom.h"
#include "stationary/catalogue/station_model.h"
#include "stationary/reports/station_summary_report.h"
#include "stationary/ui/station_report_commands.h"
#include "stationary/ui/station_settings_windows.h"
#include "tests/reports/mat_walk.h"
#include "tests/stationary/ui/station_window_sim_fixture.h"
#include "tests/support/file_bytes.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

constexpr int kSiteNameEdit = 1088, kStationNumberEdit = 1091, kPartyEdit = 1092;
constexpr char kTypedName[] = "Rio Claro at the old bridge";
constexpr char kTypedParty[] = "Okafor & Lind";
constexpr char kKeptNumber[] = "08-0042";

class StationSiteInformationSim : public test::StationWindowSimFixture {};

std::u16string SiteField(const StationSession& s, int32_t id) {
    std::u16string text;
    s.Model().siteInfo.GetField(id, text, s.systemInfo.definitionVersion);
    return text;
}

TEST_F(StationSiteInformationSim, TypedTextsReachTheStaTheReportTheDisAndTheMatFile) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    SiteInformation kept(nullptr, SiteLayout::kStationary);
    ASSERT_TRUE(kept.SetField(13002, Utf8ToUtf16(kKeptNumber), 0));
    river->SetSiteBlock(kept.GetBlock());
    StationSessionWindow* connected = Connected();
    ASSERT_NE(connected, nullptr);
    StationSession& s = *connected->GetStationSession();
    EXPECT_EQ(SiteField(s, 13002), Utf8ToUtf16(kKeptNumber)) << "read on connecting";

    // The dialog shows what the instrument kept; the user types a name and a party.
    std::string shownNumber;
    bool siteDialog = false;
    answer = [&](ui::Dialog& d) {
        if (!dynamic_cast<DlgStationSiteInformation*>(&d)) return false;
        siteDialog = true;
        shownNumber = d.GetItemText(kStationNumberEdit);
        d.SetItemText(kSiteNameEdit, kTypedName);
        d.SetItemText(kPartyEdit, kTypedParty);
        // A picture for a person to look at (TESSARO_STATION_SHOTS=folder).
        if (const char* shots = std::getenv("TESSARO_STATION_SHOTS"))
            ui::GrabToPng(d, std::string(shots) + "/site_information.png");
        d.ClickItem(DlgStationSiteInformation::kOk);
        return true;
    };
    EXPECT_EQ(Command("SiteInformation"), 1);
    ASSERT_TRUE(siteDialog) << "the site-information dialog opened";
    EXPECT_EQ(shownNumber, kKeptNumber);

    // A section: the start edge, one station, then the end chosen, the end edge, End
    // Transect.
    answer = [&](ui::Dialog& d) { return AnswerStationDialog(d, "ooeo"); };
    connected->ChangeStep(kStationNext, 0);
    ASSERT_TRUE(s.FileOpen()) << (unexpectedDialogs.empty() ? "" : unexpectedDialogs[0]);
    const std::string path = s.FilePath();
    ASSERT_NO_FATAL_FAILURE(MeasureStation(*connected));
    ASSERT_EQ(s.Model().step, 6);
    connected->ChangeStep(kStationNext, 0);
    EXPECT_FALSE(s.FileOpen());
    ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;

    // The ".sta" reopened.
    ASSERT_EQ(commands->OpenDataFile(path, false, false), 1)
        << "step " << s.Model().step << " dialogs " << entryDialogs << " stations "
        << s.Stations().Count() << (boxes.empty() ? "" : " box: " + boxes.back())
        << (results.empty() ? "" : " result: " + results.back());
    auto* reopened = dynamic_cast<StationSessionWindow*>(container->GetWindow(1));
    ASSERT_NE(reopened, nullptr);
    StationSession& r = *reopened->GetStationSession();
    EXPECT_EQ(SiteField(r, 13001), Utf8ToUtf16(kTypedName));
    EXPECT_EQ(SiteField(r, 13002), Utf8ToUtf16(kKeptNumber));
    EXPECT_EQ(SiteField(r, 13004), Utf8ToUtf16(kTypedParty));

    // The summary report page.
    ui::HtmlDocument page;
    ASSERT_TRUE(page.LoadFile(std::string(TESSARO_SOURCE_DIR) +
                              "/stationary/program/Resources/Reports/summary.htm"));
    FillStationReportPage(page, *catalog, r, ReportStateOf(r));
    const std::string site = page.FindById("tblSiteInformation")->InnerText();
    EXPECT_NE(site.find(kTypedName), std::string::npos) << site;
    EXPECT_NE(site.find(kKeptNumber), std::string::npos) << site;

    // The ".dis" text.
    const std::string dis = folder.File("section.dis");
    ui::SetFileDialogHook([&](const ui::FileDialogRequest&) { return dis; });
    ASSERT_EQ(RunStationDisExport(*catalog, {&r, false, false, reopened}), 1);
    const std::string text = ReadWholeFile(dis);
    EXPECT_NE(text.find(std::string("; ") + kTypedName), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("; ") + kTypedParty), std::string::npos) << text;

    // The MATLAB file.
    const StationExportResult mat = r.ExportMatFile(*catalog, nullptr);
    ASSERT_TRUE(mat.ok) << Utf16ToUtf8(mat.message);
    const MatWalk file(ReadWholeFile(mat.path));
    ASSERT_TRUE(file.ok) << file.reason;
    const MatNode* info = file.Find("SiteInfo");
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->Field("Site_Name"), nullptr);
    EXPECT_EQ(info->Field("Site_Name")->Text(), Utf8ToUtf16(kTypedName));
    ASSERT_NE(info->Field("Station_Number"), nullptr);
    EXPECT_EQ(info->Field("Station_Number")->Text(), Utf8ToUtf16(kKeptNumber));
    EXPECT_TRUE(unexpectedDialogs.empty()) << unexpectedDialogs[0];
}

}  // namespace
}  // namespace tessaro
