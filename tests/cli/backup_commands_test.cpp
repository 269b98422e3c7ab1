// zelmar-cli backup export and import between two database files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "cli_support.h"
#include "store/db.h"

using ::testing::HasSubstr;

// Runs one shop through export, import and refusal in sequence; each step builds on the files and
// database state the previous one left.
TEST(BackupCommands, ExportThenImportCopiesTheShopAndSyncBlocksTheImport) {
    QTemporaryDir dir;
    const std::string from = dir.filePath(QStringLiteral("from.db")).toStdString();
    const std::string to = dir.filePath(QStringLiteral("to.db")).toStdString();
    const std::string file = dir.filePath(QStringLiteral("shop.json")).toStdString();
    Db::init(QString::fromStdString(from));
    Db::save(Db::products, {{"name", "Shirt"}});

    const auto exported = zelmarCli({"backup", "export", from, file});
    ASSERT_EQ(exported.code, 0) << exported.err;
    const auto imported = zelmarCli({"backup", "import", to, file});
    ASSERT_EQ(imported.code, 0) << imported.err;
    // Db::init was called only for `from`, so this count and the putMeta below rely on the import
    // leaving Db open on `to`.
    EXPECT_EQ(Db::all(Db::products).size(), 1u);

    // The same import succeeded above; the "sync" entry is the only thing changed before it is
    // refused.
    Db::transaction([](Db::Txn& txn) { Db::putMeta(txn, "sync", {{"device", 2}}); });
    const auto refused = zelmarCli({"backup", "import", to, file});
    EXPECT_EQ(refused.code, 1);
    EXPECT_THAT(refused.err, HasSubstr("Turn off Sync on this device before restoring a backup"));

    EXPECT_EQ(zelmarCli({"backup", "import", to, file + ".missing"}).code, 1);
    EXPECT_EQ(zelmarCli({"backup", "export", from + ".missing", file}).code, 1);
    // The file argument is left out: a malformed command line exits with 2, a well-formed command
    // that fails with 1.
    EXPECT_EQ(zelmarCli({"backup", "export", from}).code, 2);
}
