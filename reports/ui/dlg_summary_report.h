// DlgSummaryReport: the modal "Discharge Measurement Summary Report" dialog. It loads the
// report template into an HTML panel filling its client area and lets the summary report
// fill the page; the page's own "Default_Print" and "Default_Save" links print it (pages
// cut between table rows) and save its HTML. The panel has no command registry, so no
// other link of the page does anything here. A program may add a step to the layout
// (SetLayoutStep): it runs after the panel was placed over the client area, at opening
// and after every resize, before the panel is shown.
//
// HtmlReportPage is the summary report's view of a loaded document. User-interface
// thread only; the report outlives the dialog.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/html/html_dom.h"
#include "platform/ui/window.h"
#include "reports/summary_report.h"
#include "reports/ui/html_wnd.h"

namespace tessaro {

class HtmlReportPage final : public IReportPage {
public:
    explicit HtmlReportPage(platform::ui::HtmlDocument& document) : document_(document) {}
    Element FindById(std::string_view id) override;
    Element AppendElement(Element parent, std::string_view tag) override;
    void SetAttribute(Element element, std::string_view name, std::string_view value) override;
    void SetText(Element element, std::string_view text) override;

private:
    platform::ui::HtmlDocument& document_;
};

class DlgSummaryReport final : public platform::ui::Dialog, public HtmlWindowHost {
public:
    static constexpr uint32_t kStringCaption = 26168;

    DlgSummaryReport(SummaryReport& report, std::string templatePath);
    // Another report's filling of the loaded page (the stationary program's).
    DlgSummaryReport(std::function<void(IReportPage&)> fill, std::string templatePath);
    ~DlgSummaryReport() override;

    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }
    HtmlWnd& Panel() { return panel_; }
    void SetLayoutStep(std::function<void(HtmlWnd& panel)> step) { layoutStep_ = std::move(step); }
    // Whether the template was loaded (an empty panel otherwise).
    bool Loaded() const { return loaded_; }

protected:
    bool OnInitDialog() override;
    void OnSize(int width, int height) override;

private:
    void LayOut(const platform::ui::Rect& client);

    std::function<void(IReportPage&)> fill_;
    std::string templatePath_;
    HtmlWnd panel_;
    bool loaded_ = false;
    std::function<void(HtmlWnd& panel)> layoutStep_;
};

// "<program folder>Resources/Reports/summary.htm".
std::string SummaryTemplatePath(const std::string& programFolder);

}  // namespace tessaro
