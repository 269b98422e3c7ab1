// The UPI payment link and its QR code, made with zxing's QR writer.
#include "sales/upi.h"

#include <stdexcept>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <QRegularExpression>
#include <QUrl>

namespace upi {

namespace {

// Turns the shop's settings into something a customer can scan. payee picks and checks the
// receiver, payLink writes the link text, qrCode turns that text into modules and qrImage paints
// them. Each function works on its arguments alone, so the steps can also be used one by one.
QString encoded(const QString& value) {
    // "@" stays as it is: it is allowed in a query, and some UPI apps read the payee's address
    // only in its plain form.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, "@"));
}

}  // namespace

bool validId(const QString& id) {
    // The name needs at least 2 characters and the handle 2 to 64, so "a@okbank" does not pass.
    // The pattern is built once and reused.
    static const QRegularExpression form(
        QStringLiteral("^[A-Za-z0-9._-]{2,256}@[A-Za-z][A-Za-z0-9]{1,63}$"));
    return form.match(id).hasMatch();
}

std::optional<Payee> payee(const Record& settings) {
    const QString id = textField(settings, "upiId").trimmed();
    if (!validId(id)) return std::nullopt;
    QString name = textField(settings, "upiName").trimmed();
    // The shop name may be empty too; payLink then leaves out "pn".
    if (name.isEmpty()) name = textField(settings, "shopName").trimmed();
    return Payee{id, name};
}

QString payLink(const Payee& payee, double amount, const QString& note) {
    QString link = QStringLiteral("upi://pay?pa=") + encoded(payee.id);
    if (!payee.name.isEmpty()) link += QStringLiteral("&pn=") + encoded(payee.name);
    // QString::number writes a decimal point in every locale: 1250.5 becomes "1250.50".
    link += QStringLiteral("&am=") + QString::number(amount, 'f', 2) + QStringLiteral("&cu=INR");
    if (!note.trimmed().isEmpty()) link += QStringLiteral("&tn=") + encoded(note.trimmed());
    return link;
}

QrCode qrCode(const QString& text) {
    // Medium error correction: a slightly smudged thermal print still scans.
    const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                        .setMargin(0)
                                        .setEccLevel(4)
                                        .encode(text.toStdString(), 0, 0);
    // QrCode keeps a single size for both directions, so the matrix must be square.
    if (matrix.width() <= 0 || matrix.width() != matrix.height())
        throw std::runtime_error("upi: the QR writer gave no square code");
    QrCode code;
    code.size = matrix.width();
    code.modules.resize(static_cast<std::size_t>(code.size) * static_cast<std::size_t>(code.size));
    // The index y * size + x must stay the one that QrCode::dark reads.
    for (int y = 0; y < code.size; ++y)
        for (int x = 0; x < code.size; ++x)
            code.modules[static_cast<std::size_t>(y) * static_cast<std::size_t>(code.size) +
                         static_cast<std::size_t>(x)] = matrix.get(x, y);
    return code;
}

QImage qrImage(const QrCode& code, int scale) {
    constexpr int quiet = 4;
    // The quiet zone counts on both sides: 21 modules at scale 4 give (21 + 8) * 4 = 116 pixels.
    const int side = (code.size + 2 * quiet) * scale;
    QImage image(side, side, QImage::Format_Grayscale8);
    // All white first, so only dark modules need painting and the quiet zone is already done.
    image.fill(255);
    for (int y = 0; y < code.size; ++y)
        for (int x = 0; x < code.size; ++x)
            if (code.dark(x, y))
                for (int dy = 0; dy < scale; ++dy) {
                    // Rows are fetched through scanLine because QImage may pad them; in this
                    // format one byte is one pixel.
                    uchar* line = image.scanLine((y + quiet) * scale + dy);
                    for (int dx = 0; dx < scale; ++dx)
                        line[(x + quiet) * scale + dx] = 0;
                }
    return image;
}

}  // namespace upi
