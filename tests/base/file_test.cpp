/*
 * Runs the file classes, folder searches and path helpers against real files in a temporary folder
 * made for each test. Put and Get use standard streams, so that the contents are set up and
 * checked independently of the code under test. Narrow and wide forms both appear because they can
 * differ: File handles 64-bit positions, while FileW keeps the low 32 bits. The fixture fixes the
 * time zone first, since file stamps are in local time, and EnvVar limits changes of the
 * environment to a scope.
 */
#include "base/file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "base/file_system.h"
#include "base/time_base.h"

namespace tessaro {

namespace {

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Five hours behind UTC with no daylight saving rule, so a date in June is offset by
        // exactly five hours too. tzset makes the C library take up the new zone before InitClock
        // runs.
        setenv("TZ", "EST5", 1);
        tzset();
        InitClock(false);
        char tmpl[] = "/tmp/file_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // The stream is a temporary and closes at the end of the statement, so the contents are in the
    // file before the next call.
    void Put(const std::string& name, const std::string& content) {
        std::ofstream(Path(name), std::ios::binary) << content;
    }
    std::string Get(const std::string& name) {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string dir_;
};

// The second argument of Open selects the mode. 0 only reads and needs an existing file, 1 creates
// or empties it, 2 creates it or keeps its contents, and 3 is refused.
TEST_F(FileTest, OpenModes) {
    Put("a", "hello");
    File f;
    ASSERT_TRUE(f.Open(Path("a").c_str(), 2, 0));  // kept, at position 0
    EXPECT_EQ(f.GetSize(), 5u);
    EXPECT_EQ(f.Tell(), 0u);
    char buf[8] = {};
    uint32_t got = 0;
    // Eight bytes are asked for and five exist: a short read succeeds, and so does the next one
    // with 0 bytes. Callers must use the count or IsEof to find the end.
    ASSERT_TRUE(f.Read(buf, sizeof buf, &got));
    EXPECT_EQ(std::string(buf, got), "hello");
    EXPECT_TRUE(f.IsEof());
    ASSERT_TRUE(f.Read(buf, sizeof buf, &got));
    EXPECT_EQ(got, 0u);

    // The object still holds the file unshared from above, so Open has to let go of it before
    // taking it again.
    ASSERT_TRUE(f.Open(Path("a").c_str(), 1, 0));  // emptied
    EXPECT_EQ(f.GetSize(), 0u);
    EXPECT_TRUE(f.IsEof());
    ASSERT_TRUE(f.Write("xy", 2));
    f.Close();
    EXPECT_EQ(Get("a"), "xy");

    EXPECT_FALSE(f.Open(Path("missing").c_str(), 0, 1));
    EXPECT_FALSE(f.IsOpen());
    EXPECT_FALSE(f.Open(Path("a").c_str(), 3, 1));  // no such mode
    EXPECT_FALSE(f.Open(dir_.c_str(), 0, 1));       // a folder is no file
    ASSERT_TRUE(f.Open(Path("a").c_str(), 0, 1));   // a failed open leaves it reusable
    EXPECT_FALSE(f.Write("z", 1));                  // mode 0 reads only

    ASSERT_TRUE(f.Open(Path("new").c_str(), 2, 0));
    EXPECT_TRUE(f.IsEof());
    f.Close();
    EXPECT_EQ(FileExists(Path("new").c_str()), 1);

    EXPECT_EQ(OpenFileStream(Path("missing").c_str(), 0, 1), nullptr);
    auto made = CreateFileStreamW(platform::Utf8ToWide(Path("wide é")).c_str(), 0);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->Write("abc", 3));
    // Closes the stream before the file is read back by another one.
    made.reset();
    EXPECT_EQ(Get("wide é"), "abc");
}

TEST_F(FileTest, UnsharedOpenExcludesOthers) {
    File a, b;
    ASSERT_TRUE(a.Open(Path("s").c_str(), 1, 0));
    // The first file was opened with share 0, which shuts out even a reader that is itself willing
    // to share.
    EXPECT_FALSE(b.Open(Path("s").c_str(), 0, 3));
    a.Close();
    // Share 1 lets b in as a reader beside the open writer.
    ASSERT_TRUE(a.Open(Path("s").c_str(), 2, 1));
    EXPECT_TRUE(b.Open(Path("s").c_str(), 0, 3));
    File c;
    // This refusal must come before mode 1 empties the file, or a failed open would destroy what
    // others are using.
    EXPECT_FALSE(c.Open(Path("s").c_str(), 1, 0));  // and refused: the file keeps its data
}

TEST_F(FileTest, SeekPastFourGiBOnSparseFile) {
    const uint64_t far = (1ULL << 32) + 10;
    File f;
    ASSERT_TRUE(f.Open(Path("big").c_str(), 1, 0));
    // A seek past the end is allowed and takes no disk space; only the write at 4294967306 makes
    // the file long, with a hole before it.
    ASSERT_TRUE(f.Seek(far));
    EXPECT_EQ(f.Tell(), far);
    ASSERT_TRUE(f.Write("Z", 1));
    EXPECT_EQ(f.GetSize(), far + 1);
    ASSERT_TRUE(f.Seek(far));
    char c = 0;
    uint32_t got = 0;
    ASSERT_TRUE(f.Read(&c, 1, &got));
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(c, 'Z');
    f.Close();

    // FileW keeps the low 32 bits: the same position lands at 10.
    FileW w;
    ASSERT_TRUE(w.Open(platform::Utf8ToWide(Path("big")).c_str(), 2, 0));
    // The real size is 2^32 + 11, of which the low 32 bits are 11.
    EXPECT_EQ(w.GetSize(), 11u);
    ASSERT_TRUE(w.Seek(far));
    EXPECT_EQ(w.Tell(), 10u);
    EXPECT_TRUE(w.Truncate(far));  // also at 10
    w.Close();
    struct stat st{};
    // Asks the system directly, as FileW could not show the difference: the file really was cut to
    // 10 bytes although a length above 4 GiB was passed.
    ASSERT_EQ(stat(Path("big").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 10);

    ASSERT_TRUE(f.Open(Path("big").c_str(), 2, 0));
    EXPECT_TRUE(f.Truncate(3));
    EXPECT_EQ(f.GetSize(), 3u);
    // The file was opened at position 0, so Truncate also moves the position to the new end.
    EXPECT_EQ(f.Tell(), 3u);
}

// Gathers into a set because the order of a folder listing is not fixed. A null search counts as
// an empty result.
std::set<std::string> List(const std::unique_ptr<FileSearch>& s) {
    std::set<std::string> names;
    FileEntry e;
    while (s && s->Next(&e)) names.insert(e.name.CStr());
    return names;
}

TEST_F(FileTest, SearchesListNamesAndFolders) {
    for (const char* name : {"a.tsd", "B.TSD", "noext", ".hidden", "x.y.z"}) Put(name, "12345");
    ASSERT_TRUE(CreateFolder(Path("sub").c_str()));
    ASSERT_TRUE(CreateFolder(Path("sub.d").c_str()));

    const std::set<std::string> files = {"a.tsd", "B.TSD", "noext", ".hidden", "x.y.z"};
    // "*.*" also takes names without a dot, such as "noext", and an empty pattern means the same.
    // Folders are left out of a file search.
    EXPECT_EQ(List(FileSearch::Open(dir_.c_str(), "*.*")), files);
    EXPECT_EQ(List(FileSearch::Open(dir_.c_str(), "")), files);
    EXPECT_EQ(List(FileSearch::Open((dir_ + "/").c_str(), "*.*")), files);  // no second separator
    // Patterns ignore case, so B.TSD is found even though the file system itself may tell the
    // cases apart.
    EXPECT_EQ(List(FileSearch::Open(dir_.c_str(), "*.tsd")), (std::set<std::string>{"a.tsd", "B.TSD"}));
    EXPECT_EQ(List(FileSearch::Open(dir_.c_str(), "?.t*")), (std::set<std::string>{"a.tsd", "B.TSD"}));
    // Open looks for the first match at once and returns null without one. A missing folder gives
    // the same null, so a caller cannot tell the two apart.
    EXPECT_EQ(FileSearch::Open(dir_.c_str(), "*.none"), nullptr);
    EXPECT_EQ(FileSearch::Open(Path("missing").c_str(), "*.*"), nullptr);
    EXPECT_EQ(List(FileSearch::OpenFolders(dir_.c_str())), (std::set<std::string>{"sub", "sub.d"}));
    EXPECT_EQ(FileSearch::OpenFolders(Path("sub").c_str()), nullptr);  // "." and ".." are not folders here

    // Wide form: names, the low 32 bits of the size, and the stamp of the last write.
    const int64_t stamp = CalendarToTime(2021, 6, 30, 12, 34, 56, 0);
    ASSERT_TRUE(SetFileTimeUs(Path("noext").c_str(), stamp));
    auto ws = FileSearchW::Open(platform::Utf8ToWide(dir_).c_str(), L"no*");
    ASSERT_NE(ws, nullptr);
    FileEntryW we;
    ASSERT_TRUE(ws->Next(&we));
    EXPECT_EQ(we.name, L"noext");
    EXPECT_EQ(we.size, 5u);
    EXPECT_EQ(we.time, stamp);
    EXPECT_FALSE(ws->Next(&we));
    // The stamp is local time: the file's UTC time is five hours later.
    struct stat st{};
    ASSERT_EQ(stat(Path("noext").c_str(), &st), 0);
    // 946684800 is the Unix time of 2000-01-01 UTC. The stamp counts microseconds from the start
    // of 2000 in local time; as seconds, plus that base and the five hours of the zone, it gives
    // the UTC time that the file system keeps.
    EXPECT_EQ(static_cast<int64_t>(st.st_mtim.tv_sec), 946684800LL + stamp / 1000000 + 5 * 3600);

    FileEntry info;
    // The last part of the path may be a pattern; only "x.y.z" matches here, so the result does
    // not depend on the listing order.
    ASSERT_TRUE(GetFileInfo(Path("x.*").c_str(), &info));
    EXPECT_STREQ(info.name.CStr(), "x.y.z");
    EXPECT_FALSE(GetFileInfo(Path("q*").c_str(), &info));
    EXPECT_FALSE(SetFileTimeUs(Path("missing").c_str(), stamp));
}

TEST_F(FileTest, FileSystemHelpers) {
    Put("from", "1");
    Put("to", "2");
    // Both files must keep their contents when the target exists. MovePathW below refuses in the
    // same way.
    EXPECT_FALSE(MoveFileRaw(Path("from").c_str(), Path("to").c_str()));  // never replaces
    EXPECT_EQ(Get("from"), "1");
    EXPECT_EQ(Get("to"), "2");
    EXPECT_EQ(MovePath(Path("from").c_str(), Path("moved").c_str()), 1);
    EXPECT_EQ(FileExists(Path("from").c_str()), 0);
    EXPECT_EQ(Get("moved"), "1");
    EXPECT_EQ(MovePathW(platform::Utf8ToWide(Path("moved")).c_str(), platform::Utf8ToWide(Path("to")).c_str()), 0);

    EXPECT_EQ(CreateFolder(Path("d/e").c_str()), 0);  // the last level only
    EXPECT_EQ(CreateFolder(Path("d").c_str()), 1);
    EXPECT_EQ(FolderExists(Path("d").c_str()), 1);
    EXPECT_EQ(FileExists(Path("d").c_str()), 0);
    EXPECT_EQ(FolderExists(Path("to").c_str()), 0);
    EXPECT_EQ(RemoveFile(Path("d").c_str()), 0);       // a folder is no file
    // Even a file of no length keeps the folder from being removed, so the file has to go first.
    Put("d/f", "");
    EXPECT_EQ(RemoveFolder(Path("d").c_str()), 0);     // not empty
    EXPECT_EQ(RemoveFileW(platform::Utf8ToWide(Path("d/f")).c_str()), 1);
    EXPECT_EQ(RemoveFolderW(platform::Utf8ToWide(Path("d")).c_str()), 1);
    EXPECT_EQ(FolderExistsW(platform::Utf8ToWide(Path("d")).c_str()), 0);
}

// Sets or clears an environment variable for one scope.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // The value is copied because the pointer from getenv may not survive a later setenv. had_
        // tells a variable set to an empty text from one not set at all, which the destructor must
        // unset again.
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        // A null value removes the variable. setenv copies the text, so a temporary string is fine
        // as the value, whereas name_ stays a bare pointer and must outlive the object.
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~EnvVar() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST_F(FileTest, AppDataFolderIsPerUserWithoutSharedFallback) {
    {
        EnvVar data("XDG_DATA_HOME", (dir_ + "/data").c_str());
        // Not even the data folder exists yet, so every level down to the last name has to be
        // created.
        const std::string folder = GetAppDataFolderA("Redozoziro3", "ZssSystemCache");
        EXPECT_EQ(folder, dir_ + "/data/Redozoziro3/ZssSystemCache");
        EXPECT_EQ(FolderExists(folder.c_str()), 1);
        struct stat st{};
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u);  // private to the user
        // Each name must be a single path part; ".." or a separator would lead out of the place
        // meant for it, and gives an empty result.
        EXPECT_EQ(GetAppDataFolderA("..", "x"), "");
        EXPECT_EQ(GetAppDataFolderA("a/b", "x"), "");
    }
    {
        // No application-data folder: the documents folder stands in.
        Put("blocked", "");
        // "blocked" is a plain file, so no folder can be made below it. Unlike missing
        // permissions, this also holds when the tests run as root.
        EnvVar data("XDG_DATA_HOME", (dir_ + "/blocked/data").c_str());
        EnvVar docs("XDG_DOCUMENTS_DIR", (dir_ + "/docs").c_str());
        EXPECT_EQ(GetAppDataFolderA("A", "B"), dir_ + "/docs/A/B");
    }
    {
        // Neither can be made: an error, never a shared folder.
        EnvVar data("XDG_DATA_HOME", nullptr);
        EnvVar docs("XDG_DOCUMENTS_DIR", nullptr);
        EnvVar config("XDG_CONFIG_HOME", nullptr);
        // With the XDG variables unset the default places lie under HOME, which is now the plain
        // file made above, so neither folder can be created.
        EnvVar home("HOME", (dir_ + "/blocked").c_str());
        EXPECT_EQ(GetAppDataFolderA("A", "B"), "");
    }
}

}  // namespace

}  // namespace tessaro
