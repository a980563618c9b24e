// ProgramProfile: what makes one program of the suite out of the shared application
// object and main frame: its settings folder and settings rules, its named commands and
// the order they are registered in, its accelerator keys and window commands, its two
// toolbars and their pictures, its languages and its start page's texts. The moving-boat
// program's profile is built in; another program (the stationary one) hands its own to
// the Application it builds. Constant data, any thread; a profile outlives every object
// that holds it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

#include "app/file_manager_model.h"
#include "app/ui/frame_commands.h"
#include "app/ui/panel_texts.h"

namespace tessaro {

// A toolbar button; command 0 is a separator.
struct ToolBarButton {
    int command;
    int image;  // index in the profile's toolbar image list
    bool dropDown = false;
};

// What the start page shows besides the recent files and the version.
struct StartPageTexts {
    std::span<const PanelText> texts;          // element id -> string id
    uint32_t restartInPc = 0;                  // "aRestart" in tablet mode
    uint32_t restartInTablet = 0;              // and otherwise
    std::span<const char* const> tabletLinks;  // links that get the tablet text size
    std::span<const char* const> hidden;       // elements given hidden="1"
};

// The start-page texts every program's page has, from the data files to the first keys
// of the tips; each program puts its connection links before them.
inline constexpr PanelText kSharedStartPageTexts[] = {
    {"divDataFiles", 26752},
    {"aFileOpen", 26753},
    {"divRecentFiles", 26754},
    {"divControlsAndTools", 26755},
    {"aShowHideProcessingTools", 26756},
    {"aShowHideDischargeSummary", 26757},
    {"divDocumentationSupport", 26758},
    {"aShowQuickStart", 26759},
    {"aShowManual", 26760},
    {"divProgramInformation", 26761},
    {"aChangeProgramSettings", 26762},
    {"bVersion", 26763},
    {"bReleaseDate", 26764},
    {"tdTips", 27200},
    {"spanGeneral", 27201},
    {"spanGeneralOne", 27202},
    {"spanGeneralTwo", 27203},
    {"spanGeneralThree", 27204},
    {"spanKeys", 27205},
    {"spanKeyOne", 27206},
    {"spanKeyTwo", 27207},
};

// One table of panel texts out of parts, in their order (at compile time).
template <size_t... N>
constexpr std::array<PanelText, (N + ...)> JoinPanelTexts(const PanelText (&... parts)[N]) {
    std::array<PanelText, (N + ...)> joined{};
    auto at = joined.begin();
    ((at = std::copy(std::begin(parts), std::end(parts), at)), ...);
    return joined;
}

struct ProgramProfile {
    const char* name;            // for the log
    const char* settingsFolder;  // under the per-user configuration folder
    double minimumSettingsVersion;
    int recentFiles;
    // The named commands in number order, and the numbers in registration order.
    std::span<const FrameCommandEntry> commands;
    std::span<const int32_t> registrationOrder;
    std::span<const Accelerator> accelerators;
    std::span<const WindowCommandEntry> windowCommands;
    std::span<const ToolBarButton> mainToolBar;
    std::span<const ToolBarButton> secondToolBar;
    // The pictures (FrameImage numbers) of the toolbar image list, in index order;
    // empty: every frame picture in its own order.
    std::span<const int> toolBarImages;
    std::span<const FrameLanguage> languages;
    int languageImageFirst;  // the language button shows this image + the language
    StartPageTexts startPage;
    // The moving-boat program: its session windows, connection commands and map file
    // are made by the application itself, and its frame has the method-file and archive
    // menus; another program gives its own session-window container.
    bool movingBoat;
    // The measurement files the file manager lists and opens (see file_manager_model.h).
    const char* fileManagerExtensions = kFileManagerExtensions;
};

const ProgramProfile& MovingBoatProfile();

// The culture name of a language of the profile; "" outside its list.
const char* ProfileCulture(const ProgramProfile& profile, int language);

class CommandRegistry;
class ICommandHandler;
// Registers the profile's named commands with the handler in the profile's order (the
// registry's own table of 42 for the moving-boat program).
void RegisterProfileCommands(CommandRegistry& registry, const ProgramProfile& profile,
                             ICommandHandler* handler);

}  // namespace tessaro
