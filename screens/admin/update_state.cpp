// Update dialog: Updater's download and install with its progress; the dialog is a page of the
// shell, so it covers whatever screen is open and the checker waits for its answer.
#include "admin/update_state.h"

#include <exception>
#include <optional>

#include <qcorosignal.h>
#include <QPointer>

#include "errors.h"
#include "kit/shell.h"
#include "online/update.h"

UpdateState::UpdateState(QObject* parent) : QObject(parent) {}

QString UpdateState::infoText() const {
    return QString::fromStdString(m_info.dump());
}

void UpdateState::setInfoText(const QString& text) {
    setRecord(parseShallow(text.toUtf8()));
}

void UpdateState::setRecord(Record info) {
    m_info = info.is_object() ? std::move(info) : Record::object();
    emit changed();
}

QString UpdateState::versionLine() const {
    return Updater::versionLine(m_info);
}

QString UpdateState::notes() const {
    return textField(m_info, "notes").trimmed();
}

void UpdateState::updateNow() {
    runUpdate();
}

QCoro::Task<> UpdateState::runUpdate() {
    if (m_working) co_return;
    m_working = true;
    m_fraction = -1;
    m_status = QStringLiteral("Downloading the update…");
    emit changed();
    QPointer<UpdateState> self(this);
    Updater::Fraction progress = [self](std::optional<double> done) {
        if (!self) return;
        self->m_fraction = done.value_or(-1);
        emit self->changed();
    };
    QString failure;
    try {
        co_await Updater::installDesktopUpdate(m_info, std::move(progress));
    } catch (const std::exception& e) {
        failure = failureText(e, QStringLiteral("the update could not be installed"));
    }
    // On success the program is ending; only a failure comes back here.
    if (!self) co_return;
    m_working = false;
    m_status = failure.isEmpty() ? QString() : QStringLiteral("Update failed: ") + failure;
    emit changed();
}

void UpdateState::later() {
    if (m_working) return;
    Shell::instance().close(true);
}

namespace {

// Holds the dialog's answer until the waiting coroutine takes it.
class Closed : public QObject {
    Q_OBJECT
public:
    std::optional<bool> later;
signals:
    void given();
};

}  // namespace

namespace ui {

QCoro::Task<bool> showUpdateDialog(Record info) {
    auto* closed = new Closed;
    QPointer<Closed> box(closed);
    const QString text = QString::fromStdString(info.dump());
    push(QStringLiteral("UpdateDialog"), {{QStringLiteral("infoText"), text}},
         [box](const QVariant& value) {
             if (!box) return;
             // "Later" closes with true; Escape, or the window going, counts as "Later" too.
             box->later = !value.isValid() || value.toBool();
             emit box->given();
         });
    if (!closed->later) co_await qCoro(closed, &Closed::given);
    const bool later = closed->later.value_or(true);
    closed->deleteLater();
    co_return later;
}

}  // namespace ui

#include "update_state.moc"
