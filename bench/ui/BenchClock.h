#pragma once
// Clocks and percentiles shared by the benchmarks.
#include <QtGlobal>

#include <algorithm>
#include <ctime>
#include <vector>

namespace bench {

inline qint64 clockNs(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

inline qint64 nowNs() { return clockNs(CLOCK_MONOTONIC); }
inline qint64 threadCpuNs() { return clockNs(CLOCK_THREAD_CPUTIME_ID); }
inline qint64 processCpuNs() { return clockNs(CLOCK_PROCESS_CPUTIME_ID); }

// Nearest-rank percentile, p in [0, 1]; 0 for no values.
inline double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

} // namespace bench
