// The exports from the program's side: a transect recorded from the simulated instrument
// exports itself after the recording, and the file reads back through an independent
// reader (libmatio where it is installed, the strict walker always); the session's
// export commands write through the writers, and a full disk fails both with a message
// and leaves no broken MATLAB file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/handlers.h"
#include "base/localizer.h"
#include "reports/moving_boat_exports.h"
#include "tests/measurement/live_session_fixture.h"
#include "tests/reports/mat_walk.h"
#include "tests/support/file_size_limit.h"

#ifdef TESSARO_HAVE_MATIO
#include <matio.h>
#endif

namespace tessaro {
namespace {

// Runs a recording through the live session fixture and checks what reaches the disk and what
// reaches the user. RecordingStatus and Owner stand in for the program's windows and only store
// the calls they get. The fixture connects the export writers to the session before anything is
// recorded, so stopping a recording already produces a MAT file; the later tests then call the
// export commands on that same session. Results are read back from the files and compared with the
// session's own data.
class RecordingStatus final : public IStatusHandler, public IErrorHandler {
public:
    bool IsAborted(uint32_t) override { return false; }
    void SetStatusText(const char*) override {}
    // Only the latest report is kept; its second number, the total, is what the ASCII export test
    // compares with the sample count.
    void SetProgress(uint32_t position, uint32_t total) override { last = {position, total}; }
    void ReportNumber(int32_t) override {}
    void SetDetailText(const char*) override {}
    // Answers the object itself, so errors raised through the status land in the same recorder as
    // its messages.
    IErrorHandler* GetErrorHandler() override { return this; }
    void ShowMessageById(uint32_t id, const char*, const char*, const char*, const char*,
                         const char*) override {
        shown.push_back(id);
    }
    // The text is copied into a std::string, so it may go away after the call but must not be
    // null.
    void ReportError(uint32_t code, const char* text) override { errors.emplace_back(code, text); }

    std::vector<std::pair<uint32_t, std::string>> errors;
    std::vector<uint32_t> shown;
    std::pair<uint32_t, uint32_t> last{0, 0};
};

class Owner final : public ISessionExportOwner {
public:
    void ShowWarning(uint32_t text, uint32_t caption) override {
        warnings.emplace_back(text, caption);
    }
    // Text id first, caption id second, in the order of ShowWarning's arguments.
    std::vector<std::pair<uint32_t, uint32_t>> warnings;
};

// Binary mode keeps the line ends as written, which the check for bare CRs relies on. A file that
// cannot be opened gives an empty string, which MatWalk then refuses with "no header".
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SessionExportsSimTest : public LiveSessionTest {
protected:
    // The base fixture goes first, as the session it provides is dereferenced in the next step.
    void SetUp() override {
        LiveSessionTest::SetUp();
        ConnectSessionExports(*session, writers, catalog, &status);
        catalog.automaticMatlabExport = 1;
    }
    // Records samples 1..n and stops; the automatic export follows.
    std::string Record(const std::u16string& name, uint32_t n) {
        EXPECT_TRUE(session->NewInstrumentFile(name));
        // A refused sample does not stop the loop; its number is printed with the failure.
        for (uint32_t i = 1; i <= n; ++i) EXPECT_TRUE(Feed(Numbered(i))) << i;
        session->StopRecording();
        // The path is only put together here, not checked, so a test that needs the file has to
        // assert that it exists.
        return Utf16ToUtf8(session->recordedPath) + "r.mat";
    }

    // Declared before the catalogue, which is constructed from it; members are initialized in the
    // order of declaration.
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    MovingBoatExportWriters writers;
    RecordingStatus status;
};

TEST_F(SessionExportsSimTest, ARecordedTransectExportsItselfAndReadsBack) {
    const std::string path = Record(u"auto", 4);
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_TRUE(status.errors.empty());
    // While the samples are processed for it, the status says so.
    EXPECT_EQ(status.shown, std::vector<uint32_t>{26396});
    // The readers' check (mat_readers_check.sh) takes a copy to read with other tools.
    if (const char* keep = std::getenv("TESSARO_KEEP_MAT"))
        std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);
    // Kept for the whole test, because the node pointers used further down lead into it.
    const MatWalk walk(ReadAll(path));
    ASSERT_TRUE(walk.ok) << walk.reason;
    // The comparison covers order as well as presence: a section that moves within the file fails
    // here too.
    const std::vector<std::string> names{
        "Setup",   "SiteInfo",  "Processing",  "SystemHW", "Transformation_Matrices",
        "System",  "Summary",   "BottomTrack", "GPS",      "WaterTrack",
        "Compass", "RawGPSData"};
    EXPECT_EQ(walk.Names(), names);
    // The first sample's cell count is the number of rows expected in the velocity array below.
    const int32_t cells = session->Transect().listC.At(0)->data.adpProfile.ncells;

#ifdef TESSARO_HAVE_MATIO
    mat_t* mat = Mat_Open(path.c_str(), MAT_ACC_RDONLY);
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(Mat_GetVersion(mat), MAT_FT_MAT5);
    std::vector<std::string> read;
    // The library hands over each variable for the caller to free, and null ends the loop. Null
    // can also mean a read error, which the comparison of names after the loop would show as a
    // short list.
    while (matvar_t* var = Mat_VarReadNext(mat)) {
        read.emplace_back(var->name ? var->name : "");
        EXPECT_EQ(var->class_type, MAT_C_STRUCT) << var->name;
        if (read.back() == "Setup") {
            EXPECT_EQ(Mat_VarGetNumberOfFields(var), 53u);
            EXPECT_STREQ(Mat_VarGetStructFieldnames(var)[0], "startEdge");
            matvar_t* startEdge = Mat_VarGetStructFieldByName(var, "startEdge", 0);
            ASSERT_NE(startEdge, nullptr);
            EXPECT_EQ(startEdge->class_type, MAT_C_UINT16);
            matvar_t* units = Mat_VarGetStructFieldByName(var, "Units", 0);
            // Units is a structure inside Setup, so this also has the library read a nested
            // matrix.
            ASSERT_NE(units, nullptr);
            matvar_t* offset = Mat_VarGetStructFieldByName(units, "offsetX", 0);
            ASSERT_NE(offset, nullptr);
            EXPECT_EQ(offset->class_type, MAT_C_CHAR);
            EXPECT_EQ(offset->dims[1], 1u);
        }
        if (read.back() == "Transformation_Matrices") {
            matvar_t* matrix = Mat_VarGetStructFieldByName(var, "Matrix", 0);
            ASSERT_NE(matrix, nullptr);
            ASSERT_EQ(matrix->rank, 3);
            EXPECT_EQ(matrix->dims[0], 4u);
            EXPECT_EQ(matrix->dims[2], 3u);
        }
        if (read.back() == "WaterTrack") {
            matvar_t* velocity = Mat_VarGetStructFieldByName(var, "Velocity", 0);
            ASSERT_NE(velocity, nullptr);
            EXPECT_EQ(velocity->class_type, MAT_C_DOUBLE);
            ASSERT_EQ(velocity->rank, 3);
            EXPECT_EQ(velocity->dims[0], size_t(cells));
            EXPECT_EQ(velocity->dims[2], 4u);
            // Column-major, and the walker reads the same doubles (NaN included).
            const MatNode* mine = walk.Find("WaterTrack")->Field("Velocity");
            ASSERT_NE(mine, nullptr);
            const double* data = static_cast<const double*>(velocity->data);
            const size_t n = velocity->nbytes / sizeof(double);
            // Equal lengths are required before the loop, since Double answers 0 beyond the end
            // and a short array could pass for zeros.
            ASSERT_EQ(n * 8, mine->data.size());
            for (size_t i = 0; i < n; ++i) {
                const double theirs = data[i], ours = mine->Double(i);
                // NaN is unequal even to itself, so a pair of NaNs needs its own test; other
                // values must agree exactly, as both readers take the same stored bytes.
                ASSERT_TRUE((std::isnan(theirs) && std::isnan(ours)) || theirs == ours) << i;
            }
        }
        if (read.back() == "RawGPSData") {
            matvar_t* latitude = Mat_VarGetStructFieldByName(var, "GgaLatitude", 0);
            ASSERT_NE(latitude, nullptr);
            // One row for each of the four samples recorded above.
            EXPECT_EQ(latitude->dims[0], 4u);
            EXPECT_EQ(latitude->dims[1], 50u);
        }
        Mat_VarFree(var);
    }
    Mat_Close(mat);
    EXPECT_EQ(read, names);
#endif
}

TEST_F(SessionExportsSimTest, ExportCommandsWriteThroughTheWriters) {
    Record(u"cmd", 3);
    session->Transect().ProcessAllSamples();
    std::u16string velocityPath;
    // The session's own name is its device; the exports lie beside the data file name.
    session->SetName(Utf8ToUtf16(folder.File("cmd.tsd")), u"cmd");
    ASSERT_EQ(session->ExportAsciiFiles(catalog, &velocityPath, &status), 1);
    const std::string vel = ReadAll(Utf16ToUtf8(velocityPath));
    // Position 0 means that the file starts with this heading, with nothing before it.
    EXPECT_EQ(vel.find("Sample #,Date/Time,"), 0u);
    EXPECT_EQ(vel.find('\n'), std::string::npos) << "lines end with a bare CR";
    EXPECT_EQ(vel.back(), '\r');
    // The total last reported equals the number of active samples, so progress is counted in
    // samples.
    EXPECT_EQ(status.last.second, uint32_t(session->Transect().ActiveSamples().Count()));
    Owner owner;
    std::u16string matPath;
    EXPECT_TRUE(session->ExportMatFile(&owner, catalog, &matPath));
    EXPECT_TRUE(MatWalk(ReadAll(Utf16ToUtf8(matPath))).ok);
    EXPECT_TRUE(owner.warnings.empty());
}

TEST_F(SessionExportsSimTest, AFullDiskFailsBothExportsWithAMessage) {
    // Recorded before the limit is set, so only the two export commands meet the full disk.
    Record(u"full", 3);
    session->SetName(Utf8ToUtf16(folder.File("full.tsd")), u"full");
    Owner owner;
    {
        // 512 bytes leave room for the 128-byte MAT header but not for the whole file, so the
        // write breaks off partway and there is a partial file to remove. The block lifts the
        // limit before the results are checked.
        FileSizeLimit limit(512);
        // Without a working limit both exports would succeed and the test would say nothing about
        // a full disk.
        ASSERT_TRUE(limit.set);
        EXPECT_EQ(session->ExportAsciiFiles(catalog, nullptr, &status), 0);
        EXPECT_FALSE(session->ExportMatFile(&owner, catalog, nullptr));
    }
    // Makes sure that the loop has entries to check; each of them must carry the same code and
    // text.
    ASSERT_GE(status.errors.size(), 2u);
    for (const auto& [code, text] : status.errors) {
        EXPECT_EQ(code, kStrMatExportFailed);
        EXPECT_EQ(text, "Failed to export file.");
    }
    // The failed MAT export warns its owner exactly once; the size is asserted first because the
    // next line indexes the list.
    ASSERT_EQ(owner.warnings.size(), 1u);
    EXPECT_EQ(owner.warnings[0], std::make_pair(kStrMatExportFailed, kStrMatExportCaption));
    EXPECT_FALSE(std::filesystem::exists(folder.File("full.mat")));  // no broken file left
}

}  // namespace
}  // namespace tessaro
