#include "thumbs/ThumbWorkQueue.h"

#include "catalogue/FileInfo.h"

#include <algorithm>

TThumbWorkQueue::TThumbWorkQueue(std::vector<TFileInfo*> records)
    : fRecords(std::move(records)), fTaken(std::make_unique<std::atomic<bool>[]>(fRecords.size())) {}

void TThumbWorkQueue::SetPriority(int First, int Last) {
    // Two stores: a worker between them may look at a mixed range, which costs it one extra look.
    fPriorityFirst.store(std::max(First, 0));
    fPriorityLast.store(std::min(Last, static_cast<int>(fRecords.size()) - 1));
}

void TThumbWorkQueue::HoldRest(bool Hold) {
    {
        std::lock_guard lock(fHoldMutex);
        fHold = Hold;
    }
    fHoldChanged.notify_all();
}

void TThumbWorkQueue::HoldAll(bool Hold) {
    {
        std::lock_guard lock(fHoldMutex);
        fHoldAll = Hold;
    }
    fHoldChanged.notify_all();
}

void TThumbWorkQueue::Stop() {
    fStop.store(true);
    HoldAll(false);
    HoldRest(false);
}

TFileInfo* TThumbWorkQueue::Next() {
    for (;;) {
        if (fStop.load())
            return nullptr;
        {
            std::unique_lock lock(fHoldMutex);
            if (fHoldAll) {
                fHoldChanged.wait_for(lock, std::chrono::milliseconds(50));
                continue;
            }
        }
        // The screenful is a few dozen cells: looking through it each time costs nothing beside a
        // thumbnail.
        const int last = fPriorityLast.load();
        for (int p = fPriorityFirst.load(); p <= last; ++p)
            if (!fTaken[static_cast<std::size_t>(p)].load(std::memory_order_relaxed) && Take(p))
                return fRecords[static_cast<std::size_t>(p)];
        // Held: the cells scrolled to are looked at again now and then.
        std::unique_lock lock(fHoldMutex);
        if (!fHold)
            break;
        fHoldChanged.wait_for(lock, std::chrono::milliseconds(50));
    }
    for (;;) {
        const std::size_t p = fNext.fetch_add(1);
        if (p >= fRecords.size())
            return nullptr;
        if (Take(static_cast<int>(p)))
            return fRecords[p];
    }
}

void TThumbWorkQueue::Done(TFileInfo* FI) {
    FI->ThumbReady.store(true, std::memory_order_release);
    std::lock_guard lock(fMutex);
    fReady.push_back(FI);
}

std::vector<TFileInfo*> TThumbWorkQueue::TakeReady() {
    std::lock_guard lock(fMutex);
    std::vector<TFileInfo*> taken;
    taken.swap(fReady);
    return taken;
}
