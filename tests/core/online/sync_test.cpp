// The sync client's replies and sentences, against a loopback server that answers as told.
#include <atomic>
#include <mutex>

#include <QCoroTask>

#include "local_server.h"
#include "online/sync.h"
#include "test_support.h"

namespace {

// Runs Sync::run against a loopback server that gives one prepared answer to each post, then
// checks the status text, the journal and the stored position. A test joins the server, sets the
// answer, runs the sync and looks at the result. The answer and the request counter are shared
// with the server's handler, so both are reached only under the fixture's mutex.
struct Answer {
    int status;
    std::string body;
};

class SyncReplies : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        // Sync's state lives outside the fixture, so it is reset before and after each test to
        // keep one test's status from reaching the next.
        Sync::reset();
        m_server.server().Post("/api/sync",
                               [this](const httplib::Request&, httplib::Response& res) {
                                   std::lock_guard lock(m_mutex);
                                   ++m_requests;
                                   res.status = m_answer.status;
                                   res.set_content(m_answer.body, "application/json");
                               });
        m_server.start();
    }
    void TearDown() override {
        Sync::reset();
        FreshDb::TearDown();
    }

    void answer(int status, std::string body) {
        std::lock_guard lock(m_mutex);
        m_answer = {status, std::move(body)};
    }
    int requests() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // Called by the tests that need sync on, and not from SetUp, so that the switched-off case can
    // use the same fixture.
    void joinServer() { joinSyncAt(m_server.base() + "/api"); }

    LocalServer m_server;
    std::mutex m_mutex;
    Answer m_answer{200, "{}"};
    int m_requests = 0;
};

TEST_F(SyncReplies, RunWhileOffSendsNothing) {
    QCoro::waitFor(Sync::run());
    EXPECT_EQ(requests(), 0);
    EXPECT_EQ(Sync::status().text(), "off");
    EXPECT_FALSE(Sync::on());
}

TEST_F(SyncReplies, ARefusalOrAStrangeReplyBecomesTheStatus) {
    joinServer();
    // The server's own error sentence is kept word for word. JSON objects without one give "Sync
    // failed", and a body that is not a JSON object gives the sentence with the status code, even
    // when that code is 200.
    const struct {
        int status;
        std::string body;
        QString expected;
    } cases[] = {
        {200, R"({"ok":true,"acked":0,"seq":0,"more":false,"changes":[]})", "ok"},
        {401, R"({"error":"Wrong sync password."})", "error:Wrong sync password."},
        {200, R"({"ok":false})", "error:Sync failed"},
        {500, R"({})", "error:Sync failed"},
        {502, "<html>proxy</html>", "error:The sync server sent an unexpected reply (502)"},
        {200, "[1,2]", "error:The sync server sent an unexpected reply (200)"},
        {200, "", "error:The sync server sent an unexpected reply (200)"},
    };
    for (const auto& c : cases) {
        answer(c.status, c.body);
        QCoro::waitFor(Sync::run());
        EXPECT_EQ(Sync::status().text(), c.expected) << c.body;
    }
}

TEST_F(SyncReplies, AcknowledgedOperationsLeaveTheJournalAndSinceMoves) {
    joinServer();
    Db::save(Db::products, Record{{"name", "Shirt"}});
    Db::save(Db::products, Record{{"name", "Kurta"}});
    ASSERT_EQ(QCoro::waitFor(Sync::pendingCount()), 2);
    // Two operations wait in the journal. Acknowledging 1 removes the first and leaves the one
    // whose n is 2, while seq 7 becomes the new since.
    answer(200, R"({"ok":true,"acked":1,"seq":7,"more":false,"changes":[]})");
    QCoro::waitFor(Sync::run());
    const auto left = journal();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["n"], 2);
    EXPECT_EQ(Db::syncConfig()["since"], 7);
    // The position must change in the stored "sync" entry as well as in the configuration that
    // syncConfig returns.
    EXPECT_EQ((*Db::getMeta("sync"))["since"], 7);
    EXPECT_EQ(Sync::status().text(), "ok");
}

TEST(SyncStatusText, EachStatusHasItsSentence) {
    // Whatever follows "error:" is put into the sentence unchanged, even when it is empty, and an
    // empty status reads as off.
    const std::pair<QString, QString> cases[] = {
        {"ok", "Sync is on. All devices are up to date."},
        {"offline", "No internet. Changes are saved here and will sync later."},
        {"error:Wrong sync password.", "Sync problem: Wrong sync password."},
        {"error:", "Sync problem: "},
        {"off", "Sync is off"},
        {"", "Sync is off"},
    };
    for (const auto& [status, sentence] : cases)
        EXPECT_EQ(Sync::statusText(status), sentence) << status.toStdString();
}

}  // namespace
