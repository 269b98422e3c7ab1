// Backup commands of zelmar-cli, over the same export and import as the backup screen's file
// flows, so a file written here restores on any device and the other way round.
#include "backup_commands.h"

#include <QFile>

#include "backup/backup.h"
#include "errors.h"
#include "store/db.h"

namespace cli {

namespace {

constexpr const char* usage =
    "Usage: zelmar-cli backup export DB FILE.json   write the whole shop to a backup file\n"
    "       zelmar-cli backup import DB FILE.json   replace all data of DB with the file's\n";

bool openDatabase(const std::string& database, std::ostream& err) {
    try {
        Db::init(QString::fromStdString(database));
        return true;
    } catch (const OpenError& e) {
        err << e.message().toStdString() << "\n";
        return false;
    }
}

}  // namespace

int backupExport(const std::string& database, const std::string& file, std::ostream& out,
                 std::ostream& err) {
    if (!QFile::exists(QString::fromStdString(database))) {
        err << "No database at " << database << "\n";
        return 1;
    }
    if (!openDatabase(database, err)) return 1;
    try {
        const std::int64_t bytes = Db::exportAll(QString::fromStdString(file));
        out << "Wrote " << file << " (" << bytes << " bytes)\n";
        return 0;
    } catch (const UserError& e) {
        err << e.message().toStdString() << "\n";
        return 1;
    }
}

int backupImport(const std::string& database, const std::string& file, std::ostream& out,
                 std::ostream& err) {
    QFile source(QString::fromStdString(file));
    if (!source.open(QIODevice::ReadOnly)) {
        err << "Could not read " << file << ": " << source.errorString().toStdString() << "\n";
        return 1;
    }
    const QByteArray bytes = source.readAll();
    if (!openDatabase(database, err)) return 1;
    try {
        Backup::restoreFromBytes(bytes);
    } catch (const std::exception& e) {
        err << failureText(e, QStringLiteral("Could not restore the backup")).toStdString() << "\n";
        return 1;
    }
    out << "Restored " << file << " into " << database << "\n";
    return 0;
}

int runBackup(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() == 4 && args[0] == "backup") {
        if (args[1] == "export") return backupExport(args[2], args[3], out, err);
        if (args[1] == "import") return backupImport(args[2], args[3], out, err);
    }
    err << usage;
    return 2;
}

}  // namespace cli
