// What the logged-in user may change on which account: the limits the user editor offers and
// Auth::saveUser enforces (the refusals themselves are tested through saveUser).
#include "users/user_rules.h"
#include "auth_support.h"
#include "test_support.h"

using namespace auth_test;
using namespace UserRules;

namespace {

using UserRulesTest = FreshDb;

// What may change, as a word per rule for readable tables.
std::string changes(const Record& user) {
    std::string out;
    if (mayChangeRole(user)) out += "role ";
    if (mayChangeActive(user)) out += "active ";
    if (mayChangePermissions(user)) out += "perms ";
    return out;
}

}  // namespace

TEST_F(UserRulesTest, WhatEachViewerMayChangeOnEachRecord) {
    const Team team = addTeam();
    const Record fresh{{"role", "staff"}, {"active", true}, {"perms", {{"sale", true}}}};
    struct Case {
        const char* viewer;
        std::optional<std::int64_t> viewerId;  // none: the owner
        std::string ownRecord, staffRecord, newUser;
    };
    const std::vector<Case> cases{
        {"owner", std::nullopt, "perms ", "role active perms ", "role active perms "},
        {"admin", team.admin, "perms ", "active perms ", "role active perms "},
        {"staff with users", team.manager, "", "active perms ", "active perms "},
    };
    for (const Case& c : cases) {
        actAs(c.viewerId);
        const Record own = c.viewerId ? storedUser(*c.viewerId) : Auth::ownerUser();
        EXPECT_EQ(changes(own), c.ownRecord) << c.viewer << ", own record";
        EXPECT_EQ(changes(storedUser(team.staff)), c.staffRecord) << c.viewer << ", staff record";
        EXPECT_EQ(changes(fresh), c.newUser) << c.viewer << ", new user";
    }
    actAsOwner();
    EXPECT_EQ(changes(storedUser(team.admin)), "role active perms ");
    Record stored = storedUser(team.admin);
    stored["role"] = "super";
    EXPECT_EQ(changes(stored), "active perms ") << "an owner-level record keeps its role";
}
