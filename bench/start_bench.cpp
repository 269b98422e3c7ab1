// zelmar-start-bench [FIXTURE...]: the time from the start of the program over a shop to the
// first frame of the login screen, while the database opens behind it, and from the login (after
// the login screen sat as while a password is typed) to the home screen's first frame and to the
// next, the first that draws it, and the same for a second login after a logout, each beside the
// first frame of an empty window in the same run; and how long the login was held meanwhile.
// Made by hand rather than with Google Benchmark: every run needs its own engine and window, and
// the figure is a handful of whole starts. Without arguments it starts over the five-year shop
// and the small one, so that the first frame shows whatever the file size.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include "app/offscreen.h"
#include "app/start.h"
#include "as_owner.h"
#include "backup/vault.h"
#include "kit/shell.h"
#include "users/auth.h"

namespace {

using Stopwatch = std::chrono::steady_clock;

// How long the login screen sits, once the store is open, before the login (see typing).
constexpr int kTyping = 1500;

double msBetween(Stopwatch::time_point start, Stopwatch::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Processor time of the calling thread, in ms: on a shared machine the wall time of one frame
// also holds the moments another process had the core.
double threadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The fixture's photos are text of a photo's length behind a JPEG header, not pictures: every
// decode fails, and the decoder and the image element would say so for every card.
void quietFixturePhotos() {
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio.jpeg=false"));
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (!text.contains(QLatin1String("Failed to get image from provider: image://photo/")))
                previous(type, context, text);
        });
}

// Waits for the window's next frame after `change` (none when it does not come within 30 s).
// The moment is taken when the frame ends, before the swap: the login screen starts its
// first-open work on the swap, and that work comes after the first frame.
template <typename Change>
std::optional<Stopwatch::time_point> nextFrame(QQuickWindow& window, Change change) {
    QEventLoop loop;
    std::optional<Stopwatch::time_point> drawn;
    const auto connection = QObject::connect(&window, &QQuickWindow::afterFrameEnd, &loop, [&] {
        if (!drawn) drawn = Stopwatch::now();
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    change();
    window.update();
    if (!drawn) loop.exec();
    QObject::disconnect(connection);
    return drawn;
}

std::optional<Stopwatch::time_point> firstFrame(QQuickWindow& window) {
    return nextFrame(window, [&] {
        window.resize(1280, 720);
        window.show();
    });
}

// Waits until the database opened behind the window is ready; false after 60 s.
bool waitForStore() {
    if (Start::opening().ready()) return true;
    QEventLoop loop;
    QObject::connect(&Start::opening(), &Start::Opening::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return Start::opening().ready();
}

// The data folder's first-open question answered in the copy, as on every start but the first:
// the login screen then asks nothing and writes no copy of the shop while the home screen opens.
bool answerFirstOpen(const QString& db) {
    QFile file(db);
    return file.open(QIODevice::Append) &&
           file.write(
               "{\"key\":\"vault\",\"store\":\"meta\",\"value\":{\"on\":false,"
               "\"asked\":true}}\n") > 0;
}

// The login screen as it sits while a person types the user ID and password: the event loop runs
// and the window draws what it is asked to, for the time given. Gives the longest the loop was
// held meanwhile (a 1 ms timer's longest gap, less its 1 ms), which is how long a key typed then
// could have waited: the work done behind the login shows here.
double typing(int ms) {
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    auto last = Stopwatch::now();
    double longest = 0;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const auto now = Stopwatch::now();
        longest = std::max(longest, msBetween(last, now) - 1);
        last = now;
    });
    tick.start();
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return longest;
}

struct Starts {
    std::vector<double> login, ready, held, home, homeThread, drawn, again;
};

// One start over the file: the window shows the login while the store opens, and once it is
// open the owner goes home.
bool startOnce(const QString& db, Starts& into) {
    const auto begin = Stopwatch::now();
    bool failed = false;
    Start::begin(db, [&](std::exception_ptr) { failed = true; });
    Auth::setUser(std::nullopt);
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Zelmar/ShopApp.qml")));
    auto* window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    const auto frame = window ? firstFrame(*window) : std::nullopt;
    if (!frame || !waitForStore() || failed) return false;
    into.login.push_back(msBetween(begin, *frame));
    into.ready.push_back(msBetween(begin, Stopwatch::now()));
    // Nobody logs in the moment the shop's file is open: a user ID and a password take a second
    // or two to type, and the login screen waits meanwhile.
    into.held.push_back(typing(kTyping));
    // What a login does once the password passed: the home screen in place of the login.
    bench::asOwner();
    const auto login = Stopwatch::now();
    const double loginThread = threadMs();
    const auto home =
        nextFrame(*window, [] { Shell::instance().replace(QStringLiteral("HomeScreen"), {}); });
    if (!home) return false;
    into.home.push_back(msBetween(login, *home));
    into.homeThread.push_back(threadMs() - loginThread);
    // The page comes in fading from transparent: its first frame makes and lays it out, and the
    // next one is the first to draw it, faint.
    const auto next = nextFrame(*window, [] {});
    if (!next) return false;
    into.drawn.push_back(msBetween(login, *next));
    // A logout, the login screen a while, and the owner again: the second login of the day.
    typing(500);
    Auth::setUser(std::nullopt);
    Shell::instance().resetTo(QStringLiteral("LoginScreen"),
                              {{QStringLiteral("firstOpen"), false}});
    into.held.push_back(typing(kTyping));
    bench::asOwner();
    const auto again = Stopwatch::now();
    const auto back =
        nextFrame(*window, [] { Shell::instance().replace(QStringLiteral("HomeScreen"), {}); });
    if (!back) return false;
    into.again.push_back(msBetween(again, *back));
    window->close();
    Auth::setUser(std::nullopt);
    return true;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    Offscreen::prepare();
    QGuiApplication app(argc, argv);
    quietFixturePhotos();
    QStringList fixtures;
    for (int i = 1; i < argc; ++i)
        fixtures.push_back(QString::fromLocal8Bit(argv[i]));
    if (fixtures.isEmpty())
        for (const char* name : {"shop-5y-x1.db", "shop-5y-x0.01.db"})
            fixtures.push_back(QCoreApplication::applicationDirPath() +
                               QStringLiteral("/bench-data/") + QString::fromLatin1(name));
    for (const QString& fixture : fixtures)
        if (!QFile::exists(fixture)) {
            std::fprintf(stderr, "zelmar-start-bench: no fixture at %s (zelmar-bench makes it)\n",
                         qPrintable(fixture));
            return 1;
        }
    QTemporaryDir scratch;
    if (!scratch.isValid()) return 1;
    const QString dataFolder = scratch.filePath(QStringLiteral("ZELMAR"));
    // The data folder of the run stays in the scratch folder.
    Start::steps().dataFolder = [dataFolder] { Vault::start(dataFolder); };

    constexpr int kRuns = 5;
    std::printf("%-44s %10s %16s %7s\n", "figure", "value", "baseline", "ratio");
    for (const QString& fixture : fixtures) {
        Starts starts;
        std::vector<double> empties;
        for (int run = 0; run < kRuns; ++run) {
            const QString db = scratch.filePath(QStringLiteral("run%1.db").arg(run));
            if (!QFile::copy(fixture, db) || !answerFirstOpen(db)) return 1;
            if (!startOnce(db, starts)) return 1;
            {
                const auto begin = Stopwatch::now();
                QQuickWindow empty;
                const auto frame = firstFrame(empty);
                if (!frame) return 1;
                empties.push_back(msBetween(begin, *frame));
            }
            QFile::remove(db);
        }
        const double empty = median(empties);
        const QString name = QFileInfo(fixture).fileName();
        const double mb = static_cast<double>(QFileInfo(fixture).size()) / 1e6;
        std::printf("%s (%.1f MB):\n", qPrintable(name), mb);
        std::printf("%-44s %7.0f ms %13.1f ms %7.1f\n", "  start to the login's first frame",
                    median(starts.login), empty, median(starts.login) / empty);
        std::printf("%-44s %7.0f ms\n", "  start to the store open and started",
                    median(starts.ready));
        std::printf("%-44s %7.1f ms %13.1f ms %7.1f\n", "  login to the home screen's first frame",
                    median(starts.home), empty, median(starts.home) / empty);
        std::printf("%-44s %7.1f ms\n", "  the same, the UI thread's processor time",
                    median(starts.homeThread));
        std::printf("%-44s %7.1f ms\n", "  the login's longest wait, either login (a key)",
                    *std::max_element(starts.held.begin(), starts.held.end()));
        std::printf("%-44s %7.1f ms %13.1f ms %7.1f\n",
                    "  the same, the first start of the process", starts.home.front(),
                    empties.front(), starts.home.front() / empties.front());
        std::printf("%-44s %7.1f ms\n", "  the same, the UI thread's processor time",
                    starts.homeThread.front());
        std::printf("%-44s %7.1f ms %13.1f ms %7.1f\n",
                    "  a second login after a logout, its frame", median(starts.again), empty,
                    median(starts.again) / empty);
        std::printf("%-44s %7.1f ms %13.1f ms %7.1f\n", "  login to the frame that first draws it",
                    median(starts.drawn), empty, median(starts.drawn) / empty);
        std::printf("%-44s %7.1f ms %13.1f ms %7.1f\n",
                    "  the same, the first start of the process", starts.drawn.front(),
                    empties.front(), starts.drawn.front() / empties.front());
    }
    std::printf(
        "start to the login's first frame: the window and its login screen while the database "
        "opens on a worker thread (then the data folder, bin purge and sync start); login to "
        "home: after the login sat %.1f s with the store open, as while a password is typed, the "
        "home screen in place of the login for the owner, photos still decoding; vs an empty "
        "window's first frame; medians of %d runs (the first start of the process beside the "
        "first empty window); the longest wait: the most of all runs\n",
        kTyping / 1000.0, kRuns);
    return 0;
}
