// What the users list and the user editor show and enable for each kind of viewer, and the
// editor's copy.
#include "users/user_rules.h"
#include "auth_support.h"
#include "store/bin.h"
#include "test_support.h"

using namespace auth_test;
using namespace UserRules;

namespace {

class UserRulesTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        m_admin = addUser("boss", QStringLiteral("p"), "admin");
        m_admin2 = addUser("boss2", QStringLiteral("p"), "admin", {{"active", false}});
        m_manager = addUser("clerk", QStringLiteral("p"), "staff", {{"perms", {{"users", true}}}});
        m_staff = addUser("ravi", QStringLiteral("p"));
    }
    std::int64_t m_admin = 0, m_admin2 = 0, m_manager = 0, m_staff = 0;
};

// Which controls the editor shows or enables, as a word per control for readable tables.
std::string controls(const Record& copy) {
    std::string out;
    if (showDelete(copy)) out += "delete ";
    if (showRoleChoice(copy)) out += "role ";
    if (showActiveSwitch(copy)) out += "active ";
    if (permissionsEnabled(copy)) out += "perms ";
    return out;
}

}  // namespace

TEST_F(UserRulesTest, EditorControlsForEachViewerAndRecord) {
    const Record fresh = UserDraft().copy();
    struct Case {
        const char* viewer;
        std::optional<std::int64_t> viewerId;  // none: the owner
        std::string ownRecord, staffRecord, newUser;
    };
    const std::vector<Case> cases{
        {"owner", std::nullopt, "perms ", "delete role active perms ", "role active perms "},
        {"admin", m_admin, "perms ", "delete active perms ", "role active perms "},
        {"staff with users", m_manager, "", "delete active perms ", "active perms "},
    };
    for (const Case& c : cases) {
        actAs(c.viewerId);
        const Record own = c.viewerId ? storedUser(*c.viewerId) : Auth::ownerUser();
        EXPECT_EQ(controls(own), c.ownRecord) << c.viewer << ", own record";
        EXPECT_EQ(controls(storedUser(m_staff)), c.staffRecord) << c.viewer << ", staff record";
        EXPECT_EQ(controls(fresh), c.newUser) << c.viewer << ", new user";
    }
    actAsOwner();
    EXPECT_EQ(controls(storedUser(m_admin)), "delete role active perms ");
    Record stored = storedUser(m_admin);
    stored["role"] = "super";
    EXPECT_EQ(controls(stored), "active perms ") << "an owner-level record keeps its role";
}

TEST_F(UserRulesTest, EditorTextsAndTheAdminNote) {
    const Record fresh = UserDraft().copy();
    EXPECT_EQ(fresh.dump(), R"({"role":"staff","active":true,"perms":{"sale":true,"stock":true}})");
    EXPECT_EQ(editorTitle(fresh), "New user");
    EXPECT_EQ(passwordCaption(fresh), "Password");
    EXPECT_EQ(editorTitle(storedUser(m_staff)), "Edit user");
    EXPECT_EQ(passwordCaption(storedUser(m_staff)), "New password (blank = keep old)");

    // Switching to admin hides the boxes; switching back shows the earlier ticks.
    UserDraft draft(storedUser(m_staff));
    draft.setPermission("reports", true);
    draft.setRole(QStringLiteral("admin"));
    EXPECT_FALSE(showPermissions(draft.copy()));
    draft.setRole(QStringLiteral("staff"));
    EXPECT_TRUE(showPermissions(draft.copy()));
    EXPECT_TRUE(draft.permission("reports"));
    draft.setPermission("reports", false);
    EXPECT_FALSE(draft.permission("reports"));
    EXPECT_EQ(draft.copy()["perms"]["reports"], false);
}

TEST_F(UserRulesTest, ListRowsForTheOwner) {
    actAsOwner();
    const auto list = rows();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_TRUE(list[0].ownerRow);
    EXPECT_EQ(list[0].title, "tamsel");
    EXPECT_EQ(list[0].subtitle, "Owner - full access");
    EXPECT_EQ(list[0].icon, Icon::Shield);
    EXPECT_EQ(tapRefusal(list[0]), std::nullopt);

    std::vector<QString> titles;
    for (std::size_t i = 1; i < list.size(); ++i)
        titles.push_back(list[i].title);
    EXPECT_EQ(titles, (std::vector<QString>{"Name of boss (boss)", "Name of boss2 (boss2)",
                                            "Name of clerk (clerk)", "Name of ravi (ravi)"}));
    EXPECT_EQ(list[2].subtitle, "Admin - full access  \u2022  DISABLED");
    EXPECT_TRUE(list[2].grey);
    EXPECT_EQ(list[2].icon, Icon::AdminBadge);
    EXPECT_EQ(list[4].subtitle, "Staff");
    EXPECT_EQ(list[4].icon, Icon::Person);
    for (std::size_t i = 1; i < list.size(); ++i)
        EXPECT_TRUE(list[i].editable);
}

TEST_F(UserRulesTest, ListRowsForAStaffManager) {
    actAs(m_manager);
    const auto list = rows();
    ASSERT_EQ(list.size(), 4u) << "no owner row";
    const std::vector<std::pair<bool, std::optional<QString>>> expected{
        {false, QStringLiteral("Only the owner can change an admin")},
        {false, QStringLiteral("Only the owner can change an admin")},
        {true, std::nullopt},
        {true, std::nullopt},
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].editable, expected[i].first) << i;
        EXPECT_EQ(tapRefusal(list[i]), expected[i].second) << i;
    }
    Record nameless = storedUser(m_staff);
    nameless.erase("name");
    EXPECT_EQ(rowFor(nameless).title, " (ravi)");
}

TEST_F(UserRulesTest, EmptyListAndDeletingThroughTheBin) {
    actAsOwner();
    UserDraft draft(storedUser(m_staff));
    EXPECT_EQ(draft.deleteTitle(), "Delete user?");
    EXPECT_EQ(draft.deleteQuestion(), "Delete ravi? It stays in the Recycle Bin for 30 days.");
    draft.remove();
    EXPECT_FALSE(Db::get(Db::users, m_staff));
    ASSERT_EQ(Db::binList().size(), 1u);

    actAs(m_admin);
    UserDraft own(storedUser(m_admin));
    own.remove();
    EXPECT_TRUE(Db::get(Db::users, m_admin)) << "no delete on one's own record";

    for (const auto id : {m_admin, m_admin2, m_manager})
        Db::deleteRecord(Db::users, id);
    EXPECT_EQ(rows().size(), 0u);
    EXPECT_EQ(emptyText(), "No users yet. Press + to add one.");
}

TEST_F(UserRulesTest, SaveTrimsTheNameAndCleansTheLoginId) {
    actAs(m_admin);
    UserDraft draft;
    draft.setRole(QStringLiteral("admin"));
    EXPECT_EQ(draft.save(QStringLiteral(" Meena "), QStringLiteral(" Meena "), QString()),
              QStringLiteral("Enter a password"));
    EXPECT_EQ(draft.nameText(), "Meena") << "entered values stay for correction";
    EXPECT_EQ(draft.save(QStringLiteral(" Meena "), QStringLiteral(" Meena "),
                         QStringLiteral("meena-pass")),
              std::nullopt);
    const auto saved = Db::all(Db::users, Db::Filter::equals("username", "meena"));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]["name"], "Meena");
    EXPECT_EQ(saved[0]["role"], "admin");
}
