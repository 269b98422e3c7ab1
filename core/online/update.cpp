// The update check, the offer of one dialog per build, and the installer's download and start.
#include "online/update.h"

#include <chrono>
#include <memory>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include "build_settings.h"
#include "clock.h"
#include "errors.h"
#include "online/http.h"

namespace Updater {

namespace {

// Looks for a newer desktop build on the shop web service, offers it through a dialog and installs
// it after a digest check. A timer set up by watch() runs _check(), which asks latest() for the
// version file and hands the result to the dialog. The checker's memory lives in one State that
// these functions reach through st(). installDesktopUpdate() takes the record that latest()
// returned, because it reads the digest from it. Nothing here calls it, so the download starts
// only when other code asks for it.
constexpr const char* installerName = "ZELMAR-Setup.exe";
// In milliseconds: 1800 * 1000 = 1,800,000, which is 30 minutes.
constexpr int checkEveryMs = 1800 * 1000;
constexpr int firstCheckMs = 2000;

struct State {
    Environment environment = defaultEnvironment();
    std::unique_ptr<QTimer> timer;
    bool showing = false;
    QString dismissed;
};

// The state is built on first use and stays at one address until the process ends, so a reference
// to it stays valid across a co_await, even when setEnvironment() replaces its contents meanwhile.
State& st() {
    static State s;
    return s;
}

// Gives the digest as 64 lowercase hex digits, or an empty string when the file can't be opened.
// The caller compares text with text, so the letter case matters.
QString sha256Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace

Environment defaultEnvironment() {
    return {QString::fromUtf8(BuildSettings::serviceRoot),
            QStandardPaths::writableLocation(QStandardPaths::TempLocation),
            [](const QString& program, const QStringList& arguments) {
                return QProcess::startDetached(program, arguments);
            },
            [](int code) { QCoreApplication::exit(code); }};
}

void setEnvironment(Environment environment) {
    // Assigning a fresh State destroys the old timer, which cancels its pending checks. It has to
    // come before the next line, or it would put the default environment back.
    st() = State{};
    st().environment = std::move(environment);
}

QCoro::Task<std::optional<Record>> latest() {
    // The time in milliseconds makes each address different, so a cache on the way can't answer
    // with an old version file.
    const QUrl url(st().environment.serviceRoot + QStringLiteral("/version.json?t=") +
                   QString::number(Clock::now().toMSecsSinceEpoch()));
    Http::Request request{.url = url, .timeout = std::chrono::milliseconds(15000)};
    request.method = QByteArrayLiteral("GET");
    const Http::Reply reply = co_await Http::send(std::move(request));
    if (!reply.reached() || reply.status != 200) co_return std::nullopt;
    Record info = parseShallow(reply.body);
    if (!info.is_object()) co_return std::nullopt;
    // A missing or unusable build number counts as 0.
    const auto build = wholeNumber(info.value("build", Record(0))).value_or(0);
    const auto digest = info.find("winSha256");
    if (build <= BuildSettings::build || digest == info.end() || !digest->is_string())
        co_return std::nullopt;
    // The key names the offered build, for example "desktop 42". _check() compares it with the
    // dismissed one, so a put-off build stays quiet while a later one is offered again.
    info["key"] = "desktop " + std::to_string(build);
    co_return info;
}

QString versionText(const Record& info) {
    const auto version = info.find("version");
    if (version != info.end() && version->is_string()) return textOf(*version);
    return QStringLiteral("1.0.") +
           QString::number(wholeNumber(info.value("build", Record(0))).value_or(0));
}

QString versionLine(const Record& info) {
    return QStringLiteral("Version %1 (you have %2)")
        .arg(versionText(info), QString::fromUtf8(BuildSettings::version));
}

void watch(QObject* navigator, Dialog dialog) {
    State& s = st();
    // Becomes null when the navigator is destroyed, so a check that fires afterwards ends without
    // touching it.
    const QPointer<QObject> guarded(navigator);
    // Replacing the pointer destroys the timer of an earlier watch, so only one series of checks
    // runs at a time.
    s.timer = std::make_unique<QTimer>();
    s.timer->setInterval(checkEveryMs);
    QObject::connect(s.timer.get(), &QTimer::timeout,
                     [guarded, dialog] { _check(guarded, dialog); });
    s.timer->start();
    // The timer is the context: a later watch cancels this first check along with the timer.
    QTimer::singleShot(firstCheckMs, s.timer.get(), [guarded, dialog] { _check(guarded, dialog); });
}

// The parameters are taken by value so that they live in the coroutine itself: the timer and the
// lambda that started it may be gone before the reply or the user's answer arrives.
QCoro::Task<> _check(QPointer<QObject> navigator, Dialog dialog) {
    State& s = st();
    if (s.showing || !navigator) co_return;
    const auto info = co_await latest();
    if (!info || textField(*info, "key") == s.dismissed) co_return;
    // Tested again because the wait for the service gives control back to the event loop: another
    // check may have opened the dialog, or the navigator may have gone.
    if (s.showing || !navigator) co_return;
    s.showing = true;
    bool later = false;
    try {
        later = co_await dialog(*info);
    } catch (...) {
        // Without this reset a dialog that failed once would block the offers of all later checks
        // until the state is replaced.
        s.showing = false;
        throw;
    }
    // Kept in memory only, so the same build is offered again after a restart.
    if (later) s.dismissed = textField(*info, "key");
    s.showing = false;
}

QString installerPath() {
    return st().environment.tempFolder + QLatin1Char('/') + QLatin1String(installerName);
}

QCoro::Task<> installDesktopUpdate(Record info, Fraction progress) {
    // A copy, so the download and the start use the same environment even if it is replaced during
    // the wait.
    const Environment environment = st().environment;
    // Lowered to match the lowercase hex of sha256Of().
    const QString expected = textField(info, "winSha256").toLower();
    const QString path = installerPath();
    {
        QFile file(path);
        // Truncate drops what an earlier, perhaps longer, download left behind, which would
        // otherwise spoil the digest.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw UserError(QStringLiteral("could not write %1: %2").arg(path, file.errorString()));
        const QUrl url(environment.serviceRoot + QStringLiteral("/download/") +
                       QLatin1String(installerName));
        // The download itself has no time limit: a slow line still gets there.
        Http::Request request{.url = url, .timeout = std::chrono::milliseconds(0)};
        request.method = QByteArrayLiteral("GET");
        // A local, not a temporary in the co_await expression: GCC 12 destroys such temporaries
        // twice when the awaited task throws.
        Http::Progress onProgress = [&progress](qint64 received, qint64 total) {
            if (!progress) return;
            // With 25 of 100 bytes received this reports 0.25. A total of 0 or less means the size
            // is unknown, and testing it first avoids dividing by it.
            progress(total > 0 ? std::optional<double>(static_cast<double>(received) /
                                                       static_cast<double>(total))
                               : std::nullopt);
        };
        const Http::Reply reply =
            co_await Http::download(std::move(request), file, std::move(onProgress));
        // Closing writes out buffered bytes before the digest is read, and releases the file,
        // which Windows would not start while it is open for writing.
        file.close();
        if (!reply.reached()) throw UserError(reply.errorText);
        if (reply.status != 200)
            throw UserError(QStringLiteral("download failed (code %1)").arg(reply.status));
    }
    if (sha256Of(path) != expected) {
        QFile::remove(path);
        throw UserError(QStringLiteral("the downloaded file was damaged, please try again"));
    }
    if (!environment.startDetached(path, {QStringLiteral("/SILENT")}))
        throw UserError(QStringLiteral("could not start the installer"));
    // Reached only when the installer has started; a failed start throws above and leaves the
    // program running.
    environment.exit(0);
}

}  // namespace Updater
