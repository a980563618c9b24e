/*
 * Checks the file helpers against real entries in the file system, and the name, text and time
 * conversions against fixed values. Tests that need files make a fresh folder under /tmp and
 * remove it as their last step. The time and folder tests steer the code through environment
 * variables, which belong to the whole process, so each variable has to be set before the call
 * that depends on it.
 */
#include "platform/kernel/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/kernel/clock.h"
#include "platform/kernel/folders.h"

namespace {

TEST(FilesTest, NamePatterns) {
    struct Case { const char* pattern; const char* name; bool match; };
    // Matching ignores case and has to cover the whole name. "*.*" also takes a name without a
    // dot, and an empty pattern takes any name tried here. "*a*b" fails on "xxaxxbxx" because
    // nothing is left to absorb the final "xx"; "*a*b*" absorbs it.
    const Case cases[] = {
        {"*.*", "noext", true},   {"*.*", ".hidden", true}, {"", "x", true},
        {"*.tsd", "A.TSD", true}, {"*.tsd", "a.tsdr", false}, {"*.tsd*", "a.tsdr", true},
        {"?", "ab", false},       {"a?c", "abc", true},     {"*a*b*", "xxaxxbxx", true},
        {"*a*b", "xxaxxbxx", false}, {"abc", "ABC", true},  {"ab", "abc", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::MatchNamePattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(FilesTest, WideAndUtf8) {
    // One character for each UTF-8 length, from one byte to four, so the expected string has 1 + 2
    // + 3 + 4 = 10 bytes.
    const std::wstring wide = L"a\u00e9\u20ac\U0001F600";
    const std::string utf8 = platform::WideToUtf8(wide.c_str());
    EXPECT_EQ(utf8, "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    EXPECT_EQ(platform::Utf8ToWide(utf8), wide);
    // 0xff can't occur in UTF-8, so it becomes one replacement character and the letter after it
    // survives. The literal is split because "a" is a hex digit and would otherwise be read as
    // part of the escape.
    EXPECT_EQ(platform::Utf8ToWide("\xff" "a"), L"\ufffd" L"a");
}

TEST(FilesTest, FileTimes) {
    // File times count 100 ns steps from 1601, which is 11644473600 s before 1970. So (946684800 +
    // 11644473600) * 10000000 + 1234567 gives the expected number. The nanoseconds are a multiple
    // of 100, so the way back is exact.
    timespec ts{946684800, 123456700};
    const int64_t ft = platform::TimespecToFileTime(ts);
    EXPECT_EQ(ft, 125911584001234567LL);
    timespec back = platform::FileTimeToTimespec(ft);
    EXPECT_EQ(back.tv_sec, ts.tv_sec);
    EXPECT_EQ(back.tv_nsec, ts.tv_nsec);
    // In a POSIX TZ string a positive number means west of Greenwich, hence the negative offset.
    // No daylight rule is given, so the date doesn't matter.
    setenv("TZ", "EST5", 1);
    tzset();
    EXPECT_EQ(platform::LocalOffsetSeconds(ft), -5 * 3600);
}

TEST(FilesTest, RenameNoReplaceRefusesExistingTarget) {
    char tmpl[] = "/tmp/files_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    std::ofstream(dir + "/a") << "a";
    std::ofstream(dir + "/b") << "b";
    EXPECT_FALSE(platform::RenameNoReplace(dir + "/a", dir + "/b"));
    EXPECT_TRUE(platform::RenameNoReplace(dir + "/a", dir + "/c"));
    EXPECT_TRUE(platform::MakeFolderPath(dir + "/x/y/z"));
    EXPECT_TRUE(platform::MakeFolderPath(dir + "/x/y/z"));  // already there
    EXPECT_FALSE(platform::MakeFolderPath(dir + "/b/y"));  // through a file
    std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(FilesTest, OnlyARegularFileOpensAndNothingElseHoldsTheCall) {
    char tmpl[] = "/tmp/files_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string pipe = dir + "/p.tsdr", file = dir + "/f.tsdr";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::ofstream(file) << "data";
    // A writer holds the pipe, so that an open that waited for one would go through and
    // take the pipe for a file rather than hang the test.
    const int writer = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const platform::FileMode modes[] = {platform::FileMode::ReadExisting,
                                        platform::FileMode::OpenAlways,
                                        platform::FileMode::CreateAlways};
    for (const platform::FileMode mode : modes) {
        platform::FileHandle h;
        // Cleared so that an EINVAL left over from an earlier call can't satisfy the check.
        errno = 0;
        EXPECT_FALSE(h.Open(pipe, mode, platform::kShareRead)) << int(mode);
        EXPECT_EQ(errno, EINVAL) << int(mode);
        EXPECT_FALSE(h.IsOpen());
        EXPECT_FALSE(h.Open(dir, mode, platform::kShareRead)) << int(mode);
        EXPECT_EQ(errno, EISDIR) << int(mode);
    }
    close(writer);
    platform::FileHandle device;
    EXPECT_FALSE(device.Open("/dev/null", platform::FileMode::ReadExisting, platform::kShareRead));
    platform::FileHandle h;
    ASSERT_TRUE(h.Open(file, platform::FileMode::ReadExisting, platform::kShareRead));
    char bytes[8];
    uint32_t got = 0;
    EXPECT_TRUE(h.Read(bytes, sizeof bytes, &got));
    EXPECT_EQ(std::string(bytes, got), "data");
    h.Close();
    std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(FilesTest, Folders) {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    ASSERT_GT(n, 0);
    std::string exe(buf, static_cast<size_t>(n));
    EXPECT_EQ(platform::ProgramFolder(), exe.substr(0, exe.rfind('/')));

    char tmpl[] = "/tmp/folders_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string home = tmpl;
    // The value is copied before setenv, which may invalidate the pointer that getenv returned.
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DOCUMENTS_DIR");
    setenv("XDG_CONFIG_HOME", (home + "/cfg").c_str(), 1);
    EXPECT_EQ(platform::AppDataFolder(), home + "/.local/share");
    EXPECT_EQ(platform::DocumentsFolder(), home + "/Documents");
    platform::MakeFolderPath(home + "/cfg");
    // The settings file now takes precedence over the plain Documents fallback; its comment line
    // is skipped and $HOME is expanded.
    std::ofstream(home + "/cfg/user-dirs.dirs") << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    EXPECT_EQ(platform::DocumentsFolder(), home + "/Dokumente");
    // A relative path in an XDG variable is ignored, so the default under HOME is used.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(platform::AppDataFolder(), home + "/.local/share");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(platform::CacheFolder(), home + "/.cache");
    setenv("XDG_CACHE_HOME", "/var/cache/x", 1);
    EXPECT_EQ(platform::CacheFolder(), "/var/cache/x");
    unsetenv("XDG_CACHE_HOME");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", savedHome.c_str(), 1);
    std::system(("rm -rf '" + home + "'").c_str());
}

}  // namespace
