// Helpers for tests of accounts: stored users with known passwords, and logging in as them.
#pragma once

#include <cstdint>
#include <string>

#include "store/db.h"
#include "users/auth.h"

namespace auth_test {

inline const QString ownerPassword = QStringLiteral("zelmar1234");

// Stores a user straight into the store, with the password's digest, and returns its key.
inline std::int64_t addUser(const std::string& username, const QString& password,
                            const std::string& role = "staff", Record extra = Record::object()) {
    Record user = Record::object();
    user["username"] = username;
    user["name"] = "Name of " + username;
    user["role"] = role;
    user["perms"] = Record::object();
    const QString salt = Auth::newSalt();
    user["salt"] = utf8(salt);
    user["hash"] = utf8(Auth::hash(password, salt));
    for (auto it = extra.begin(); it != extra.end(); ++it)
        user[it.key()] = it.value();
    return Db::save(Db::users, user);
}

// One account of every kind a users screen tells apart.
struct Team {
    std::int64_t admin;    // "boss"
    std::int64_t admin2;   // "boss2", disabled
    std::int64_t manager;  // "clerk", a staff user who may manage users
    std::int64_t staff;    // "ravi"
};

inline Team addTeam() {
    Team team{};
    team.admin = addUser("boss", QStringLiteral("p"), "admin");
    team.admin2 = addUser("boss2", QStringLiteral("p"), "admin", {{"active", false}});
    team.manager = addUser("clerk", QStringLiteral("p"), "staff", {{"perms", {{"users", true}}}});
    team.staff = addUser("ravi", QStringLiteral("p"));
    return team;
}

inline Record storedUser(std::int64_t id) {
    return Db::get(Db::users, id).value_or(Record());
}

inline void actAs(std::int64_t id) {
    Auth::setUser(storedUser(id));
}

inline void actAsOwner() {
    Auth::setUser(Auth::ownerUser());
}

// A stored user by key, or the owner when none is given.
inline void actAs(std::optional<std::int64_t> id) {
    if (id)
        actAs(*id);
    else
        actAsOwner();
}

}  // namespace auth_test
