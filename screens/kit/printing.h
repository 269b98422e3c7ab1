// Printing a finished PDF: the platform's print dialog picks the printer, and the pages go to it
// at the paper size of the document.
#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>

class QPainter;
class QPrinter;
class QRectF;

namespace printing {

// Asks the user for a printer, with the printer set up for the document's paper beforehand;
// false when the user cancels. The desktop's print dialog unless a test put its own in place.
using PrinterChooser = std::function<bool(QPrinter& printer)>;
void setPrinterChooser(PrinterChooser chooser);
// The platform's print dialog, the chooser when no other is set; without a desktop window it
// cannot show, and says so.
bool dialogChooser(QPrinter& printer);

// Prepares the printer for the PDF: its first page's size as the paper, no margins, the title
// as the job's name. False when the bytes are not a PDF with pages.
bool prepare(QPrinter& printer, const QByteArray& pdf, const QString& title);
// Asks for the printer (on the UI thread). False when the user cancelled.
bool choose(QPrinter& printer);
// Sends every page to the chosen printer; a printer that writes a PDF file gets the document's
// own bytes, so the file reads exactly like the one saved. Safe on a worker thread. The message
// when it could not print.
std::optional<QString> print(QPrinter& printer, const QByteArray& pdf);

// Draws one page into the rectangle at the painter's resolution, as printing does.
bool paintPage(QPainter& painter, const QByteArray& pdf, int page, const QRectF& target,
               int dotsPerInch);

}  // namespace printing
