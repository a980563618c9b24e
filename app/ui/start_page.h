// What the start page shows: the texts of "startup.htm" in the user's language, the
// version and release date, and the recently opened files as links that raise the
// named command "OpenDataFile" with the path. Window-free: it fills a document, the
// session-window container's panel shows it. User-interface thread only.
#pragma once

#include <initializer_list>

#include "base/collection_data.h"

namespace platform::ui {
class HtmlDocument;
}

namespace tessaro {

class Localizer;

// The start-page links that get the tablet text size.
inline constexpr std::initializer_list<const char*> kStartPageLinks = {"aConnect",
                                                                       "aConnectManual",
                                                                       "aFileOpen",
                                                                       "aShowHideProcessingTools",
                                                                       "aShowHideDischargeSummary",
                                                                       "aShowQuickStart",
                                                                       "aShowManual",
                                                                       "aRestart",
                                                                       "aChangeProgramSettings"};

struct StartPageTexts;

// The moving-boat program's start-page texts.
const StartPageTexts& MovingBoatStartPageTexts();

// Fills a freshly loaded start page. recentFiles is the settings node "RecentFiles"
// (null or empty: the recent-files block is hidden); elements the page lacks are
// skipped. Without texts, the moving-boat program's.
void FillStartPage(platform::ui::HtmlDocument& page, const VexLib::CollectionRef& recentFiles,
                   bool tablet, const Localizer& language);
void FillStartPage(platform::ui::HtmlDocument& page, const VexLib::CollectionRef& recentFiles,
                   bool tablet, const Localizer& language, const StartPageTexts& texts);

}  // namespace tessaro
