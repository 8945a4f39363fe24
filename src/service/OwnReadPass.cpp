/*
 * Starts a set of threads that each claim the next path index with an atomic counter, read that
 * file with the own keyword reader, and, under the mutex, file the result as vouched keywords or a
 * declined index. The caller drains vouched keywords with TakeVouched as they come, and asks for
 * Declined once every thread has ended.
 */
#include "service/OwnReadPass.h"

#include "metaread/OwnKeywordRead.h"
#include "util/ThreadPriority.h"

#include <algorithm>

TOwnReadPass::TOwnReadPass(QStringList paths, int threads) : fPaths(std::move(paths)) {
    // Between one thread and one per path: 8 asked over 3 paths gives 3, and an empty list still
    // gets one thread, which ends at once.
    const int n = std::clamp(threads, 1, std::max(1, static_cast<int>(fPaths.size())));
    fRunning.store(n);
    fThreads.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        fThreads.emplace_back([this] { Work(); });
}

TOwnReadPass::~TOwnReadPass() {
    Stop();
    for (std::thread& t : fThreads)
        t.join();
}

void TOwnReadPass::Stop() {
    fStop.store(true);
}

void TOwnReadPass::Work() {
    LowerThisThreadPriority(5);
    for (;;) {
        // Each index goes to exactly one thread; indices past the end only end the loop.
        const qsizetype i = fNext.fetch_add(1);
        if (i >= fPaths.size() || fStop.load())
            break;
        TOwnRead read = ReadOwnKeywords(fPaths[i]);
        std::lock_guard lock(fMutex);
        if (read.Verdict == TOwnReadVerdict::Vouched) {
            fVouched.push_back(std::move(read.Keywords));
            fVouchedCount.fetch_add(1);
        } else {
            fDeclined.push_back(i);
        }
    }
    // Release pairs with Finished's acquire, so results filed before are seen.
    fRunning.fetch_sub(1, std::memory_order_release);
}

std::vector<TFileKeywords> TOwnReadPass::TakeVouched() {
    std::lock_guard lock(fMutex);
    return std::exchange(fVouched, {});
}

QStringList TOwnReadPass::Declined() const {
    if (Stopped())
        return {};
    std::vector<qsizetype> declined;
    {
        std::lock_guard lock(fMutex);
        declined = fDeclined;
    }
    // Threads finish out of order; sorting the indices restores the order the paths were given in.
    std::sort(declined.begin(), declined.end());
    QStringList paths;
    paths.reserve(static_cast<qsizetype>(declined.size()));
    for (const qsizetype i : declined)
        paths << fPaths[i];
    return paths;
}
