// `zelmar-service publish` and the update files the service then serves: the version file with
// the installer's digest, never cached, and the installer itself with its length.
#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "raw_client.h"
#include "service_process.h"

namespace {

using Json = nlohmann::ordered_json;

struct Finished {
    // Stays -1 when the command gave no exit code, which no test takes for success (0) or a
    // refusal (2).
    int code = -1;
    QByteArray output;
};

Finished publish(const QStringList& arguments) {
    QProcess p;
    // Joins error output to normal output, so readAll() returns the messages whichever stream they
    // were written to.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(ZELMAR_SERVICE_EXE), QStringList{QStringLiteral("publish")} + arguments);
    // False after 60 seconds, and also when the program could not be started; both give code -1
    // and empty output.
    if (!p.waitForFinished(60000)) return {};
    return {p.exitCode(), p.readAll()};
}

class Releases : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // Nothing here creates the releases folder: the service starts with only its path, and
        // publish() calls are later given the same path.
        ASSERT_TRUE(m_service.start(QStringLiteral("sqlite:") + m_dir.filePath("service.db"), 0,
                                    {QStringLiteral("--releases"), releases()}))
            << m_service.output().toStdString();
    }

    QString releases() const { return m_dir.filePath(QStringLiteral("releases")); }

    // An installer of the given bytes in the test's folder.
    QString installer(const QByteArray& bytes, const QString& name = "setup.exe") {
        // Writing under a name used before replaces that file. The file is closed when this
        // function returns, so publish reads all the bytes.
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Must stay above m_service: members are destroyed in reverse order, so the service goes
    // before the folder holding its database.
    QTemporaryDir m_dir;
    ServiceProcess m_service;
};

TEST_F(Releases, PublishedFilesAreServedAsWritten) {
    // The same running service answers before and after each publish, so the test also shows that
    // a release appears without a restart.
    httplib::Client http("127.0.0.1", m_service.port());
    const auto none = http.Get("/version.json");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 404);
    EXPECT_EQ(Json::parse(none->body)["error"], "No release is published yet.");
    EXPECT_EQ(http.Get("/download/ZELMAR-Setup.exe")->status, 404);

    QByteArray bytes(300000, '\0');
    // The values run from 0 to 250 and repeat every 251 bytes, for example i = 36 gives 252 % 251
    // = 1. Zero bytes are among them, and the pattern does not line up with blocks of a power of
    // two, so a cut, shifted or repeated block would change the content.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 % 251);
    const Finished run =
        publish({"--installer", installer(bytes), "--build", "42", "--version", "1.0.42", "--notes",
                 "Faster bills\nNew labels", "--releases", releases()});
    ASSERT_EQ(run.code, 0) << run.output.toStdString();

    // Computed here from the bytes in memory, independently of what publish writes.
    const std::string digest =
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
    // A query string and a shop's prefix must both lead to the same version file.
    for (const char* path : {"/version.json?t=1766272000000", "/s/sharma-textiles/version.json"}) {
        const auto version = http.Get(path);
        ASSERT_TRUE(version) << path;
        EXPECT_EQ(version->status, 200);
        EXPECT_EQ(version->get_header_value("Cache-Control"), "no-store, max-age=0");
        // ordered_json keeps members as they came, so this compares their order too. In the raw
        // string \n is a backslash and an n, just as dump() writes a line break.
        EXPECT_EQ(Json::parse(version->body).dump(),
                  R"({"build":42,"version":"1.0.42","notes":"Faster bills\nNew labels",)"
                  R"("winSha256":")" +
                      digest + R"("})");
    }
    const auto download = http.Get("/download/ZELMAR-Setup.exe");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->status, 200);
    EXPECT_EQ(download->get_header_value("Content-Length"), std::to_string(bytes.size()));
    EXPECT_EQ(download->body, bytes.toStdString());

    // A later release replaces both; without --version and --notes they are left out.
    const Finished next = publish(
        {"--installer", installer("v43", "next.exe"), "--build", "43", "--releases", releases()});
    ASSERT_EQ(next.code, 0) << next.output.toStdString();
    const Json v43 = Json::parse(http.Get("/version.json")->body);
    // The whole text is compared, so a version or notes left over from build 42 would fail here.
    EXPECT_EQ(
        v43.dump(),
        R"({"build":43,"winSha256":")" +
            QCryptographicHash::hash("v43", QCryptographicHash::Sha256).toHex().toStdString() +
            R"("})");
    EXPECT_EQ(http.Get("/download/ZELMAR-Setup.exe")->body, "v43");
}

TEST_F(Releases, PublishRefusesWhatItCannotUse) {
    struct Case {
        QStringList arguments;
        const char* says;
    };
    // A readable installer, so the cases using it can be refused only for their other arguments.
    const QString file = installer("x");
    const std::vector<Case> cases{
        {{"--build", "42"}, "publish needs --installer and --build"},
        {{"--installer", file}, "publish needs --installer and --build"},
        {{"--installer", file, "--build", "many"}, "bad build number"},
        {{"--installer", file, "--build", "0"}, "the build number must be 1 or more"},
        {{"--installer", m_dir.filePath("missing.exe"), "--build", "42"}, "cannot read"},
        {{"--installer", file, "--build", "42", "--colour", "red"}, "unknown option --colour"},
    };
    for (const Case& c : cases) {
        const Finished run = publish(c.arguments + QStringList{"--releases", releases()});
        // Code 2 tells a refusal from a run that never finished, which gives -1.
        EXPECT_EQ(run.code, 2) << c.says;
        EXPECT_TRUE(run.output.contains(c.says)) << run.output.toStdString();
    }
    // Each test has a fixture and folder of its own, so a version file here could come only from
    // one of the refused runs.
    EXPECT_FALSE(QFile::exists(releases() + "/version.json"));
}

}  // namespace
