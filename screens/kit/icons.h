// The program's own line icons, drawn as small SVG images in the colour a screen asks for.
#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QString>

class Icons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit Icons(QObject* parent = nullptr) : QObject(parent) {}

    // An image address of the named icon in the colour; "" for a name the set does not have.
    Q_INVOKABLE QString source(const QString& name, const QColor& color) const;
};
