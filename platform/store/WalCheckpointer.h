#pragma once

#include "SqliteDatabase.h"

#include <QString>
#include <QThreadPool>

#include <atomic>
#include <chrono>

// Copies the write-ahead log of a store file back into the file on a thread of its own, over a
// connection of its own, so that the connection that saves never runs a checkpoint. Checkpoints
// are passive: they never take the write lock, so a save never waits for one.
class WalCheckpointer {
public:
    explicit WalCheckpointer(QString path);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Queues a checkpoint unless one is queued and not yet begun, and returns at once.
    void request();
    // Waits for a running checkpoint and closes the connection; no checkpoint starts after it.
    void finish();

private:
    void checkpoint();
    bool openConnection();

    QString m_path;
    // Used by one checkpoint at a time on the pool's thread, and by finish() once none runs.
    SqliteDatabase m_db;
    std::chrono::steady_clock::time_point m_lastPass; // the pool's thread only
    QThreadPool m_pool;
    std::atomic<bool> m_pending{false}; // a pass is queued and has not yet looked at the log
    bool m_finished = false;
};
