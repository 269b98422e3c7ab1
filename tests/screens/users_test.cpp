// The users screens' code: the list's rows for each viewer, and the user editor's controls,
// texts, working copy, saving and deleting.
#include "admin/user_editor_state.h"
#include "admin/user_rows.h"
#include "admin/users_state.h"

#include <memory>

#include <QSignalSpy>

#include "auth_support.h"
#include "store/bin.h"
#include "test_support.h"

namespace {

using namespace auth_test;
using UserRows::Icon;

// Adds a team of stored accounts to what FreshDb sets up and keeps their ids in m_team. Rows and
// editor controls depend on who is signed in, so the tests choose the viewer with actAs or
// actAsOwner before they build the rows or the editor whose result they check.
class UsersTest : public FreshDb {
protected:
    // The base SetUp runs only because it is called here, and it must come first: addTeam stores
    // its accounts in what the base prepares.
    void SetUp() override {
        FreshDb::SetUp();
        m_team = addTeam();
    }
    Team m_team{};
};

// The editor is a QObject, which can be neither copied nor moved, so it is handed out through a
// pointer that the caller owns.
std::unique_ptr<UserEditorState> editorOf(const Record& user) {
    auto editor = std::make_unique<UserEditorState>();
    editor->edit(user);
    return editor;
}

TEST_F(UsersTest, ListRowsForTheOwner) {
    actAsOwner();
    const auto list = UserRows::rows();
    // One row for the owner and four for the team: two admins and two staff users.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_TRUE(list[0].ownerRow);
    EXPECT_EQ(list[0].title, "tamsel");
    EXPECT_EQ(list[0].subtitle, "Owner - full access");
    EXPECT_EQ(list[0].icon, Icon::Shield);
    EXPECT_EQ(UserRows::tapRefusal(list[0]), std::nullopt);

    std::vector<QString> titles;
    // Starts at 1 to pass over the owner's row. The titles are compared as a whole list, so their
    // order counts too.
    for (std::size_t i = 1; i < list.size(); ++i)
        titles.push_back(list[i].title);
    EXPECT_EQ(titles, (std::vector<QString>{"Name of boss (boss)", "Name of boss2 (boss2)",
                                            "Name of clerk (clerk)", "Name of ravi (ravi)"}));
    // Row 2 is boss2: a disabled account keeps its place in the list and its admin badge, and only
    // turns grey with a mark after its access text.
    EXPECT_EQ(list[2].subtitle, "Admin - full access  \u2022  DISABLED");
    EXPECT_TRUE(list[2].grey);
    EXPECT_EQ(list[2].icon, Icon::AdminBadge);
    EXPECT_EQ(list[4].subtitle, "Staff");
    EXPECT_EQ(list[4].icon, Icon::Person);
    for (std::size_t i = 1; i < list.size(); ++i)
        EXPECT_TRUE(list[i].editable);
}

TEST_F(UsersTest, ListRowsForAStaffManager) {
    actAs(m_team.manager);
    const auto list = UserRows::rows();
    ASSERT_EQ(list.size(), 4u) << "no owner row";
    // Each pair holds whether the row is editable and what a tap on it is refused with. The two
    // admins come first and are locked; the two staff users, the manager himself among them, can
    // be opened and give no refusal.
    const std::vector<std::pair<bool, std::optional<QString>>> expected{
        {false, QStringLiteral("Only the owner can change an admin")},
        {false, QStringLiteral("Only the owner can change an admin")},
        {true, std::nullopt},
        {true, std::nullopt},
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].editable, expected[i].first) << i;
        EXPECT_EQ(UserRows::tapRefusal(list[i]), expected[i].second) << i;
    }
    // A record without a name must still give a row. The title keeps its pattern with an empty
    // name, which leaves the space before the bracket.
    Record nameless = storedUser(m_team.staff);
    nameless.erase("name");
    EXPECT_EQ(UserRows::rowFor(nameless).title, " (ravi)");
}

TEST_F(UsersTest, DeleteIsOfferedOnlyOnAnotherStoredAccountBelowTheOwner) {
    // Only this copy gets the owner's role; the stored admin stays as it was, so the case tests
    // the record handed to the editor.
    Record ownerLevel = storedUser(m_team.admin);
    ownerLevel["role"] = "super";
    struct Case {
        const char* what;
        std::optional<std::int64_t> viewer;  // none: the owner
        Record user;
        bool offered;
    };
    const std::vector<Case> cases{
        {"the owner's own", std::nullopt, Auth::ownerUser(), false},
        {"a staff user's, to the owner", std::nullopt, storedUser(m_team.staff), true},
        {"a new user's", std::nullopt, UserEditorState().copy(), false},
        {"an owner-level one", std::nullopt, ownerLevel, false},
        {"a manager's own", m_team.manager, storedUser(m_team.manager), false},
        {"a staff user's, to a manager", m_team.manager, storedUser(m_team.staff), true},
    };
    for (const Case& c : cases) {
        // The viewer is switched before the editor is built, so each case is judged by its own
        // viewer's rights.
        actAs(c.viewer);
        EXPECT_EQ(editorOf(c.user)->showDelete(), c.offered) << c.what;
    }
    // The other controls follow the limits saving enforces, on the record being edited.
    actAs(m_team.admin);
    // For the same admin the role can be chosen while the user is new, but not on a stored staff
    // account.
    EXPECT_FALSE(editorOf(storedUser(m_team.staff))->showRoleChoice());
    EXPECT_TRUE(UserEditorState().showRoleChoice());
    EXPECT_FALSE(editorOf(storedUser(m_team.admin))->showActiveSwitch());
}

TEST_F(UsersTest, EditorTextsAndTheAdminNote) {
    UserEditorState fresh;
    // Comparing the dumped text pins the order of the keys as well as the defaults: an active
    // staff user who may sell and handle stock, with no id, name or login yet.
    EXPECT_EQ(fresh.copy().dump(),
              R"({"role":"staff","active":true,"perms":{"sale":true,"stock":true}})");
    EXPECT_EQ(fresh.title(), "New user");
    EXPECT_EQ(fresh.passwordCaption(), "Password");
    UserEditorState editor;
    editor.edit(storedUser(m_team.staff));
    EXPECT_EQ(editor.title(), "Edit user");
    EXPECT_EQ(editor.passwordCaption(), "New password (blank = keep old)");

    // Switching to admin hides the boxes; switching back shows the earlier ticks.
    QSignalSpy changes(&editor, &UserEditorState::changed);
    // The spy was attached after edit(), so loading the record is not among the signals counted
    // below.
    editor.setPermission(QStringLiteral("reports"), true);
    editor.setRole(QStringLiteral("admin"));
    EXPECT_FALSE(editor.showPermissions());
    editor.setRole(QStringLiteral("staff"));
    EXPECT_TRUE(editor.showPermissions());
    EXPECT_TRUE(editor.permission(QStringLiteral("reports")));
    editor.setPermission(QStringLiteral("reports"), false);
    EXPECT_FALSE(editor.permission(QStringLiteral("reports")));
    // Clearing a box writes false into the working copy; the key is not removed.
    EXPECT_EQ(editor.copy()["perms"]["reports"], false);
    // One signal for each setter call: two of setPermission and two of setRole.
    EXPECT_EQ(changes.count(), 4);
    EXPECT_EQ(Db::get(Db::users, m_team.staff)->value("perms", Record()), Record::object())
        << "the store changes only on save";
}

TEST_F(UsersTest, DeletingGoesThroughTheBinButNeverOnesOwnRecord) {
    actAsOwner();
    const auto editor = editorOf(storedUser(m_team.staff));
    EXPECT_EQ(editor->deleteTitle(), "Delete user?");
    // The question names the user by login id, not by the display name "Name of ravi".
    EXPECT_EQ(editor->deleteQuestion(), "Delete ravi? It stays in the Recycle Bin for 30 days.");
    editor->remove();
    // The record is gone from the users table, and the bin's single entry shows that it was moved
    // there.
    EXPECT_FALSE(Db::get(Db::users, m_team.staff));
    ASSERT_EQ(Db::binList().size(), 1u);

    actAs(m_team.admin);
    // Calls remove() directly, without asking showDelete() first: the refusal must hold in the
    // method itself, not just in a hidden button.
    editorOf(storedUser(m_team.admin))->remove();
    EXPECT_TRUE(Db::get(Db::users, m_team.admin));

    // The staff user is already deleted, so removing these three empties the table.
    // Db::deleteRecord does not go through the editor, which is why even the acting admin's own
    // record can go. The viewer is still not the owner, so no owner row remains either.
    for (const auto id : {m_team.admin, m_team.admin2, m_team.manager})
        Db::deleteRecord(Db::users, id);
    EXPECT_EQ(UserRows::rows().size(), 0u);
    EXPECT_EQ(UserRows::emptyText(), "No users yet. Press + to add one.");
}

TEST_F(UsersTest, SaveTrimsTheNameAndCleansTheLoginId) {
    actAs(m_team.admin);
    UserEditorState editor;
    editor.setRole(QStringLiteral("admin"));
    // Everything but the password is filled in, so the missing password is the one reason left for
    // the refusal.
    EXPECT_FALSE(editor.save(QStringLiteral(" Meena "), QStringLiteral(" Meena "), QString()));
    EXPECT_EQ(editor.error(), QStringLiteral("Enter a password"));
    EXPECT_EQ(editor.name(), "Meena") << "entered values stay for correction";
    EXPECT_TRUE(editor.save(QStringLiteral(" Meena "), QStringLiteral(" Meena "),
                            QStringLiteral("meena-pass")));
    // The retry on the same editor must also clear the error left by the first attempt.
    EXPECT_EQ(editor.error(), QString());
    // The login id " Meena " is stored trimmed and in lower case, while the name is only trimmed.
    // Finding exactly one record also shows that the refused save stored nothing under this login.
    const auto saved = Db::all(Db::users, Db::Filter::equals("username", "meena"));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]["name"], "Meena");
    EXPECT_EQ(saved[0]["role"], "admin");
}

// The screens' models: the list's rows by id with pencil or lock, and the editor's permission
// boxes, which follow the copy and are disabled where the viewer may not widen them.
TEST_F(UsersTest, TheListAndThePermissionBoxesAsModels) {
    actAs(m_team.manager);
    UsersState users;
    const auto& rows = users.rows()->rows();
    ASSERT_EQ(rows.size(), 4u);
    // A row's key is the record's id as text.
    EXPECT_EQ(rows[0].key, QString::number(m_team.admin));
    EXPECT_EQ(rows[0].icon, "badge");
    EXPECT_FALSE(rows[0].editable);
    EXPECT_EQ(rows[3].icon, "user");
    EXPECT_FALSE(users.empty());

    UserEditorState own;
    // Loads the manager's stored record by its id, so here he is editing himself.
    own.setUserId(static_cast<int>(m_team.manager));
    const auto& boxes = own.permissions()->rows();
    ASSERT_EQ(boxes.size(), Auth::permissions().size());
    // The last box is the right that makes him a manager: it is shown ticked, yet he cannot change
    // it.
    EXPECT_EQ(boxes.back().title, "Manage staff users");
    EXPECT_TRUE(boxes.back().checked);
    for (const auto& box : boxes)
        EXPECT_FALSE(box.editable) << "a staff user cannot widen his own access";

    UserEditorState fresh;
    EXPECT_TRUE(fresh.permissions()->rows().front().checked) << "a new user may sell";
    fresh.setPermission(QStringLiteral("reports"), true);
    fresh.setRole(QStringLiteral("admin"));
    EXPECT_FALSE(fresh.showPermissions());
    fresh.setRole(QStringLiteral("staff"));
    EXPECT_TRUE(fresh.showPermissions());
    EXPECT_TRUE(fresh.permission(QStringLiteral("reports"))) << "the earlier ticks come back";

    Db::deleteRecord(Db::users, m_team.admin);
    Db::deleteRecord(Db::users, m_team.admin2);
    Db::deleteRecord(Db::users, m_team.staff);
    Db::deleteRecord(Db::users, m_team.manager);
    actAsOwner();
    UsersState none;
    // The owner's row is still listed, but empty() does not count it: one row and an empty list at
    // once.
    EXPECT_EQ(none.rows()->rows().size(), 1u) << "the owner's own row";
    EXPECT_TRUE(none.empty());
}

}  // namespace
