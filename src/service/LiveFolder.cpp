// The live folder: what other programs do in the open folder reaches the set while it stays open.
#include "exiftool/FileAccess.h"
#include "service/FileSetService.h"
#include "service/FolderWatch.h"
#include "service/WriteLedger.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMetaObject>
#include <QSet>
#include <QTimer>

#include <memory>
#include <optional>
#include <utility>

namespace {
// Changes seen are gathered this long before they are applied: a copy of thousands of photos comes in a
// few batches a second, not one by one.
constexpr auto kGatherInterval = std::chrono::milliseconds(250);
// A turn looks at the disk this long at most; what is left waits for the next turn, a moment later.
constexpr qint64 kSliceMs = 8;
constexpr auto kNextSlice = std::chrono::milliseconds(5);

// Puts the paths of from into into. A write of ours to a hundred thousand photos brings as many paths:
// the smaller set goes into the larger.
void Merge(QSet<QString>& into, QSet<QString>&& from) {
    if (from.size() > into.size())
        std::swap(into, from);
    into.unite(from);
}

} // namespace

void TFileSetService::WatchListedFolder(const QString& Folder, bool IncludeSubFolders) {
    fWatch.reset();
    fFolderChanges.clear();
    fFolderHeld.clear();
    fFolderRescan = false;
    fRescanListing = false;
    fRescanListed.reset();
    ++fWatchCount;
    fWatchedFolder = ListingFolder(Folder);
    fWatchedSubFolders = IncludeSubFolders;
    if (!fLiveFolder || fWatchedFolder.isEmpty())
        return;
    if (!fFolderChangeTimer) {
        fFolderChangeTimer = new QTimer(this);
        fFolderChangeTimer->setSingleShot(true);
        fFolderChangeTimer->setInterval(kGatherInterval);
        QObject::connect(fFolderChangeTimer, &QTimer::timeout, this, [this] { ApplyFolderChanges(); });
    }
    auto watch = std::make_unique<TFolderWatch>();
    if (!watch->Start(fWatchedFolder, IncludeSubFolders))
        return; // no inotify: the folder shows what the load found, as before
    watch->OnEvent = [this] { ScheduleFolderChanges(); };
    fWatch = std::move(watch);
}

void TFileSetService::ScheduleFolderChanges(bool soon) {
    if (!fFolderChangeTimer)
        return;
    if (soon)
        fFolderChangeTimer->start(kNextSlice);
    else if (!fFolderChangeTimer->isActive())
        fFolderChangeTimer->start(kGatherInterval);
}

bool TFileSetService::FolderChangesWaiting() const {
    return !fFolderChanges.isEmpty() || !fFolderHeld.isEmpty() || fFolderRescan ||
           (fFolderChangeTimer && fFolderChangeTimer->isActive());
}

void TFileSetService::ApplyFolderChanges() {
    if (!fWatch)
        return;
    TFolderWatch::TChanges seen = fWatch->Take();
    Merge(fFolderChanges, std::move(seen.Paths));
    fFolderRescan = fFolderRescan || seen.Rescan;
    // A load (its listing too), or the read and thumbnails of the last changes, still runs: these wait for
    // its end. Its records are the workers' meanwhile, and a photo listed is not one to add.
    if (fListing || fThumbs || fRead || fSet.IsLoading()) {
        ScheduleFolderChanges();
        return;
    }
    // Changes queued or being written hold the records they were given for: none may go meanwhile.
    const bool holding = WritesPending();
    // A write of ours to thousands of files can flood the events; listing the folder and looking at every
    // record then would take long turns while it runs, and only to find its files pending. The folder is
    // listed once the writes have ended.
    if (fFolderRescan && holding) {
        ScheduleFolderChanges();
        return;
    }
    if (fFolderRescan && !fRescanListing) {
        // The events do not tell everything: every photo listed now and every record is looked at. A
        // hundred thousand names take a while to list and gather, so that is done off this thread; the
        // changes wait for it.
        fFolderRescan = false;
        fRescanListing = true;
        // What was seen and held so far is listed or a record: the listing covers it.
        fFolderChanges.clear();
        fFolderHeld.clear();
        QStringList records;
        records.reserve(fSet.CountAll());
        for (const TFileInfo* FI : fSet.FilesAll())
            records << FI->JpgFullName;
        fRescanList.Run([this, watch = fWatchCount, folder = fWatchedFolder, subFolders = fWatchedSubFolders,
                         records = std::move(records)] {
            // In no order: sorting a hundred thousand names by the collation alone took more than a second.
            const QStringList listed = ListJpgFiles(folder, subFolders);
            QSet<QString> paths(listed.begin(), listed.end());
            for (const QString& path : records)
                paths.insert(path);
            QMetaObject::invokeMethod(
                this,
                [this, watch, paths = std::move(paths)]() mutable {
                    if (watch != fWatchCount)
                        return;
                    fRescanListing = false;
                    fRescanListed = std::move(paths);
                    ApplyFolderChanges();
                },
                Qt::QueuedConnection);
        });
    }
    if (fRescanListing) {
        ScheduleFolderChanges();
        return;
    }
    if (fRescanListed)
        Merge(fFolderChanges, *std::exchange(fRescanListed, std::nullopt));
    // The photos of the set wait while changes of ours are queued or written: those hold the records
    // they were given for, and our write rewrites the files by the thousand. New photos come at once.
    if (!holding && !fFolderHeld.isEmpty())
        Merge(fFolderChanges, std::exchange(fFolderHeld, {}));
    if (fFolderChanges.isEmpty()) {
        if (!fFolderHeld.isEmpty() || fWatch->HasUnsettled())
            ScheduleFolderChanges();
        return;
    }

    QStringList added;
    std::vector<TFileInfo*> changed;
    std::vector<TFileInfo*> removed;
    QElapsedTimer slice;
    slice.start();
    bool more = false;
    for (auto it = fFolderChanges.begin(); it != fFolderChanges.end();) {
        if (slice.elapsed() >= kSliceMs) {
            more = true;
            break;
        }
        const QString path = *it;
        it = fFolderChanges.erase(it);
        TFileInfo* FI = fSet.RecordOf(path);
        // A write of ours that has ended is known by the version it left, which the record learns when
        // its outcome is applied.
        if (FI && (holding || fLedger->IsPending(path))) {
            // A write of ours to every photo brings them all here: the set has their room from the start,
            // not growing (and moving them all) on the way.
            if (fFolderHeld.isEmpty())
                fFolderHeld.reserve(fSet.CountAll());
            // The record's path, not the one the event spelled anew: a hundred thousand held cost no text.
            fFolderHeld.insert(FI->JpgFullName);
            continue;
        }
        const TFileVersion now = FileVersionOf(path);
        if (!now.Known()) {
            if (FI)
                removed.push_back(FI);
            continue;
        }
        if (!FI) {
            added << path;
            continue;
        }
        // A record not read yet (a stopped load's) is read by the command that reads the missing ones.
        if (!FI->KeywordsRead || FI->Version == now)
            continue;
        if (const std::optional<TFileVersion> ours = fLedger->VersionAfterWrite(path); ours && *ours == now)
            continue;
        changed.push_back(FI);
    }
    if (more)
        ScheduleFolderChanges(true);
    else if (!fFolderHeld.isEmpty() || fWatch->HasUnsettled())
        ScheduleFolderChanges();
    if (added.isEmpty() && changed.empty() && removed.empty())
        return;

    if (LoadObserver.FolderChanging)
        LoadObserver.FolderChanging();
    TFolderUpdate update;
    update.Removed = static_cast<int>(removed.size());
    fSet.Remove(removed);
    if (!added.isEmpty()) {
        update.Added = fSet.Insert(added);
        for (TFileInfo* FI : update.Added)
            FI->KeywordsRead = false;
        fSet.ArrangeFilter();
    }
    update.Changed = std::move(changed);
    std::vector<TFileInfo*> toRead = update.Added;
    toRead.insert(toRead.end(), update.Changed.begin(), update.Changed.end());
    if (!toRead.empty()) {
        TServiceJob* job = NewJob(TServiceJob::TKind::ReadKeywords,
                                  update.Added.empty() ? QStringLiteral("Reading changed photos")
                                                       : QStringLiteral("Reading new photos"));
        update.Job = job;
        // The photos changed on disk are pictured anew: their thumbnails are the workers' again.
        for (TFileInfo* FI : update.Changed)
            FI->ThumbReady.store(false, std::memory_order_release);
        auto left = std::make_shared<int>(2);
        auto stopped = std::make_shared<bool>(false);
        const auto partDone = [job, left, stopped](bool cancelled) {
            *stopped = *stopped || cancelled;
            if (--*left == 0 && job && !job->IsFinished())
                job->Finish(*stopped);
        };
        StartKeywordRead(toRead, true, job, partDone, true);
        StartThumbs(false, job, partDone, &toRead);
        job->SetCancelHandler([this, job] { StopWorkOf(job); });
    }
    if (LoadObserver.FolderChanged)
        LoadObserver.FolderChanged(update);
}
