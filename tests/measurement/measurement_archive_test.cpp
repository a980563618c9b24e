// The measurement archive: the files a measurement folder contributes, the packed member
// list, unpacking into a new folder with the subfolders restored, refused member names,
// and a failed pack that leaves no partial archive.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "measurement/measurement_archive.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;

// Parent folders are made first because an output stream does not create them. A file already at
// the path is replaced, which the tests use to edit an unpacked member and to plant an earlier
// archive.
void Put(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file, so the next line of a test can read or pack it whole. Binary mode keeps the bytes as
    // given.
    std::ofstream(path, std::ios::binary) << text;
}

// A zip written directly, with whatever member names the test gives.
void WriteRawZip(const std::string& path,
                 const std::vector<std::pair<std::string, std::string>>& members) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    // A fatal assertion leaves just this helper, not the test that called it. Callers therefore
    // wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on with half an archive.
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, text] : members) {
        // minizip stores the name as it is handed over and does not look for duplicates, so "../"
        // parts, backslashes and two members of one name all reach the archive.
        ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                                        Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, text.data(), unsigned(text.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    // Closing writes the central directory at the end of the file; without it a reader finds no
    // member list.
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// A member as a Unix host stores it: made by host 3, its mode in the high half of the
// external attributes (0120777: a symbolic link whose text is the target).
void AddUnixMember(zipFile zip, const std::string& name, const std::string& text, uint32_t mode) {
    zip_fileinfo info{};
    // The low 16 bits, which hold the DOS attributes, stay zero. For a link, 0120777 is 0xA1FF, so
    // the field becomes 0xA1FF0000.
    info.external_fa = uLong(mode) << 16;
    // This longer form of the call is used because it takes the "version made by" value: (3 << 8)
    // | 20 is 788, host 3 in the high byte and zip version 2.0 in the low one. The host has to be
    // set, since the high half of the attributes is a Unix mode only for a Unix host. The negative
    // window bits ask for raw deflate data without a zlib header, as zip members hold it.
    ASSERT_EQ(
        zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                Z_DEFAULT_STRATEGY, nullptr, 0, (3 << 8) | 20, 0, 0),
        ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, text.data(), unsigned(text.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
}

// Each test gets a fresh folder "site" with two data files, their companions, two subfolders and
// reports, so a test may change the files freely. CompassCal/other.bin and notes.txt are there to
// be left out: neither is in the golden list, which shows that lying in a collected folder is not
// enough.
class MeasurementArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        m = dir.Path() + "/site";
        Put(m + "/a.tsd", "data a");
        Put(m + "/a.wsp", "settings a");
        Put(m + "/a.mat", "mat a");
        Put(m + "/Loop_b.tsdr", "loop b");
        Put(m + "/Loop_b.sum", "sum b");
        Put(m + "/CompassCal/CompassCal_1.txt", "cal log");
        Put(m + "/CompassCal/x.ccal", "cal");
        Put(m + "/CompassCal/other.bin", "no");
        Put(m + "/SystemTest/SystemTest_1.txt", "test");
        Put(m + "/report.dis", "dis");
        Put(m + "/report.pdf", "pdf");
        Put(m + "/notes.txt", "not collected");
    }
    TempFolder dir;
    std::string m;
};

TEST(MeasurementArchiveNames, DefaultNameAndBareMemberNames) {
    CalendarTime t{};
    TimeToCalendar(CalendarToTime(2024, 3, 7, 14, 5, 9), &t);
    // Month, day and time parts are padded to two digits (3 gives "03", 9 gives "09"), so names of
    // this form sort by time.
    EXPECT_EQ(ArchiveDefaultName(t), "2024.03.07_14.05.09.TQ");
    EXPECT_EQ(ArchiveMemberName("/a/b/c.tsd"), "c.tsd");
    // A backslash counts as a separator too, whatever the host, so a Windows path is also cut down
    // to its last part.
    EXPECT_EQ(ArchiveMemberName("C:\\data\\c.tsd"), "c.tsd");
    EXPECT_EQ(ArchiveMemberName("c.tsd"), "c.tsd");
}

TEST_F(MeasurementArchiveTest, AMeasurementFolderPacksToTheGoldenListAndUnpacksBack) {
    // Only the two data files are named; the other eight entries of the golden list have to be
    // found from them and their folder.
    const std::vector<std::string> files = CollectArchiveFiles({m + "/a.tsd", m + "/Loop_b.tsdr"});
    const std::vector<std::string> golden = {
        m + "/a.tsd",
        m + "/a.wsp",
        m + "/a.mat",
        m + "/Loop_b.tsdr",
        m + "/Loop_b.sum",
        m + "/CompassCal/CompassCal_1.txt",
        m + "/CompassCal/x.ccal",
        m + "/SystemTest/SystemTest_1.txt",
        m + "/report.dis",
        m + "/report.pdf",
    };
    // The vectors are compared element by element, so the order counts as well: each data file
    // with its companions, then the subfolders, then the reports. The same order returns in the
    // list of unpacked members below.
    EXPECT_EQ(files, golden);

    const std::string archive = dir.Path() + "/out/2024.03.07_14.05.09.TQ";
    // The target folder must exist beforehand, because packing does not make it, as the failed
    // pack into "/no/such" shows.
    fs::create_directory(dir.Path() + "/out");
    const ArchiveWriteResult w = WriteArchive(files, archive);
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_FALSE(fs::exists(archive + ".part"));

    const ArchiveUnpackResult u = UnpackArchive(archive);
    ASSERT_TRUE(u.ok) << u.error;
    // Only the last extension is dropped, so the dots within the date and time stay.
    EXPECT_EQ(u.folder, dir.Path() + "/out/2024.03.07_14.05.09");
    // Members that carry a folder in their name are refused on unpacking, so CompassCal and
    // SystemTest are put back from the bare member names.
    EXPECT_EQ(u.written, (std::vector<std::string>{
                             "a.tsd", "a.wsp", "a.mat", "Loop_b.tsdr", "Loop_b.sum",
                             "CompassCal/CompassCal_1.txt", "CompassCal/x.ccal",
                             "SystemTest/SystemTest_1.txt", "report.dis", "report.pdf"}));
    EXPECT_EQ(ReadWholeFile(u.folder + "/CompassCal/x.ccal"), "cal");
    EXPECT_EQ(ReadWholeFile(u.folder + "/a.tsd"), "data a");
    EXPECT_EQ(u.dataFiles, std::vector<std::string>{u.folder + "/a.tsd"});
    EXPECT_EQ(u.loopFiles, std::vector<std::string>{u.folder + "/Loop_b.tsdr"});

    // A second unpack goes into a new folder; the first one's files stay as they are.
    Put(u.folder + "/a.tsd", "edited");
    const ArchiveUnpackResult again = UnpackArchive(archive);
    ASSERT_TRUE(again.ok) << again.error;
    // The taken name gets a number rather than being reused, which keeps edits made in the first
    // folder.
    EXPECT_EQ(again.folder, u.folder + "_2");
    EXPECT_EQ(ReadWholeFile(u.folder + "/a.tsd"), "edited");
    EXPECT_TRUE(fs::exists(u.folder + "/CompassCal/CompassCal_1.txt"));
}

TEST_F(MeasurementArchiveTest, DataFilesFromTwoFoldersCollectNothing) {
    Put(dir.Path() + "/other/c.tsd", "c");
    bool mixed = false;
    // The flag starts as false, so finding it true proves that the call set it; it tells mixed
    // folders apart from a list that is empty for another reason.
    EXPECT_TRUE(CollectArchiveFiles({m + "/a.tsd", dir.Path() + "/other/c.tsd"}, &mixed).empty());
    EXPECT_TRUE(mixed);
}

TEST_F(MeasurementArchiveTest, MemberPlacementAndRecognisedDataFiles) {
    const std::string archive = dir.Path() + "/mixed.TQ";
    // The names vary in letter case and order on purpose: zeta.tsd comes before alpha.tsdr, and
    // the calibration and test logs are in lower case although their folders are not.
    ASSERT_NO_FATAL_FAILURE(WriteRawZip(archive, {{"zeta.tsd", "z"},
                                                  {"compasscal_1.txt", "c"},
                                                  {"systemtest.txt", "s"},
                                                  {"notes.txt", "n"},
                                                  {"Loop_.tsd", "l1"},
                                                  {"loop_bank.tsd", "l2"},
                                                  {"SMBA_1.tsdr", "s1"},
                                                  {"UPPER.TSD", "u"},
                                                  {"alpha.tsdr", "a"}}));
    const ArchiveUnpackResult u = UnpackArchive(archive);
    ASSERT_TRUE(u.ok) << u.error;
    EXPECT_TRUE(fs::exists(u.folder + "/CompassCal/compasscal_1.txt"));
    EXPECT_TRUE(fs::exists(u.folder + "/SystemTest/systemtest.txt"));
    EXPECT_TRUE(fs::exists(u.folder + "/notes.txt"));
    // The list is sorted, not in archive order. UPPER.TSD appears in none of the three lists,
    // while the loop prefix below is taken in either case.
    EXPECT_EQ(u.dataFiles,
              (std::vector<std::string>{u.folder + "/alpha.tsdr", u.folder + "/zeta.tsd"}));
    EXPECT_EQ(u.loopFiles,
              (std::vector<std::string>{u.folder + "/Loop_.tsd", u.folder + "/loop_bank.tsd"}));
    EXPECT_EQ(u.smbaFiles, std::vector<std::string>{u.folder + "/SMBA_1.tsdr"});
}

TEST_F(MeasurementArchiveTest, TraversalAndFolderMembersAreRefused) {
    const std::string archive = dir.Path() + "/evil.TQ";
    ASSERT_NO_FATAL_FAILURE(WriteRawZip(archive, {{"../escaped.txt", "x"},
                                                  {"/abs.tsd", "x"},
                                                  {"sub/inner.tsd", "x"},
                                                  {"a\\b.tsd", "x"},
                                                  {"good.tsd", "g"},
                                                  {"good.tsd", "again"}}));
    const ArchiveUnpackResult u = UnpackArchive(archive);
    // Refused members are reported under their stored names in archive order, and the rest of the
    // archive is still unpacked.
    EXPECT_EQ(u.refused, (std::vector<std::string>{"../escaped.txt", "/abs.tsd", "sub/inner.tsd",
                                                   "a\\b.tsd"}));
    // Taken relative to the new folder "evil", "../escaped.txt" would land exactly here, beside
    // the archive.
    EXPECT_FALSE(fs::exists(dir.Path() + "/escaped.txt"));
    EXPECT_FALSE(fs::exists(u.folder + "/sub"));
    EXPECT_EQ(u.written, std::vector<std::string>{"good.tsd"});
    // A second member of a name already written does not replace it.
    EXPECT_EQ(ReadWholeFile(u.folder + "/good.tsd"), "g");
    // A repeated name counts as failed, not refused, so good.tsd stands in both the written and
    // the failed list, and the result as a whole is not ok.
    EXPECT_EQ(u.failed, std::vector<std::string>{"good.tsd"});
    EXPECT_FALSE(u.ok);
}

TEST_F(MeasurementArchiveTest, OverlongNamesLinksAndDevicesAreRefused) {
    // A name longer than any buffer a reader would guess, a link and a pipe beside a
    // regular file of the same host.
    const std::string archive = dir.Path() + "/odd.TQ";
    const std::string longName(1100, 'a');
    zipFile zip = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    // The mode is that of a regular file, so the length of the name is the only reason left for
    // refusing this member.
    ASSERT_NO_FATAL_FAILURE(AddUnixMember(zip, longName, "x", 0100644));
    ASSERT_NO_FATAL_FAILURE(AddUnixMember(zip, "link.tsd", "/etc/passwd", 0120777));
    ASSERT_NO_FATAL_FAILURE(AddUnixMember(zip, "pipe.tsd", "", 0010644));
    // This one is stored by the same host in the same way, which shows that the file type in the
    // mode decides, not the Unix origin.
    ASSERT_NO_FATAL_FAILURE(AddUnixMember(zip, "good.tsd", "g", 0100644));
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);

    const ArchiveUnpackResult u = UnpackArchive(archive);
    EXPECT_EQ(u.refused, (std::vector<std::string>{longName, "link.tsd", "pipe.tsd"}));
    // The program's refusal (text 29974) says why a link or a pipe was left packed.
    const std::string said = Localizer::LoadStringUtf8(29974, "link.tsd");
    EXPECT_NE(said.find("links or special files"), std::string::npos) << said;
    EXPECT_EQ(u.written, std::vector<std::string>{"good.tsd"});
    EXPECT_EQ(ReadWholeFile(u.folder + "/good.tsd"), "g");
    // The check follows links, so it would miss a link to nowhere; the target chosen above exists
    // on a usual Unix host, and a link made by mistake would be seen.
    EXPECT_FALSE(fs::exists(u.folder + "/link.tsd"));
    EXPECT_FALSE(fs::exists(u.folder + "/pipe.tsd"));
    EXPECT_EQ(u.dataFiles, std::vector<std::string>{u.folder + "/good.tsd"});
}

TEST_F(MeasurementArchiveTest, AFailedPackLeavesNoPartialArchive) {
    const std::string archive = dir.Path() + "/keep.TQ";
    Put(archive, "the earlier archive");
    // The readable file comes first, so the failure does not fall on the first member of the list.
    const ArchiveWriteResult w = WriteArchive({m + "/a.tsd", m + "/missing.tsd"}, archive);
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.failedFile, m + "/missing.tsd");
    EXPECT_FALSE(fs::exists(archive + ".part"));
    // A failed pack must leave an archive already at the target untouched, not merely clear away
    // its own partial file.
    EXPECT_EQ(ReadWholeFile(archive), "the earlier archive");

    const ArchiveWriteResult nowhere = WriteArchive({m + "/a.tsd"}, dir.Path() + "/no/such/x.TQ");
    EXPECT_FALSE(nowhere.ok);
    EXPECT_FALSE(fs::exists(dir.Path() + "/no"));

    // An archive that is no zip unpacks nothing and makes no folder.
    const ArchiveUnpackResult u = UnpackArchive(archive);
    EXPECT_FALSE(u.ok);
    EXPECT_FALSE(fs::exists(dir.Path() + "/keep"));
}

TEST_F(MeasurementArchiveTest, AnArchiveThatWouldFillTheDiskIsRefusedBeforeAnythingIsWritten) {
    // 80 MiB of zeros pack to about 80 KiB: far tighter than any measurement.
    const std::string archive = dir.Path() + "/zeros.TQ";
    {
        zipFile zip = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
        ASSERT_NE(zip, nullptr);
        ASSERT_EQ(zipOpenNewFileInZip64(zip, "zeros.tsd", nullptr, nullptr, 0, nullptr, 0, nullptr,
                                        Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1),
                  ZIP_OK);
        // 80 blocks of 1 MiB are 83,886,080 bytes. The message checked below says 80 MB, so it
        // counts a megabyte as 1 << 20 bytes.
        const std::string block(1 << 20, '\0');
        for (int i = 0; i < 80; ++i)
            ASSERT_EQ(zipWriteInFileInZip(zip, block.data(), unsigned(block.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
        ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
    }
    // This guards the premise of the test: with under 1 MiB packed, the ratio is above 80 to 1.
    ASSERT_LT(fs::file_size(archive), 1u << 20);
    const ArchiveUnpackResult u = UnpackArchive(archive);
    EXPECT_FALSE(u.ok);
    EXPECT_NE(u.error.find("would unpack to 80 MB"), std::string::npos) << u.error;
    EXPECT_TRUE(u.folder.empty());
    EXPECT_FALSE(fs::exists(dir.Path() + "/zeros")) << "no folder, no member on the disk";

    // The limits themselves: the free space of the folder, then the packing ratio past
    // its floor.
    const uint64_t mb = 1 << 20;
    const struct {
        uint64_t packed, unpacked, available;
        const char* refusal;  // a piece of the reason; null when it unpacks
    } rows[] = {
        {10 * mb, 30 * mb, 29 * mb, "more than the 29 MB free"},
        {10 * mb, 30 * mb, 30 * mb, nullptr},
        {1 * mb, 64 * mb, 1000 * mb, nullptr},       // tight, but under the floor
        {1 * mb, 101 * mb, 1000 * mb, "far more"},   // past the floor and the ratio
        {2 * mb, 150 * mb, 1000 * mb, nullptr},      // past the floor, within the ratio
    };
    for (const auto& row : rows) {
        const std::string why = ArchiveUnpackRefusal(row.packed, row.unpacked, row.available);
        // An empty reason means the archive may be unpacked, so a null entry demands exactly that,
        // not just a different text.
        if (!row.refusal) EXPECT_EQ(why, "") << row.unpacked;
        else EXPECT_NE(why.find(row.refusal), std::string::npos) << why;
    }
}

TEST_F(MeasurementArchiveTest, ANamedPipeIsNoArchive) {
    const std::string pipe = dir.Path() + "/pipe.TQ";
    // Opening a pipe for reading normally blocks until a writer comes, and none does here. An
    // unpack that opened it before checking the file type would hang the test instead of failing
    // it.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const ArchiveUnpackResult u = UnpackArchive(pipe);  // returns at once, no reader waits
    EXPECT_FALSE(u.ok);
    EXPECT_EQ(u.error, "the archive is not a regular file");
    EXPECT_FALSE(fs::exists(dir.Path() + "/pipe"));
}

}  // namespace
}  // namespace tessaro
