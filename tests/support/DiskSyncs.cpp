/*
 * Replaces fdatasync for the whole process and then calls the next definition found after this
 * one. Each call from the thread picked by watchThisThread is counted. While failLogSyncs is set,
 * a sync of a read-only descriptor whose path ends in "-wal" fails with EIO instead of reaching
 * the real call.
 */
#include "DiskSyncs.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<std::thread::id> watched{};
std::atomic<int> watchedSyncs{0};
std::atomic<bool> failing{false};

bool isReadOnlyLog(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) != O_RDONLY)
        return false;
    char path[4096];
    const ssize_t size = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    // readlink does not add a terminator, so the suffix is compared against the returned length; a
    // failed readlink (-1) or a path of four bytes or fewer never matches.
    return size > 4 && std::memcmp(path + size - 4, "-wal", 4) == 0;
}

} // namespace

void DiskSyncs::watchThisThread() {
    watched = std::this_thread::get_id();
    watchedSyncs = 0;
}

int DiskSyncs::onWatchedThread() { return watchedSyncs; }

void DiskSyncs::failLogSyncs(bool fail) { failing = fail; }

// Found before the C library's by every caller in the process, SQLite's included.
extern "C" int fdatasync(int fd) {
    using Sync = int (*)(int);
    // Looked up once, on the first call, so no lookup happens on later calls.
    static const auto real = reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, "fdatasync"));
    if (std::this_thread::get_id() == watched.load())
        ++watchedSyncs;
    if (failing && isReadOnlyLog(fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}
