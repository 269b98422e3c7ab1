// zelmar-start-bench [FIXTURE]: the time from the start sequence over the five-year shop to
// the first frame of the login screen, beside the first frame of an empty window in the same
// run. Made by hand rather than with Google Benchmark: every run needs its own engine and
// window, and the figure is a handful of whole starts.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include "app/offscreen.h"
#include "app/start.h"
#include "backup/vault.h"
#include "users/auth.h"

namespace {

using Stopwatch = std::chrono::steady_clock;

double msBetween(Stopwatch::time_point start, Stopwatch::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Shows the window and waits for its first frame; none when it does not come within 30 s.
// The moment is taken when the frame ends, before the swap: the login screen starts its
// first-open work on the swap, and that work comes after the first frame.
std::optional<Stopwatch::time_point> firstFrame(QQuickWindow& window) {
    QEventLoop loop;
    std::optional<Stopwatch::time_point> drawn;
    QObject::connect(&window, &QQuickWindow::afterFrameEnd, &loop, [&] {
        if (!drawn) drawn = Stopwatch::now();
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    window.resize(1280, 720);
    window.show();
    if (!drawn) loop.exec();
    return drawn;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    Offscreen::prepare();
    QGuiApplication app(argc, argv);
    const QString fixture = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                     : QCoreApplication::applicationDirPath() +
                                           QStringLiteral("/bench-data/shop-5y-x1.db");
    if (!QFile::exists(fixture)) {
        std::fprintf(stderr, "zelmar-start-bench: no fixture at %s (zelmar-bench makes it)\n",
                     qPrintable(fixture));
        return 1;
    }
    QTemporaryDir scratch;
    if (!scratch.isValid()) return 1;
    const QString dataFolder = scratch.filePath(QStringLiteral("ZELMAR"));
    // The data folder of the run stays in the scratch folder; the question of the first open
    // is answered, so that the login screen asks nothing.
    Start::steps().dataFolder = [dataFolder] { Vault::start(dataFolder); };

    constexpr int kRuns = 5;
    std::vector<double> starts, sequences, empties;
    for (int run = 0; run < kRuns; ++run) {
        const QString db = scratch.filePath(QStringLiteral("run%1.db").arg(run));
        if (!QFile::copy(fixture, db)) return 1;
        {
            const auto begin = Stopwatch::now();
            Start::run(db);
            sequences.push_back(msBetween(begin, Stopwatch::now()));
            Auth::setUser(std::nullopt);
            QQmlApplicationEngine engine;
            engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
            engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Zelmar/ShopApp.qml")));
            auto* window = engine.rootObjects().isEmpty()
                               ? nullptr
                               : qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
            const auto frame = window ? firstFrame(*window) : std::nullopt;
            if (!frame) return 1;
            starts.push_back(msBetween(begin, *frame));
            window->close();
        }
        {
            const auto begin = Stopwatch::now();
            QQuickWindow empty;
            const auto frame = firstFrame(empty);
            if (!frame) return 1;
            empties.push_back(msBetween(begin, *frame));
        }
        QFile::remove(db);
    }
    const double start = median(starts);
    const double empty = median(empties);
    std::printf("%-34s %14s %16s %7s\n", "figure", "value", "baseline", "ratio");
    std::printf("%-34s %11.0f ms %13.1f ms %7.1f\n", "start to the login's first frame", start,
                empty, start / empty);
    std::printf("%-34s %11.0f ms\n", "of which the start sequence", median(sequences));
    std::printf(
        "start to the login's first frame: the start sequence over %s (database open, data "
        "folder, bin purge) and the window's first frame, vs an empty window's first "
        "frame; medians of %d runs\n",
        qPrintable(QFileInfo(fixture).fileName()), kRuns);
    return 0;
}
