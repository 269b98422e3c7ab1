// Questions and notes that core steps ask through a screen: a yes/no question through the
// shell's confirm dialog, a note as a toast, and whether the screen still shows.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include "backup/vault.h"

namespace ui {

// Waits for the confirm dialog's answer; "No" at once when no window shows.
QCoro::Task<bool> ask(QString title, QString message);

// Vault's prompts over a screen's state object: alive while that object exists.
class ScreenPrompts : public Vault::Prompts {
public:
    explicit ScreenPrompts(QObject* screen) : m_screen(screen) {}
    bool alive() const override { return !m_screen.isNull(); }
    QCoro::Task<bool> ask(QString title, QString text) override;
    void show(QString note) override;

private:
    QPointer<QObject> m_screen;
};

}  // namespace ui
