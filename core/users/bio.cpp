// The fingerprint prompt in use, and the desktop stand-in that never offers one.
#include "users/bio.h"

namespace Bio {

namespace {

class NoPrompt final : public Prompt {
public:
    std::optional<QString> label() const override { return std::nullopt; }
    QCoro::Task<bool> ask(QString) override { co_return false; }
};

std::unique_ptr<Prompt>& installed() {
    static std::unique_ptr<Prompt> prompt = std::make_unique<NoPrompt>();
    return prompt;
}

}  // namespace

QCoro::Task<bool> ask(QString reason) {
    co_return co_await installed()->ask(std::move(reason));
}

std::optional<QString> label() {
    return installed()->label();
}

void setPrompt(std::unique_ptr<Prompt> prompt) {
    installed() = prompt ? std::move(prompt) : std::make_unique<NoPrompt>();
}

}  // namespace Bio
