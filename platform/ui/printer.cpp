#include "platform/ui/printer.h"

#include <QtGui/QPageLayout>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>

#include "platform/ui/ui_private.h"

namespace platform::ui {

struct Printer::Impl {
    QPrinter printer{QPrinter::HighResolution};
    std::string outputFile;
};

Printer::Printer() : impl_(std::make_unique<Impl>()) { impl_->printer.setFullPage(true); }
Printer::~Printer() = default;

QPrinter* NativePrinter(Printer& printer) { return &printer.impl().printer; }

bool Printer::ChooseWithDialog(Window* owner, int minPage, int maxPage) {
    if (!impl_->outputFile.empty()) return true;
    if (const PrintDialogHook& hook = CurrentPrintDialogHook()) {
        PrintDialogRequest request;
        request.minPage = minPage;
        request.maxPage = maxPage;
        request.printerName = PrinterName();
        if (!hook(request)) return false;
        if (!request.outputFile.empty()) SetOutputFile(request.outputFile);
        return true;
    }
    QWidget* parent = owner ? NativeWidget(*owner) : QApplication::activeWindow();
    QPrintDialog dialog(&impl_->printer, parent);
    dialog.setMinMax(minPage, maxPage);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // The dialog works on the kept printer: accepted settings stay for the next print.
    return dialog.exec() == QDialog::Accepted;
}

void Printer::SetOutputFile(const std::string& pdfPath) {
    impl_->outputFile = pdfPath;
    if (pdfPath.empty()) {
        impl_->printer.setOutputFileName(QString());
        impl_->printer.setOutputFormat(QPrinter::NativeFormat);
    } else {
        impl_->printer.setOutputFormat(QPrinter::PdfFormat);
        impl_->printer.setOutputFileName(ToQt(pdfPath));
    }
}

const std::string& Printer::OutputFile() const { return impl_->outputFile; }
std::string Printer::PrinterName() const { return FromQt(impl_->printer.printerName()); }
int Printer::Resolution() const { return impl_->printer.resolution(); }

Rect Printer::PageRect() const {
    const QRect r = impl_->printer.pageLayout().fullRectPixels(impl_->printer.resolution());
    return {0, 0, r.width(), r.height()};
}

bool Printer::Print(const std::string& docName, int pages, const std::function<void(Graphics& g, int page)>& drawPage) {
    QPrinter& printer = impl_->printer;
    printer.setFullPage(true);
    printer.setDocName(ToQt(docName));
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    for (int i = 0; i < std::max(1, pages); ++i) {
        if (i > 0 && !printer.newPage()) break;
        painter.save();
        PaintWith(&painter, [&](Graphics& g) { drawPage(g, i); });
        painter.restore();
    }
    return painter.end();
}

}  // namespace platform::ui
