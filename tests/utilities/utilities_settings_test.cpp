// The utilities program's settings store: its own folder, its keys and types, and the
// language list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/variant.h"
#include "tests/support/temp_folder.h"
#include "utilities/config_upload.h"
#include "utilities/utilities_settings.h"

namespace tessaro {
namespace {

using VexLib::CollectionRef;
using VexLib::Variant;

// Points the per-user configuration folder at a temporary one for the test.
class ConfigHome {
public:
    // The old value is copied into `old_` before `setenv` runs, since that call may invalidate the
    // pointer from `getenv`. `hadOld_` keeps a variable that was set but empty apart from one that
    // was not set, so the destructor can restore either state.
    ConfigHome() {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        if (old) old_ = old, hadOld_ = true;
        setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
    }
    // Runs before the members are destroyed, so the variable stops naming the temporary folder
    // while `folder` still exists.
    ~ConfigHome() {
        if (hadOld_) setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }
    TempFolder folder;

private:
    std::string old_;
    bool hadOld_ = false;
};

TEST(UtilitiesSettings, AFirstStartMakesItsOwnFolderAndWritesTheKeysItRead) {
    ConfigHome home;
    const std::string path = UtilitiesSettings::Path();
    EXPECT_EQ(path, home.folder.Path() + "/Utilities/AppSettings.conf");
    // Nothing has been loaded or saved yet, so `Path()` itself has to create the directory.
    EXPECT_TRUE(std::filesystem::is_directory(home.folder.Path() + "/Utilities"));

    UtilitiesSettings settings;
    settings.Load();
    EXPECT_EQ(settings.SelectedLanguage(), 0);
    EXPECT_EQ(settings.SelectedPort(), -1);
    settings.StoreWindowPlacement(10, 20, 300, 400);
    ASSERT_TRUE(settings.Save());
    // Compares the whole listing, so a stray working file left behind by `Save` would fail here
    // too.
    EXPECT_EQ(home.folder.Entries(home.folder.Path() + "/Utilities"),
              std::vector<std::string>{"AppSettings.conf"});

    UtilitiesSettings again;
    again.Load();
    CollectionRef root = again.Root();
    // Neither this key nor `SelectedPort` was set above, only read, so finding them in the file
    // shows that a read stores its default. The Null fallback makes an absent key show up as a
    // wrong type.
    EXPECT_EQ(root.GetNode("Language").PeekValue("SelectedLanguage", Variant::Null()).Type(),
              Variant::Int(0).Type());
    EXPECT_EQ(root.GetNode("Connection").PeekValue("SelectedPort", Variant::Null()).ToInt64(), -1);
    EXPECT_EQ(root.GetNode("WP").PeekValue("w", Variant::Null()).ToInt64(), 300);
}

TEST(UtilitiesSettings, AConnectionStoresItsDeviceAndAResetStoresBaudRateZeroAsInt) {
    UtilitiesSettings settings;
    settings.StoreConnection(1003, true, 115200);
    // `node` is fetched once and read again after the reset below, so it has to reflect later
    // changes to the settings rather than a snapshot.
    CollectionRef node = settings.Root().GetNode("Connection");
    EXPECT_EQ(node.PeekValue("SelectedPort", Variant::Null()).Type(), Variant::I4(0).Type());
    EXPECT_EQ(settings.SelectedPort(), 1003);
    EXPECT_EQ(node.PeekValue("UseBlueTooth", Variant::Null()).Type(), Variant::Bool(true).Type());
    EXPECT_EQ(node.PeekValue("BaudRate", Variant::Null()).ToInt64(), 115200);
    EXPECT_EQ(node.PeekValue("BaudRate", Variant::Null()).Type(), Variant::I4(0).Type());

    settings.StoreBaudRateReset();
    const Variant baud = node.PeekValue("BaudRate", Variant::Null());
    // The type is checked apart from the number because `ToInt64` yields only the number; the
    // reset expects Int where `StoreConnection` expects I4.
    EXPECT_EQ(baud.Type(), Variant::Int(0).Type());
    EXPECT_EQ(baud.ToInt64(), 0);
}

TEST(UtilitiesSettings, TheLanguageIsStoredAsAnIndexIntoTheOfferedList) {
    const std::vector<LanguageChoice>& list = UtilitiesLanguages();
    ASSERT_EQ(list.size(), 14u);
    EXPECT_EQ(list[0].name, "English");
    // Русский is the fourteenth entry: index 13, language 16.
    EXPECT_EQ(list[13].name, "Русский");
    EXPECT_EQ(list[13].number, 1016u);
    for (const LanguageChoice& c : list) {
        EXPECT_NE(c.number, 1001u);
        EXPECT_NE(c.number, 1013u);
        EXPECT_NE(c.number, 1015u);
    }
    UtilitiesSettings settings;
    // The setting holds the position 13, not the number 1016, so reordering the list would change
    // what an already saved file selects.
    settings.SetSelectedLanguage(13);
    EXPECT_EQ(settings.SelectedLanguage(), 13);
}

TEST(UtilitiesSettings, TheAccessNumberIsKeptAcrossRestartsAsText) {
    TempFolder folder;
    const std::string path = folder.File("AppSettings.conf");
    {
        // The inner scope destroys this object before the next one loads, so "038" has to come
        // back through the file.
        UtilitiesSettings settings;
        settings.Load(path);
        EXPECT_EQ(settings.AccessNumber(), "");
        settings.SetAccessNumber("038");
        ASSERT_TRUE(settings.Save(path));
    }
    UtilitiesSettings again;
    again.Load(path);
    EXPECT_EQ(again.AccessNumber(), "038");  // the leading zero stays
    // Empty, too short, too long, a letter inside, and a space in place of a digit: the length and
    // each character both count.
    for (const char* bad : {"", "38", "0738", "7a8", " 38"})
        EXPECT_FALSE(IsValidAccessNumber(bad)) << bad;
    EXPECT_TRUE(IsValidAccessNumber("738"));
}

TEST(UtilitiesSettings, AnUnreadableFileLeavesTheDefaults) {
    TempFolder folder;
    const std::string path = folder.File("AppSettings.conf");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a settings tree", f);
        // Closing flushes the text to disk, so `Load` meets the malformed content rather than an
        // empty file.
        std::fclose(f);
    }
    UtilitiesSettings settings;
    settings.Load(path);
    EXPECT_EQ(settings.SelectedLanguage(), 0);
    // An empty path is reported as a failed save through the return value.
    EXPECT_FALSE(settings.Save(""));
}

}  // namespace
}  // namespace tessaro
