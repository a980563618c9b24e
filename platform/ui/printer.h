// A printer with its settings, chosen in the print dialog and kept for the next print.
//
// A Printer starts on the system's default printer. ChooseWithDialog shows the print
// dialog from the kept printer and settings and keeps what the user chose. Print runs
// one document: a page callback draws each page in device pixels. A print file turns
// the printer into a PDF writer (tests, batch runs) and the dialog is then not shown.
// User-interface thread only. Failures answer false; nothing is thrown.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/types.h"

namespace platform::ui {

class Graphics;
class Window;

class Printer {
public:
    Printer();
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // Shows the print dialog (pages minPage..maxPage, no "selection" choice) over
    // owner, or over the active window when owner is null. True when the user chose
    // to print; the choice is then kept. False when cancelled: nothing changes. The
    // print-dialog test hook answers instead when one is set. With a print file set
    // no dialog is shown and the answer is true.
    bool ChooseWithDialog(Window* owner, int minPage, int maxPage);

    // Prints into this PDF file from now on (empty: back to the chosen printer).
    void SetOutputFile(const std::string& pdfPath);
    const std::string& OutputFile() const;
    std::string PrinterName() const;

    // Dots per inch, and the whole sheet in device pixels (origin at its corner).
    int Resolution() const;
    Rect PageRect() const;

    // Prints one document of `pages` pages (at least one) named docName; drawPage
    // paints page i (0-based, in order) in device pixels of the whole sheet. False
    // when the printer or file cannot be opened.
    bool Print(const std::string& docName, int pages, const std::function<void(Graphics& g, int page)>& drawPage);

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::ui
