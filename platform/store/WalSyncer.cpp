/*
 * Runs fdatasync on the write-ahead log on a one-thread pool, so syncs run one at a time, and
 * hands each outcome to the caller's callback on that thread.
 */
#include "WalSyncer.h"

#include <QFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

SqlStatus syncFile(const QString& path) {
    // fdatasync reaches the file's pages whichever descriptor wrote them.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {SQLITE_IOERR_FSYNC, QString::fromLocal8Bit(std::strerror(errno))};
    SqlStatus status;
    if (::fdatasync(fd) != 0)
        status = {SQLITE_IOERR_FSYNC, QString::fromLocal8Bit(std::strerror(errno))};
    ::close(fd);
    return status;
}

} // namespace

WalSyncer::WalSyncer(QString walPath) : m_walPath(std::move(walPath)) {
    m_pool.setMaxThreadCount(1);
}

WalSyncer::~WalSyncer() { finish(); }

void WalSyncer::request(std::function<void(const SqlStatus&)> done) {
    // The path is copied into the task, so a queued sync never reads this object's members.
    m_pool.start([path = m_walPath, done = std::move(done)] { done(syncFile(path)); });
}

void WalSyncer::finish() { m_pool.waitForDone(); }
