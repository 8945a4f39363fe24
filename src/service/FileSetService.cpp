#include "service/FileSetService.h"

#include "exiftool/ExifToolReport.h"
#include "exiftool/ExifToolRunner.h"
#include "exiftool/FileAccess.h"
#include "exiftool/ReadKeywords.h"
#include "exiftool/WriteBackup.h"
#include "service/FolderWatch.h"
#include "service/OwnReadPass.h"
#include "service/WriteLedger.h"
#include "thumbs/CreateThumbsThread.h"
#include "thumbs/ThumbCache.h"
#include "thumbs/ThumbLoadContext.h"
#include "thumbs/ThumbWorkQueue.h"
#include "util/ZpLowUtils.h"
#include "util/ZpUserInterface.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMetaObject>
#include <QSet>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <system_error>
#include <thread>

#include <dirent.h>
#include <malloc.h>

namespace {

// The grid learns of new thumbnails this often.
constexpr auto kPollInterval = std::chrono::milliseconds(50);
// A keyword read's files reach the records this often: our own reader's quickly, as it reads a folder in
// a fraction of a second; ExifTool's as it prints them.
constexpr auto kOwnPollInterval = std::chrono::milliseconds(20);
constexpr auto kExifToolPollInterval = std::chrono::milliseconds(100);
// Files read reach their records in turns of about this long.
constexpr auto kReadSlice = std::chrono::milliseconds(8);
// How long a load's own keyword read has the cores alone before the thumbnails on screen are made beside it.
constexpr auto kOwnReadAlone = std::chrono::milliseconds(250);

} // namespace

TRotateAngle TFileSetService::RotateAngleOf(int orientation) {
    switch (orientation) {
    case 3:
        return TRotateAngle::rotAngle180;
    case 6:
        return TRotateAngle::rotAngle90;
    case 8:
        return TRotateAngle::rotAngle270;
    default: // upright, mirrored (not turned), or unknown
        return TRotateAngle::rotNone;
    }
}

namespace {

// Whether a name on disk survives the trip through QString: names that are not valid in the file
// name encoding (UTF-8) come back with replacement characters and could not be opened again.
bool IsRepresentable(const QByteArray& name) {
    return QFile::encodeName(QFile::decodeName(name)) == name;
}

// The name with the bytes that are not UTF-8 written as \xHH; valid characters stay as they are.
QString EscapedName(const QByteArray& name) {
    QString out;
    qsizetype i = 0;
    while (i < name.size()) {
        const auto lead = static_cast<unsigned char>(name[i]);
        const qsizetype length = lead < 0x80             ? 1
                                 : (lead & 0xe0) == 0xc0 ? 2
                                 : (lead & 0xf0) == 0xe0 ? 3
                                 : (lead & 0xf8) == 0xf0 ? 4
                                                         : 0;
        if (length > 0 && i + length <= name.size()) {
            const QByteArray sequence = name.mid(i, length);
            if (lead != '\\' && IsRepresentable(sequence)) {
                out += QString::fromUtf8(sequence);
                i += length;
                continue;
            }
        }
        out +=
            QStringLiteral("\\x") + QString::number(lead, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        ++i;
    }
    return out;
}

struct TJpegWalk {
    bool IncludeSubFolders = false;
    const std::atomic<bool>* Stop = nullptr; // the walk ends early once it is set
    QSet<QByteArray> Visited;                // real paths of the folders entered
    QStringList Paths;
    QStringList Unrepresentable;
};

// Lists one folder from its raw entries, so that a name the program cannot carry is noticed instead of
// turning into a path that names no file. prefix: the folder as text, with a trailing "/".
void WalkJpegFolder(const QString& prefix, TJpegWalk& walk) {
    const QByteArray folder = QFile::encodeName(prefix);
    // A symbolic link can lead back to a folder being listed; enter each real folder only once.
    char* real = ::realpath(folder.constData(), nullptr);
    if (!real)
        return;
    const bool seen = walk.Visited.contains(QByteArray(real));
    walk.Visited.insert(QByteArray(real));
    std::free(real);
    if (seen)
        return;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    QStringList folders;
    const auto stopped = [&walk] { return walk.Stop && walk.Stop->load(std::memory_order_relaxed); };
    while (const dirent* entry = ::readdir(dir)) {
        if (stopped())
            break;
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (TFolderWatch::IsFolderEntry(folder, name, entry->d_type)) {
            // Folders whose names start with a dot are not entered.
            if (!walk.IncludeSubFolders || name.startsWith('.'))
                continue;
            if (IsRepresentable(name))
                folders << prefix + QFile::decodeName(name) + QLatin1Char('/');
            else
                walk.Unrepresentable << prefix + EscapedName(name) + QStringLiteral("/ (a folder)");
        } else if (TFolderWatch::IsJpegName(name)) {
            if (IsRepresentable(name))
                walk.Paths << prefix + QFile::decodeName(name);
            else
                walk.Unrepresentable << prefix + EscapedName(name);
        }
    }
    ::closedir(dir);
    std::sort(folders.begin(), folders.end());
    for (const QString& sub : std::as_const(folders))
        if (!stopped())
            WalkJpegFolder(sub, walk);
}

} // namespace

// A load's listing: made on a thread of its own, then its records added here a slice at a time.
struct TFileSetService::TListing {
    int Generation = 0;
    QPointer<TServiceJob> Job;
    bool ForceRecreateThumbs = false;
    std::atomic<bool> Stop{false}; // let go: the thread ends early, its result is dropped
    std::thread Thread;
    // Made on the thread; read here once its end has been told.
    QStringList LeftWithBackup;
    QStringList Paths;
    QStringList Unrepresentable;
    std::optional<TKeywordCacheEntries> Cache;
    // Here: the paths added to the set so far, and the parts of the load a Cancel during the listing
    // left out.
    qsizetype Added = 0;
    bool Arrived = false;
    bool SkipThumbs = false;
    bool SkipRead = false;
};

TFileSetService::TFileSetService(QString ExifToolPath)
    : TFileSetService(std::move(ExifToolPath), ProgramExifToolQueue()) {}

TFileSetService::TFileSetService(QString ExifToolPath, IExifToolQueue& Queue)
    : fExifToolPath(std::move(ExifToolPath)), fQueue(Queue), fLedger(std::make_shared<TWriteLedger>(&fSet)) {}

TFileSetService::~TFileSetService() {
    // Listings on their way post to this object: they are stopped and end first.
    for (const auto& listing : fListings)
        listing->Stop.store(true);
    for (const auto& listing : fListings)
        if (listing->Thread.joinable())
            listing->Thread.join();
    fRescanList.Wait();
    fWatch.reset();
    // Stamps still waiting are made now; after a load they would cost the thumbnails being made again.
    if (!fSet.IsLoading() && !fThumbFolder.isEmpty()) {
        fIndexSave.Wait(); // a restamp running is let finish
        StopRestamp();
        fRestampPaths << fLedger->TakeWritten();
        if (!fRestampPaths.isEmpty()) {
            TThumbRestamp restamp(fThumbFolder);
            for (const QString& path : std::as_const(fRestampPaths))
                restamp.Stamp(path);
            restamp.Save();
        }
    }
    AbortLoad();
    SaveKeywordCache();
    fLedger->Detach();
}

QString TFileSetService::ListingFolder(const QString& FolderName) {
    if (FolderName.isEmpty())
        return {};
    QString folder =
        QDir::isRelativePath(FolderName) ? QDir::current().absoluteFilePath(FolderName) : FolderName;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

namespace {

// The photos under the folder FolderName names, as the walk found them; a walk stopped (stop set) finds
// what it found by then.
TJpegWalk WalkListing(const QString& FolderName, bool IncludeSubFolders,
                      const std::atomic<bool>* stop = nullptr) {
    TJpegWalk walk;
    walk.IncludeSubFolders = IncludeSubFolders;
    walk.Stop = stop;
    const QString folder = TFileSetService::ListingFolder(FolderName);
    if (!folder.isEmpty())
        WalkJpegFolder(folder, walk);
    return walk;
}

// The same, each list in collation order.
TJpegWalk WalkListingSorted(const QString& FolderName, bool IncludeSubFolders,
                            const std::atomic<bool>* stop = nullptr) {
    TJpegWalk walk = WalkListing(FolderName, IncludeSubFolders, stop);
    SortPathsByCollation(walk.Paths);
    SortPathsByCollation(walk.Unrepresentable);
    return walk;
}

// A listing's paths, a hundred thousand, are let go off the window's thread.
void DropPaths(TBackgroundTask& disposal, QStringList& paths) {
    if (paths.size() > 1000)
        disposal.Run([gone = std::move(paths)] {});
}

} // namespace

QStringList TFileSetService::ListJpgFiles(const QString& FolderName, bool IncludeSubFolders) {
    return WalkListing(FolderName, IncludeSubFolders).Paths;
}

QStringList TFileSetService::ListJpgFilesSorted(const QString& FolderName, bool IncludeSubFolders,
                                                QStringList* Unrepresentable) {
    TJpegWalk walk = WalkListingSorted(FolderName, IncludeSubFolders);
    if (Unrepresentable)
        *Unrepresentable = walk.Unrepresentable;
    return walk.Paths;
}

QString TFileSetService::UnrepresentableNamesMessage(const QStringList& Names) {
    if (Names.isEmpty())
        return {};
    return FileListMessage(
        QStringLiteral("%1 %2 left out: the name is not valid UTF-8 text, so it cannot be opened (the bytes "
                       "that are not text are shown as \\xHH). Renaming brings it in:")
            .arg(Names.size())
            .arg(Names.size() == 1 ? QStringLiteral("photo or folder was")
                                   : QStringLiteral("photos or folders were")),
        Names);
}

// The thumbnail workers of a load (or of a change of screen), and how the user-interface thread follows
// them.
struct TFileSetService::TThumbRun {
    std::shared_ptr<TThumbWorkQueue> Queue;
    std::shared_ptr<const TThumbLoadContext> Context;
    TCreateThumbsArr Threads;
    std::atomic<int> Processed{0};
    int Total = 0;
    QPointer<TServiceJob> Job;
    std::function<void(bool)> WhenDone;
    QTimer Poll;
};

// A keyword read through ExifTool, its records, and how its output reaches them.
struct TFileSetService::TReadRun {
    std::vector<TFileInfo*> Records;
    QStringList Names;
    std::vector<TFileVersion> Versions;
    QHash<QString, std::size_t> IndexOf; // the first record with the path wins
    // Our own reader goes first; what it declines, and files with a write of ours queued, go to ExifTool.
    std::unique_ptr<TOwnReadPass> Own;       // null when it has ended or had nothing to read
    QStringList ForExifTool;                 // files waiting for a write of ours: ExifTool reads them
    std::shared_ptr<TFileKeywordsRead> Read; // null when nothing needs ExifTool (or not yet)
    // Files read, or found in the cache, on their way to their records: a hundred thousand reach them a
    // slice at a time (Read: not from the cache).
    struct TWaiting {
        TFileKeywords File;
        bool Read = false;
    };
    std::deque<TWaiting> Waiting;
    bool Draining = false; // the next slice of Waiting is on its way
    bool Ending = false;   // EndRead has taken what the readers had; the rest of Waiting comes first
    bool EndedCancelled = false;
    int Applied = 0; // files read and taken from the readers
    int Total = 0;   // files to read (not in the cache)
    int ByOwn = 0;   // of them, read by our own reader
    int ByExifTool = 0;
    QPointer<TServiceJob> Job;
    std::function<void(bool)> WhenDone;
    QTimer Poll;
    bool Cancelled = false;
    // A read of some records only (the live folder's): the cache learns what it found and keeps the rest.
    bool Some = false;
    bool UseCache = true;
    QStringList ToRead; // files looked at that the cache does not hold
};

TServiceJob* TFileSetService::NewJob(TServiceJob::TKind Kind, const QString& Title) {
    // Jobs of the same kind that have ended go when a new one starts, so that their number stays small.
    for (QObject* child : children())
        if (auto* job = qobject_cast<TServiceJob*>(child);
            job && job->IsFinished() && job->Kind() == Kind && job != fLoadJob)
            job->deleteLater();
    return new TServiceJob(Kind, Title, this);
}

TServiceJob* TFileSetService::LoadJpgFilesFromFolder(const QString& FolderName, bool IncludeSubFolders,
                                                     bool ForceRecreateThumbs) {
    AbortLoad();
    SaveKeywordCache(); // the last load's, with what our writes since left its files holding
    // Changes not yet planned were given for records that go now.
    AbandonOps();
    // The last folder's records go; nothing refers to them any more. A hundred thousand took a long turn
    // to free: they are freed off this thread.
    if (fSet.CountAll() > 1000)
        DropLater(fSet.TakeAll());
    else
        fSet.Clear();
    fLedger->NewLoad();
    // The cache file is read with the listing; what our writes teach the cache meanwhile is kept.
    fKeywordCache.Begin({ListingFolder(FolderName), IncludeSubFolders});
    fLoadCancelled = false;
    // The last load's job stays until the next one, so that whoever watched it can still look at it.
    TServiceJob* job = NewJob(TServiceJob::TKind::Load, QStringLiteral("Opening the folder"));
    fLoadJob = job;
    job->SetCancelHandler([this, job] {
        if (job != fLoadJob)
            return;
        // The thumbnails first: the keywords make the folder usable and are read on.
        if (fListing && fListing->Job == job) {
            // The listing ends and the photos are shown; the part cancelled is not started.
            (fListing->SkipThumbs ? fListing->SkipRead : fListing->SkipThumbs) = true;
            fLoadCancelled = true;
        } else if (fListed) { // shown, the read and thumbnails about to start
            (fListed->Thumbs ? fListed->Read : fListed->Thumbs) = true;
            fLoadCancelled = true;
        } else if (fThumbs && fThumbs->Job == job && !fThumbs->Queue->Stopped()) {
            fThumbs->Queue->Stop();
            fLoadCancelled = true;
        } else if (fRead && fRead->Job == job && !fRead->Cancelled) {
            fLoadCancelled = true;
            StopRead();
        }
        UpdateLoadStep();
    });

    // Watched before it is listed, so that nothing that happens from the listing on is missed. Changes
    // seen wait for the load's end.
    WatchListedFolder(FolderName, IncludeSubFolders);
    fLoadKeywordsDone = false;
    fLoadThumbsDone = false;
    StartListing(job, FolderName, IncludeSubFolders, ForceRecreateThumbs);
    UpdateLoadStep();
    return job;
}

void TFileSetService::StartListing(TServiceJob* job, const QString& FolderName, bool IncludeSubFolders,
                                   bool ForceRecreateThumbs) {
    auto listing = std::make_shared<TListing>();
    listing->Generation = ++fListingGeneration;
    listing->Job = job;
    listing->ForceRecreateThumbs = ForceRecreateThumbs;
    const TKeywordCacheKey key{ListingFolder(FolderName), IncludeSubFolders};
    const QString cacheFile = key.Folder.isEmpty() ? QString() : TKeywordCache::FileOf(key);
    // The cache file may be the one the last load's cache is being written to: it is read after that.
    const std::shared_future<void> written = fKeywordCache.Written();
    // The thread reaches the listing through a plain pointer: fListings holds it until the thread is
    // joined, here or at the service's end.
    auto work = [this, l = listing.get(), key, cacheFile, written] {
        const auto stopped = [l] { return l->Stop.load(std::memory_order_relaxed); };
        if (!key.Folder.isEmpty()) {
            // A write of a program that died left its backups: they are dealt with first, so that the
            // listing holds the photos as recovered; those it may have changed in part are named.
            l->LeftWithBackup = RecoverLeftBackups(key.Folder, key.IncludeSubFolders);
            if (!stopped()) {
                TJpegWalk walk = WalkListingSorted(key.Folder, key.IncludeSubFolders, &l->Stop);
                l->Paths = std::move(walk.Paths);
                l->Unrepresentable = std::move(walk.Unrepresentable);
            }
            if (!stopped() && !cacheFile.isEmpty()) {
                if (written.valid())
                    written.wait();
                l->Cache = TKeywordCache::ReadFile(cacheFile, key);
            }
        }
        QMetaObject::invokeMethod(
            this, [this, generation = l->Generation] { ListingEnded(generation); }, Qt::QueuedConnection);
    };
    fListings.push_back(listing);
    fListing = listing;
    try {
        listing->Thread = std::thread(work);
    } catch (const std::system_error&) {
        work(); // no thread to be had: listed here rather than not at all
    }
}

void TFileSetService::ListingEnded(int generation) {
    const auto at = std::find_if(fListings.begin(), fListings.end(),
                                 [generation](const auto& l) { return l->Generation == generation; });
    if (at == fListings.end())
        return;
    std::shared_ptr<TListing> listing = *at;
    if (listing->Thread.joinable())
        listing->Thread.join(); // it has told its end: at most a moment
    fListings.erase(at);
    if (listing != fListing || listing->Stop.load()) {
        // A listing let go (a later load, the load stopped): what it found goes with it.
        DropPaths(fDisposal, listing->Paths);
        return;
    }
    listing->Arrived = true;
    fKeywordCache.Install(std::move(listing->Cache));
    listing->Cache.reset();
    AddListed();
}

void TFileSetService::AddListed() {
    TListing& listing = *fListing;
    // A hundred thousand records take longer than a turn should: they are added a slice at a time.
    const auto start = std::chrono::steady_clock::now();
    while (listing.Added < listing.Paths.size()) {
        if (listing.Added % 256 == 255 && std::chrono::steady_clock::now() - start >= kReadSlice)
            break;
        if (TFileInfo* FI = fSet.Add(listing.Paths.at(listing.Added++)))
            FI->KeywordsRead = false;
    }
    if (listing.Added < listing.Paths.size()) {
        QTimer::singleShot(0, this, [this, generation = listing.Generation] {
            if (fListing && fListing->Generation == generation)
                AddListed();
        });
        UpdateLoadStep();
        return;
    }
    const std::shared_ptr<TListing> done = std::move(fListing);
    ShowListed(*done);
    // Its paths are let go with it.
    DropPaths(fDisposal, done->Paths);
}

void TFileSetService::ShowListed(TListing& listing) {
    TServiceJob* job = listing.Job;
    // The read and the workers start in the next turn: showing ten thousand photos took this one. A
    // Cancel meanwhile (the window may give one as it shows the photos) still leaves out its part.
    if (job && job == fLoadJob && !job->IsFinished())
        fListed = TLoadParts{listing.SkipThumbs, listing.SkipRead};
    // Every photo is shown at once, by its name; pictures and keywords follow.
    fSet.ClearFilter();
    if (LoadObserver.OnListed)
        LoadObserver.OnListed();
    IZpUserInterface& ui = UserInterface();
    const QStringList& unrepresentable = listing.Unrepresentable;
    if (!unrepresentable.isEmpty())
        ui.ShowNotice(
            unrepresentable.size() == 1
                ? QStringLiteral("1 photo or folder left out for its name")
                : QStringLiteral("%1 photos or folders left out for their names").arg(unrepresentable.size()),
            UnrepresentableNamesMessage(unrepresentable));
    const QStringList& leftWithBackup = listing.LeftWithBackup;
    if (!leftWithBackup.isEmpty())
        ui.ShowNotice(
            QStringLiteral("%1 photo(s) may hold a keyword write in part").arg(leftWithBackup.size()),
            FileListMessage(QStringLiteral("Zephlo stopped while it wrote keywords into these photos. Each "
                                           "keeps its state before that write in the hidden file beside it "
                                           "(.NAME.zephlo-backup-...); check the keywords, and delete the "
                                           "hidden file or put it back in the photo's place:"),
                            leftWithBackup));
    if (!job || job != fLoadJob || job->IsFinished() || !fListed)
        return;
    QTimer::singleShot(0, job, [this, job, ForceRecreateThumbs = listing.ForceRecreateThumbs] {
        if (job == fLoadJob && fListed)
            StartLoadParts(job, ForceRecreateThumbs);
    });
}

void TFileSetService::StartLoadParts(TServiceJob* job, bool ForceRecreateThumbs) {
    const TLoadParts skipped = *std::exchange(fListed, std::nullopt);
    if (skipped.Read) {
        fLoadKeywordsDone = true;
        job->TellKeywordsDone();
    } else {
        const auto all = fSet.FilesAll();
        StartKeywordRead(std::vector<TFileInfo*>(all.begin(), all.end()), !ForceRecreateThumbs, job,
                         [this, job](bool) {
                             fLoadKeywordsDone = true;
                             job->TellKeywordsDone();
                             FinishLoadIfDone();
                         });
    }
    if (skipped.Thumbs) {
        fLoadThumbsDone = true;
        job->TellThumbsDone();
    } else {
        StartThumbs(ForceRecreateThumbs, job, [this, job](bool) {
            fLoadThumbsDone = true;
            job->TellThumbsDone();
            FinishLoadIfDone();
        });
    }
    // The cores go to the ExifTool read first, the thumbnails on screen excepted: it is the shorter and
    // makes the folder usable.
    if (fRead && (fRead->Read || fRead->Own) && fThumbs)
        fThumbs->Queue->HoldRest(true);
    // Our own reader takes a fraction of a second for hundreds of photos: it has the cores alone for that
    // long at most, then the photos on screen are pictured beside it.
    if (fRead && fRead->Own && fThumbs) {
        fThumbs->Queue->HoldAll(true);
        QTimer::singleShot(kOwnReadAlone, job, [this, job] {
            if (fThumbs && fThumbs->Job == job)
                fThumbs->Queue->HoldAll(false);
        });
    }
    if (skipped.Read || skipped.Thumbs)
        FinishLoadIfDone();
}

bool TFileSetService::LoadKeywordsDone() const {
    return fLoadKeywordsDone;
}

bool TFileSetService::LoadThumbsDone() const {
    return fLoadThumbsDone;
}

void TFileSetService::FinishLoadIfDone() {
    if (!fLoadJob || !fLoadKeywordsDone || !fLoadThumbsDone) {
        UpdateLoadStep();
        return;
    }
    // The load ends once what it read and made is in the keyword cache's file and the thumbnail indexes.
    if (fKeywordCache.Saving() || fIndexSave.Busy()) {
        QTimer::singleShot(10, fLoadJob, [this] { FinishLoadIfDone(); });
        return;
    }
    fLoadJob->Finish(fLoadCancelled);
}

void TFileSetService::UpdateLoadStep() {
    TServiceJob* job = fLoadJob;
    if (!job || job->IsFinished())
        return;
    QStringList parts;
    int done = 0;
    int total = 0;
    if (fListing && fListing->Job == job) {
        if (!fListing->Arrived) {
            parts << QStringLiteral("Listing the folder");
        } else {
            done = static_cast<int>(fListing->Added);
            total = static_cast<int>(fListing->Paths.size());
            parts << QStringLiteral("Listing the folder: %1 of %2").arg(done).arg(total);
        }
        if (fListing->SkipThumbs)
            parts << (fListing->SkipRead ? QStringLiteral("keywords and thumbnails cancelled")
                                         : QStringLiteral("thumbnails cancelled"));
    }
    if (fRead && fRead->Job == job &&
        fRead->Versions.size() < static_cast<std::size_t>(fRead->Names.size())) {
        // The files are still being looked at (their versions, the cache).
        done = static_cast<int>(fRead->Versions.size());
        total = static_cast<int>(fRead->Names.size());
        parts << QStringLiteral("Looking at the photos: %1 of %2").arg(done).arg(total);
    } else if (fRead && fRead->Job == job) {
        const int n = fRead->Total;
        const int d = std::min(fRead->Applied, n);
        parts << (fRead->Cancelled ? QStringLiteral("Stopping the keyword read...")
                                   : QStringLiteral("Reading keywords: %1 of %2").arg(d).arg(n));
        done = d;
        total = n;
    }
    if (fThumbs && fThumbs->Job == job) {
        const int d = fThumbs->Processed.load();
        parts << (fThumbs->Queue->Stopped()
                      ? QStringLiteral("Stopping the thumbnails...")
                      : QStringLiteral("Making thumbnails: %1 of %2").arg(d).arg(fThumbs->Total));
        if (parts.size() == 1) {
            done = d;
            total = fThumbs->Total;
        }
    }
    job->SetStep(parts.join(QStringLiteral(" · ")), done, total);
}

void TFileSetService::AbortLoad() {
    TServiceJob* job = fLoadJob;
    if (fListing) {
        // Its thread ends early; its end, when told, is dropped. The records it added stay until the set
        // is cleared.
        fListing->Stop.store(true);
        fListing.reset();
    }
    fListed.reset();
    if (fRead) {
        // Its processes are ended; the queue frees what it holds when the job has run.
        StopRead();
        const QPointer<TServiceJob> readJob = fRead->Job;
        fRead.reset();
        if (readJob && !readJob->IsFinished())
            readJob->Finish(true);
    }
    if (fThumbs) {
        fThumbs->Queue->Stop();
        const QPointer<TServiceJob> thumbJob = fThumbs->Job;
        EndThumbs();
        if (thumbJob && !thumbJob->IsFinished())
            thumbJob->Finish(true);
    }
    fLoadKeywordsDone = true;
    fLoadThumbsDone = true;
    if (job && !job->IsFinished())
        job->Finish(true);
}

TServiceJob* TFileSetService::MakeThumbsAtRatio(double Ratio) {
    // A load still listing makes its thumbnails at the new ratio.
    if (fListing)
        fThumbPixelRatio = Ratio;
    if (fThumbs || fListing || fSet.CountAll() == 0)
        return nullptr;
    fThumbPixelRatio = Ratio;
    TServiceJob* job = NewJob(TServiceJob::TKind::Thumbnails, QStringLiteral("Making thumbnails"));
    job->SetCancelHandler([this, job] {
        if (fThumbs && fThumbs->Job == job)
            fThumbs->Queue->Stop();
    });
    QTimer::singleShot(0, job, [this, job] {
        if (fThumbs || fListing) { // a load came first
            job->Finish(true);
            return;
        }
        // The records' thumbnail fields become the workers' again until each is handed back.
        for (TFileInfo* FI : fSet.FilesAll())
            FI->ThumbReady.store(false, std::memory_order_release);
        StartThumbs(false, job, [job](bool cancelled) { job->Finish(cancelled); });
    });
    return job;
}

void TFileSetService::StartThumbs(bool ForceRecreateThumbs, TServiceJob* job,
                                  std::function<void(bool)> whenDone,
                                  const std::vector<TFileInfo*>* records) {
    const int N = records ? static_cast<int>(records->size()) : fSet.CountAll();
    const int P = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

    auto run = std::make_unique<TThumbRun>();
    run->Job = job;
    run->WhenDone = std::move(whenDone);
    run->Total = N;
    // The workers take the photos on screen first, then the others in the grid's order; when the user
    // scrolls, the photos then on screen come first.
    run->Queue = std::make_shared<TThumbWorkQueue>(records ? *records : fSet.FilesFiltered());
    if (LoadObserver.VisibleRange && !records) {
        const auto [first, last] = LoadObserver.VisibleRange();
        run->Queue->SetPriority(first, last);
    }
    run->Queue->PauseEach = fThumbPause;
    // Photos our own writes changed keep their thumbnails: their index files learn the new stamps first.
    StopRestamp();
    RestampWrittenThumbs();
    // The size folder is read once for all workers, with the box and method of the settings.
    run->Context = CurrentThumbLoadContext(fThumbPixelRatio);
    fThumbFolder = run->Context->FolderThumbs;
    for (int i = 0; i < std::min(P, std::max(N, 1)); ++i) {
        run->Threads.push_back(std::make_unique<TCreateThumbsThread>());
        run->Threads.back()->Queue = run->Queue;
        run->Threads.back()->ForceRecreateThumbs = ForceRecreateThumbs;
        run->Threads.back()->Context = run->Context;
        run->Threads.back()->Processed = &run->Processed;
    }
    fSet.SetLoading(true);
    for (auto& t : run->Threads)
        t->Start();
    // The grid learns of new thumbnails this often.
    run->Poll.setInterval(kPollInterval);
    QObject::connect(&run->Poll, &QTimer::timeout, this, [this] { PollThumbs(); });
    run->Poll.start();
    fThumbs = std::move(run);
    UpdateLoadStep();
}

void TFileSetService::PollThumbs() {
    if (!fThumbs)
        return;
    TThumbRun& run = *fThumbs;
    // Noted before the records are taken, so that the last of them are taken once all have finished.
    const bool allFinished =
        std::all_of(run.Threads.begin(), run.Threads.end(), [](const auto& t) { return t->Finished(); });
    const std::vector<TFileInfo*> ready = run.Queue->TakeReady();
    if (run.Job)
        run.Job->TellRecords(ready);
    if (LoadObserver.VisibleRange && run.Queue->Size() == static_cast<std::size_t>(fSet.CountFiltered())) {
        const auto [first, last] = LoadObserver.VisibleRange();
        run.Queue->SetPriority(first, last);
    }
    if (allFinished) {
        const bool cancelled = run.Queue->Stopped();
        std::function<void(bool)> whenDone = std::move(run.WhenDone);
        EndThumbs();
        if (whenDone)
            whenDone(cancelled);
    } else if (run.Job == fLoadJob) {
        UpdateLoadStep();
    } else if (run.Job) {
        run.Job->SetStep(
            QStringLiteral("Making thumbnails: %1 of %2").arg(run.Processed.load()).arg(run.Total),
            run.Processed.load(), run.Total);
    }
}

void TFileSetService::EndThumbs() {
    if (!fThumbs)
        return;
    fThumbs->Poll.stop();
    // A stopped queue hands out nothing more: each worker ends the photo it is making.
    for (auto& t : fThumbs->Threads)
        t->WaitFor();
    fSet.SetLoading(false);
    // What the workers found and made is written once, a file per folder of photos: thousands of entries,
    // written on a thread of their own. Then what the allocator kept of the workers' memory goes back to
    // the system; with thousands of photos that takes a while too.
    std::shared_ptr<const TThumbLoadContext> context = std::move(fThumbs->Context);
    fThumbs.reset();
    fIndexSave.Run([context = std::move(context)]() mutable {
        context->SaveIndexes();
        context.reset();
        ::malloc_trim(0);
    });
}

TServiceJob* TFileSetService::PopulateKeywords(bool UseCache) {
    TServiceJob* job = NewJob(TServiceJob::TKind::ReadKeywords, QStringLiteral("Reading keywords"));
    if (fRead || fListing) { // one read at a time; a load listing its folder reads it next
        QTimer::singleShot(0, job, [job] { job->Finish(true); });
        return job;
    }
    // The fixes of earlier writes are superseded by what the read finds.
    fLedger->NewLoad();
    const auto all = fSet.FilesAll();
    StartKeywordRead(std::vector<TFileInfo*>(all.begin(), all.end()), UseCache, job,
                     [job](bool cancelled) { job->Finish(cancelled); });
    return job;
}

TServiceJob* TFileSetService::ReadMissingKeywords() {
    if (fRead || fListing)
        return nullptr;
    std::vector<TFileInfo*> unread;
    for (TFileInfo* FI : fSet.FilesAll())
        if (!FI->KeywordsRead)
            unread.push_back(FI);
    if (unread.empty())
        return nullptr;
    TServiceJob* job = NewJob(TServiceJob::TKind::ReadKeywords, QStringLiteral("Reading missing keywords"));
    // The fixes of writes still ending belong to the records already read, which this read leaves alone:
    // unlike a load's read, it keeps them.
    StartKeywordRead(unread, true, job, [job](bool cancelled) { job->Finish(cancelled); });
    return job;
}

TServiceJob* TFileSetService::ReadKeywordsOfFiles(const QStringList& Paths,
                                                  std::function<void(const TZpStringList&)> whenRead) {
    TServiceJob* job = NewJob(TServiceJob::TKind::ReadKeywords, QStringLiteral("Reading keywords"));
    auto read = std::make_shared<TFileKeywordsRead>(fExifToolPath, Paths);
    job->SetCancelHandler([read] { read->Stop(); });
    auto poll = new QTimer(job);
    QObject::connect(poll, &QTimer::timeout, job, [job, read] {
        job->SetStep(QStringLiteral("Reading keywords: %1 of %2").arg(read->Done()).arg(read->Total()),
                     read->Done(), read->Total());
    });
    poll->start(100);
    TExifToolJob exifJob;
    exifJob.Commands = read->Commands();
    exifJob.Context = job;
    exifJob.WhenDone = [job, read, poll, whenRead = std::move(whenRead)] {
        poll->stop();
        const bool cancelled = read->Stopped();
        TZpStringList keywords;
        for (const TFileKeywords& f : read->TakeNew())
            keywords.AddStrings(f.Keywords);
        if (!cancelled) {
            read->TellProblems();
            if (whenRead)
                whenRead(keywords);
        }
        job->Finish(cancelled);
    };
    fQueue.Queue(std::move(exifJob));
    return job;
}

void TFileSetService::StartKeywordRead(const std::vector<TFileInfo*>& records, bool UseCache,
                                       TServiceJob* job, std::function<void(bool)> whenDone, bool Some) {
    auto run = std::make_unique<TReadRun>();
    run->Some = Some;
    run->UseCache = UseCache;
    run->Records = records;
    run->Job = job;
    run->WhenDone = std::move(whenDone);
    run->Names.reserve(static_cast<qsizetype>(records.size()));
    for (const TFileInfo* FI : records)
        run->Names << FI->JpgFullName;
    run->Versions.reserve(records.size());
    run->IndexOf.reserve(run->Names.size());
    LearnWrittenStates();
    fRead = std::move(run);
    if (job != fLoadJob)
        job->SetCancelHandler([this, job] {
            if (fRead && fRead->Job == job)
                StopRead();
        });
    PrepareRead();
}

void TFileSetService::PrepareRead() {
    TReadRun& run = *fRead;
    // The versions are taken before the read: a file changed while it is read shows as changed later.
    // Files the cache holds at their present version are not read again; they are shown at once. A file
    // with a write of ours queued or running is read after it, through the queue. A stat and a lookup a
    // photo: a hundred thousand are looked at a slice at a time.
    const auto start = std::chrono::steady_clock::now();
    std::vector<TFileKeywords> cached;
    while (run.Versions.size() < static_cast<std::size_t>(run.Names.size()) && !run.Cancelled) {
        const std::size_t k = run.Versions.size();
        if (k % 64 == 63 && std::chrono::steady_clock::now() - start >= kReadSlice)
            break;
        const QString& name = run.Names[static_cast<qsizetype>(k)];
        run.Versions.push_back(FileVersionOf(name));
        if (!run.IndexOf.contains(name))
            run.IndexOf.insert(name, k);
        const TFileKeywords* entry =
            run.UseCache && !fLedger->IsPending(name) ? fKeywordCache.Find(name, run.Versions[k]) : nullptr;
        if (entry)
            cached.push_back(*entry);
        else
            run.ToRead << name;
    }
    ApplyRead(std::move(cached), false);
    const QPointer<TServiceJob> job = run.Job;
    if (run.Cancelled) { // stopped while it was looked at: the files not reached stay unread
        QTimer::singleShot(0, this, [this, job] {
            if (fRead && fRead->Job == job)
                EndRead(true);
        });
        return;
    }
    if (run.Versions.size() < static_cast<std::size_t>(run.Names.size())) {
        QTimer::singleShot(0, this, [this, job] {
            if (fRead && fRead->Job == job)
                PrepareRead();
        });
        if (job == fLoadJob)
            UpdateLoadStep();
        return;
    }
    const QStringList toRead = std::exchange(run.ToRead, {});
    run.Total = static_cast<int>(toRead.size());
    if (toRead.isEmpty()) {
        // Told after the caller has the job, as every end is.
        QTimer::singleShot(0, this, [this, job] {
            if (fRead && fRead->Job == job)
                EndRead(false);
        });
        return;
    }
    // Our own reader reads what it can vouch for at once, on threads of its own, beside the thumbnail
    // workers. A file with a write of ours queued or running is left to ExifTool, whose read waits in the
    // queue for that write.
    QStringList own;
    for (const QString& path : toRead)
        (!fOwnReader || fLedger->IsPending(path) ? run.ForExifTool : own) << path;
    if (!own.isEmpty())
        run.Own = std::make_unique<TOwnReadPass>(
            own, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    else
        StartExifToolRead();
    if (!fRead)
        return;
    fRead->Poll.setInterval(fRead->Own ? kOwnPollInterval : kExifToolPollInterval);
    QObject::connect(&fRead->Poll, &QTimer::timeout, this, [this] { PollRead(); });
    fRead->Poll.start();
    if (job == fLoadJob)
        UpdateLoadStep();
}

void TFileSetService::StartExifToolRead() {
    TReadRun& run = *fRead;
    if (fThumbs)
        fThumbs->Queue->HoldAll(false);
    QStringList paths = run.ForExifTool;
    if (run.Own) {
        paths += run.Own->Declined();
        run.ByOwn = run.Own->VouchedCount();
    }
    run.Own.reset();
    const QPointer<TServiceJob> job = run.Job;
    if (paths.isEmpty()) {
        QTimer::singleShot(0, this, [this, job] {
            if (fRead && fRead->Job == job)
                EndRead(fRead->Cancelled);
        });
        return;
    }
    // The read waits in the ExifTool queue for the writes before it, so it sees what they wrote. Its files
    // reach the records as ExifTool prints them.
    run.Read = std::make_shared<TFileKeywordsRead>(fExifToolPath, paths);
    run.Poll.setInterval(kExifToolPollInterval);
    TExifToolJob exifJob;
    exifJob.Commands = run.Read->Commands();
    // The read object lives until the queue is done with its commands, whatever happens here.
    exifJob.AfterRun = [read = run.Read] { (void)read; };
    exifJob.Context = job;
    exifJob.WhenDone = [this, job] {
        if (fRead && fRead->Job == job)
            EndRead(fRead->Cancelled || fRead->Read->Stopped());
    };
    fQueue.Queue(std::move(exifJob));
}

void TFileSetService::StopRead() {
    if (!fRead)
        return;
    fRead->Cancelled = true;
    if (fRead->Own)
        fRead->Own->Stop();
    if (fRead->Read)
        fRead->Read->Stop();
}

void TFileSetService::PollRead() {
    if (!fRead)
        return;
    if (fRead->Own) {
        // Noted before the files are taken, so that the last of them are taken once the pass has ended.
        const bool ended = fRead->Own->Finished();
        ApplyRead(fRead->Own->TakeVouched(), true);
        if (ended) {
            if (fRead->Cancelled) {
                fRead->Own.reset();
                const QPointer<TServiceJob> job = fRead->Job;
                QTimer::singleShot(0, this, [this, job] {
                    if (fRead && fRead->Job == job)
                        EndRead(true);
                });
            } else {
                StartExifToolRead();
            }
        }
    } else if (fRead->Read) {
        ApplyRead(fRead->Read->TakeNew(), true);
    }
    if (!fRead)
        return;
    if (fRead->Job == fLoadJob)
        UpdateLoadStep();
    else if (fRead->Job)
        fRead->Job->SetStep(
            QStringLiteral("Reading keywords: %1 of %2").arg(fRead->Applied).arg(fRead->Total),
            fRead->Applied, fRead->Total);
}

void TFileSetService::ApplyRead(std::vector<TFileKeywords>&& files, bool read) {
    TReadRun& run = *fRead;
    if (read)
        run.Applied += static_cast<int>(files.size());
    for (TFileKeywords& file : files)
        run.Waiting.push_back({std::move(file), read});
    ApplyWaiting();
}

bool TFileSetService::ApplyWaiting() {
    TReadRun& run = *fRead;
    const auto start = std::chrono::steady_clock::now();
    std::vector<TFileInfo*> changed;
    std::size_t taken = 0;
    while (!run.Waiting.empty()) {
        if (++taken % 64 == 0 && std::chrono::steady_clock::now() - start >= kReadSlice)
            break;
        const TReadRun::TWaiting waiting = std::move(run.Waiting.front());
        run.Waiting.pop_front();
        const TFileKeywords& file = waiting.File;
        const auto at = run.IndexOf.constFind(file.Path);
        if (at == run.IndexOf.cend())
            continue;
        TFileInfo* FI = run.Records[*at];
        FI->KeywordList.Clear();
        FI->KeywordList.AddStrings(file.Keywords);
        FI->FileKeywords = file.Keywords;
        FI->IsEncodeFlagMissing = file.EncodeFlagMissing;
        FI->IptcText = file.IptcText;
        FI->Sides = file.Sides;
        FI->RotateAngle = RotateAngleOf(file.Orientation);
        FI->DateTaken = file.DateTaken;
        FI->Version = run.Versions[*at];
        FI->KeywordsRead = true;
        changed.push_back(FI);
        // The cache learns what was read as it comes: a hundred thousand files learned at the read's
        // end took a long turn.
        if (waiting.Read)
            fKeywordCache.Put(run.Versions[*at], file);
    }
    if (run.Job && taken > 0)
        run.Job->TellRecords(changed);
    if (run.Waiting.empty())
        return true;
    if (!run.Draining) {
        run.Draining = true;
        QTimer::singleShot(0, this, [this, job = run.Job] {
            if (!fRead || fRead->Job != job)
                return;
            fRead->Draining = false;
            if (ApplyWaiting() && fRead->Ending)
                FinishRead();
        });
    }
    return false;
}

void TFileSetService::EndRead(bool cancelled) {
    if (!fRead || fRead->Ending)
        return;
    fRead->Poll.stop();
    fRead->Ending = true;
    fRead->EndedCancelled = cancelled;
    if (fRead->Own) { // a read stopped during our own pass
        ApplyRead(fRead->Own->TakeVouched(), true);
        fRead->ByOwn = fRead->Own->VouchedCount();
        fRead->Own.reset();
    }
    if (fRead->Read) {
        ApplyRead(fRead->Read->TakeNew(), true);
        // A read the user ended says nothing of the files it did not reach.
        if (!cancelled)
            fRead->Read->TellProblems();
    }
    fRead->ByExifTool = fRead->Applied - fRead->ByOwn;
    fLastReadCounts = {fRead->ByOwn, fRead->ByExifTool};
    if (fRead->Total > 0)
        qInfo("keywords of %d photo(s) read by our own reader, %d by ExifTool", fRead->ByOwn,
              fRead->ByExifTool);
    // The read ends once the files taken have reached their records.
    if (ApplyWaiting())
        FinishRead();
}

void TFileSetService::FinishRead() {
    const bool cancelled = fRead->EndedCancelled;
    LearnWrittenStates();
    if (fRead->Some) {
        fKeywordCache.Save();
        std::unique_ptr<TReadRun> run = std::move(fRead);
        if (fThumbs)
            fThumbs->Queue->HoldRest(false);
        if (run->WhenDone)
            run->WhenDone(cancelled);
        return;
    }
    // The cache keeps what it holds of the files read at their version before the read, and of the
    // load's other files at the versions they have now.
    QHash<QString, TFileVersion> others;
    for (const TFileInfo* FI : fSet.FilesAll())
        if (!fRead->IndexOf.contains(FI->JpgFullName))
            others.insert(FI->JpgFullName, FileVersionOf(FI->JpgFullName));
    fKeywordCache.Retain([&run = *fRead, &others](const QString& path) -> std::optional<TFileVersion> {
        if (const auto at = run.IndexOf.constFind(path); at != run.IndexOf.cend())
            return run.Versions[*at];
        if (const auto it = others.constFind(path); it != others.cend())
            return *it;
        return std::nullopt;
    });
    std::unique_ptr<TReadRun> run = std::move(fRead);
    if (fThumbs) {
        fThumbs->Queue->HoldAll(false);
        fThumbs->Queue->HoldRest(false);
    }
    if (run->WhenDone)
        run->WhenDone(cancelled);
}

void TFileSetService::StopWorkOf(TServiceJob* job) {
    if (fThumbs && fThumbs->Job == job)
        fThumbs->Queue->Stop();
    if (fRead && fRead->Job == job)
        StopRead();
}

void TFileSetService::LearnWrittenStates() {
    const auto states = fLedger->TakeFileStates();
    for (auto it = states.constBegin(); it != states.constEnd(); ++it)
        fKeywordCache.Learn(it.key(), *it.value());
}

void TFileSetService::SaveKeywordCache() {
    LearnWrittenStates();
    fKeywordCache.Save();
}

int TFileSetService::ApplyWriteFixes() {
    const int changed = fLedger->ApplyFixes();
    RestampWrittenThumbs();
    return changed;
}

void TFileSetService::RestampWrittenThumbs() {
    // The index files are the load's workers' while they run; the stamps wait for the next call.
    if (fSet.IsLoading())
        return;
    fRestampPaths << fLedger->TakeWritten();
    if (fRestampPaths.isEmpty() || fThumbFolder.isEmpty() || fRestampQueued)
        return;
    fRestampQueued = true;
    QTimer::singleShot(0, this, &TFileSetService::StartRestamp);
}

struct TFileSetService::TRestampWork {
    std::atomic<bool> Stop{false};
    QStringList Left; // the photos not stamped when it stopped
};

void TFileSetService::StartRestamp() {
    fRestampQueued = false;
    if (fSet.IsLoading() || fRestampPaths.isEmpty() || fThumbFolder.isEmpty())
        return; // the next call after the load begins again
    // Indexes still being written come first; the window does not wait for them.
    if (fIndexSave.Busy()) {
        fRestampQueued = true;
        QTimer::singleShot(20, this, &TFileSetService::StartRestamp);
        return;
    }
    StopRestamp(); // takes back what an earlier restamp left
    auto work = std::make_shared<TRestampWork>();
    fRestampWork = work;
    fIndexSave.Run([work, folder = fThumbFolder, paths = std::exchange(fRestampPaths, {})] {
        TThumbRestamp restamp(folder);
        qsizetype next = 0;
        while (next < paths.size() && !work->Stop.load(std::memory_order_relaxed))
            restamp.Stamp(paths[next++]);
        restamp.Save();
        if (next < paths.size())
            work->Left = paths.mid(next);
    });
}

void TFileSetService::StopRestamp() {
    if (fRestampWork)
        fRestampWork->Stop.store(true, std::memory_order_relaxed);
    fIndexSave.Wait();
    if (fRestampWork) {
        fRestampPaths = std::exchange(fRestampWork->Left, {}) + fRestampPaths;
        fRestampWork.reset();
    }
}
