// TWriteLedger: the bookkeeping of one file set's keyword writes, between the UI thread, which changes
// the records at once, and the ExifTool queue, which finds out later whether the files followed.
//
// A file (by path) is in one of these states:
//   idle     no write of ours is queued or running; the ledger holds nothing for it.
//   pending  n writes are queued or running (Begin .. End); Known is what the file held after the last
//            one that ended.
//   fixed    a write ended: a fix (what the file holds now, and its version after the write) waits for
//            the UI thread. The next ApplyFixes applies it to every record of the file (its links and
//            hard links too) when the file is idle by then and the records are of the load the write
//            was made for, and drops it otherwise (a later write was built on the record as the user
//            saw it, and its own outcome decides). A file that did not get what was asked shows what
//            it holds; one that did keeps what it shows and learns its new version.
// The ledger belongs to the file set's service and is shared by every job the service queues, so a job
// that ends after the service is gone still has a ledger to report to. Detach (the service's end) and a
// new load (NewLoad) drop the fixes; writes that end later change nothing that is shown.
#pragma once

#include "exiftool/WriteCheck.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

class TFileSet;

class TWriteLedger : public std::enable_shared_from_this<TWriteLedger> {
public:
    explicit TWriteLedger(TFileSet* set) : fSet(set) {}
    TWriteLedger(const TWriteLedger&) = delete;
    TWriteLedger& operator=(const TWriteLedger&) = delete;

    // The set is going away. UI thread.
    void Detach();
    // The set's records were made anew (a folder load or a fresh read of the files): fixes of earlier
    // writes are superseded. UI thread.
    void NewLoad();

    // A write of these items is about to be queued (a big one is marked a part at a time, in turns of its
    // own); returns the load it belongs to. UI thread.
    std::uint64_t Begin(std::span<const TWriteItem> items);
    // Room for count more files to be begun: a hundred thousand begun a part at a time would have the
    // ledger grow and rehash on the way.
    void Reserve(std::size_t count);
    // Takes back Begin's marks of items whose write was never queued. UI thread.
    void Unbegin(std::span<const TWriteItem> items);
    // The write has ended with these failures (any thread). A failure whose file could not be read back is
    // taken to hold what the file held before the write. The files' versions are taken here.
    void End(std::uint64_t load, const std::vector<TWriteItem>& items,
             const std::vector<TWriteFailure>& failures);

    // Applies the fixes that are due to the set's records; returns how many records now show other
    // keywords than before. Nothing while fixes are held. With a budget, those not reached by then wait
    // for the next call. UI thread.
    int ApplyFixes(std::chrono::milliseconds budget = std::chrono::milliseconds::max());
    // The budget of a slice of fixes applied while the window waits for nothing else.
    static constexpr std::chrono::milliseconds kFixSlice{8};
    // Applies what is left a slice at a time, each in a turn of the event loop of its own, until none is
    // left or fixes are held. UI thread.
    void ContinueFixes();
    // While a change is planned over several turns of the event loop, fixes wait: a record it has
    // changed already must not be set back to what an earlier write left before its own write is
    // begun (a fix of a file with a write pending is then dropped, as ever). Calls nest. UI thread.
    void HoldFixes() { ++fHeld; }
    void ReleaseFixes() { --fHeld; }
    // Hands the outcome of a background write to the UI thread: the fixes are applied, then the user is
    // told text (when not empty) through the user interface. Any thread.
    void Deliver(const QString& text);

    // The record paths of the files written as asked since the last call: their pixels are as they were,
    // so their cached thumbnails stay good. UI thread.
    QStringList TakeWritten();
    // What the files our writes ended on since the last call hold, by record path (the last write's
    // outcome per path), each with the version it holds it at: files written as asked, and files that
    // were read back after a failure. Files whose state is unknown after a failure are left out. Any
    // thread.
    QHash<QString, std::shared_ptr<const TKeywordState>> TakeFileStates();
    // Files with writes queued or running (for tests).
    int PendingFiles() const;
    // Whether a write of ours to the record's file is queued or running. UI thread.
    bool IsPending(const QString& path) const;
    // The version our last ended write left the file of this record path in, when that write gave it
    // what was asked; none when it failed or no write of ours has ended. Kept across loads. Any thread.
    std::optional<TFileVersion> VersionAfterWrite(const QString& path) const;

private:
    // What a written file holds is told to its fix, the keyword cache and the next write of it: one
    // state shared by all three (a hundred thousand files written hold a hundred thousand states).
    using TState = std::shared_ptr<const TKeywordState>;
    struct TPathEntry {
        int Pending = 0;
        TState Known;
    };
    struct TFix {
        std::uint64_t Load;
        QString Path;      // the file's record; or, when Paths is not empty, its records
        QStringList Paths; // (a hundred thousand lists of one path are not made for nothing)
        TState Holds;
    };

    mutable std::mutex fMutex;
    TFileSet* fSet;           // null once detached
    std::uint64_t fLoad = 1;  // the current load
    int fHeld = 0;            // HoldFixes calls not yet released
    bool fContinuing = false; // a slice of ContinueFixes is on its way
    QHash<QString, TPathEntry> fPaths;
    std::deque<TFix> fFixes; // the oldest first
    QStringList fWritten;
    QHash<QString, TState> fStates;           // by record path, for TakeFileStates
    QHash<QString, TFileVersion> fAfterWrite; // by record path
};
