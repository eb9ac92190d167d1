#include "DeferredIndexer.h"

#include "Console.h"

#include <algorithm>
#include <thread>

namespace {
namespace Sql {
const QByteArray begin = QByteArrayLiteral("BEGIN IMMEDIATE");
const QByteArray commit = QByteArrayLiteral("COMMIT");
const QByteArray rollback = QByteArrayLiteral("ROLLBACK");
} // namespace Sql

// Units of work run in one transaction until this much time has passed (or a save wants to write).
constexpr std::chrono::milliseconds transactionTime(12);

qint64 nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

DeferredIndexer::DeferredIndexer(QString path, ObjectModel::DeferredIndexing work)
    : m_path(std::move(path)), m_work(std::move(work)) {
    // One thread: one batch at a time, and the connection is never used by two at once.
    m_pool.setMaxThreadCount(1);
}

DeferredIndexer::~DeferredIndexer() { finish(); }

void DeferredIndexer::noteWrite() { m_lastWrite.store(nowMs()); }

void DeferredIndexer::request() {
    if (m_finished.load())
        return;
    m_requested.store(true);
    if (!m_running.exchange(true))
        m_pool.start([this] { run(); });
}

void DeferredIndexer::finish() {
    m_finished.store(true);
    m_pool.waitForDone();
    m_db.close();
}

void DeferredIndexer::run() {
    for (;;) {
        m_requested.store(false);
        // What an upgrade set aside goes first: the index built meanwhile reuses its pages. The index
        // is merged as far as it needs before each batch, so that no commit of a batch merges.
        while (waitForQuiet() && (retire() || upkeep() || batch())) {
        }
        m_running.store(false);
        // A request made after the last batch looked at the work goes on here (or in its own run).
        if (m_finished.load() || !m_requested.load() || m_running.exchange(true))
            return;
    }
}

bool DeferredIndexer::waitForQuiet() {
    for (;;) {
        if (m_finished.load())
            return false;
        const qint64 left = m_lastWrite.load() + m_quietPeriod.load() - nowMs();
        if (left <= 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<qint64>(left, 50)));
    }
}

bool DeferredIndexer::openConnection() {
    // Each commit syncs its own frames of the log: a save's own sync then has only its own to write.
    return m_db.openWorker(m_path, 5000).ok();
}

bool DeferredIndexer::batch() {
    if (!m_db.isOpen() && !openConnection())
        return false;
    bool left = false;
    // Read first, so that a store with nothing deferred is never written.
    SqlStatus status = m_db.run(m_work.pending, {}, [&](const SqlRow& row) { left = row.integer(0) != 0; });
    if (!status.ok() || !left)
        return false;
    return transaction(m_work.batch, 1);
}

bool DeferredIndexer::upkeep() {
    if (m_work.upkeep.isEmpty() || (!m_db.isOpen() && !openConnection()))
        return false;
    // A step that merged nothing changed fewer than two rows.
    return transaction({m_work.upkeep}, 2);
}

bool DeferredIndexer::retire() {
    if (m_work.retiredLeft.isEmpty() || (!m_db.isOpen() && !openConnection()))
        return false;
    bool left = false;
    const SqlStatus status = m_db.run(m_work.retiredLeft, {}, [&](const SqlRow& row) { left = row.integer(0) != 0; });
    if (!status.ok() || !left)
        return false;
    if (transaction({m_work.retireStep}, 1))
        return true;
    // Nothing left to take out step by step: the rest is small.
    SqlStatus dropped = m_db.run(Sql::begin);
    if (dropped.ok())
        dropped = m_db.run(m_work.retireLast);
    if (dropped.ok())
        dropped = m_db.run(Sql::commit);
    if (!dropped.ok()) {
        if (m_db.inTransaction())
            m_db.run(Sql::rollback);
        if (!std::exchange(m_reported, true))
            Console::print(QStringLiteral("The search index of an older version could not be removed: ") +
                           dropped.message);
    }
    return false;
}

bool DeferredIndexer::transaction(const QByteArrayList& unit, qint64 changesOfWork) {
    const auto began = std::chrono::steady_clock::now();
    const qint64 writeBefore = m_lastWrite.load();
    bool worked = false;
    SqlStatus status = m_db.run(Sql::begin);
    while (status.ok()) {
        const qint64 before = m_db.totalChanges();
        for (const QByteArray& statement : unit) {
            if (status.ok())
                status = m_db.run(statement);
        }
        if (!status.ok() || m_db.totalChanges() - before < changesOfWork)
            break;
        worked = true;
        // A save waiting for this transaction waits for the unit in hand only, not for a commit:
        // the work is done again after the next quiet moment.
        if (m_lastWrite.load() != writeBefore) {
            m_db.run(Sql::rollback);
            return true;
        }
        if (std::chrono::steady_clock::now() - began >= transactionTime)
            break;
    }
    if (status.ok())
        status = m_db.run(Sql::commit);
    if (status.ok())
        return worked;
    if (m_db.inTransaction())
        m_db.run(Sql::rollback);
    // The work stays deferred, and searches read it as it is; the next request tries again.
    if (!std::exchange(m_reported, true))
        Console::print(QStringLiteral("The search index could not take in saved changes: ") + status.message);
    return false;
}
