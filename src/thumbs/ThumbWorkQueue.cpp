#include "thumbs/ThumbWorkQueue.h"

#include "catalogue/FileInfo.h"

#include <algorithm>

TFileInfo* TThumbWorkQueue::Next() {
    if (fStop.load())
        return nullptr;
    const std::size_t i = fNext.fetch_add(1);
    return i < fOrder.size() ? fOrder[i] : nullptr;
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

std::vector<TFileInfo*> VisibleFirstOrder(const std::vector<TFileInfo*>& records, int First, int Last) {
    const int n = static_cast<int>(records.size());
    First = std::max(First, 0);
    Last = std::min(Last, n - 1);
    std::vector<TFileInfo*> order;
    order.reserve(records.size());
    for (int i = First; i <= Last; ++i)
        order.push_back(records[static_cast<std::size_t>(i)]);
    for (int i = 0; i < n; ++i)
        if (i < First || i > Last)
            order.push_back(records[static_cast<std::size_t>(i)]);
    return order;
}
