// A stand-in shop web service for the e-mail code calls: it records what it was sent and answers
// as the test tells it.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <QCoroTask>

#include "local_server.h"
#include "store/db.h"

struct OtpCall {
    std::string path;
    std::string contentType;
    std::string body;
};

class OtpService {
public:
    OtpService() {
        const auto handle = [this](const httplib::Request& req, httplib::Response& res) {
            std::unique_lock lock(m_mutex);
            m_calls.push_back({req.path, req.get_header_value("Content-Type"), req.body});
            if (m_silent) {
                m_released.wait(lock, [this] { return m_release; });
                return;
            }
            res.status = m_status;
            const bool send = req.path == "/api/otp/send";
            res.set_content(send ? m_sendReply : m_checkReply, "application/json");
        };
        m_local.server().Post("/api/otp/send", handle);
        m_local.server().Post("/api/otp/check", handle);
        m_local.start();
    }
    ~OtpService() {
        {
            std::lock_guard lock(m_mutex);
            m_release = true;
        }
        m_released.notify_all();
        m_local.stop();
    }

    // The address the program saves at join, which the code calls then use.
    void joinSync() {
        Record config = Record::object();
        config["url"] = m_local.base() + "/api";
        Db::setSyncConfig(config);
    }

    void answer(std::string sendReply, std::string checkReply, int status = 200) {
        std::lock_guard lock(m_mutex);
        m_sendReply = std::move(sendReply);
        m_checkReply = std::move(checkReply);
        m_status = status;
    }
    // Takes requests and never answers them until the service goes.
    void fallSilent() {
        std::lock_guard lock(m_mutex);
        m_silent = true;
    }

    std::vector<OtpCall> calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    LocalServer m_local;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_silent = false;
    bool m_release = false;
    int m_status = 200;
    std::string m_sendReply = R"({"ok":true})";
    std::string m_checkReply = R"({"ok":true})";
    std::vector<OtpCall> m_calls;
};

// Runs a coroutine to its end on this thread's event loop.
template <typename T>
T await(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

// An address where nothing listens.
inline std::string closedBase() {
    LocalServer closed;
    closed.start();
    const std::string base = closed.base();
    closed.stop();
    return base;
}
