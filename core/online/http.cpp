// HTTP over QNetworkAccessManager with a transfer time-out, awaited through QCoro.
#include "online/http.h"

#include <memory>

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace Http {

QByteArray Reply::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

QNetworkAccessManager& manager() {
    static QNetworkAccessManager m;
    return m;
}

namespace {

// The set-up that send and download share. The caller owns the reply and has to keep it until the
// transfer is over, since deleting it ends the transfer.
std::unique_ptr<QNetworkReply> start(const Request& request) {
    QNetworkRequest req(request.url);
    for (const auto& [name, value] : request.headers)
        req.setRawHeader(name, value);
    req.setTransferTimeout(static_cast<int>(request.timeout.count()));
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     request.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                             : QNetworkRequest::ManualRedirectPolicy);
    return std::unique_ptr<QNetworkReply>(
        manager().sendCustomRequest(req, request.method, request.body));
}

// 0 stands for "no status": either the headers have not arrived yet, while the transfer runs, or,
// at its end, no HTTP answer came at all.
int statusOf(const QNetworkReply& reply) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

// The reply's outcome; the body is left to the caller.
Reply outcomeOf(const QNetworkReply& reply) {
    Reply out;
    out.status = statusOf(reply);
    if (out.status == 0) {
        const auto error = reply.error();
        out.failure =
            error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError
                ? Reply::Failure::TimedOut
                : Reply::Failure::NoConnection;
        out.errorText = reply.errorString();
        return out;
    }
    for (const auto& pair : reply.rawHeaderPairs())
        out.headers.append({pair.first, pair.second});
    return out;
}

}  // namespace

QCoro::Task<Reply> send(Request request) {
    std::unique_ptr<QNetworkReply> reply = start(request);
    co_await reply.get();
    Reply out = outcomeOf(*reply);
    if (out.reached()) out.body = reply->readAll();
    co_return out;
}

// The sink is held by reference across the wait, so the caller must keep it open and alive until
// the task is done.
QCoro::Task<Reply> download(Request request, QIODevice& sink, Progress progress) {
    std::unique_ptr<QNetworkReply> reply = start(request);
    QNetworkReply* raw = reply.get();
    qint64 received = 0;
    QString sinkError;
    // Runs for each arriving piece and once more at the end. It leaves the body of any status but
    // 200 unread, for the reply, and writes nothing further once the sink has failed.
    const auto drain = [&, raw] {
        if (statusOf(*raw) != 200 || !sinkError.isEmpty() || raw->bytesAvailable() == 0) return;
        const QByteArray piece = raw->readAll();
        // A short write counts as a failure too. The error text is stored before abort(), so that
        // a later drain sees it and stops; the abort also ends the wait below.
        if (sink.write(piece) != piece.size()) {
            sinkError = sink.errorString();
            raw->abort();
            return;
        }
        received += piece.size();
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (progress) progress(received, length.isValid() ? length.toLongLong() : 0);
    };
    QObject::connect(raw, &QNetworkReply::readyRead, raw, drain);
    co_await raw;
    // Takes whatever was still buffered when the transfer finished.
    drain();
    // Checked before outcomeOf, which would see the 200 that arrived before the abort and report
    // the download as reached.
    if (!sinkError.isEmpty()) {
        Reply failed;
        failed.failure = Reply::Failure::NoConnection;
        failed.errorText = sinkError;
        co_return failed;
    }
    Reply out = outcomeOf(*reply);
    if (out.reached() && out.status != 200) out.body = reply->readAll();
    co_return out;
}

}  // namespace Http
