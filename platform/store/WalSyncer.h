#pragma once

#include "SqliteDatabase.h"

#include <QString>
#include <QThreadPool>

#include <functional>

// Brings a store's write-ahead log to the disk on a thread of its own, for a save whose commit left
// the sync out, so that the saving thread never waits on the disk. What the log holds once a sync
// has returned survives a crash or power loss, as a commit with synchronous=FULL does.
class WalSyncer {
public:
    explicit WalSyncer(QString walPath);
    ~WalSyncer();
    WalSyncer(const WalSyncer&) = delete;
    WalSyncer& operator=(const WalSyncer&) = delete;

    // Queues a sync of the log and returns at once; `done` is called on the worker's thread with its
    // outcome.
    void request(std::function<void(const SqlStatus&)> done);
    // Waits for every queued sync: none is dropped, each was promised to a save.
    void finish();

private:
    QString m_walPath;
    QThreadPool m_pool;
};
