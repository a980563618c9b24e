#include "stationary/ui/station_pages.h"

#include "stationary/ui/station_plot_pages.h"

#include "base/localizer.h"
#include "platform/ui/graphics.h"
#include "stationary/station_session.h"

namespace tessaro {

namespace ui = platform::ui;
namespace sp = station_page;

namespace {

struct PageEntry {
    int32_t kind;
    uint32_t titleId;
    StationPageMaker maker;
};

const PageEntry kPages[] = {
    {sp::kSamples, sp::kSamplesTitle, &MakeStationSamplesPage},
    {sp::kTransect, sp::kTransectTitle, &MakeStationTransectPage},
    {sp::kSystem, sp::kSystemTitle, &MakeStationSystemPage},
    {sp::kNavigation, sp::kNavigationTitle, &MakeStationNavigationPage},
    {sp::kTimeSeries, sp::kTimeSeriesTitle, &MakeStationTimeSeriesPage},
    {sp::kCtd, sp::kCtdTitle, &MakeStationCtdPage},
};

const PageEntry* EntryOf(int32_t kind) {
    for (const PageEntry& e : kPages)
        if (e.kind == kind) return &e;
    return nullptr;
}

// The page of a kind whose own page is still to come.
std::unique_ptr<StationTabPage> PlainPage(const StationPageContext& context, int32_t kind) {
    return std::make_unique<StationTabPage>(context, kind, StationPageTitleOf(kind));
}

}  // namespace

StationTabPage::StationTabPage(const StationPageContext& context, int32_t kind, uint32_t titleId)
    : context_(context), kind_(kind), titleId_(titleId) {
    context_.session.AddEventHandler(this);
}

StationTabPage::~StationTabPage() {
    Destroy();
    context_.session.RemoveEventHandler(this);
}

std::string StationTabPage::Title() const {
    return titleId_ ? Localizer::LoadStringUtf8(titleId_) : std::string();
}

void StationTabPage::OnPaint(ui::Graphics& g) { g.Clear(ui::Color::Rgb(255, 255, 255)); }

StationPageMaker StationPageMakerOf(int32_t kind) {
    const PageEntry* e = EntryOf(kind);
    return e ? e->maker : nullptr;
}

uint32_t StationPageTitleOf(int32_t kind) {
    const PageEntry* e = EntryOf(kind);
    return e ? e->titleId : 0;
}

// ---- the makers: each kind's page replaces the plain one here ----

std::unique_ptr<StationTabPage> MakeStationSamplesPage(const StationPageContext& context) {
    return PlainPage(context, sp::kSamples);
}

std::unique_ptr<StationTabPage> MakeStationTransectPage(const StationPageContext& context) {
    return MakeStationPlotTab(context, sp::kTransect);
}

std::unique_ptr<StationTabPage> MakeStationSystemPage(const StationPageContext& context) {
    return PlainPage(context, sp::kSystem);
}

std::unique_ptr<StationTabPage> MakeStationNavigationPage(const StationPageContext& context) {
    return PlainPage(context, sp::kNavigation);
}

std::unique_ptr<StationTabPage> MakeStationTimeSeriesPage(const StationPageContext& context) {
    return MakeStationPlotTab(context, sp::kTimeSeries);
}

std::unique_ptr<StationTabPage> MakeStationCtdPage(const StationPageContext& context) {
    return PlainPage(context, sp::kCtd);
}

std::unique_ptr<StationTabPage> MakeStationSideBar(const StationPageContext& context) {
    return PlainPage(context, sp::kSideBar);
}

}  // namespace tessaro
