#pragma once

#include <atomic>

// Watches this process's fdatasync calls (it stands in for the C library's, which it calls): how
// many the test's own thread made, and a failure to give to a sync of a store's write-ahead log
// through a read-only descriptor (what the store's worker uses; the connections write it).
namespace DiskSyncs {

// The thread counted as the test's own: the one calling this, from now on.
void watchThisThread();
int onWatchedThread();
// While set, such a sync fails with EIO.
void failLogSyncs(bool fail);

} // namespace DiskSyncs
