// Program start: the steps that run, each finished before the next. The window may draw while
// the database opens on a worker thread; the steps after the open run back on the UI thread.
#pragma once

#include <exception>
#include <functional>

#include <QObject>
#include <QString>

namespace Start {

// The steps after the database is open, each the real module's own; tests put their own in.
// An unset step is skipped.
struct Steps {
    std::function<void()> dataFolder;  // fixes the data folder's place, hooks its autosave
    std::function<void()> purgeBin;    // drops recycle-bin entries older than 30 days
    std::function<void()> sync;        // hooks the sync client and runs the first sync
    // Only when begun in the background: right after the open, on the worker thread, reads
    // what the first screen after the login shows, while the login screen waits for a user.
    std::function<void()> readAhead;
};
Steps& steps();

// Opens the database (at its default place unless a path is given), reads the sync copy and the
// settings, then runs the steps in order. A failure is not caught: start stops with it.
void run(const QString& databasePath = {});

// Whether the store may be used on the UI thread: false only while begin()'s opening runs, so
// code that never started one (tests, tools) finds it ready at once.
class Opening : public QObject {
    Q_OBJECT
public:
    bool ready() const { return !m_running; }
    // begin()'s own: the opening starts, and ends with every step run.
    void started() { m_running = true; }
    void settle() {
        m_running = false;
        emit finished();
    }

signals:
    // The database is open and loaded and every step has run.
    void finished();

private:
    bool m_running = false;
};
Opening& opening();

// run() without holding up the window: the built-in logo is read here, the database opens and
// loads on a worker thread, and the steps then run on this thread, from its event loop. Until
// opening().finished(), nothing on this thread may read or write the store. A failure of the
// open or of a step goes to onFailure (on this thread), and the opening never finishes.
void begin(const QString& databasePath, std::function<void(std::exception_ptr)> onFailure);

}  // namespace Start
