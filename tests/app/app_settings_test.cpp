/*
 * Tests how AppSettings loads, saves and resets its settings tree. The file tests write a settings
 * file into a fresh temporary folder, load it into a new object and check what survived; the
 * recent-file and reset tests work in memory alone. A counting display-settings store shows when
 * the settings call out to the catalogue.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "app/app_settings.h"

namespace tessaro {

using VexLib::CollectionRef;
using VexLib::Variant;

namespace {

// Counts the calls it gets. In these tests only a reset makes it load, so LoadSettings can insist
// on an empty node.
struct Catalog : IDisplaySettingsStore {
    int saves = 0, loads = 0;
    void SaveSettings(CollectionRef node) override {
        ++saves;
        node.SetValue("Units", Variant::Int(1));
    }
    void LoadSettings(CollectionRef node) override {
        ++loads;
        EXPECT_EQ(node.Count(), 0);
    }
};

class AppSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the folder's real name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/app_settings_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/AppSettings.conf";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_, path_;
};

}  // namespace

TEST_F(AppSettingsTest, OldOrUnversionedTreesAreDroppedAndTheNextSaveWritesTheVersion) {
    for (const Variant& version : {Variant::R8(3.2), Variant()}) {
        CollectionRef old;
        // The empty variant stands for a file with no version entry at all, the second way for a
        // tree to count as old.
        if (!version.IsEmptyOrNull()) old.SetValue("ProductVersion", version);
        old.SetValue("Language", Variant::UI1(5));
        old.SetValue("AdminMode", Variant::UI1(16));
        ASSERT_TRUE(old.SaveToFile(path_));

        AppSettings settings;
        settings.LoadSettings(path_, "");
        // Both stored values differ from 0, so reading 0 here proves that the tree was dropped:
        // language 5 and mode 16 are gone.
        EXPECT_EQ(settings.GetLanguage(), 0);
        EXPECT_EQ(settings.AdminMode(), 0);
        Catalog catalog;
        ASSERT_TRUE(settings.SaveSettings(path_, &catalog));
        EXPECT_EQ(catalog.saves, 1);

        AppSettings again;
        again.LoadSettings(path_, "");
        EXPECT_DOUBLE_EQ(again.Root().PeekValue("ProductVersion", Variant()).ToDouble(), 4.2);
        EXPECT_EQ(again.Root().FindNode("UiAdapter").PeekValue("Units", Variant()).ToInt64(), 1);
    }
}

TEST_F(AppSettingsTest, ModesAndLanguageSurviveASaveAndTheFallbackIsRead) {
    AppSettings settings;
    settings.SetAdminMode(2);
    settings.SetDiagnosticsMode(1);
    settings.SetLanguage(16);
    ASSERT_TRUE(settings.SaveSettings(path_, nullptr));
    EXPECT_FALSE(settings.SaveSettings("", nullptr));  // no settings folder: nothing saved

    AppSettings loaded;
    // The first path does not exist, so the values can only have come from the second.
    loaded.LoadSettings(dir_ + "/missing.conf", path_);
    EXPECT_EQ(loaded.AdminMode(), 2);
    EXPECT_EQ(loaded.DiagnosticsMode(), 1);
    EXPECT_EQ(loaded.GetLanguage(), 16);
}

TEST_F(AppSettingsTest, AnUnreadableFileIsReportedAndLeavesOnlyDefaults) {
    {
        CollectionRef good;
        // The version is one that loads, so only the cut below can cost the language entry its
        // value.
        good.SetValue("ProductVersion", Variant::R8(4.2));
        good.SetValue("Language", Variant::UI1(3));
        ASSERT_TRUE(good.SaveToFile(path_));
    }
    // Cut inside the last entry: the entries before the cut read, the file fails.
    const auto size = std::filesystem::file_size(path_);
    std::filesystem::resize_file(path_, size - 3);
    AppSettings settings;
    std::string problem;
    settings.LoadSettings(path_, "", &problem);
    EXPECT_FALSE(problem.empty());
    EXPECT_EQ(settings.Root().Count(), 2);  // only the modes the load itself adds
    EXPECT_EQ(settings.GetLanguage(), 0);

    // A missing file is no problem.
    problem.clear();
    settings.LoadSettings(dir_ + "/missing.conf", "", &problem);
    EXPECT_TRUE(problem.empty());
}

// After four files the list is d, c, b, a. "/B.TSD" replaces "/b.tsd" at the front in its new
// spelling, giving B, d, c, a; "/e.tsd" then pushes out a.
TEST(AppSettingsRecent, FourNewestFirstWithRepeatsMovedUp) {
    AppSettings settings;
    for (const char* p : {"/a.tsd", "/b.tsd", "/c.tsd", "/d.tsd"}) settings.AddRecentFile(p);
    settings.AddRecentFile("/B.TSD");  // the same file in other letter case
    settings.AddRecentFile("/e.tsd");  // a fifth file drops the oldest
    CollectionRef recent = settings.Root().FindNode("RecentFiles");
    ASSERT_EQ(recent.Count(), 4);
    const char* expected[] = {"/e.tsd", "/B.TSD", "/d.tsd", "/c.tsd"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(recent.GetValueAt(i).ToText(), expected[i]);
}

TEST(AppSettingsReset, EmptiesTheTreeButKeepsModesInMemory) {
    AppSettings settings;
    settings.SetAdminMode(1);
    settings.SetLanguage(3);
    settings.AddRecentFile("/a.tsd");
    Catalog catalog;
    settings.ResetSettings(&catalog);
    EXPECT_EQ(catalog.loads, 1);
    // The recent files are gone from the tree too. The administrator mode outlives this because it
    // is also held outside the tree, while the language falls back to 0.
    EXPECT_EQ(settings.Root().Count(), 1);  // the new, empty "UiAdapter"
    EXPECT_EQ(settings.AdminMode(), 1);
    EXPECT_EQ(settings.GetLanguage(), 0);
}

}  // namespace tessaro
