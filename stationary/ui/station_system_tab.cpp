/*
 * Shows the state of a station measurement as an HTML page. An event leads to RefreshPage, which
 * loads the page file afresh, builds a model from the session, the catalogue and PageState, and
 * has ApplyStationSystemPage write it into the document. Each refresh starts from the file's own
 * contents, and the writing code relies on that. Events that come while the page has no window or
 * is hidden are dropped.
 */
#include "stationary/ui/station_system_tab.h"

#include <span>

#include "app/ui/panel_texts.h"
#include "app/ui/tablet_mode.h"
#include "platform/ui/html/html_dom.h"
#include "platform/ui/html/html_panel.h"
#include "stationary/measurement/station_session.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

void FillTable(ui::HtmlDocument& page, const char* id, const std::vector<StationSystemRow>& rows) {
    ui::HtmlElement* table = page.FindById(id);
    if (!table) return;
    // Removes whatever rows the table holds, so filling it again replaces them instead of adding
    // to them.
    table->RemoveChildren();
    for (const StationSystemRow& r : rows) {
        ui::HtmlElement* row = table->AppendElement("tr");
        row->SetAttribute("valign", "top");
        ui::HtmlElement* caption = row->AppendElement("td");
        caption->SetAttribute("width", "50%");
        caption->SetText(r.caption);
        // The marking attributes are set only when wanted; as each row is new, no old mark can
        // remain.
        if (r.red) caption->SetAttribute("changedred", "1");
        ui::HtmlElement* value = row->AppendElement("td");
        value->SetAttribute("width", "50%");
        value->SetText(r.value);
        if (r.changed) value->SetAttribute("changed", "1");
    }
}

}  // namespace

void ApplyStationSystemPage(ui::HtmlDocument& page, const StationSystemPageModel& m) {
    for (const auto& [id, text] : m.texts) SetPanelText(page, id.c_str(), text);
    FillTable(page, "tblSystemInfo", m.systemInfo);
    FillTable(page, "tblSiteInformation", m.site);
    FillTable(page, "tblSystemSettings", m.settings);
    FillTable(page, "tblDischargeMeasurement", m.quality);
    for (const auto& [id, hidden] : m.hidden) SetPanelHidden(page, id.c_str(), hidden);
    // The boxes are only ever ticked here, never cleared, so a model with false relies on a
    // freshly loaded page.
    if (ui::HtmlElement* e = page.FindById("inpRecordRawData"); e && m.recordRawChecked)
        e->SetChecked(true);
    if (ui::HtmlElement* e = page.FindById("inpDownloadRawData"); e && m.downloadRawChecked)
        e->SetChecked(true);
    if (ui::HtmlElement* e = page.FindById("cbSelectMeasurementType"))
        e->SetValueInt(m.measurementType);
    // Comes last, when the texts and table rows are already in the page.
    ApplyTabletFontSize(page.Root(), std::span<const char* const>(kStationSystemPageTabletIds));
}

StationSystemTab::StationSystemTab(const StationPageHost& host) : host_(host) {
    host_.session.AddEventHandler(this);
    host_.catalog.AddListener(this);
}

StationSystemTab::~StationSystemTab() {
    Destroy();
    host_.catalog.RemoveListener(this);
    host_.session.RemoveEventHandler(this);
}

// Joins the two parts without a separator, so the views folder must end with one.
std::string StationSystemTab::PagePath() const { return host_.viewsFolder + kPageFile; }

StationSystemPageState StationSystemTab::PageState() const {
    // The view state is taken once, so all fields copied from it belong to the same moment.
    const StationViewState v = host_.View();
    StationSession& session = host_.session;
    StationSystemPageState s;
    s.connected = v.connected;
    s.sampling = v.sampling;
    s.setupNotRead = v.setupNotRead;
    s.finished = v.finished;
    s.templateLoaded = v.templateLoaded;
    s.templateName = v.templateName;
    s.radioLink = v.radioLink;
    s.radioPower = v.radioPower;
    s.recordRawData = v.recordRawData;
    s.downloadRawData = v.downloadRawData;
    s.measurementType = session.Model().process;
    s.pulseOption = session.keystep != 0;
    s.setupLayoutLength = session.setupRecordLength;
    s.adminMode = host_.adminMode;
    s.softwareVersion = host_.softwareVersion;
    return s;
}

bool StationSystemTab::OnCreate() {
    panel_.SetCommandRegistry(host_.commands);
    panel_.Create(*this, GetClientRect());
    // Only loads the file; the session's values first appear with RefreshPage. The result is not
    // tested, so a missing file does not stop the window from being created.
    panel_.LoadHtmlFile(PagePath());
    return true;
}

void StationSystemTab::OnSize(int, int) {
    if (!IsWindow() || !IsVisible()) return;
    if (!panel_.Panel().IsWindow()) return;
    constexpr int kMargin = 2;
    ui::Rect r = GetClientRect();
    // A client area of 300 by 200 gives the panel the rectangle from 2, 2 to 298, 198.
    r = {r.left + kMargin, r.top + kMargin, r.right - kMargin, r.bottom - kMargin};
    panel_.Panel().Move(r);
    panel_.Panel().Show(true);
    ApplyTabletFontSize(panel_.Document().Root(),
                        std::span<const char* const>(kStationSystemPageTabletIds));
}

int32_t StationSystemTab::OnSessionEvent(int32_t event, int32_t, int32_t) {
    if (!IsWindow() || !IsVisible()) return 0;
    if (event == kStationEventDataChanged) {
        // Data changes come in while sampling too, and each refresh reloads the whole page, so
        // they are passed over until sampling ends. The other two events refresh regardless.
        if (!host_.View().sampling) RefreshPage();
    } else if (event == kStationEventChangedByWindow || event == kEventViewSelection) {
        RefreshPage();
    }
    return 0;
}

int32_t StationSystemTab::OnUiEvent(int32_t code, int32_t,
                                    const std::shared_ptr<const std::u16string>&) {
    if (code == kUiDisplayChanged && IsWindow() && IsVisible()) RefreshPage();
    return 0;
}

void StationSystemTab::RefreshPage() {
    ui::HtmlPanel& view = panel_.Panel();
    // Read before loading, because the load replaces the contents the offset belongs to.
    const int scroll = view.IsWindow() ? view.ScrollOffset() : 0;
    if (view.IsWindow()) view.SetRedraw(false);
    if (!panel_.LoadHtmlFile(PagePath())) {
        // Drawing was switched off above, so this early exit has to switch it on again or the
        // panel would stay frozen.
        if (view.IsWindow()) view.SetRedraw(true);
        return;
    }
    const StationSystemPageModel model =
        BuildStationSystemPage(host_.session, host_.catalog, PageState());
    ApplyStationSystemPage(panel_.Document(), model);
    // Counts completed refreshes only; a failed load returns earlier.
    ++refreshes_;
    if (view.IsWindow()) {
        view.SetRedraw(true);
        view.Update();
        // Set after the new contents are written and updated, so the user stays at the same place
        // on the page.
        view.ScrollTo(scroll);
    }
}

}  // namespace tessaro
