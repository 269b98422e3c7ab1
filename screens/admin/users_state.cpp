// Users list: the rows from UserRows in a model, the editor opened with a record's id.
#include "admin/users_state.h"

#include <exception>

#include <QPointer>

#include "errors.h"
#include "kit/live_reload.h"
#include "kit/shell.h"

namespace {

// Feeds the users list and opens the editor from it. load() fills m_rows and the model in the same
// order, so open() can use the tapped row's index on m_rows. It runs at the start, when LiveReload
// calls back and after an editor closes.
QString iconName(UserRows::Icon icon) {
    switch (icon) {
        case UserRows::Icon::Shield:
            return QStringLiteral("shield");
        case UserRows::Icon::AdminBadge:
            return QStringLiteral("badge");
        case UserRows::Icon::Person:
            break;
    }
    return QStringLiteral("user");
}

}  // namespace

UsersState::UsersState(QObject* parent) : QObject(parent) {
    new LiveReload(this, [this] { load(); });
    load();
}

void UsersState::load() {
    try {
        // If reading fails, the assignment does not happen and the previous rows stay on show.
        m_rows = UserRows::rows();
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not load the users. Try again.")));
        return;
    }
    std::vector<RowModel::Row> shown;
    m_users = 0;
    for (const UserRows::Row& row : m_rows) {
        RowModel::Row out;
        out.key = row.ownerRow ? QStringLiteral("owner")
                               : QString::number(numberField(row.user, "id"), 'f', 0);
        out.title = row.title;
        out.subtitle = row.subtitle;
        out.icon = iconName(row.icon);
        out.grey = row.grey;
        out.editable = row.editable;
        shown.push_back(std::move(out));
        // The owner's row is not counted, so the owner's row and three users give 3.
        if (!row.ownerRow) ++m_users;
    }
    m_model.setRows(std::move(shown));
    emit changed();
}

void UsersState::open(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    const UserRows::Row& picked = m_rows[static_cast<std::size_t>(row)];
    if (const auto refusal = UserRows::tapRefusal(picked)) {
        ui::toast(*refusal);
        return;
    }
    if (picked.ownerRow) return;
    openEditor({{QStringLiteral("userId"), numberField(picked.user, "id")}});
}

void UsersState::newUser() {
    // Without a userId the editor keeps its starting state, a new staff user.
    openEditor({});
}

void UsersState::openEditor(const QVariantMap& properties) {
    QPointer<UsersState> self(this);
    ui::push(QStringLiteral("UserEditorScreen"), properties, [self](const QVariant&) {
        if (self) self->load();
    });
}
