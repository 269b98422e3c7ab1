// Requests to outside services (the shop web service, the sheet web app, update files), awaited
// on the UI thread's event loop without blocking it.
#pragma once

#include <chrono>
#include <utility>

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QUrl>

class QNetworkAccessManager;

namespace Http {

struct Request {
    QUrl url;
    QByteArray method = "POST";
    QList<std::pair<QByteArray, QByteArray>> headers{};
    QByteArray body{};
    // Without a byte moving for this long the request gives up, and counts as unreachable.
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

    bool reached() const { return failure == Failure::None; }
    QByteArray header(const QByteArray& name) const;
};

QCoro::Task<Reply> send(Request request);

// The one network access manager of the process.
QNetworkAccessManager& manager();

}  // namespace Http
