// ZELMAR: one running copy, the start sequence, then the shop's window until it closes.
#include <cstdio>
#include <exception>

#include <QApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include "app/start.h"

#ifdef _WIN32
#include <QAbstractNativeEventFilter>

#include "win32/win32_host.h"
#else
#include "single_instance.h"
#endif

namespace {

void bringToFront(QQuickWindow* window) {
    if (window->visibility() == QWindow::Minimized) window->showNormal();
    window->show();
    window->raise();
    window->requestActivate();
}

#ifdef _WIN32
// Re-applies the title-bar theme when the desktop's colours change.
class ThemeWatch : public QAbstractNativeEventFilter {
public:
    explicit ThemeWatch(QQuickWindow* window) : m_window(window) {}
    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
        if (win32::isThemeChange(message))
            win32::applyTitleBarTheme(reinterpret_cast<void*>(m_window->winId()));
        return false;
    }

private:
    QQuickWindow* m_window;
};
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    if (!win32::claimSingleInstance()) return 0;
    win32::attachConsole();
    win32::ComApartment com;
#endif
    // Command-line arguments are passed on to Qt and otherwise ignored. A widgets application,
    // so that printing and saving get the platform's own print and Save As dialogs.
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // The program speaks English (United States), whatever the system's language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

#ifndef _WIN32
    SingleInstance single(SingleInstance::defaultName());
    if (!single.claim()) return 0;
    bool raiseWhenShown = false;
    QObject::connect(&single, &SingleInstance::raiseRequested, [&] { raiseWhenShown = true; });
#endif

    // The window draws the login screen while the database opens; a login waits for it. A start
    // that fails ends the program, as it always has, with the reason on the console.
    Start::begin({}, [](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ZELMAR could not start: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "ZELMAR could not start\n");
        }
        QCoreApplication::exit(1);
    });

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));  // where the module's files are
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Zelmar/ShopApp.qml")));
    auto* window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window) return 1;

    // Logical coordinates: Qt scales them by the monitor's DPI.
    window->setTitle(QStringLiteral("ZELMAR"));
    window->setPosition(10, 10);
    window->resize(1280, 720);
    window->show();

#ifdef _WIN32
    win32::applyTitleBarTheme(reinterpret_cast<void*>(window->winId()));
    ThemeWatch themeWatch(window);
    app.installNativeEventFilter(&themeWatch);
#else
    QObject::disconnect(&single, &SingleInstance::raiseRequested, nullptr, nullptr);
    QObject::connect(&single, &SingleInstance::raiseRequested, window,
                     [window] { bringToFront(window); });
    if (raiseWhenShown) bringToFront(window);
#endif
    return app.exec();
}
