// The file manager's window-free part: listing the measurement files below a folder,
// the "|"-separated text with its "[zip]" suffix, and the check of returned paths.
#include "app/file_manager_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/site_recording.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

// The listing goes two folder levels below the chosen one: "2026-12-14/deep" is read,
// "deep/deeper" is not. Rows come with the top folder first, then by folder and name. A
// measurement file that cannot be read keeps its row with an empty site name, while a file with
// another extension gets none.
TEST(FileManagerModel, ListsTheMeasurementFilesOfTheFolderAndItsDayFoldersWithTheirSiteNames) {
    TempFolder folder;
    std::filesystem::create_directories(folder.File("2026-12-14/deep/deeper"));
    ASSERT_TRUE(WriteSiteRecording(folder.File("2026-12-14/b.tsdr"), "Rio Alto"));
    ASSERT_TRUE(WriteSiteRecording(folder.File("top.tsd"), "Top"));
    TempFolder::WriteBytes(folder.File("2026-12-14/a.TSD"), {1, 2, 3});  // not readable: no site
    TempFolder::WriteBytes(folder.File("2026-12-14/notes.txt"), {1});
    ASSERT_TRUE(WriteSiteRecording(folder.File("2026-12-14/deep/c.tsdr"), "Deep"));
    ASSERT_TRUE(WriteSiteRecording(folder.File("2026-12-14/deep/deeper/d.tsdr"), "Too deep"));

    const FileManagerListing listing = ListMeasurementFiles(folder.Path());
    ASSERT_FALSE(listing.folderMissing);
    std::vector<std::string> rows;
    for (const FileManagerEntry& e : listing.entries)
        rows.push_back(e.dayFolder + "|" + e.name + "|" + e.siteName);
    EXPECT_EQ(rows, (std::vector<std::string>{"|top.tsd|Top", "2026-12-14|a.TSD|",
                                              "2026-12-14|b.tsdr|Rio Alto",
                                              "2026-12-14/deep|c.tsdr|Deep"}));
    // Row 1 is a.TSD, written with three bytes: its size is given although its content could not
    // be read.
    EXPECT_EQ(listing.entries[1].size, 3u);
    EXPECT_GT(listing.entries[0].writeTime, 0);
    EXPECT_EQ(listing.entries[0].path, folder.File("top.tsd"));
    EXPECT_TRUE(ListMeasurementFiles(folder.File("missing")).folderMissing);
    // 1025 bytes is one more than 1 KB, and the started second KB counts in full.
    EXPECT_EQ(FileManagerSizeText(1025), "2 KB");
}

// Checks the text in both directions: taken apart by ParseChosenFiles and put together by
// JoinChosenFiles.
TEST(FileManagerModel, ZipCountsOnlyAtTheEndOfTheText) {
    struct Case {
        const char* text;
        std::vector<std::string> paths;
        bool compress;
    };
    // "/a[zip]b.tsd" keeps the mark as part of its name, since only the end of the whole text is
    // looked at. Empty pieces between separators are dropped, so "||/a.tsd|" gives one path.
    // "[zip]" alone asks for compression of no files.
    const Case cases[] = {
        {"/a.tsd|/b.tsd", {"/a.tsd", "/b.tsd"}, false},
        {"/a.tsd|/b.tsd[zip]", {"/a.tsd", "/b.tsd"}, true},
        {"/a[zip]b.tsd|/c.tsd", {"/a[zip]b.tsd", "/c.tsd"}, false},
        {"||/a.tsd|", {"/a.tsd"}, false},
        {"[zip]", {}, true},
        {"", {}, false},
    };
    for (const Case& c : cases) {
        const ChosenFiles chosen = ParseChosenFiles(c.text);
        EXPECT_EQ(chosen.paths, c.paths) << c.text;
        EXPECT_EQ(chosen.compress, c.compress) << c.text;
    }
    EXPECT_EQ(JoinChosenFiles({"/a.tsd", "/b.tsd"}, true), "/a.tsd|/b.tsd[zip]");
    // The blank in the name survives the round trip, since only "|" separates paths.
    EXPECT_EQ(ParseChosenFiles(JoinChosenFiles({"/x y.tsdr"}, false)).paths,
              std::vector<std::string>{"/x y.tsdr"});
}

// Each refused path fails for a reason of its own: missing, wrong extension, a folder, a link, a
// bare name without a folder, and an empty text.
TEST(FileManagerModel, OnlyAnExistingRegularMeasurementFileIsTaken) {
    TempFolder folder;
    TempFolder::WriteBytes(folder.File("ok.tsdr"), {1});
    TempFolder::WriteBytes(folder.File("x.txt"), {1});
    // A folder whose name ends like a measurement file, so the name alone must not be enough.
    std::filesystem::create_directories(folder.File("dir.tsd"));
    // The link leads to the very file that is accepted below, so its refusal is due to being a
    // link and not to its target.
    std::filesystem::create_symlink(folder.File("ok.tsdr"), folder.File("link.tsd"));
    std::string reason;
    EXPECT_TRUE(CheckChosenFile(folder.File("ok.tsdr"), &reason));
    for (const std::string& bad :
         {folder.File("missing.tsd"), folder.File("x.txt"), folder.File("dir.tsd"),
          folder.File("link.tsd"), std::string("ok.tsdr"), std::string()}) {
        EXPECT_FALSE(CheckChosenFile(bad, &reason)) << bad;
        EXPECT_FALSE(reason.empty());
    }
}

// Each program's own files: the text's first item is the product, not an extension.
TEST(FileManagerModel, TheExtensionsTextNamesWhatIsAMeasurementFile) {
    struct Case {
        const char* name;
        bool movingBoat, stationary;
    };
    // Each program takes just its own extension, in either letter case. "f.statemp" begins its
    // extension with "sta" and is still refused: the whole extension has to match, not its start.
    for (const Case& c : {Case{"a.tsd", true, false}, Case{"b.TSDR", true, false},
                          Case{"c.sta", false, true}, Case{"d.STA", false, true},
                          Case{"e.TQL", false, false}, Case{"f.statemp", false, false}}) {
        EXPECT_EQ(IsMeasurementFileName(c.name, kFileManagerExtensions), c.movingBoat) << c.name;
        EXPECT_EQ(IsMeasurementFileName(c.name, kStationFileManagerExtensions), c.stationary)
            << c.name;
    }
}

}  // namespace
}  // namespace tessaro
