// The update dialog's state: which version is offered and what is new, and "Update now" with
// its progress and its failure text; "Later" closes the dialog with true.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "store/record.h"

class UpdateState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The update info of the version file as JSON text, as the checker handed it over.
    Q_PROPERTY(QString infoText READ infoText WRITE setInfoText NOTIFY changed)
    Q_PROPERTY(QString versionLine READ versionLine NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(bool working READ working NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    // The fraction downloaded, 0–1; below 0 while the size is unknown.
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)

public:
    explicit UpdateState(QObject* parent = nullptr);

    QString infoText() const;
    void setInfoText(const QString& text);
    void setRecord(Record info);
    QString versionLine() const;
    QString notes() const;
    bool working() const { return m_working; }
    QString status() const { return m_status; }
    double fraction() const { return m_fraction; }

    Q_INVOKABLE void updateNow();
    QCoro::Task<> runUpdate();
    Q_INVOKABLE void later();

signals:
    void changed();

private:
    Record m_info = Record::object();
    bool m_working = false;
    QString m_status;
    double m_fraction = -1;
};

namespace ui {

// The checker's dialog: opens the update dialog over the screens and answers, when it closes,
// true when the user chose "Later" (or left it any other way).
QCoro::Task<bool> showUpdateDialog(Record info);

}  // namespace ui
