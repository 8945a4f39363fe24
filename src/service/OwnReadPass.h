// One pass of our own keyword reader over many files, on threads of its own, ahead of ExifTool: what it
// vouches for reaches the records as it comes, and the files it declines (or cannot read) are handed to
// ExifTool once the pass has ended.
#pragma once

#include "catalogue/FileKeywords.h"

#include <QStringList>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

class TOwnReadPass {
public:
    // Starts reading paths on up to threads threads (at least one).
    TOwnReadPass(QStringList paths, int threads);
    // Stops the pass and waits for its threads (each ends the file it reads).
    ~TOwnReadPass();
    TOwnReadPass(const TOwnReadPass&) = delete;
    TOwnReadPass& operator=(const TOwnReadPass&) = delete;

    // The files vouched for since the last call. One thread calls it.
    std::vector<TFileKeywords> TakeVouched();
    // No file is started after this; the files not reached are neither vouched for nor declined.
    void Stop();
    bool Stopped() const { return fStop.load(); }
    // Every thread has ended (all files done, or stopped).
    bool Finished() const { return fRunning.load(std::memory_order_acquire) == 0; }
    // Once finished: the files to hand to ExifTool, in the order given (none after a stop).
    QStringList Declined() const;
    int Total() const { return static_cast<int>(fPaths.size()); }
    // Files vouched for so far.
    int VouchedCount() const { return fVouchedCount.load(); }

private:
    void Work();

    const QStringList fPaths;
    std::atomic<qsizetype> fNext{0};
    std::atomic<bool> fStop{false};
    std::atomic<int> fRunning{0};
    std::atomic<int> fVouchedCount{0};
    mutable std::mutex fMutex;
    std::vector<TFileKeywords> fVouched; // not taken yet
    std::vector<qsizetype> fDeclined;    // indices into fPaths
    std::vector<std::thread> fThreads;
};
