// E-mail code calls over HTTP, and the address helpers of the screens that use them.
#include "users/otp.h"

#include <algorithm>

#include <QRegularExpression>
#include <QUrl>

#include "build_settings.h"
#include "online/http.h"
#include "store/db.h"

namespace Otp {

namespace {

// Requests and checks mailed codes by posting JSON to the service, and tests and masks addresses
// for the screens. send() and check() build the body and hand it to _post(), which turns the reply
// into none for success or a message to show. Both clean the address the same way, so a difference
// in case or outer blanks between the two calls does not matter.
std::string cleanAddress(const QString& address) {
    return utf8(address.trimmed().toLower());
}

}  // namespace

// A saved url gets no "/api" added, so it must already hold everything before "/otp/send".
QString _base() {
    const QString saved = textField(Db::syncConfig(), "url");
    if (!saved.isEmpty()) return saved;
    return QString::fromUtf8(BuildSettings::serviceRoot) + QStringLiteral("/api");
}

// Parameters are taken by value so that the coroutine owns them while it waits; references could
// dangle.
QCoro::Task<std::optional<QString>> _post(QString path, Record body,
                                          std::chrono::milliseconds timeout) {
    Http::Request request{
        .url = QUrl(_base() + QLatin1Char('/') + path),
        .headers = {{"Content-Type", "application/json"}},
        .body = QByteArray::fromStdString(body.dump()),
        .timeout = timeout,
    };
    const Http::Reply reply = co_await Http::send(std::move(request));
    if (!reply.reached())
        co_return QStringLiteral(
            "Could not reach the email service. Check the internet connection and try again.");
    const Record answer = parseShallow(reply.body);
    if (answer.is_object()) {
        const auto ok = answer.find("ok");
        // The body decides, not the HTTP status. Without a true ok, a text in error is shown as it
        // came.
        if (ok != answer.end() && *ok == true) co_return std::nullopt;
        const auto error = answer.find("error");
        if (error != answer.end() && error->is_string()) co_return textOf(*error);
    }
    co_return QStringLiteral("The server did not answer properly (") +
        QString::number(reply.status) + QStringLiteral("). Try again.");
}

QCoro::Task<std::optional<QString>> send(QString address, std::chrono::milliseconds timeout) {
    Record body = Record::object();
    body["email"] = cleanAddress(address);
    co_return co_await _post(QStringLiteral("otp/send"), std::move(body), timeout);
}

QCoro::Task<std::optional<QString>> check(QString address, QString code,
                                          std::chrono::milliseconds timeout) {
    Record body = Record::object();
    body["email"] = cleanAddress(address);
    body["code"] = utf8(code.trimmed());
    co_return co_await _post(QStringLiteral("otp/check"), std::move(body), timeout);
}

bool looksLikeEmail(const QString& text) {
    // Local part and domain without blanks or the characters that end an address in a list;
    // the last label of the domain is two or more ASCII letters.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^[^\s@<>",;]+@[^\s@<>",;]+\.[A-Za-z]{2,}$)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(text.trimmed()).hasMatch();
}

QString mask(const QString& address) {
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    // With no @, or nothing in front of it, there is no local part to hide.
    if (at < 1) return address;
    // The limits blur the real length: one to three characters before the @ give two stars, five
    // give four, seven or more give six.
    const qsizetype stars = std::clamp<qsizetype>(at - 1, 2, 6);
    return address.left(1) + QString(stars, QLatin1Char('*')) + address.mid(at);
}

}  // namespace Otp
