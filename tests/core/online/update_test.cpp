// The update check and the installer download against a local service, with a process double
// in place of starting the installer and ending the program.
#include <mutex>

#include <gmock/gmock.h>
#include <QCoroTask>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include "local_server.h"
#include "online/update.h"
#include "test_support.h"

using ::testing::ElementsAre;

namespace {

// Plays the update service on loopback and drives Updater through checking, downloading, verifying
// and starting the installer. UpdateService supplies the version file and these bytes, and the
// fixture points Updater at it and records program starts and exits instead of performing them.
// The tests change the service's public fields between requests to choose the next answer. The
// running build is 41, so 42 is the first one that counts as newer.
const std::string installer(200000, 'z');

// Gives the SHA-256 as lower-case hex, which is why the test for upper-case digests has to convert
// it.
std::string digestOf(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

class UpdateService {
public:
    UpdateService() {
        m_local.server().Get("/version.json",
                             [this](const httplib::Request& req, httplib::Response& res) {
                                 std::lock_guard lock(m_mutex);
                                 // Records whether the request for the version file carried a "t"
                                 // parameter, which the test expects on each check.
                                 askedWithTime = req.has_param("t");
                                 res.set_content(version, "application/json");
                             });
        m_local.server().Get(
            "/download/ZELMAR-Setup.exe", [this](const httplib::Request&, httplib::Response& res) {
                std::lock_guard lock(m_mutex);
                if (missing) {
                    res.status = 404;
                    return;
                }
                // With the whole body set at once the reply carries its length, so the client can
                // work out a fraction.
                if (announceLength) {
                    res.set_content(installer, "application/octet-stream");
                    return;
                }
                // A chunked reply carries no total length. The provider is called with the number
                // of bytes already sent: the 200000 bytes go out as three pieces of 65536 and a
                // last one of 3392, after which done() ends the body. Without done() the client
                // would keep waiting for more.
                res.set_chunked_content_provider(
                    "application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                        const size_t n = std::min<size_t>(65536, installer.size() - offset);
                        sink.write(installer.data() + offset, n);
                        if (offset + n == installer.size()) sink.done();
                        return true;
                    });
            });
        m_local.start();
    }
    QString root() const { return QString::fromStdString(m_local.base()); }

    std::string version = "{}";
    bool askedWithTime = false;
    bool announceLength = true;
    bool missing = false;

private:
    // The handlers use this mutex and the public fields, so the server is declared last and
    // therefore destroyed first.
    std::mutex m_mutex;
    LocalServer m_local;
};

}  // namespace

class UpdateTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        ASSERT_TRUE(m_temp.isValid());
        // The four values are the service's root address, the folder for the download, the
        // function that starts a program and the one that ends this one. The two lambdas capture
        // the fixture, so TearDown has to put the default environment back before the fixture is
        // gone.
        Updater::setEnvironment({m_service.root(), m_temp.path(),
                                 [this](const QString& program, const QStringList& arguments) {
                                     started.push_back(program + QLatin1Char(' ') +
                                                       arguments.join(' '));
                                     // Reports a successful start, which lets the update go on to
                                     // the exit call.
                                     return true;
                                 },
                                 [this](int code) { exits.push_back(code); }});
    }
    void TearDown() override {
        Updater::setEnvironment(Updater::defaultEnvironment());
        FreshDb::TearDown();
    }
    std::optional<Record> latest() { return QCoro::waitFor(Updater::latest()); }
    // Offers build 42 with the given digest and collects each progress value. An empty result
    // means success, because the helper's "(no failure)" text is turned into an empty string;
    // otherwise the result is the failure's message.
    QString install(const std::string& digest, std::vector<std::optional<double>>* fractions) {
        const QString failure = failureOf(Updater::installDesktopUpdate(
            {{"build", 42}, {"winSha256", digest}},
            [fractions](std::optional<double> f) { fractions->push_back(f); }));
        return failure == QStringLiteral("(no failure)") ? QString() : failure;
    }

    UpdateService m_service;
    QTemporaryDir m_temp;
    QStringList started;
    std::vector<int> exits;
};

TEST_F(UpdateTest, OnlyANewerBuildWithADigestIsOffered) {
    const struct {
        const char* file;
        const char* line;  // none: nothing offered
    } cases[] = {
        {R"({"build":41,"winSha256":"ab"})", nullptr},
        {R"({"build":42})", nullptr},
        {R"({"build":42,"winSha256":7})", nullptr},
        {R"({"winSha256":"ab"})", nullptr},
        {"not json", nullptr},
        {R"({"build":42,"winSha256":"ab"})", "Version 1.0.42 (you have 1.0.41)"},
        {R"({"build":43.0,"version":"1.1.0","winSha256":"ab"})", "Version 1.1.0 (you have 1.0.41)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        m_service.version = c.file;
        const auto info = latest();
        EXPECT_TRUE(m_service.askedWithTime);
        if (!c.line) {
            EXPECT_EQ(info, std::nullopt);
            continue;
        }
        ASSERT_TRUE(info);
        EXPECT_EQ(Updater::versionLine(*info), QString::fromUtf8(c.line));
        EXPECT_EQ((*info)["key"],
                  "desktop " + std::to_string(wholeNumber((*info)["build"]).value()));
    }
    // Nothing is expected to listen on this port. A service that cannot be reached must read as no
    // update, not as an error.
    Updater::setEnvironment({QStringLiteral("http://127.0.0.1:1"), m_temp.path(), {}, {}});
    EXPECT_EQ(latest(), std::nullopt);
}

TEST_F(UpdateTest, AnUpperCaseDigestMatchesAndTheInstallerStartsSilently) {
    std::vector<std::optional<double>> fractions;
    EXPECT_EQ(
        install(QString::fromStdString(digestOf(installer)).toUpper().toStdString(), &fractions),
        QString());
    ASSERT_FALSE(fractions.empty());
    EXPECT_EQ(fractions.back(), 1.0);
    // An empty optional sorts before any number, so this also rules out an unknown fraction after
    // a known one.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    // The recorded text is the program and its arguments joined by spaces, so this checks the path
    // and the switch together.
    EXPECT_THAT(started, ElementsAre(Updater::installerPath() + QStringLiteral(" /SILENT")));
    EXPECT_THAT(exits, ElementsAre(0));
    QFile file(Updater::installerPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), installer);
}

TEST_F(UpdateTest, WithoutAnAnnouncedSizeTheProgressHasNoFraction) {
    m_service.announceLength = false;
    std::vector<std::optional<double>> fractions;
    EXPECT_EQ(install(digestOf(installer), &fractions), QString());
    ASSERT_FALSE(fractions.empty());
    for (const auto& f : fractions)
        EXPECT_EQ(f, std::nullopt);
}

TEST_F(UpdateTest, AWrongDigestDeletesTheFileAndAMissingOneIsReported) {
    std::vector<std::optional<double>> fractions;
    // The download itself succeeds here; only the comparison of digests fails, and the file must
    // then be gone so that it cannot be run later.
    EXPECT_EQ(install(digestOf("something else"), &fractions),
              QStringLiteral("the downloaded file was damaged, please try again"));
    EXPECT_FALSE(QFile::exists(Updater::installerPath()));
    m_service.missing = true;
    EXPECT_EQ(install(digestOf(installer), &fractions),
              QStringLiteral("download failed (code 404)"));
    // Both lists cover the whole test, so neither the damaged download nor the 404 may have
    // started anything or ended the program.
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(exits.empty());
}

TEST_F(UpdateTest, LaterPutsOffThatBuildUntilANewerOneComes) {
    QObject navigator;
    std::vector<std::string> shown;
    // Stands for a user who answers "later" to each offer, and notes the key of each build shown.
    const Updater::Dialog later = [&](Record info) -> QCoro::Task<bool> {
        shown.push_back(info["key"].get<std::string>());
        co_return true;
    };
    m_service.version = R"({"build":42,"winSha256":"ab"})";
    QCoro::waitFor(Updater::_check(&navigator, later));
    // The same build again: the dialog must stay closed, so "desktop 42" appears once in the list
    // although it was checked twice.
    QCoro::waitFor(Updater::_check(&navigator, later));
    m_service.version = R"({"build":43,"winSha256":"ab"})";
    QCoro::waitFor(Updater::_check(&navigator, later));
    EXPECT_THAT(shown, ElementsAre("desktop 42", "desktop 43"));

    // Without a navigator nothing is shown.
    m_service.version = R"({"build":44,"winSha256":"ab"})";
    QCoro::waitFor(Updater::_check(nullptr, later));
    // Build 44 would be new, so only the null navigator can explain why the count stays at 2.
    EXPECT_EQ(shown.size(), 2u);
}
