// The steps of a run without a person beyond named commands: key names, screen
// pictures, dialog entries, and the file an open dialog is answered with.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/ui/application.h"
#include "app/ui/automation_steps.h"
#include "platform/ui/application.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// Checks the parsers behind unattended runs: each turns one step string into a key, path, number,
// point or list, and answers a string it refuses with a neutral result such as 0, -1, false or
// nothing. Tables of accepted and refused spellings go straight into these functions. Timed
// commands take a different way, through an environment variable that reading also removes. The
// last test leaves strings behind and searches a temporary folder of files with set ages.
TEST(AutomationSteps, KeyNames) {
    struct Case {
        const char* name;
        int key;
        int64_t modifiers;
    } cases[] = {
        {"F5", ui::kKeyF1 + 4, 0},
        {"F12", ui::kKeyF1 + 11, 0},
        {"F13", 0, 0},
        {"Ctrl+O", 'O', ui::kModControl},
        {"Ctrl+m", 'M', ui::kModControl},
        {"Ctrl+1", '1', ui::kModControl},
        {"Ctrl+Shift+C", 'C', ui::kModControl | ui::kModShift},
        {"Ctrl+", 0, 0},
        {"Ctrl+OO", 0, 0},
        {"PageUp", ui::kKeyPrior, 0},
        {"PageDown", ui::kKeyNext, 0},
        {"Start", 0, 0},
        {"Ctrl+Alt+Shift+F1", ui::kKeyF1, ui::kModControl | ui::kModAlt | ui::kModShift},
        {"Shift+Ctrl+Tab", ui::kKeyTab, ui::kModControl | ui::kModShift},
        {"Ctrl+Right", ui::kKeyRight, ui::kModControl},
        {"Shift+Delete", ui::kKeyDelete, ui::kModShift},
        {"Ctrl+Ctrl+O", 0, 0},
        {"Shift+A", 0, 0},
        {"A", 0, 0},
    };
    // Refused rows expect key 0 and modifiers 0 together. A repeated modifier or two characters
    // after the last plus refuses the whole name, while the order of different modifiers does not
    // matter.
    for (const Case& c : cases) {
        // Starting from -1 shows that the call writes the modifiers even for a refused name:
        // "Ctrl+Ctrl+O" has to leave 0 here.
        int64_t modifiers = -1;
        EXPECT_EQ(AutomationKey(c.name, &modifiers), c.key) << c.name;
        EXPECT_EQ(modifiers, c.modifiers) << c.name;
    }
    EXPECT_EQ(AutomationShotFile("Shot:/tmp/a.png"), "/tmp/a.png");
    EXPECT_EQ(AutomationShotFile("Shot:"), "");
    EXPECT_EQ(AutomationShotFile("F5"), "");
}

TEST(AutomationSteps, TimedCommandsCountFromTheStartOrFromTheLink) {
    // Six entries go in and four come out: "Bad@+" has no number and "x@-1" a negative one. A plus
    // after the @ sets afterLink, so "Start@+500" becomes 500 with afterLink true.
    setenv("TESSARO_RUN_COMMANDS", "FileNewManual@300,Start@+500,F5@+0,Bad@+,Close@+21500,x@-1", 1);
    const Automation a = AutomationFromEnvironment();
    ASSERT_EQ(a.timedCommands.size(), 4u);
    const struct {
        const char* name;
        int atMs;
        bool afterLink;
    } expected[] = {{"FileNewManual", 300, false}, {"Start", 500, true}, {"F5", 0, true},
                    {"Close", 21500, true}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(a.timedCommands[i].name, expected[i].name);
        EXPECT_EQ(a.timedCommands[i].atMs, expected[i].atMs) << expected[i].name;
        EXPECT_EQ(a.timedCommands[i].afterLink, expected[i].afterLink) << expected[i].name;
    }
    // Reading takes the variable out of the environment, so a second read in this process finds no
    // commands.
    EXPECT_EQ(getenv("TESSARO_RUN_COMMANDS"), nullptr);
}

TEST(AutomationSteps, TabIndex) {
    EXPECT_EQ(AutomationTabIndex("Tab:0"), 0);
    EXPECT_EQ(AutomationTabIndex("Tab:3"), 3);
    // A refusal has to be -1 because 0 is a valid tab index. Trailing characters refuse the number
    // too: "Tab:2x" is not read as 2.
    for (const char* bad : {"Tab:", "Tab:-1", "Tab:2x", "F5", "Shot:a.png"})
        EXPECT_EQ(AutomationTabIndex(bad), -1) << bad;
}

TEST(AutomationSteps, ClickItemAndHeldDialogs) {
    EXPECT_EQ(AutomationClickItem("Click:1145"), 1145);
    // Here 0 means refused, so an item numbered 0 cannot be clicked. The prefix is case-sensitive.
    for (const char* bad : {"Click:", "Click:0", "Click:-3", "Click:12x", "click:5", "F5"})
        EXPECT_EQ(AutomationClickItem(bad), 0) << bad;
    // Empty pieces between or after the bars are dropped, and spaces inside a caption stay.
    EXPECT_EQ(ParseHeldDialogs("Loop Method||SmbaMethod|"),
              (std::vector<std::string>{"Loop Method", "SmbaMethod"}));
    EXPECT_TRUE(ParseHeldDialogs("").empty());
}

TEST(AutomationSteps, HoverPoint) {
    int x = -1, y = -1;
    EXPECT_TRUE(AutomationHoverPoint("Hover:401x165", &x, &y));
    EXPECT_EQ(x, 401);
    EXPECT_EQ(y, 165);
    // The origin is a valid point, which is why a refusal is told by the return value and not by
    // the coordinates.
    EXPECT_TRUE(AutomationHoverPoint("Hover:0x0", &x, &y));
    EXPECT_EQ(x, 0);
    for (const char* bad : {"Hover:", "Hover:4", "Hover:4x", "Hover:-1x5", "Hover:4x5x",
                            "Hover:4,5", "Tab:1", "Shot:a.png"})
        EXPECT_FALSE(AutomationHoverPoint(bad, &x, &y)) << bad;
}

TEST(AutomationSteps, DialogEntriesByCaption) {
    // Bars separate dialogs, semicolons separate entries, and the comma in "5,5" stays part of the
    // value. The third dialog has no caption and is dropped, which leaves two.
    const std::vector<DialogEntries> all =
        ParseDialogEntries("Edge Inputs:1185=4;1188=5,5|System Settings:1064=#2;x=1;1028=|:9=1");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].caption, "Edge Inputs");
    ASSERT_EQ(all[0].items.size(), 2u);
    EXPECT_EQ(all[0].items[1], (std::pair<int, std::string>{1188, "5,5"}));
    EXPECT_EQ(all[1].caption, "System Settings");
    ASSERT_EQ(all[1].items.size(), 2u);  // the entry without a number is left out
    EXPECT_EQ(all[1].items[0], (std::pair<int, std::string>{1064, "#2"}));
    // An entry with nothing after the equals sign is kept with an empty text.
    EXPECT_EQ(all[1].items[1], (std::pair<int, std::string>{1028, ""}));
}

TEST(AutomationSteps, TheNewestFileTheFilterTakes) {
    TempFolder folder;
    // The files lie two folders down, so the search has to descend from the folder it is given.
    const std::filesystem::path day = std::filesystem::path(folder.Path()) / "Data" / "2026_03_07";
    std::filesystem::create_directories(day);
    // Ages are set explicitly because files written one after another could otherwise get the same
    // time.
    const auto write = [&](const char* name, int secondsAgo) {
        const std::filesystem::path p = day / name;
        std::ofstream(p) << "x";
        std::filesystem::last_write_time(
            p, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
        return p.string();
    };
    write("old.tsdr", 50);
    const std::string newest = write("new.TSDR", 20);
    // This is the newest file of all, so the first check below passes only if the filter is
    // applied before the ages are compared.
    const std::string sidecar = write("new.wsp", 1);
    const std::string filter = "Tessaro Files (*.tsd;*.tsdr) (*.tsd *.tsdr)";
    EXPECT_EQ(NewestFileFor(folder.Path(), filter), newest);
    EXPECT_EQ(NewestFileFor(folder.Path(), "All (*)"), sidecar);
    EXPECT_EQ(NewestFileFor(folder.Path(), "Maps (*.shp)"), "");
    // A missing folder gives an empty path and no exception.
    EXPECT_EQ(NewestFileFor(folder.Path() + "/missing", filter), "");
}

}  // namespace
}  // namespace tessaro
