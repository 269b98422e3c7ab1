// Requests to outside services (the shop web service, the sheet web app, update files), awaited
// on the UI thread's event loop without blocking it.
#pragma once

#include <chrono>
#include <functional>
#include <utility>

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QUrl>

class QIODevice;
class QNetworkAccessManager;

namespace Http {

struct Request {
    QUrl url;
    QByteArray method = "POST";
    QList<std::pair<QByteArray, QByteArray>> headers{};
    QByteArray body{};
    // Without a byte moving for this long the request gives up, and counts as unreachable.
    // Zero: no limit.
    std::chrono::milliseconds timeout{40000};
    // Off: a redirect comes back as it is (status and Location), for callers that handle it.
    bool followRedirects = true;
};

struct Reply {
    enum class Failure {
        None,          // the service answered (any status)
        NoConnection,  // nothing reachable at the address
        TimedOut,      // reached, but no answer in time
    };
    Failure failure = Failure::None;
    int status = 0;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // The platform's words for a failure (no connection, time-out, a sink that refused bytes).
    QString errorText;

    bool reached() const { return failure == Failure::None; }
    QByteArray header(const QByteArray& name) const;
};

QCoro::Task<Reply> send(Request request);

// Told after each piece of a download: the bytes so far and the announced length, 0 when the
// service did not announce one.
using Progress = std::function<void(qint64 received, qint64 total)>;

// Like send, but the body of a 200 answer goes piece by piece into sink instead of the reply
// (other answers keep their body in the reply). A sink that refuses bytes ends the transfer with
// failure NoConnection and its error text.
QCoro::Task<Reply> download(Request request, QIODevice& sink, Progress progress = {});

// The one network access manager of the process.
QNetworkAccessManager& manager();

}  // namespace Http
