/*
 * Keeps one QPrinter and routes settings, queries and print jobs through it, so what the dialog or
 * a print file changes applies to the next document too. Impl::Get makes that printer on the first
 * call, also from const queries such as PrinterName or PageRect. The stored output file decides
 * whether ChooseWithDialog asks at all, and Print lends its painter to the page callback as a
 * Graphics.
 */
#include "platform/ui/printer.h"

#include <QtGui/QPageLayout>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>

#include "platform/ui/ui_private.h"

namespace platform::ui {

struct Printer::Impl {
    // Made on first use: looking up the system's printers can take a while, and
    // most windows that could print never do.
    std::unique_ptr<QPrinter> made;
    std::string outputFile;

    QPrinter& Get() {
        if (!made) {
            made = std::make_unique<QPrinter>(QPrinter::HighResolution);
            // Full page puts the origin at the corner of the sheet, not of its printable area,
            // which is what PageRect's {0, 0} start relies on.
            made->setFullPage(true);
        }
        return *made;
    }
};

Printer::Printer() : impl_(std::make_unique<Impl>()) {}
Printer::~Printer() = default;

QPrinter* NativePrinter(Printer& printer) { return &printer.impl().Get(); }

bool Printer::ChooseWithDialog(Window* owner, int minPage, int maxPage) {
    if (!impl_->outputFile.empty()) return true;
    if (const PrintDialogHook& hook = CurrentPrintDialogHook()) {
        PrintDialogRequest request;
        request.minPage = minPage;
        request.maxPage = maxPage;
        request.printerName = PrinterName();
        if (!hook(request)) return false;
        // Set through the member, so the file stays: the next call returns true at the top without
        // asking the hook.
        if (!request.outputFile.empty()) SetOutputFile(request.outputFile);
        return true;
    }
    QWidget* parent = owner ? NativeWidget(*owner) : QApplication::activeWindow();
    QPrintDialog dialog(&impl_->Get(), parent);
    dialog.setMinMax(minPage, maxPage);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // The dialog works on the kept printer: accepted settings stay for the next print.
    const ModalInputScope input;
    return dialog.exec() == QDialog::Accepted;
}

void Printer::SetOutputFile(const std::string& pdfPath) {
    impl_->outputFile = pdfPath;
    QPrinter& printer = impl_->Get();
    if (pdfPath.empty()) {
        printer.setOutputFileName(QString());
        printer.setOutputFormat(QPrinter::NativeFormat);
    } else {
        // The format is set explicitly, so the file is a PDF even when its name does not end in
        // .pdf.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(ToQt(pdfPath));
    }
}

const std::string& Printer::OutputFile() const { return impl_->outputFile; }
std::string Printer::PrinterName() const { return FromQt(impl_->Get().printerName()); }
int Printer::Resolution() const { return impl_->Get().resolution(); }

Rect Printer::PageRect() const {
    QPrinter& printer = impl_->Get();
    // A sheet of 8.5 x 11 inches at 600 dpi gives {0, 0, 5100, 6600}.
    const QRect r = printer.pageLayout().fullRectPixels(printer.resolution());
    return {0, 0, r.width(), r.height()};
}

bool Printer::Print(const std::string& docName, int pages, const std::function<void(Graphics& g, int page)>& drawPage) {
    QPrinter& printer = impl_->Get();
    printer.setFullPage(true);
    printer.setDocName(ToQt(docName));
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    for (int i = 0; i < std::max(1, pages); ++i) {
        // begin() has already opened the first page, so newPage() runs only between pages: twice
        // for three pages.
        if (i > 0 && !printer.newPage()) break;
        painter.save();
        PaintWith(&painter, [&](Graphics& g) { drawPage(g, i); });
        painter.restore();
    }
    return painter.end();
}

}  // namespace platform::ui
