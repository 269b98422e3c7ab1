// Catches every warning Qt prints while it lives (QML binding and assignment warnings among
// them), so that a screen test fails on one printed at run time, not only at load.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class QmlWarnings {
public:
    QmlWarnings() : m_previous(qInstallMessageHandler(&QmlWarnings::collect)) { list().clear(); }
    ~QmlWarnings() { qInstallMessageHandler(m_previous); }
    QmlWarnings(const QmlWarnings&) = delete;
    QmlWarnings& operator=(const QmlWarnings&) = delete;

    // What was printed so far, one message a line; empty when all went quiet.
    static QString text() { return list().join(QLatin1Char('\n')); }
    static void add(const QString& message) { list().append(message); }
    static void clear() { list().clear(); }

private:
    static QStringList& list() {
        static QStringList messages;
        return messages;
    }
    static void collect(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg && type != QtInfoMsg) list().append(message);
    }

    QtMessageHandler m_previous;
};
