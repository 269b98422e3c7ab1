// The state of a rewrite of the database file running on a worker thread. Private to
// core/store/.
#pragma once

#include <atomic>
#include <cstdint>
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

    // The lines committed meanwhile, counted as the rewrite rule counts lines of the new file.
    std::int64_t tailLines = 0;
    std::int64_t tailObsolete = 0;
    std::map<std::string, std::set<Key>> touched;
    void note(const std::string& store, const Key& key);
};
