// The records of one folder load's thumbnail phase, in the order the workers take them: the cells on
// screen when the load began first, then the rest in the grid's order. Every worker takes the next record
// left; a stop leaves the rest untouched. The records a worker has finished are collected for the
// user-interface thread, which repaints their cells.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <vector>

class TFileInfo;

class TThumbWorkQueue {
public:
    explicit TThumbWorkQueue(std::vector<TFileInfo*> ordered) : fOrder(std::move(ordered)) {}
    TThumbWorkQueue(const TThumbWorkQueue&) = delete;
    TThumbWorkQueue& operator=(const TThumbWorkQueue&) = delete;

    // The next record to handle, or nullptr when none is left or the queue was stopped.
    TFileInfo* Next();
    // A worker is done with the record: marks it ready (its thumbnail fields may now be read by the
    // user-interface thread) and keeps it for TakeReady.
    void Done(TFileInfo* FI);
    // The records finished since the last call, in the order they finished.
    std::vector<TFileInfo*> TakeReady();
    // No further record is handed out; the ones being made are finished.
    void Stop() { fStop.store(true); }
    bool Stopped() const { return fStop.load(); }
    std::size_t Size() const { return fOrder.size(); }

    // Every worker waits this long before each record: lets tests stop a load part way. Set before the
    // workers start.
    std::chrono::milliseconds PauseEach{0};

private:
    const std::vector<TFileInfo*> fOrder;
    std::atomic<std::size_t> fNext{0};
    std::atomic<bool> fStop{false};
    std::mutex fMutex;
    std::vector<TFileInfo*> fReady;
};

// records in the order the workers should take them: positions First to Last (0-based, clipped to the
// list; nothing first when First > Last), then the others in their order.
std::vector<TFileInfo*> VisibleFirstOrder(const std::vector<TFileInfo*>& records, int First, int Last);
