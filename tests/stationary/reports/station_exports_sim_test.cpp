// The files of a section recorded from the simulated stationary instrument over a
// pseudo-terminal: the MATLAB file of its stations and samples (read back by the strict
// walker and, where it is installed, libmatio; scipy, Octave and matdump read the kept
// file in station_mat_readers_check.sh), and the sidecar that a live measurement leaves
// alone. The section is recorded live, then its data file is opened again, as a stored
// measurement is exported.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/localizer.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_measurement_controller.h"
#include "tests/reports/mat_walk.h"
#include "tests/stationary/measurement/station_link_fixture.h"
#include "tests/support/temp_folder.h"

#ifdef TESSARO_HAVE_MATIO
#include <matio.h>
#endif

namespace tessaro {
namespace {

namespace fs = std::filesystem;

class StationExportsSimTest : public StationLinkTest {
protected:
    void SetUp() override {
        SetProgramStringModule(&StationaryStringModule());
        ASSERT_NO_FATAL_FAILURE(Start());
        controller = std::make_unique<StationMeasurementController>(*session, hooks);
        ASSERT_EQ(session->NewInstrumentFile(folder.Path(), "section"), 1);
        session->Model().process = 2;
    }
    void TearDown() override {
        controller.reset();
        StationLinkTest::TearDown();
        SetProgramStringModule(nullptr);
    }
    // A station of two samples at the location; edge stations are bank edges.
    void Record(uint16_t id, int32_t location, bool edge) {
        StationSetup& s = session->pendingStation.data.stationSetup;
        s.stationId = s.stationNumber = id;
        s.midLocationInTNTHMM = location;
        s.stationAvgTime = 2;
        s.isEdge = edge ? 1 : 0;
        s.velocityCorrectionFactor = 0.95f;
        s.gaugeHeightObservationTime = 2500000;
        controller->BeginStationMeasurement();
        const uint64_t expected = collector->SamplesTaken() + 2;
        Send(3);
        Send(4);
        ASSERT_TRUE(Within([&] {
            controller->Tick();
            return collector->SamplesTaken() >= expected;
        })) << "the host took "
            << collector->SamplesTaken() << " of " << expected << " samples";
        for (int i = 0; i < 3; ++i) controller->Tick();
    }

    StationMeasurementController::Hooks hooks;
    std::unique_ptr<StationMeasurementController> controller;
    TempFolder folder;
    Localizer localizer;
};

std::string StationExportsSimReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(StationExportsSimTest, ARecordedSectionExportsItsMatFileAndReadsBack) {
    ASSERT_NO_FATAL_FAILURE(Record(1, 0, true));
    ASSERT_NO_FATAL_FAILURE(Record(2, 15000, false));
    ASSERT_NO_FATAL_FAILURE(Record(3, 30000, true));
    ASSERT_EQ(session->Stations().Count(), 3);
    ASSERT_EQ(session->WriteStationRecords(), 1);
    ASSERT_EQ(session->CloseFile(), 1);

    // The recorded file opened again: its stations and every sample.
    StationSession loaded;
    StationLoadRequest request;
    request.path = folder.File("section.sta");
    ASSERT_EQ(loaded.LoadFile(request), 1);
    loaded.Model().process = 2;
    loaded.Model().RebuildStations(0);
    ASSERT_EQ(loaded.Stations().Count(), 3);
    ASSERT_EQ(loaded.Model().samples.Count(), 6);
    // The export's name, from a data file of its own beside which it is written (the
    // recorded file is never replaced).
    TempFolder exports;
    ASSERT_EQ(loaded.NewInstrumentFile(exports.Path(), "section"), 1);
    ASSERT_EQ(loaded.CloseFile(), 1);

    // The second-to-last station's serial number; a cell held invalid in the profile.
    StationRecord& middle = *loaded.Stations().At(1);
    SampleSystemBlock system = LoadBlock<SampleSystemBlock>(middle.data.system);
    std::memset(system.serialNumber, 0, sizeof system.serialNumber);
    std::memcpy(system.serialNumber, "B-77", 4);
    StoreBlock(system, middle.data.system);
    middle.data.avgVel[0][0] = 32767.0;
    // A transducer depth with more than two decimals.
    loaded.Model().setup.SetDisplayValue(20009, 0.1234, true, false);
    loaded.Model().setup.SetDisplayValue(20032, 1, true, false);
    loaded.Model().siteInfo.SetField(kStationSiteGaugeHeight, u"1.25", 0);

    StationParameterCatalog catalog(localizer, 0);
    StationEvents progress;
    const StationExportResult result = loaded.ExportMatFile(catalog, &progress);
    ASSERT_TRUE(result.ok) << Utf16ToUtf8(result.message);
    EXPECT_EQ(result.path, exports.File("section.mat"));
    ASSERT_FALSE(progress.progress.empty());
    if (const char* keep = std::getenv("TESSARO_KEEP_STATION_MAT"))
        fs::copy_file(result.path, keep);

    const MatWalk file(StationExportsSimReadAll(result.path));
    ASSERT_TRUE(file.ok) << file.reason;
    EXPECT_NE(file.Find("SiteInfo")->Field("Gauge_Height"), nullptr);
    const MatNode* item0 = file.Find("MidSection")->Field("Stations")->Field("item_0");
    ASSERT_NE(item0, nullptr);
    EXPECT_DOUBLE_EQ(item0->Field("GaugeHeightObservationTime")->Double(0), 2.5);
    EXPECT_EQ(file.Find("SystemHW")->Field("SerialNumber")->Text(), u"B-77");
    const MatNode* factor = file.Find("StationStation")->Field("Velocity_Correction_Factor");
    EXPECT_DOUBLE_EQ(factor->Double(0), 0.0);
    EXPECT_NEAR(factor->Double(1), 0.95, 1e-6);
    const MatNode* depth = file.Find("Setup")->Field("sensorDepth");
    ASSERT_NE(depth, nullptr);
    EXPECT_FLOAT_EQ(float(depth->Double(0)), 0.1234f);  // not 0.12
    const MatNode* velocity = file.Find("StationWaterTrack")->Field("Velocity");
    ASSERT_NE(velocity, nullptr);
    const size_t cells = size_t(velocity->dims[0]), rows = size_t(velocity->dims[1]);
    EXPECT_TRUE(std::isnan(velocity->Double(cells * rows * 1)));
    EXPECT_EQ(file.Find("RawSystem")->Field("Heading")->dims[0], 6);

#ifdef TESSARO_HAVE_MATIO
    mat_t* mat = Mat_Open(result.path.c_str(), MAT_ACC_RDONLY);
    ASSERT_NE(mat, nullptr) << "libmatio cannot open the file";
    int variables = 0;
    while (matvar_t* v = Mat_VarReadNextInfo(mat)) {
        ++variables;
        Mat_VarFree(v);
    }
    Mat_Rewind(mat);
    matvar_t* mid = Mat_VarRead(mat, "MidSection");
    ASSERT_NE(mid, nullptr);
    matvar_t* stations = Mat_VarGetStructFieldByName(mid, "Stations", 0);
    ASSERT_NE(stations, nullptr);
    matvar_t* first = Mat_VarGetStructFieldByName(stations, "item_0", 0);
    ASSERT_NE(first, nullptr);
    matvar_t* time = Mat_VarGetStructFieldByName(first, "GaugeHeightObservationTime", 0);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->class_type, MAT_C_DOUBLE);
    EXPECT_DOUBLE_EQ(*static_cast<const double*>(time->data), 2.5);
    Mat_VarFree(mid);
    Mat_Close(mat);
    EXPECT_EQ(variables, 20);
#endif
}

TEST_F(StationExportsSimTest, ALiveMeasurementWritesNoSidecar) {
    ASSERT_EQ(session->CloseFile(), 1);
    session->modified = 1;
    EXPECT_EQ(session->WriteWspFile(false), 1);
    EXPECT_FALSE(fs::exists(folder.File("section.wsp")));
    EXPECT_EQ(session->modified, 1);
    session->SetLink(nullptr, nullptr);
    EXPECT_EQ(session->WriteWspFile(false), 1);
    EXPECT_TRUE(fs::exists(folder.File("section.wsp")));
    EXPECT_EQ(session->modified, 0);
}

}  // namespace
}  // namespace tessaro
