// A confirm dialog's answer as a coroutine result, and Vault's prompts over it.
#include "kit/screen_prompts.h"

#include <optional>

#include <qcorosignal.h>

#include "kit/shell.h"

namespace {

// Holds the answer until the waiting coroutine takes it; the shell may answer at once.
class Answer : public QObject {
    Q_OBJECT
public:
    std::optional<bool> value;
signals:
    void given();
};

}  // namespace

namespace ui {

QCoro::Task<bool> ask(QString title, QString message) {
    auto* answer = new Answer;
    QPointer<Answer> box(answer);
    confirm(title, message, [box](bool yes) {
        if (!box) return;
        box->value = yes;
        emit box->given();
    });
    if (!answer->value) co_await qCoro(answer, &Answer::given);
    const bool yes = answer->value.value_or(false);
    answer->deleteLater();
    co_return yes;
}

QCoro::Task<bool> ScreenPrompts::ask(QString title, QString text) {
    co_return co_await ui::ask(std::move(title), std::move(text));
}

void ScreenPrompts::show(QString note) {
    if (alive()) toast(note);
}

}  // namespace ui

#include "screen_prompts.moc"
