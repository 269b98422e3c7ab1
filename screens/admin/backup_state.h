// The backup screen's state: the data folder switch and its line, the Google Sheet address and
// secret, the file backup, and the action runner that every button goes through (busy, the
// Sheet fields saved first, the action, then its success text or "Problem: " and the error).
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QTimer>

#include "backup/backup.h"

class BackupState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool folderOn READ folderOn NOTIFY changed)
    Q_PROPERTY(QString folderLine READ folderLine NOTIFY changed)
    Q_PROPERTY(bool showRestore READ showRestore CONSTANT)
    Q_PROPERTY(QString lastBackupLine READ lastBackupLine NOTIFY changed)
    Q_PROPERTY(QString sheetUrl READ sheetUrl WRITE setSheetUrl NOTIFY fieldsChanged)
    Q_PROPERTY(QString sheetSecret READ sheetSecret WRITE setSheetSecret NOTIFY fieldsChanged)
    Q_PROPERTY(QString helpSteps READ helpSteps CONSTANT)

public:
    // The Sheet fields start from the settings sheetUrl and sheetSecret.
    explicit BackupState(QObject* parent = nullptr);

    bool busy() const { return m_busy; }
    // How far a restore has come, 0 to 1, while its size is known; -1 otherwise.
    double progress() const { return m_progress; }
    bool folderOn() const;
    QString folderLine() const;
    // Only admins and the owner restore.
    bool showRestore() const;
    QString lastBackupLine() const;
    QString sheetUrl() const { return m_sheetUrl; }
    void setSheetUrl(const QString& text);
    QString sheetSecret() const { return m_sheetSecret; }
    void setSheetSecret(const QString& text);
    QString helpSteps() const;

    using Action = std::function<QCoro::Task<>()>;
    // Busy; the Sheet fields into the settings, trimmed; the action; its success text or
    // "Problem: " + the error; not busy.
    QCoro::Task<> run(Action action, QString success);

    Q_INVOKABLE void setFolder(bool on);
    QCoro::Task<> runSetFolder(bool on);
    Q_INVOKABLE void saveNow();
    Q_INVOKABLE void restoreFolder();
    QCoro::Task<> runRestoreFolder();
    Q_INVOKABLE void backUpNow();
    Q_INVOKABLE void restoreSheet();
    QCoro::Task<> runRestoreSheet();
    Q_INVOKABLE void copyScript();
    Q_INVOKABLE void saveToFile();
    Q_INVOKABLE void restoreFile();
    // After the file pick: the question, then the restore.
    QCoro::Task<> runRestoreFile(QString path);

signals:
    void changed();
    void fieldsChanged();
    void progressChanged();

private:
    void setBusy(bool busy);
    // A sink for a restore's progress, told on worker threads and read here on a timer.
    Db::Progress progressSink();
    void readProgress();

    bool m_busy = false;
    double m_progress = -1;
    std::shared_ptr<std::atomic<int>> m_permille = std::make_shared<std::atomic<int>>(-1);
    QTimer m_progressTimer;
    QString m_sheetUrl;
    QString m_sheetSecret;
};
