// SummaryReport: the discharge summary of a measurement, as the printable page of the
// report template "summary.htm" and as the ".dis" text file. Both read the same
// sources: the post-processing transect list and the sessions of its entries, the
// catalogue (captions, units, number formats, unit system), the site information and
// the two result texts of the results dialog.
//
// The page is filled through IReportPage, a small view of the loaded document (find by
// id, new child element, attribute, text): values always go in as text, never as markup.
// The text file is built whole in memory (ISO 8859-1, the encoding of every text export
// of the program: characters above U+00FF become "?"), lines separated by CR LF, none
// before the first or after the last; WriteSummaryTextFile writes it and removes what a
// failed write left.
//
// One report per run: construct, set the sources, fill once (a second FillDocument
// appends every row again). The report changes no transect. User-interface thread only;
// the sources are borrowed and outlive the report.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/parameter_catalog.h"
#include "catalogue/site_information.h"
#include "measurement/smba_result.h"
#include "measurement/transect_list.h"

namespace tessaro {

// The loaded report template as the report sees it. Element handles are the page's own
// and stay valid while the page lives; every operation on a null handle does nothing.
class IReportPage {
public:
    using Element = void*;
    // The first element in document order whose "id" is `id`; null for none.
    virtual Element FindById(std::string_view id) = 0;
    // A new element of the tag as the parent's last child; null when the parent is null.
    virtual Element AppendElement(Element parent, std::string_view tag) = 0;
    virtual void SetAttribute(Element element, std::string_view name, std::string_view value) = 0;
    // Replaces the element's content by the text (kept as text, never parsed).
    virtual void SetText(Element element, std::string_view text) = 0;

protected:
    ~IReportPage() = default;
};

// What the report takes from the application besides the transect list.
struct SummaryReportSources {
    TransectList* transects = nullptr;
    const SiteInformation* siteInfo = nullptr;
    // The results dialog's texts (UTF-8, "\r" between lines); empty leaves the page's
    // elements as the template has them.
    std::string compassCalText;
    std::string systemTestText;
    // The loaded loop test's file name (without folder).
    std::string loopFileName;
    // The application's analysed SMBA tests in the order of analysis; their section is
    // hidden when there are none.
    const SmbaResultList* smbaResults = nullptr;
};

class SummaryReport {
public:
    // The ids of the catalogue's transect column list the results table follows.
    static constexpr int kResultColumns = 19;
    // Characters a text-file value keeps (a 260-byte buffer with its terminator).
    static constexpr size_t kMaxValueBytes = 259;

    SummaryReport(ParameterCatalog& catalog, std::string versionText);

    void SetSources(SummaryReportSources sources) { sources_ = std::move(sources); }
    // Today's local time (microseconds since 2000-01-01); tests fix it.
    std::function<int64_t()> localClock;

    // Fills the template's elements and tables; nothing without an included transect.
    void FillDocument(IReportPage& page);
    // The whole ".dis" file, ISO 8859-1. The caller makes sure an entry is included.
    std::string TextFile();

    // Cuts a text longer than 8 + (its count of "," "." "-") characters into pieces of
    // that length joined by a carriage return.
    static std::string WrapCellText(const std::string& text);
    // Whether any entry of the list is included.
    static bool HasIncludedTransect(TransectList* list);

private:
    // The value written with formatDecimals decimals, then in the locale's format with
    // decimals; empty when the locale formatter refuses it (NaN).
    std::string Number(double value, int formatDecimals, int decimals) const;
    std::string LoadString(uint32_t id) const;
    std::string LongDate(int64_t stamp) const;
    std::string ValueAcross(const std::function<std::string(TransectEntry&)>& valueOf,
                            bool mark) const;
    bool SetupText(int32_t id, bool dropRows, std::string& caption, std::string& value) const;
    std::string SetupValueOf(TransectEntry& entry, const SetupEntry* setup, int32_t id) const;
    std::string GaugeHeight(TransectEntry& entry, int32_t id) const;
    std::string SiteText(int32_t key, std::string* label) const;
    std::string MeanStatistic(int32_t id) const;
    double MaximumDepth() const;
    double MaximumSpeed() const;
    std::string ResultCell(TransectEntry& entry, int32_t id, bool text, bool& loopUsed,
                           bool& smbaUsed) const;
    std::string StatisticCell(int kind, int32_t id, bool loopUsed, bool smbaUsed, bool text) const;
    std::string FileNameOf(const TransectEntry& entry) const;
    std::vector<TransectEntry*> Included(bool withSession) const;

    // The page.
    void AddRow(IReportPage& page, IReportPage::Element table, const std::string& label,
                const std::string& value, const char* align);
    void FillMeasurementResults(IReportPage& page, IReportPage::Element table);
    void FillComments(IReportPage& page);
    // The moving-bed test sections. The loop section recomputes the loop test in its
    // standard configuration (Bottom-Track, ENU, no composite tracks), puts the
    // session's setup back and leaves the verdict's flags in the session.
    void FillLoopMethod(IReportPage& page);
    void FillSmbaMethod(IReportPage& page);
    // A row of centred cells.
    IReportPage::Element AppendCells(IReportPage& page, IReportPage::Element table,
                     std::initializer_list<std::string> cells);
    // The one-cell row across the seven columns.
    void AppendNote(IReportPage& page, IReportPage::Element table, const std::string& text);
    // The text file.
    void Line(std::string& out, const std::string& label, const std::string& value) const;
    void WriteLine(std::string& out, int32_t id, uint32_t label = 0) const;
    void WriteStatisticLine(std::string& out, int32_t id) const;
    void WriteMeasurementResults(std::string& out) const;

    ParameterCatalog& catalog_;
    std::string versionText_;
    SummaryReportSources sources_;
    uint16_t siteLayout_ = 0;
};

// Writes the bytes to the path (created anew); on any failed write or close the partial
// file is removed and false returned.
bool WriteSummaryTextFile(const std::string& path, std::string_view bytes);

}  // namespace tessaro
