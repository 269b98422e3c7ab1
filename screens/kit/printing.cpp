// Printing through QPrinter: the dialog on the UI thread, the pages drawn wherever print runs.
#include "kit/printing.h"

#include <QApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>

#include "kit/dialogs.h"
#include "kit/pdf_pages.h"
#include "kit/shell.h"

namespace printing {

namespace {

PrinterChooser& chooser() {
    static PrinterChooser current = dialogChooser;
    return current;
}

// Office printers print at 600 dpi and more; a page drawn at 300 dpi and scaled up prints just
// as sharp for text this size, at a quarter of the memory. Roll printers (203 dpi) get their own.
constexpr int kMostDotsPerInch = 300;

}  // namespace

void setPrinterChooser(PrinterChooser next) {
    chooser() = next ? std::move(next) : PrinterChooser(dialogChooser);
}

bool dialogChooser(QPrinter& printer) {
    // The print dialog is a desktop dialog: it needs the desktop program's application object.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        ui::toast(QStringLiteral("There is no print dialog on this device."));
        return false;
    }
    QPrintDialog dialog(&printer);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    const dialogs::OverWindow over(dialog);
    return dialog.exec() == QDialog::Accepted;
}

bool prepare(QPrinter& printer, const QByteArray& pdf, const QString& title) {
    const std::vector<QSizeF> sizes = pdfpages::pageSizes(pdf);
    if (sizes.empty()) return false;
    const QSizeF first = sizes.front();
    const bool landscape = first.width() > first.height();
    const QSizeF portrait = landscape ? first.transposed() : first;
    printer.setPageLayout(
        QPageLayout(QPageSize(portrait, QPageSize::Point, QString(), QPageSize::FuzzyMatch),
                    landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    printer.setFullPage(true);
    printer.setDocName(title);
    printer.setFromTo(0, 0);
    return true;
}

bool choose(QPrinter& printer) {
    return chooser()(printer);
}

bool paintPage(QPainter& painter, const QByteArray& pdf, int page, const QRectF& target,
               int dotsPerInch) {
    const int dpi = std::min(dotsPerInch, kMostDotsPerInch);
    const double scale = double(dpi) / std::max(dotsPerInch, 1);
    const QSize pixels = (target.size() * scale).toSize();
    const QImage image = pdfpages::render(pdf, page, pixels);
    if (image.isNull()) return false;
    painter.drawImage(target, image);
    return true;
}

std::optional<QString> print(QPrinter& printer, const QByteArray& pdf) {
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        QSaveFile file(printer.outputFileName());
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
            return QStringLiteral("Could not write ") + printer.outputFileName() +
                   QStringLiteral(": ") + file.errorString();
        return std::nullopt;
    }
    const int pages = int(pdfpages::pageSizes(pdf).size());
    if (pages == 0) return QStringLiteral("The document has no pages.");
    QPainter painter;
    if (!painter.begin(&printer)) return QStringLiteral("The printer could not be started.");
    const int dpi = printer.resolution();
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !printer.newPage()) {
            painter.end();
            return QStringLiteral("The printer stopped after page ") + QString::number(page) +
                   QStringLiteral(".");
        }
        const QRectF target = printer.pageLayout().fullRectPixels(dpi);
        if (!paintPage(painter, pdf, page, target, dpi)) {
            printer.abort();
            painter.end();
            return QStringLiteral("Page ") + QString::number(page + 1) +
                   QStringLiteral(" could not be drawn.");
        }
    }
    painter.end();
    return std::nullopt;
}

}  // namespace printing
