// The process-wide current user.
#include "auth.h"

namespace Auth {

namespace {
// Keeps one optional user record in a function-local static, which the setter replaces whole.
// Readers get a reference to it, and a record that is no object yields an empty display name.
std::optional<Record>& current() {
    static std::optional<Record> u;
    return u;
}
}  // namespace

const std::optional<Record>& user() {
    return current();
}

void setUser(std::optional<Record> user) {
    current() = std::move(user);
}

QString name() {
    const auto& u = current();
    if (!u || !u->is_object()) return {};
    for (const char* field : {"name", "username"}) {
        const auto it = u->find(field);
        if (it != u->end() && !it->is_null()) return textOf(*it);
    }
    return {};
}

}  // namespace Auth
