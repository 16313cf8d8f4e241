#pragma once

#include <time.h>

// One clock for every figure, shared across processes: the system's monotonic clock.
inline long long MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

inline double MsBetween(long long fromNs, long long toNs)
{
    return static_cast<double>(toNs - fromNs) / 1e6;
}
