// UPI payments: the shop's payee from the settings, the standard payment link for an amount, and
// the QR code that any UPI app scans to pay it.
#pragma once

#include <optional>
#include <vector>

#include <QImage>
#include <QString>

#include "store/record.h"

namespace upi {

// A UPI ID (virtual payment address) of the form name@handle: a name of letters, digits, ".",
// "-" or "_" and a bank handle of letters and digits starting with a letter ("zelmar@okbank").
bool validId(const QString& id);

struct Payee {
    QString id;    // the shop's UPI ID
    QString name;  // the name shown in the customer's app
};

// The payee of the settings `upiId` and `upiName` (the shop name when that is empty); none
// without a valid UPI ID, so that nothing about UPI shows then.
std::optional<Payee> payee(const Record& settings);

// upi://pay?pa=…&pn=…&am=…&cu=INR&tn=… with every value percent-encoded and the amount in
// rupees with two decimals; the note is left out when it is empty.
QString payLink(const Payee& payee, double amount, const QString& note = {});

// The QR code's modules, row by row (true = dark), without a quiet zone.
struct QrCode {
    int size = 0;
    std::vector<bool> modules;
    bool dark(int x, int y) const {
        return modules[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                       static_cast<std::size_t>(x)];
    }
};
// Throws when the text does not fit a QR code.
QrCode qrCode(const QString& text);
// The code as a black-on-white picture, `scale` pixels a module, with the four-module quiet
// zone that scanners need around it.
QImage qrImage(const QrCode& code, int scale);

}  // namespace upi
