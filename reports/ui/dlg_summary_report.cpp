#include "reports/ui/dlg_summary_report.h"

#include "base/localizer.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {
ui::HtmlElement* AsElement(IReportPage::Element e) { return static_cast<ui::HtmlElement*>(e); }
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
