// The pages of a stationary session window and its side bar: one maker per page kind.
// The session window asks the maker of a kind for a page when a step or a command opens
// that kind (samples, transect, system, navigation, time series, CTD) and for its side
// bar when it builds its views. Every page is a StationTabPage: a child window that knows
// its kind and the string of its tab caption, listens to the session from construction
// to destruction and may filter keys while it is the selected page. A kind whose own page
// is not built yet gets the plain page (its caption, an empty white area).
//
// Lifecycle: made by its maker over the context -> created by the session window as its
// child -> shown, hidden and placed by the window -> destroyed and deleted before the
// window's session. User-interface thread only; the context's objects outlive the page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "measurement/session_listeners.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace tessaro {

class Application;
class StationParameterCatalog;
class StationSession;
class StationSessionWindow;
class StationSamplesTab;
class StationSideBar;

// The page kinds of the stationary program and the strings of their captions.
namespace station_page {
inline constexpr int32_t kSamples = 0x100;
inline constexpr int32_t kTransect = 0x200;
inline constexpr int32_t kSystem = 0x500;
inline constexpr int32_t kNavigation = 0x900;
inline constexpr int32_t kTimeSeries = 0xc00;
inline constexpr int32_t kCtd = 0xe00;
// The side bar is no tab; its kind only names it.
inline constexpr int32_t kSideBar = 0;

inline constexpr uint32_t kSamplesTitle = 27080;
inline constexpr uint32_t kTransectTitle = 27082;
inline constexpr uint32_t kSystemTitle = 27078;
inline constexpr uint32_t kNavigationTitle = 27081;
inline constexpr uint32_t kTimeSeriesTitle = 27083;
inline constexpr uint32_t kCtdTitle = 26721;
}  // namespace station_page

// What a page is made over. Every member outlives the page.
struct StationPageContext {
    Application& app;
    StationSessionWindow& window;
    StationSession& session;
    StationParameterCatalog& catalog;
};

class StationTabPage : public platform::ui::Window,
                       public SessionEventHandler,
                       public platform::ui::IMessageFilter {
public:
    // Registers with the context's session.
    StationTabPage(const StationPageContext& context, int32_t kind, uint32_t titleId);
    ~StationTabPage() override;
    StationTabPage(const StationTabPage&) = delete;
    StationTabPage& operator=(const StationTabPage&) = delete;

    int32_t Kind() const { return kind_; }
    uint32_t TitleId() const { return titleId_; }
    // The caption in the user's language.
    std::string Title() const;

    // The base ignores the session's events and lets every message pass.
    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override { return 0; }
    bool PreTranslateMessage(const platform::ui::Message&) override { return false; }
    // The side bar's inputs from the window: the command-state flags (0x100 compass,
    // 0xC0 radio link) and the radio status blocks of a radio link's timer.
    virtual void SetCommandState(uint32_t flags) {}
    virtual void SetRadioStatus(const uint8_t* record, const uint8_t* report) {}

protected:
    const StationPageContext& Context() const { return context_; }
    void OnPaint(platform::ui::Graphics& g) override;

private:
    StationPageContext context_;
    int32_t kind_;
    uint32_t titleId_;
};

// One maker per kind; each answers a page that is not yet created (never null).
std::unique_ptr<StationTabPage> MakeStationSamplesPage(const StationPageContext& context);
std::unique_ptr<StationTabPage> MakeStationTransectPage(const StationPageContext& context);
std::unique_ptr<StationTabPage> MakeStationSystemPage(const StationPageContext& context);
std::unique_ptr<StationTabPage> MakeStationNavigationPage(const StationPageContext& context);
std::unique_ptr<StationTabPage> MakeStationTimeSeriesPage(const StationPageContext& context);
std::unique_ptr<StationTabPage> MakeStationCtdPage(const StationPageContext& context);
std::unique_ptr<StationTabPage> MakeStationSideBar(const StationPageContext& context);
// The side bar a page made by MakeStationSideBar holds; null for any other page.
StationSideBar* SideBarOf(StationTabPage* page);
// The station table a page made by MakeStationSamplesPage holds; null for any other.
StationSamplesTab* SamplesTabOf(StationTabPage* page);

// The maker of a kind (null for a kind without one) and the caption string of a kind.
using StationPageMaker = std::unique_ptr<StationTabPage> (*)(const StationPageContext&);
StationPageMaker StationPageMakerOf(int32_t kind);
uint32_t StationPageTitleOf(int32_t kind);

}  // namespace tessaro
