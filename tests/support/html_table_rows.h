// The cell texts of an HTML panel's table, for the tests of filled report pages.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/html/html_dom.h"

namespace tessaro::test {

// Each row's cell texts in document order, the rows of the table's body included unless
// only the table's own rows are asked for.
inline void CollectHtmlTableRows(platform::ui::HtmlElement* e,
                                 std::vector<std::vector<std::string>>& rows,
                                 bool withBody = true) {
    for (const auto& child : e->Children()) {
        if (child->Tag() == "tbody") {
            if (withBody) CollectHtmlTableRows(child.get(), rows);
        } else if (child->Tag() == "tr") {
            rows.emplace_back();
            for (const auto& cell : child->Children())
                if (cell->Tag() == "td") rows.back().push_back(cell->InnerText());
        }
    }
}

// The rows of the table with the id; none when the page has no such table.
inline std::vector<std::vector<std::string>> HtmlTableRows(platform::ui::HtmlDocument& doc,
                                                           const char* table) {
    std::vector<std::vector<std::string>> rows;
    if (platform::ui::HtmlElement* t = doc.FindById(table)) CollectHtmlTableRows(t, rows);
    return rows;
}

// The rows that are the table's own children, the rows of its body left out (a filled
// page's rows after the template's head); none when the page has no such table.
inline std::vector<std::vector<std::string>> HtmlTableOwnRows(platform::ui::HtmlDocument& doc,
                                                              const char* table) {
    std::vector<std::vector<std::string>> rows;
    if (platform::ui::HtmlElement* t = doc.FindById(table)) CollectHtmlTableRows(t, rows, false);
    return rows;
}

}  // namespace tessaro::test
