#include "reports/ui/dlg_summary_report.h"

#include <algorithm>

#include "base/localizer.h"
#include "platform/ui/application.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {
ui::HtmlElement* AsElement(IReportPage::Element e) { return static_cast<ui::HtmlElement*>(e); }

// Room the window's frame and caption take beside its client area, and the desktop's
// panels below it, in pixels.
constexpr int kFrameRoom = 16;
constexpr int kCaptionAndPanelRoom = 96;

// The report is laid out for a large screen; on a smaller one the dialog would reach
// past its edges and its last rows could not be seen. It is made to fit inside the
// screen (the page scrolls within it) and moved where all of it shows.
void FitOnScreen(ui::Window& dialog) {
    ui::Application* toolkit = ui::Application::Instance();
    if (!toolkit) return;
    const ui::Size screen = toolkit->ScreenSize();
    if (screen.cx <= kFrameRoom || screen.cy <= kCaptionAndPanelRoom) return;
    const ui::Rect r = dialog.GetWindowRect();
    const int width = std::min(r.Width(), screen.cx - kFrameRoom);
    const int height = std::min(r.Height(), screen.cy - kCaptionAndPanelRoom);
    if (width == r.Width() && height == r.Height()) return;
    dialog.Move({r.left, r.top, r.left + width, r.top + height});
    dialog.CenterOnParent();
    const ui::Rect placed = dialog.GetWindowRect();
    const int left = std::clamp(placed.left, kFrameRoom / 2, screen.cx - kFrameRoom / 2 - width);
    const int top = std::clamp(placed.top, kCaptionAndPanelRoom / 2,
                               screen.cy - kCaptionAndPanelRoom / 2 - height);
    dialog.Move({left, top, left + width, top + height});
}
}  // namespace

IReportPage::Element HtmlReportPage::FindById(std::string_view id) {
    return document_.FindById(id);
}

IReportPage::Element HtmlReportPage::AppendElement(Element parent, std::string_view tag) {
    return parent ? AsElement(parent)->AppendElement(tag) : nullptr;
}

void HtmlReportPage::SetAttribute(Element element, std::string_view name, std::string_view value) {
    if (element) AsElement(element)->SetAttribute(name, value);
}

void HtmlReportPage::SetText(Element element, std::string_view text) {
    if (element) AsElement(element)->SetText(text);
}

std::string SummaryTemplatePath(const std::string& programFolder) {
    return programFolder + "Resources/Reports/summary.htm";
}

DlgSummaryReport::DlgSummaryReport(SummaryReport& report, std::string templatePath)
    : DlgSummaryReport([&report](IReportPage& page) { report.FillDocument(page); },
                       std::move(templatePath)) {}

DlgSummaryReport::DlgSummaryReport(std::function<void(IReportPage&)> fill, std::string templatePath)
    : fill_(std::move(fill)), templatePath_(std::move(templatePath)) {}

DlgSummaryReport::~DlgSummaryReport() { Destroy(); }

ui::DialogTemplate DlgSummaryReport::Template() {
    ui::DialogTemplate t;
    t.captionId = kStringCaption;
    t.cx = 509;
    t.cy = 434;
    t.style = ui::kStyleCaption | ui::kStyleResizable;
    return t;
}

bool DlgSummaryReport::OnInitDialog() {
    hostWindow = this;
    CenterOnParent();
    FitOnScreen(*this);
    SetText(Localizer::LoadStringUtf8(kStringCaption));
    panel_.SetHostWindow(this);
    panel_.Create(*this, GetClientRect());
    loaded_ = panel_.LoadHtmlFile(templatePath_);
    if (loaded_) {
        HtmlReportPage page(panel_.Document());
        if (fill_) fill_(page);
    }
    LayOut(GetClientRect());
    return true;
}

void DlgSummaryReport::LayOut(const ui::Rect& client) {
    panel_.Panel().Move(client);
    if (layoutStep_) layoutStep_(panel_);
    panel_.Panel().Show(true);
}

void DlgSummaryReport::OnSize(int width, int height) {
    if (!panel_.Panel().IsWindow()) return;
    LayOut(ui::Rect{0, 0, width, height});
}

}  // namespace tessaro
