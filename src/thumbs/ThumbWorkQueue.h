// The records of one folder load's thumbnail phase, as the workers take them: first the ones whose cells
// are on screen (the grid tells the range when the load starts and again whenever the user scrolls),
// then the rest in the grid's order. Every record is handed out once; a stop leaves the rest untouched.
// The records a worker has finished are collected for the user-interface thread, which repaints their
// cells.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class TFileInfo;

class TThumbWorkQueue {
public:
    // records: in the grid's order (position 0 first).
    explicit TThumbWorkQueue(std::vector<TFileInfo*> records);
    TThumbWorkQueue(const TThumbWorkQueue&) = delete;
    TThumbWorkQueue& operator=(const TThumbWorkQueue&) = delete;

    // The positions (0-based, first and last, clipped to the list) to hand out before any other; may be
    // called from any thread at any time. Nothing first when First > Last.
    void SetPriority(int First, int Last);
    // The next record to handle, or nullptr when none is left or the queue was stopped.
    TFileInfo* Next();
    // A worker is done with the record: marks it ready (its thumbnail fields may now be read by the
    // user-interface thread) and keeps it for TakeReady.
    void Done(TFileInfo* FI);
    // The records finished since the last call, in the order they finished.
    std::vector<TFileInfo*> TakeReady();
    // While held, only the records on screen are handed out; a worker that asks for another waits until
    // the hold ends (the keyword read of a load goes first: it is shorter and makes the folder usable).
    void HoldRest(bool Hold);
    // While held, nothing is handed out, not even the records on screen (a keyword read that takes a
    // fraction of a second goes first whole).
    void HoldAll(bool Hold);
    // No further record is handed out; the ones being made are finished.
    void Stop();
    bool Stopped() const { return fStop.load(); }
    std::size_t Size() const { return fRecords.size(); }

    // Every worker waits this long before each record: lets tests stop a load part way. Set before the
    // workers start.
    std::chrono::milliseconds PauseEach{0};

private:
    // Hands out position p unless it was handed out already.
    bool Take(int p) { return !fTaken[static_cast<std::size_t>(p)].exchange(true); }

    const std::vector<TFileInfo*> fRecords;
    const std::unique_ptr<std::atomic<bool>[]> fTaken; // by position
    std::atomic<int> fPriorityFirst{0};
    std::atomic<int> fPriorityLast{-1};
    std::atomic<std::size_t> fNext{0}; // the next position in the grid's order to look at
    std::atomic<bool> fStop{false};
    bool fHold = false;    // guarded by fHoldMutex
    bool fHoldAll = false; // likewise
    std::mutex fHoldMutex;
    std::condition_variable fHoldChanged;
    std::mutex fMutex;
    std::vector<TFileInfo*> fReady;
};
