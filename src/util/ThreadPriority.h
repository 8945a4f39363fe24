// Background threads yield to the window's: under a full load of workers the window's thread would
// otherwise wait its turn with them for every piece of work, and answer late.
#pragma once

#include <algorithm>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

// Lowers the calling thread's priority by niceness steps (Linux counts niceness per thread); nothing
// elsewhere or when refused.
inline void LowerThisThreadPriority(int niceness) {
#if defined(__linux__)
    const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), std::min(19, current + niceness));
#else
    (void)niceness;
#endif
}
