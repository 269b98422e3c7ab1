// Program start: the steps that run, each finished before the next, before the window shows.
#pragma once

#include <functional>

#include <QString>

namespace Start {

// The steps after the database is open, each the real module's own; tests put their own in.
// An unset step is skipped.
struct Steps {
    std::function<void()> dataFolder;  // fixes the data folder's place, hooks its autosave
    std::function<void()> purgeBin;    // drops recycle-bin entries older than 30 days
    std::function<void()> sync;        // hooks the sync client and runs the first sync
};
Steps& steps();

// Opens the database (at its default place unless a path is given), reads the sync copy and the
// settings, then runs the steps in order. A failure is not caught: start stops with it.
void run(const QString& databasePath = {});

}  // namespace Start
