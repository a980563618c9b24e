// The archive list of measurement files: what belongs to a data file, each file once,
// names compared as whole paths, and data files of two folders refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/archive_files.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;

class ArchiveFilesTest : public ::testing::Test {
protected:
    std::string Touch(const std::string& relative) {
        const fs::path p = fs::path(folder.Path()) / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
        return p.string();
    }
    TempFolder folder;
};

TEST_F(ArchiveFilesTest, ADataFileBringsItsCompanionsAndTheFolderFilesOnce) {
    const std::string a = Touch("a.tsd");
    const std::string b = Touch("b.tsd");
    Touch("a.wsp");
    Touch("a.vel");
    Touch("b.mat");
    Touch("CompassCal/CompassCal1.txt");
    Touch("CompassCal/x.ccal");
    Touch("SystemTest/1.txt");  // its name occurs inside "CompassCal1.txt": a file of its own
    Touch("summary.dis");
    Touch("report.pdf");
    Touch("notes.doc");
    const std::string root = folder.Path() + "/";
    const ArchiveFileList list = CollectArchiveFileList({a, b});
    EXPECT_FALSE(list.differentFolders);
    EXPECT_EQ(list.files, (std::vector<std::string>{
                              a, b, root + "a.wsp", root + "a.vel", root + "CompassCal/x.ccal",
                              root + "CompassCal/CompassCal1.txt", root + "SystemTest/1.txt",
                              root + "summary.dis", root + "report.pdf", root + "b.mat"}));
}

TEST_F(ArchiveFilesTest, DataFilesOfDifferentFoldersGiveNoList) {
    const ArchiveFileList list =
        CollectArchiveFileList({Touch("a.tsd"), Touch("b.tsd"), Touch("other/c.tsd")});
    EXPECT_TRUE(list.differentFolders);
    EXPECT_TRUE(list.files.empty());
    EXPECT_EQ(BaseNameOfPath("/data/Loop_1.r.tsdr"), "Loop_1.r");
    EXPECT_EQ(FolderOfPath("/data/x.tsd"), "/data");
}

}  // namespace
}  // namespace tessaro
