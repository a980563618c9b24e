/*
 * Fills a loaded start page by element id: first the fixed texts, then the restart link, version
 * and release date, then one link row for each recent file, and last the hidden elements and the
 * tablet font size. The short FillStartPage passes the moving-boat texts to the long one, which
 * does the work. Rows are appended and a hidden block is not shown again, so the page must be
 * freshly loaded for each fill.
 */
#include "app/ui/start_page.h"

#include <string>

#include "app/ui/application.h"
#include "app/ui/panel_texts.h"
#include "app/ui/program_profile.h"
#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "platform/ui/html/html_dom.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

// Each entry pairs the id of a page element with the number of the string put into it.
constexpr PanelText kStartPageConnectTexts[] = {
    {"divConnectionOptions", 26750},
    {"aConnect", 27380},
    {"aConnectManual", 27381},
};
// The moving-boat page's tips go on with the arrow keys.
constexpr PanelText kStartPageKeyTexts[] = {
    {"spanKeyThree", 27208},
    {"spanKeyLeftArrow", 27209},
    {"spanKeyRightArrow", 27210},
    {"spanKeyUpArrow", 27211},
    {"spanKeyDownArrow", 27212},
    {"spanCombine", 27213},
};
constexpr auto kStartPageTexts =
    JoinPanelTexts(kStartPageConnectTexts, kSharedStartPageTexts, kStartPageKeyTexts);
constexpr uint32_t kStringRestartInPc = 27364;
constexpr uint32_t kStringRestartInTablet = 27365;
// The release of this version: 1 March 2022, a Tuesday.
constexpr SystemTime kReleaseDate{2022, 3, 2, 1, 0, 0, 0, 0};

// "(CTRL+n) path" for the first eleven entries (the eleventh is CTRL+0), then the path.
std::string RecentFileText(int position, const std::string& path) {
    // The position counts from 0, so position 0 reads "(CTRL+1) " before its path, and position 11
    // and later show the bare path.
    if (position > 10) return path;
    return "(CTRL+" + std::to_string(position < 10 ? position + 1 : 0) + ") " + path;
}

}  // namespace

const StartPageTexts& MovingBoatStartPageTexts() {
    // Built on the first call and kept, so the returned reference stays valid. The span only
    // points into kStartPageLinks, which lives as long as the program.
    static const StartPageTexts texts{
        kStartPageTexts,
        kStringRestartInPc,
        kStringRestartInTablet,
        std::span<const char* const>(kStartPageLinks.begin(), kStartPageLinks.size()),
        {}};
    return texts;
}

void FillStartPage(ui::HtmlDocument& page, const VexLib::CollectionRef& recentFiles, bool tablet,
                   const Localizer& language) {
    FillStartPage(page, recentFiles, tablet, language, MovingBoatStartPageTexts());
}

void FillStartPage(ui::HtmlDocument& page, const VexLib::CollectionRef& recentFiles, bool tablet,
                   const Localizer& language, const StartPageTexts& texts) {
    SetPanelTexts(page, texts.texts);
    // The link offers the mode the program is not in: in tablet mode it shows the PC text. This is
    // the only use of the tablet flag here.
    SetPanelText(page, "aRestart",
                 Localizer::LoadStringUtf8(tablet ? texts.restartInPc : texts.restartInTablet));
    SetPanelText(page, "spanVersion", Application::GetSoftwareVersionText());
    char16_t date[Localizer::kMaxString];
    language.FormatLongDate(kReleaseDate, date, Localizer::kMaxString);
    SetPanelText(page, "spanReleaseDate", Utf16ToUtf8(date));

    if (ui::HtmlElement* block = page.FindById("divRecentFiles")) {
        // The null test comes first, so Count is not asked of a missing settings node; both cases
        // end as 0, which hides the block and skips the loop.
        const int count = recentFiles.IsNull() ? 0 : recentFiles.Count();
        if (count == 0) block->SetAttribute("hidden", "1");
        for (int i = 0; i < count; ++i) {
            const std::string path = recentFiles.GetValueAt(i).ToText();
            ui::HtmlElement* row = block->AppendElement("div");
            row->SetAttribute("class", "Indent");
            ui::HtmlElement* link = row->AppendElement("a");
            // The href holds the command name and param1 the full path, so the shortcut text shown
            // in the link never becomes part of the path.
            link->SetAttribute("href", "OpenDataFile");
            link->SetAttribute("param1", path);
            link->SetText(RecentFileText(i, path));
        }
    }
    for (const char* id : texts.hidden) SetPanelHidden(page, id, true);
    ApplyTabletFontSize(page.Root(), texts.tabletLinks);
}

}  // namespace tessaro
