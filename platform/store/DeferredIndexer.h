#pragma once

#include "ObjectModel.h"
#include "SqliteDatabase.h"

#include <QString>
#include <QThreadPool>

#include <atomic>
#include <chrono>

// Does the index work that the store's connections defer, on a thread of its own over a connection
// of its own, in short transactions until none is left. The store's saves go first: work starts only
// once the saving connection has been quiet for a while, and a transaction running when a save wants
// to write ends after the unit of work in hand. What is left when the program ends (or dies) is
// done after the next open.
class DeferredIndexer {
public:
    DeferredIndexer(QString path, ObjectModel::DeferredIndexing work);
    ~DeferredIndexer();
    DeferredIndexer(const DeferredIndexer&) = delete;
    DeferredIndexer& operator=(const DeferredIndexer&) = delete;

    // The saving connection is about to write.
    void noteWrite();
    // Work was deferred: done once the saving connection has been quiet for quietPeriod.
    void request();
    // Finishes the batch running, if any, and closes the connection; nothing runs after it.
    void finish();

    void setQuietPeriod(std::chrono::milliseconds period) { m_quietPeriod.store(period.count()); }
    // True once nothing is requested or running (tests and benchmarks wait for it).
    bool isIdle() const { return !m_running.load(); }

    static constexpr std::chrono::milliseconds defaultQuietPeriod{250};

private:
    void run();
    // Each true when it did some work; false when there was none, or it failed (left for the next request).
    bool batch();
    bool upkeep();
    bool retire();
    // Runs the unit of work again and again in one transaction while each run changes at least
    // changesOfWork rows, for a short while; true when some run did.
    bool transaction(const QByteArrayList& unit, qint64 changesOfWork);
    bool waitForQuiet();
    bool openConnection();

    QString m_path;
    ObjectModel::DeferredIndexing m_work;
    SqliteDatabase m_db; // the pool's thread, and finish() once nothing runs
    QThreadPool m_pool;
    std::atomic<bool> m_requested{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_finished{false};
    std::atomic<qint64> m_lastWrite{0};   // steady clock, ms
    std::atomic<qint64> m_quietPeriod{defaultQuietPeriod.count()};
    bool m_reported = false; // the pool's thread
};
