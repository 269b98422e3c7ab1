// The real ShopApp in a shown window that has the keyboard, for tests that drive it with keys as
// staff would.
#pragma once

#include <QEventLoop>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

// Loads ShopApp into the engine, shows its window and waits until it is active; nullptr when any
// of that failed.
inline QQuickWindow* openShopWindow(QQmlApplicationEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Zelmar/ShopApp.qml")));
    if (engine.rootObjects().size() != 1) return nullptr;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window) return nullptr;
    window->show();
    window->requestActivate();
    return QTest::qWaitForWindowActive(window) ? window : nullptr;
}

// Lets the event loop run for a while, so that page motion ends and queued answers land.
inline void spin(int milliseconds = 30) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Types the text key by key into the window, as a keyboard or a hand scanner does.
inline void typeKeys(QQuickWindow* window, const QString& text) {
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
    spin();
}
