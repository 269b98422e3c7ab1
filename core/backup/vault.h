// Vault: the data folder. A full copy of the shop in the user's documents folder, rewritten a few
// seconds after every change, with one copy per day for the last seven days with saves; it
// survives removal of the program and can bring the data back into an empty database.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "errors.h"
#include "store/record.h"

namespace Vault {

// "ZELMAR" in the user's documents folder.
QString defaultFolder();

// Program start: loads the state, fixes the folder (the default one unless given), hooks the
// autosave to the record store's writes and to Db::tick, and saves when the program is sent
// away. Starting again resets everything kept in memory.
void start();
void start(const QString& folder);

// A change happened: when on, a save follows 8 seconds after the last of a stream of changes.
void _touch();
// The save timer's end: saves when on, a save is wanted and none is running.
QCoro::Task<> _flush();
// Builds the document at once and writes it on a worker thread, then records the outcome.
QCoro::Task<> saveNow();

// The folder's copy as a backup document, if the file holds one.
std::optional<Record> _read(const QString& file);
// The current copy when readable, else the readable copy with the latest exportedAt anywhere
// in the folder.
std::optional<Record> _newest();

struct Info {
    QString at;
    std::int64_t bills = 0;
    std::int64_t products = 0;
};
std::optional<Info> backupInfo();
Info infoOf(const Record& document);
// _newest with the folder read and parsed on a worker thread, so the window goes on drawing.
QCoro::Task<std::optional<Record>> newestInBackground();
// Replaces the data with the newest copy; throws UserError.
void restore();
// restore() with the reading, parsing and the heavy part of the import on a worker thread.
QCoro::Task<> restoreInBackground();
bool dbEmpty();

// The message when the folder can't be written, none when the data folder is now on.
std::optional<QString> turnOn();
void turnOff();

bool on();
bool asked();
// The folder, or "ZELMAR" before start.
QString path();
// The folder as a shop owner finds it in the file manager: its parent's name and its own,
// "Documents › ZELMAR", without the drive and user folders of path().
QString placeName();
// When the last save succeeded (ISO local date-time), empty before the first.
QString lastSaved();
// Why the last save failed; none after a successful one.
std::optional<QString> lastError();
// The 8-second save timer is running.
bool saveScheduled();

// What the turning-on steps need from the screen that runs them.
class Prompts {
public:
    virtual ~Prompts() = default;
    // The screen is still shown.
    virtual bool alive() const = 0;
    // A yes/no question; true for yes.
    virtual QCoro::Task<bool> ask(QString title, QString text) = 0;
    // A short note (a toast); ignored once the screen has gone.
    virtual void show(QString note) = 0;
};

// Turns the data folder on, offers to bring back old data into an empty database, saves, and
// says where the data is kept. Answers whether the folder is now on.
QCoro::Task<bool> phoneFolderOn(std::shared_ptr<Prompts> prompts);
// phoneFolderOn once per installation, from the first login screen.
QCoro::Task<> phoneFolderFirstOpen(std::shared_ptr<Prompts> prompts);

// Tests: called on the worker thread after the temporary file is opened, before the document
// is written into it.
void setWritePauseForTests(std::function<void()> pause);

}  // namespace Vault
