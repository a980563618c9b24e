// The session's exports: file names beside the data file, the sample list and option
// each writer gets, the failure paths, and locale-free numbers, with a recording
// stand-in for the format writers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "base/text.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/session.h"
#include "tests/support/process_locale.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_samples.h"

namespace tessaro {
namespace {

// Records every call and writes one number into each file, formatted as the writers do.
class RecordingWriters final : public ISessionExportWriters {
public:
    // What one writer call received. The ASCII call has no option or settings, so it records -1
    // and false for them.
    struct Call {
        std::string kind;
        int samples;
        int32_t option;
        bool hasSetup;
    };

    bool WriteAsciiFiles(IFileStream& velocity, IFileStream& signalToNoise, IFileStream& summary,
                         const SampleList& samples, TransectData&, ParameterCatalog&,
                         IStatusHandler*) override {
        // Recorded before anything is written, so a call counts even when the writing fails.
        calls.push_back({"ascii", samples.Count(), -1, false});
        return WriteNumber(velocity) && WriteNumber(signalToNoise) && WriteNumber(summary) &&
               result;
    }
    // Looks up the node "Setup" in the settings it is given, to learn whether the session filled
    // them before calling the writer.
    bool WriteMatFile(IFileStream& file, VexLib::CollectionRef& settings, const SampleList& samples,
                      TransectData&, ParameterCatalog&, IStatusHandler*, int32_t option) override {
        calls.push_back({"mat", samples.Count(), option, !settings.FindNode("Setup").IsNull()});
        return WriteNumber(file) && result;
    }

    // Puts 3.5 with two decimals into the file as the four characters "3.50". The length comes
    // from RealToText, so no terminator is written.
    static bool WriteNumber(IFileStream& file) {
        char text[32];
        const uint32_t n = RealToText(text, sizeof text, 3.5, 'f', 2);
        return file.Write(text, n);
    }

    std::vector<Call> calls;
    // Set to false, it makes a writer report failure although its files were written, which
    // separates a writer's failure from a file that can't be created.
    bool result = true;
};

// Collects the warnings in order instead of showing them, as pairs of text id and caption id.
class RecordingOwner final : public ISessionExportOwner {
public:
    void ShowWarning(uint32_t textId, uint32_t captionId) override {
        warnings.push_back({textId, captionId});
    }
    std::vector<std::pair<uint32_t, uint32_t>> warnings;
};

// Reads in binary, so line ends aren't translated. A file that can't be opened gives an empty
// string, which fails a comparison with "3.50".
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The sessions are locals of the tests and hold a pointer to writers, so they're gone before this
// member is. The localizer is declared ahead of the catalogue that is built on it.
class SessionExportTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folder.Path().empty()); }

    // Fills list C with the received samples and list B with the active ones. Tests choose
    // different lengths, so the count a writer sees tells which list it was given.
    std::unique_ptr<Session> MakeSession(const std::string& name, int received, int active) {
        auto s = std::make_unique<Session>(Utf8ToUtf16(name), u"t", nullptr, nullptr);
        s->SetExportWriters(&writers, nullptr);
        SampleRecord r;
        for (int i = 0; i < received; ++i) s->Transect().listC.Add(r);
        for (int i = 0; i < active; ++i) s->Transect().listB.Add(r);  // process 0: list B is active
        return s;
    }

    TempFolder folder;
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    RecordingWriters writers;
};

// The dot counts only in the last path part: "/d.x/m1" keeps its folder's dot. Of several dots the
// last one cuts, so "m1.a.tsdr" becomes "m1.a".
TEST(ExportNames, StemDropsOnlyTheExtensionOfTheLastPart) {
    EXPECT_EQ(ExportStem(u"/d/m1.tsd"), u"/d/m1");
    EXPECT_EQ(ExportStem(u"/d/m1"), u"/d/m1");
    EXPECT_EQ(ExportStem(u"/d.x/m1"), u"/d.x/m1");
    EXPECT_EQ(ExportStem(u"/d/m1.a.tsdr"), u"/d/m1.a");
    EXPECT_EQ(ExportStem(u"m1.tsd"), u"m1");
}

TEST_F(SessionExportTest, AsciiFilesLieBesideTheDataFileAndCarryTheActiveList) {
    auto session = MakeSession(folder.File("m1.tsd"), 5, 3);
    std::u16string velocity;
    // Success is 1, and the out parameter receives the path of the velocity file alone. The other
    // two are checked on disk.
    ASSERT_EQ(session->ExportAsciiFiles(catalog, &velocity, nullptr), 1);
    EXPECT_EQ(velocity, Utf8ToUtf16(folder.File("m1.vel")));
    for (const char* ext : {".vel", ".snr", ".sum"})
        EXPECT_EQ(ReadAll(folder.File(std::string("m1") + ext)), "3.50");
    ASSERT_EQ(writers.calls.size(), 1u);
    // 3 is the active list, where the received list would have given 5.
    EXPECT_EQ(writers.calls[0].samples, 3);

    // A name without extension gets the extensions appended.
    auto bare = MakeSession(folder.File("m2"), 0, 1);
    ASSERT_EQ(bare->ExportAsciiFiles(catalog, &velocity, nullptr), 1);
    EXPECT_EQ(velocity, Utf8ToUtf16(folder.File("m2.vel")));
    EXPECT_TRUE(std::filesystem::exists(folder.File("m2.snr")));
    EXPECT_TRUE(std::filesystem::exists(folder.File("m2.sum")));
}

TEST_F(SessionExportTest, AsciiFailuresAnswerZero) {
    // A folder that does not exist: no file can be created, no writer runs.
    auto session = MakeSession(folder.File("none/m1.tsd"), 0, 1);
    std::u16string velocity;
    EXPECT_EQ(session->ExportAsciiFiles(catalog, &velocity, nullptr), 0);
    // The path is filled in even though the export failed, so a caller can name the file that
    // couldn't be created.
    EXPECT_EQ(velocity, Utf8ToUtf16(folder.File("none/m1.vel")));
    EXPECT_TRUE(writers.calls.empty());
    // A writer that fails is not reported as a success.
    auto failing = MakeSession(folder.File("m3.tsd"), 0, 1);
    writers.result = false;
    EXPECT_EQ(failing->ExportAsciiFiles(catalog, nullptr, nullptr), 0);
    // Without writers nothing is written.
    Session plain(Utf8ToUtf16(folder.File("m4.tsd")), u"t", nullptr, nullptr);
    EXPECT_EQ(plain.ExportAsciiFiles(catalog, nullptr, nullptr), 0);
    // Nor is an empty file left behind, so the missing writers are noticed before a file is
    // created.
    EXPECT_FALSE(std::filesystem::exists(folder.File("m4.vel")));
}

TEST_F(SessionExportTest, MatFileOnCommandAndItsFailureMessage) {
    auto session = MakeSession(folder.File("m1.tsd"), 5, 2);
    RecordingOwner owner;
    std::u16string path;
    // The owner is passed for warnings, and a successful export leaves its list empty.
    ASSERT_TRUE(session->ExportMatFile(&owner, catalog, &path));
    EXPECT_EQ(path, Utf8ToUtf16(folder.File("m1.mat")));
    EXPECT_EQ(ReadAll(folder.File("m1.mat")), "3.50");
    ASSERT_EQ(writers.calls.size(), 1u);
    EXPECT_EQ(writers.calls[0].kind, "mat");
    EXPECT_EQ(writers.calls[0].samples, 2);
    EXPECT_EQ(writers.calls[0].option, kMatExportOnCommand);
    EXPECT_TRUE(writers.calls[0].hasSetup);  // the transect's settings go with it
    EXPECT_TRUE(owner.warnings.empty());

    auto unwritable = MakeSession(folder.File("none/m1.tsd"), 0, 1);
    EXPECT_FALSE(unwritable->ExportMatFile(&owner, catalog, &path));
    // Exactly one warning for the failed export, with its text and caption.
    ASSERT_EQ(owner.warnings.size(), 1u);
    EXPECT_EQ(owner.warnings[0], std::make_pair(kStrMatExportFailed, kStrMatExportCaption));
    // Still the one call from the first export: the writer isn't reached when the file can't be
    // created.
    EXPECT_EQ(writers.calls.size(), 1u);
}

TEST_F(SessionExportTest, AutomaticExportAfterRecordingTakesEverySample) {
    // The session name is no path here, so the file's place has to come from recordedPath.
    auto session = MakeSession("COM3 TQ-K4", 7, 2);
    session->recordedPath = Utf8ToUtf16(folder.File("20261215100000"));
    ASSERT_TRUE(session->ExportRecordedMatFile(catalog));
    // The letter r goes between the recording's name and ".mat", which keeps this file apart from
    // one exported on command.
    EXPECT_TRUE(std::filesystem::exists(folder.File("20261215100000r.mat")));
    ASSERT_EQ(writers.calls.size(), 1u);
    EXPECT_EQ(writers.calls[0].samples, 7);  // the list of all samples, not the active one
    EXPECT_EQ(writers.calls[0].option, kMatExportAfterRecording);
    // A recorded path with an extension loses it; a failure stays silent.
    session->recordedPath = Utf8ToUtf16(folder.File("r1.tsdr"));
    ASSERT_TRUE(session->ExportRecordedMatFile(catalog));
    EXPECT_TRUE(std::filesystem::exists(folder.File("r1r.mat")));
    // A dot of the recording's own name stays.
    session->recordedPath = Utf8ToUtf16(folder.File("Loop_1.2"));
    ASSERT_TRUE(session->ExportRecordedMatFile(catalog));
    // ".2" isn't taken for an extension, whereas ".tsdr" above was. A rule that cuts at the last
    // dot, as ExportStem does, would give "Loop_1r.mat".
    EXPECT_TRUE(std::filesystem::exists(folder.File("Loop_1.2r.mat")));
    session->recordedPath = Utf8ToUtf16(folder.File("none/r2"));
    EXPECT_FALSE(session->ExportRecordedMatFile(catalog));
    session->recordedPath.clear();
    // An empty path is refused like a folder that doesn't exist.
    EXPECT_FALSE(session->ExportRecordedMatFile(catalog));
}

// Exports under a locale that prints 3.5 as "3,5", and checks both that the files carry a point
// and that the export got there without switching the locale or the language.
TEST_F(SessionExportTest, NumbersCarryADecimalPointUnderADecimalCommaLocale) {
    ProcessLocale german(kDecimalCommaLocale);
    // The locale may not be installed on the machine. Without it the comparison would prove
    // nothing, so the test is skipped.
    if (!german.Active()) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    catalog.SetLanguage(6);  // German, with its decimal comma
    // Read after the language was changed, so the checks below compare with the state just before
    // the exports.
    const uint16_t language = localizer.LanguageId();
    auto session = MakeSession(folder.File("m1.tsd"), 1, 1);
    ASSERT_EQ(session->ExportAsciiFiles(catalog, nullptr, nullptr), 1);
    // The owner and the path are optional: both are null here.
    ASSERT_TRUE(session->ExportMatFile(nullptr, catalog, nullptr));
    EXPECT_EQ(ReadAll(folder.File("m1.vel")), "3.50");
    EXPECT_EQ(ReadAll(folder.File("m1.mat")), "3.50");
    // Nothing was switched: the user's language and the process locale are as they were.
    EXPECT_EQ(localizer.LanguageId(), language);
    EXPECT_EQ(Localizer::CurrentLanguageId(), language);
    // Also the control of the test: the comma shows that the locale was still in force, so the
    // "3.50" in the files doesn't stem from a neutral one.
    EXPECT_EQ(ProcessLocale::PrintfOfThreeAndAHalf(), "3,5");
    // The current language can be read through a static function, so it is shared beyond this
    // fixture and is set back for the tests that follow.
    catalog.SetLanguage(0);
}

}  // namespace
}  // namespace tessaro
