// The real ShopApp in a shown window that has the keyboard, for tests that drive it with keys as
// staff would.
#pragma once

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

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
