#include "WalCheckpointer.h"

#include <thread>

namespace {
namespace Sql {
const QByteArray checkpointPassive = QByteArrayLiteral("PRAGMA wal_checkpoint(PASSIVE)");
} // namespace Sql

// A pass syncs the log and the file, and saves running meanwhile wait for the disk too: in a run of
// saves, passes come no closer than this, each taking all the frames saved in between.
constexpr std::chrono::milliseconds passInterval(10);
} // namespace

WalCheckpointer::WalCheckpointer(QString path) : m_path(std::move(path)) {
    // One thread: one checkpoint at a time, and the connection is never used by two at once.
    m_pool.setMaxThreadCount(1);
}

WalCheckpointer::~WalCheckpointer() { finish(); }

void WalCheckpointer::request() {
    // One pass queued at most: a pass that has not yet begun takes the frames of this save too.
    if (m_finished || m_pending.exchange(true))
        return;
    m_pool.start([this] { checkpoint(); });
}

void WalCheckpointer::finish() {
    m_finished = true;
    m_pool.clear(); // a pass not yet begun: closing the last connection copies the log anyway
    m_pool.waitForDone();
    m_db.close();
}

bool WalCheckpointer::openConnection() {
    // Only this connection waits on a lock; the saving connection never waits on this one. Its
    // commits sync the database file after the pages are copied, before the log may be reused.
    return m_db.openWorker(m_path, 1000).ok();
}

void WalCheckpointer::checkpoint() {
    std::this_thread::sleep_until(m_lastPass + passInterval);
    // Cleared before the pass looks at the log: a save that commits after this point starts the
    // next pass itself, so no frame is left behind once saves stop.
    m_pending.store(false);
    if (!m_db.isOpen() && !openConnection())
        return;
    // A failed or partial pass leaves the frames in the log, where every read still finds them,
    // for the next request.
    m_db.run(Sql::checkpointPassive);
    m_lastPass = std::chrono::steady_clock::now();
}
