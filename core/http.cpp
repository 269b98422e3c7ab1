// HTTP over QNetworkAccessManager with a transfer time-out, awaited through QCoro.
#include "http.h"

#include <memory>

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace Http {

QByteArray Reply::header(const QByteArray& name) const {
    // Names are compared without regard to case, as HTTP header names are. Of a repeated header
    // the first value wins, and an absent one gives the same empty array as one sent without a
    // value.
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

QNetworkAccessManager& manager() {
    static QNetworkAccessManager m;
    return m;
}

// The request is taken by value so that it lives in the coroutine for as long as the transfer
// runs.
QCoro::Task<Reply> send(Request request) {
    QNetworkRequest req(request.url);
    for (const auto& [name, value] : request.headers)
        req.setRawHeader(name, value);
    req.setTransferTimeout(static_cast<int>(request.timeout.count()));
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     request.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                             : QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(
        manager().sendCustomRequest(req, request.method, request.body));
    co_await reply.get();

    Reply out;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Any HTTP answer has a status, so a 404 or 500 still counts as reached. Without one the error
    // code decides: the transfer time-out aborts the request, which Qt reports as
    // OperationCanceledError, hence both codes mean TimedOut.
    if (!status.isValid()) {
        const auto error = reply->error();
        out.failure =
            error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError
                ? Reply::Failure::TimedOut
                : Reply::Failure::NoConnection;
        co_return out;
    }
    out.status = status.toInt();
    out.body = reply->readAll();
    for (const auto& pair : reply->rawHeaderPairs())
        out.headers.append({pair.first, pair.second});
    co_return out;
}

}  // namespace Http
