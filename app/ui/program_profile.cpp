/*
 * Builds the moving-boat program's constant profile, finds the culture name for a language index
 * and puts a profile's named commands into a registry. The two button tables have static storage
 * because the profile only views them through spans.
 */
#include "app/ui/program_profile.h"

#include "app/app_settings.h"
#include "app/command_registry.h"
#include "app/ui/frame_icons.h"
#include "app/ui/start_page.h"

namespace tessaro {

namespace {

// The image numbers serve as list indexes only while the profile's toolBarImages stays empty; a
// list in another order would need other numbers here.
constexpr ToolBarButton kMainToolBar[] = {
    {cmd::kNewConnection, kImgConnect},
    {cmd::kOpenFiles, kImgOpen},
    {cmd::kArchive, kImgArchive, true},
    {0, 0},
    {cmd::kFileManager, kImgFileManager},
    {cmd::kToolWindow, kImgTools},
    {cmd::kSummaryWindow, kImgSummary},
    {0, 0},
    {cmd::kGisFile, kImgGisFile},
    {cmd::kCtdFiles, kImgCtdFile},
    {cmd::kMethodFile, kImgMethodFile, true},
    {0, 0},
    {cmd::kAppSettings, kImgSettings},
    {cmd::kLanguage, kImgLanguageFirst, true},
    {cmd::kDocumentation, kImgDocumentation, true},
};

constexpr ToolBarButton kSecondToolBar[] = {{cmd::kCloseWindow, kImgCloseWindow}};

}  // namespace

const ProgramProfile& MovingBoatProfile() {
    // Built on the first call. The initialisers go by position, so they must follow the field
    // order of ProgramProfile; the two empty ones are registrationOrder and toolBarImages.
    static const ProgramProfile profile{
        "Tessaro",
        AppSettings::kFolder,
        AppSettings::kMinimumVersion,
        AppSettings::kRecentFiles,
        FrameCommandTable(),
        {},  // registered as the command registry's own table
        FrameAccelerators(),
        FrameWindowCommands(),
        kMainToolBar,
        kSecondToolBar,
        {},
        FrameLanguages(),
        kImgLanguageFirst,
        MovingBoatStartPageTexts(),
        true,
        kFileManagerExtensions,
    };
    return profile;
}

const char* ProfileCulture(const ProgramProfile& profile, int language) {
    // With three languages, 0 to 2 are looked up, while -1 or 3 gives "".
    return language >= 0 && language < static_cast<int>(profile.languages.size())
               ? profile.languages[size_t(language)].culture
               : "";
}

void RegisterProfileCommands(CommandRegistry& registry, const ProgramProfile& profile,
                             ICommandHandler* handler) {
    if (profile.registrationOrder.empty()) {
        registry.RegisterApplicationCommands(handler);
        return;
    }
    // A number that the command table lacks is skipped without a message.
    for (const int32_t number : profile.registrationOrder)
        if (const FrameCommandEntry* entry = FindFrameCommand(profile.commands, number))
            registry.Add(entry->name, entry->number, handler);
}

}  // namespace tessaro
