// zelmar-shots OUTDIR: makes a demo shop in a temporary folder, then renders each screen of the
// program at 1280 × 720 and at 400 × 800 under the offscreen platform into
// OUTDIR/<scene>-<size>.png.
#include <functional>
#include <iostream>

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include "auth.h"
#include "clock.h"
#include "date_range.h"
#include "offscreen.h"
#include "settings.h"
#include "shell.h"
#include "start.h"

namespace {

struct Size {
    const char* name;
    int width;
    int height;
};
constexpr Size kSizes[] = {{"desktop", 1280, 720}, {"phone", 400, 800}};

struct Scene {
    const char* name;
    std::function<void(QQuickWindow&)> show;  // from the first page of the window
    const char* file = "qrc:/qt/qml/Zelmar/ShopApp.qml";
};

constexpr char kGallery[] = "qrc:/shots/Gallery.qml";

// Lets animations run to their end before the picture is taken.
void settle(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void makeDemoShop(const QString& folder) {
    Start::run(QDir(folder).filePath(QStringLiteral("tillora.db")));
    Record patch = Record::object();
    patch["shopName"] = "ZELMAR Collection";
    Db::saveSettings(patch);
}

}  // namespace

int main(int argc, char** argv) {
    Offscreen::prepare();
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::cerr << "usage: zelmar-shots OUTDIR\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());

    QTemporaryDir data;
    if (!data.isValid()) return 1;
    makeDemoShop(data.path());
    // Pictures of a fixed day, so that the period texts are the same in every run.
    Clock::setForTests(QDateTime(QDate(2025, 3, 5), QTime(16, 7)));

    Record owner = Record::object();
    owner["id"] = -1;
    owner["username"] = "tamsel";
    owner["name"] = "Tamsel";

    const std::vector<Scene> scenes = {
        {"login", [](QQuickWindow&) {}},
        {"lock",
         [owner](QQuickWindow&) {
             Auth::setUser(owner);
             Shell::instance().openLock();
         }},
        {"plain-page", [](QQuickWindow&) { ui::push(QStringLiteral("Sync")); }},
        {"confirm",
         [](QQuickWindow&) {
             ui::confirm(QStringLiteral("Delete this bill?"),
                         QStringLiteral("The bill goes to the recycle bin for 30 days."),
                         [](bool) {});
         }},
        {"toast", [](QQuickWindow&) { ui::toast(QStringLiteral("Added to the cart")); }},
        {"kit", [](QQuickWindow&) {}, kGallery},
        {"date-picker",
         [](QQuickWindow& window) { QMetaObject::invokeMethod(&window, "openPicker"); }, kGallery},
        {"sheet", [](QQuickWindow& window) { QMetaObject::invokeMethod(&window, "openSheet"); },
         kGallery},
    };
    DateRangeBarState range;
    range.setFrom(QDate(2025, 3, 1));
    range.setTo(QDate(2025, 3, 5));

    int failures = 0;
    for (const Size& size : kSizes) {
        for (const Scene& scene : scenes) {
            Auth::setUser(std::nullopt);
            QQmlApplicationEngine engine;
            engine.addImportPath(QStringLiteral("qrc:/qt/qml"));  // where the module's files are
            if (scene.file == kGallery)
                engine.setInitialProperties(
                    {{QStringLiteral("range"), QVariant::fromValue(&range)}});
            engine.load(QUrl(QString::fromLatin1(scene.file)));
            auto* window = engine.rootObjects().isEmpty()
                               ? nullptr
                               : qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
            if (!window) return 1;
            window->resize(size.width, size.height);
            window->show();
            settle(100);
            scene.show(*window);
            settle(900);
            const QString file =
                out.filePath(QStringLiteral("%1-%2.png").arg(scene.name, size.name));
            if (!window->grabWindow().save(file)) {
                std::cerr << "could not write " << file.toStdString() << "\n";
                ++failures;
            } else {
                std::cout << file.toStdString() << "\n";
            }
            window->close();
        }
    }
    return failures == 0 ? 0 : 1;
}
