// The state of a rewrite of the database file running on a worker thread. Private to
// core/store/.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QString>

#include "store/db_file.h"

// A record of a background rewrite's snapshot under a whole-number key: plain data, so that
// taking the snapshot of a big file costs the UI thread little.
struct NumberedText {
    std::int64_t key;
    StoredText text;
};

// A rewrite running on a worker thread. The worker owns everything here until `done`; the
// transactions committed meanwhile are counted by the UI thread.
struct RecordFile::Rewrite {
    struct StoreSnapshot {
        std::string name;
        std::vector<NumberedText> numbers;
        std::vector<StoredEntry> others;
    };
    std::vector<StoreSnapshot> snapshot;
    std::int64_t from = 0;    // the file's size when the snapshot was taken
    std::int64_t copied = 0;  // how far the old file has been copied into the new one
    std::int64_t written = 0;
    QString temp;
    int fd = -1;
    bool ok = false;
    std::string why;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    std::thread thread;

    // The worker writes a piece at a time, each pushed out to the disk and waited for before the
    // next, after any commit that is syncing, with a pause after it and at the idle I/O class, so
    // that the commits' fsyncs rarely queue behind it. But all that giving way lets back-to-back
    // commits on a busy disk hold it off without end while the tail it must copy grows: once the
    // bytes committed since the snapshot outgrow half of what it has written, it stops giving
    // way and writes at the commits' own priority, so that it always finishes.
    static constexpr std::size_t pieceSize = 1 << 18;
    bool givingWay = true;
    std::int64_t lastPiece = 0;
    std::function<void(bool givingWay)> pieceHook;
    // False on a write error or when cancelled.
    bool writePiece(const std::string& piece, const std::atomic<std::int64_t>& published,
                    const std::atomic<int>& committing);
    bool fallingBehind(std::int64_t committed) const;

    // The lines committed meanwhile, counted as the rewrite rule counts lines of the new file.
    std::int64_t tailLines = 0;
    std::int64_t tailObsolete = 0;
    std::map<std::string, std::set<Key>> touched;
    void note(const std::string& store, const Key& key);
};
