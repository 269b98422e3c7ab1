// Bio: the platform's fingerprint prompt. This desktop program has none, so by default it offers
// no fingerprint kind and every prompt answers false without showing anything.
#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QString>

namespace Bio {

class Prompt {
public:
    virtual ~Prompt() = default;
    // The name of the fingerprint kind the platform offers, or none.
    virtual std::optional<QString> label() const = 0;
    // True only after a successful check.
    virtual QCoro::Task<bool> ask(QString reason) = 0;
};

// Shows the prompt with the reason text.
QCoro::Task<bool> ask(QString reason);
std::optional<QString> label();

// Platforms with a prompt, and tests, install theirs; none puts back the desktop one.
void setPrompt(std::unique_ptr<Prompt> prompt);

}  // namespace Bio
