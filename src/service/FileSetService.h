// TFileSetService: the opened folder's file set and what it does with the disk. Long work runs as jobs
// (TServiceJob): the call that starts it returns at once, and the job tells its progress, the records it
// changed and its end on the user-interface thread. A folder load lists the JPEG files and hands them to
// the grid at once; then the keywords are read (those the folder's keyword cache holds as they are at
// once, the others through ExifTool) beside the thumbnail workers, one per logical processor, which make
// the missing thumbnails, those on screen first. A keyword edit changes the selected records and queues
// their write with ExifTool, its outcome kept in the service's write ledger (and what the files then hold
// in the keyword cache); it may be given while a load runs, to the photos whose keywords are read.
//
// The service owns its file set; everything runs on the user-interface thread except the thumbnail
// workers (which hold the records' thumbnail fields until they hand each back) and the ExifTool jobs
// (which reach the records only through the ledger and the job's end, back on the user-interface thread).
#pragma once

#include "catalogue/CatalogueTypes.h"
#include "catalogue/FileSet.h"
#include "catalogue/KeywordEdit.h"
#include "service/KeywordCache.h"
#include "service/KeywordUndo.h"
#include "service/ServiceJob.h"

#include "util/BackgroundTask.h"
#include "util/RotateAngle.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class IExifToolQueue;
class TExifToolCommand;
class TFileInfo;
class TFileKeywordsRead;
class TFolderWatch;
class QTimer;
class TThumbRestamp;
class TWriteLedger;
struct TKeywordWriteSettings;
struct TWritePlan;
struct TWriteRunPlan;

// What the open folder's changes on disk did to the set (see TFileSetService::SetLiveFolder).
struct TFolderUpdate {
    std::vector<TFileInfo*> Added;   // new records, in the filtered view: keywords not read, no picture yet
    std::vector<TFileInfo*> Changed; // records whose files another program changed: read again
    int Removed = 0;                 // records freed, their files gone
    // Reads the added and changed records and makes their thumbnails; null when there are none.
    TServiceJob* Job = nullptr;
};

// What a folder load asks the window, on the user-interface thread.
struct TLoadObserver {
    // The photos are listed and all shown (no picture, keywords not read yet): lay the grid out and paint.
    // Called once the listing, made off this thread, has come and its records are in the set; a load
    // stopped or replaced before then does not call it.
    std::function<void()> OnListed;
    // The positions (0-based, first and last) of the cells on screen; their thumbnails are made first.
    std::function<std::pair<int, int>()> VisibleRange;
    // The open folder changed on disk: FolderChanging comes just before the set changes (records may be
    // freed: drop what refers to them), FolderChanged after, with what changed.
    std::function<void()> FolderChanging;
    std::function<void(const TFolderUpdate&)> FolderChanged;
};

class TFileSetService : public QObject {
public:
    // ExifToolPath: the exiftool program (empty when there is none; then every run fails and says so).
    // Queue: where ExifTool work goes; the program's one queue unless a test hands in its own.
    explicit TFileSetService(QString ExifToolPath);
    TFileSetService(QString ExifToolPath, IExifToolQueue& Queue);
    // Jobs still queued finish later without touching the records.
    ~TFileSetService() override;
    TFileSetService(const TFileSetService&) = delete;
    TFileSetService& operator=(const TFileSetService&) = delete;

    TFileSet& FileSet() { return fSet; }
    const TFileSet& FileSet() const { return fSet; }
    const QString& ExifToolPath() const { return fExifToolPath; }
    // Later runs use this program; runs already queued keep theirs.
    void SetExifToolPath(const QString& Path) { fExifToolPath = Path; }
    TWriteLedger& Ledger() { return *fLedger; }
    // An ExifTool run of a keyword write that gives no sign of life for this long is ended, and its
    // files are read back. Later runs use it.
    void SetRunTimeout(std::chrono::milliseconds Timeout) { fRunTimeout = Timeout; }

    // Replaces the set's contents with the JPEG files of the folder and returns the load's job at once,
    // the set emptied: the folder is listed and sorted on a thread of its own (after the backups a crashed
    // write left are dealt with; the folder's keyword cache file is read there too), the job's step
    // telling so. Then the records are added (a hundred thousand a slice at a time) and shown
    // (LoadObserver.OnListed), and the keywords are read and the missing thumbnails made, side by side.
    // Keywords of files the folder's keyword cache holds at their present version come from the cache, at
    // once; ExifTool reads only the others (after the writes of ours queued before). ForceRecreateThumbs
    // (the refresh) makes every thumbnail and reads every file again. A load still running is stopped
    // first (its listing is let go, its thumbnail workers end their photo, its ExifTool read is ended) and
    // its job ends as cancelled.
    // The job's Cancel stops the thumbnails first and leaves the keyword read running; a Cancel when only
    // the read is left ends it: the records the cache holds and those already read keep their keywords, the
    // others keep KeywordsRead clear. A Cancel while the folder is listed lets the listing end and the
    // photos be shown, with the part cancelled not started. The job's step tells what runs; KeywordsDone
    // and ThumbsDone tell when each part has ended. The job stays valid until the load after the next
    // starts.
    TServiceJob* LoadJpgFilesFromFolder(const QString& FolderName, bool IncludeSubFolders,
                                        bool ForceRecreateThumbs);
    // Stops the load that runs, thumbnails and keyword read at once (the window closes); its job ends as
    // cancelled.
    void StopLoad() {
        if (fLoadJob && !fLoadJob->IsFinished())
            fLoadCancelled = true;
        AbortLoad();
    }
    // The load running or last run; null before the first.
    TServiceJob* CurrentLoad() const { return fLoadJob; }
    // Whether the keyword read (of the load running or last run) has ended, and whether its thumbnails
    // have.
    bool LoadKeywordsDone() const;
    bool LoadThumbsDone() const;
    // Whether the user cancelled any part of the last load.
    bool LastLoadCancelled() const { return fLoadCancelled; }
    TLoadObserver LoadObserver;
    // The device pixels of a cell pixel on the screen the grid is on: later loads make the thumbnails at
    // that many times the cell's size.
    void SetThumbPixelRatio(double Ratio) { fThumbPixelRatio = Ratio; }
    double ThumbPixelRatio() const { return fThumbPixelRatio; }
    // The grid moved to a screen of another ratio: the thumbnails of the open folder are looked up, or
    // made, at the new ratio (those on screen first), as a load makes them. Null (nothing done) when
    // thumbnails are being made or the set is empty; a load still listing its folder makes them at the
    // new ratio.
    TServiceJob* MakeThumbsAtRatio(double Ratio);
    // Each thumbnail worker waits this long before every photo (tests stop a load part way with it).
    void SetThumbPause(std::chrono::milliseconds Pause) { fThumbPause = Pause; }
    // Reads keywords, orientation and character-set flag of every record from its file; with UseCache
    // only of the files the keyword cache of the load does not hold at their present version. The read
    // is queued after the writes of ours queued before it, so it sees what they wrote. The load's keyword
    // cache then holds what was found. A record read or found in the cache gets KeywordsRead; the records
    // the cache holds are filled (and told) first, those read as ExifTool prints them. Cancel ends the
    // ExifTool processes.
    TServiceJob* PopulateKeywords(bool UseCache = false);
    // Reads the keywords of the records whose keywords are not read (a cancelled load's), from the keyword
    // cache or through ExifTool as a load reads them. Thumbnails and the records already read are left as
    // they are. Null when every record is read or a keyword read runs.
    TServiceJob* ReadMissingKeywords();
    // Reads the keywords of these files (in the set or not) through the queue; whenRead gets the union of
    // their keywords when the read has ended (not when it was cancelled).
    TServiceJob* ReadKeywordsOfFiles(const QStringList& Paths,
                                     std::function<void(const TZpStringList&)> whenRead);

    // Applies KO to the keyword lists of the selected shown records and writes them into the files, with
    // the write settings of the settings object; keywords of the vocabulary's tree bring what Hierarchy
    // links them with.
    TServiceJob* ChangeKeywordsInSelectedFiles(const QStringList& KeywordsToChangeList, TKeywordOperation KO,
                                               const TKeywordHierarchy& Hierarchy = {});
    // The whole change with the write settings given. The checks come at once (keywords that cannot be
    // written, the confirmation of a deletion) and the selection is taken as it is now; null when they
    // end it. Then, in order after the changes and undos given before: selected files that changed on disk
    // since they were read, and those whose keywords are not read yet, are read first, and the change is
    // made to what they hold; the records change and their files are queued for writing. Only the files
    // the change alters are written, each once however many records name it, and only with what changes.
    // Up to 16 files are written by one run, more by one run per logical processor; files that receive
    // the same change share one ExifTool command. Every run is checked when it ends: records of files that
    // did not get what was asked are brought back to what the files hold and the user is told once. The
    // job ends when the write has ended.
    TServiceJob* ChangeKeywordsInFiles(const QStringList& KeywordsToChangeList, TKeywordOperation KO,
                                       const TKeywordWriteSettings& Settings);
    // The keyword changes that can be undone and redone.
    TKeywordUndo& KeywordUndo() { return fUndo; }
    // Takes back the last keyword change not yet undone, once the writes queued before have ended: every
    // file it wrote is given back, as a change of its own, what it held before. A file changed or removed
    // since by another program (its version is not the one our write left) is left as it is and named in
    // a message. Null when there is nothing to undo.
    TServiceJob* UndoKeywordChange(const TKeywordWriteSettings& Settings);
    // Makes the last undone change again, the same way.
    TServiceJob* RedoKeywordChange(const TKeywordWriteSettings& Settings);
    // The same with the write settings of the settings object.
    TServiceJob* UndoKeywordChange();
    TServiceJob* RedoKeywordChange();
    // Keyword changes, undos and redos given and not yet written, or being written.
    bool WritesPending() const;
    // Brings what finished writes found to the records now; returns how many records changed.
    int ApplyWriteFixes();

    // The turn that shows an image of this EXIF orientation upright.
    static TRotateAngle RotateAngleOf(int Orientation);

    // The folder as a load lists it: absolute, with a trailing "/"; empty for an empty name.
    static QString ListingFolder(const QString& FolderName);
    // The JPEG files of a folder (.jpg, .jpeg and .jpe in any letter case, hidden ones included; with
    // IncludeSubFolders those of every subfolder whose name does not start with a dot), sorted by the
    // collation of the whole path (ties, paths that differ only in letter case, in code-point order). The
    // first steps of a load. Files and subfolders whose names are not valid in the file name encoding
    // cannot be opened through a path; they are left out and, when Unrepresentable is given, named
    // there with their odd bytes escaped.
    static QStringList ListJpgFilesSorted(const QString& FolderName, bool IncludeSubFolders,
                                          QStringList* Unrepresentable = nullptr);
    // The same in no order, the names left out not told.
    static QStringList ListJpgFiles(const QString& FolderName, bool IncludeSubFolders);
    // The one message that names the files ListJpgFilesSorted had to leave out; empty for none.
    static QString UnrepresentableNamesMessage(const QStringList& Names);

    // Whether the open folder follows what other programs do in it (on unless turned off): photos that
    // appear are listed, pictured and read, photos that go leave the set, and a photo changed on disk (its
    // version differs from the one read; our own writes excepted) is read and pictured again, without a
    // reopen. Changes are gathered and applied a few times a second, each batch once no load, keyword
    // read or thumbnail run is going on; photos go only while none of our changes is queued or written,
    // as those hold the records they were given for. Later loads use it.
    void SetLiveFolder(bool On) { fLiveFolder = On; }
    bool LiveFolder() const { return fLiveFolder; }
    // Whether keyword reads take our own reader first, ExifTool reading what it declines (on unless turned
    // off; then ExifTool reads every file, as tests of its read want).
    void SetOwnReader(bool On) { fOwnReader = On; }
    // How many photos the last keyword read that ended took through each reader (the cache's left out).
    struct TReadCounts {
        int Own = 0;
        int ExifTool = 0;
    };
    TReadCounts LastReadCounts() const { return fLastReadCounts; }
    // Whether changes seen on disk wait to be applied (tests).
    bool FolderChangesWaiting() const;
    // Whether the load running is still listing its folder (or adding the records it listed).
    bool Listing() const { return fListing != nullptr; }
    // Listings whose ends have not come back yet, those let go included (tests).
    int ListingsUnended() const { return static_cast<int>(fListings.size()); }

private:
    struct TThumbRun;
    struct TReadRun;
    struct TListing;
    struct TChangeOp;
    struct TWriteStart;

    // Starts the thumbnail workers over the shown records (or these); whenDone runs when they have all
    // ended.
    void StartThumbs(bool ForceRecreateThumbs, TServiceJob* job, std::function<void(bool cancelled)> whenDone,
                     const std::vector<TFileInfo*>* records = nullptr);
    void PollThumbs();
    void EndThumbs();
    // Stops a load that runs: its workers end, its read is ended, its job ends as cancelled.
    void AbortLoad();
    // A load's listing: started on a thread of its own; its end, back here (the listings let go are
    // joined and dropped); its records added a slice at a time; then the photos shown and the read and
    // thumbnails started.
    void StartListing(TServiceJob* job, const QString& FolderName, bool IncludeSubFolders,
                      bool ForceRecreateThumbs);
    void ListingEnded(int generation);
    void AddListed();
    void ShowListed(TListing& listing);
    void StartLoadParts(TServiceJob* job, bool ForceRecreateThumbs);
    void UpdateLoadStep();
    void FinishLoadIfDone();
    // Reads these records' keywords (see PopulateKeywords) for job; whenDone runs at its end.
    // Some: these records only are read (the live folder's); the cache learns them and keeps the rest.
    void StartKeywordRead(const std::vector<TFileInfo*>& records, bool UseCache, TServiceJob* job,
                          std::function<void(bool cancelled)> whenDone, bool Some = false);
    void PollRead();
    // Hands the files our own reader declined, and those waiting for a write of ours, to ExifTool.
    void StartExifToolRead();
    // Stops the keyword read that runs: our own reader's pass and ExifTool's processes.
    void StopRead();
    // read: the files were read now (not found in the cache): the cache learns them. They reach their
    // records a slice at a time: ApplyWaiting applies one, true when none is left.
    void ApplyRead(std::vector<struct TFileKeywords>&& files, bool read);
    // Takes the versions of a read's files and looks them up in the cache, a slice at a time; then
    // starts the readers on the files the cache does not hold.
    void PrepareRead();
    bool ApplyWaiting();
    // EndRead takes what the readers have left; FinishRead ends the read once every file taken has
    // reached its record.
    void EndRead(bool cancelled);
    void FinishRead();
    // Gives the cached thumbnails of the photos our writes rewrote the photos' new size and time, on the
    // thread that writes the indexes (a stat or two a photo, and the folder's index read and written).
    void RestampWrittenThumbs();
    void StartRestamp();
    // Waits for the indexes being written; stamps not made yet by then wait for the next restamp.
    void StopRestamp();
    // Hands what our writes left the files holding to the keyword cache; the second saves it then.
    void LearnWrittenStates();
    void SaveKeywordCache();
    // The keyword changes, undos and redos run one after the other, each once the one before has queued
    // its write.
    void QueueOp(std::shared_ptr<TChangeOp> op);
    TServiceJob* QueueStep(bool undo, const TKeywordWriteSettings& Settings);
    void StartNextOp();
    void OpEnded();
    // The changes waiting for their turn end unwritten (their records go).
    void AbandonOps();
    // A change runs in slices, each a turn of the event loop: the records are looked at (files changed on
    // disk, records not read), the files to read first are read, then the change is planned. Each slice
    // goes on where the last one ended unless the change was abandoned meanwhile.
    void RunChange(const std::shared_ptr<TChangeOp>& op);
    void FindChangedFiles(const std::shared_ptr<TChangeOp>& op);
    void PlanChange(const std::shared_ptr<TChangeOp>& op);
    void ContinueOp(const std::shared_ptr<TChangeOp>& op,
                    void (TFileSetService::*next)(const std::shared_ptr<TChangeOp>&));
    // The next step of a change of that many records: inside this turn for a few, from a turn of its own
    // for many (the step before has had this turn's time).
    void StepOn(const std::shared_ptr<TChangeOp>& op,
                void (TFileSetService::*next)(const std::shared_ptr<TChangeOp>&), std::size_t records);
    // The planned change's write made ready, a run at a time, then queued with its undo step. A change
    // of few files goes through both in the turn that planned it.
    void ReadyPlanned(const std::shared_ptr<TChangeOp>& op, TKeywordChange change, TWritePlan plan);
    void ReadyChange(const std::shared_ptr<TChangeOp>& op);
    void QueueChange(const std::shared_ptr<TChangeOp>& op);
    // An undo or redo runs once the writes before it have ended, in slices too: its files still as our
    // write left them are found, the edits back (forward) planned, then made ready and queued as a change
    // is. One that ends unwritten puts its step back in the history.
    void RunStep(const std::shared_ptr<TChangeOp>& op);
    void FindStepEdits(const std::shared_ptr<TChangeOp>& op);
    void PlanStep(const std::shared_ptr<TChangeOp>& op);
    void PutBackStep(TChangeOp& op);
    // A plan's write, made ready a slice at a time: dealt to runs; each run's argument file and backups;
    // its files marked pending in the ledger; then queued. MakeRunReady goes on with the next run until
    // it is ready or the slice has had its time.
    std::unique_ptr<TWriteStart> StartWrite(std::vector<TWriteRunPlan>&& runs, QStringList leftOut);
    void MakeRunReady(TWriteStart& start, const TKeywordWriteSettings& Settings,
                      const std::function<bool()>& sliceOver);
    void QueueWrite(std::unique_ptr<TWriteStart> start, const TKeywordWriteSettings& Settings,
                    TServiceJob* job);
    TServiceJob* NewJob(TServiceJob::TKind Kind, const QString& Title);
    // The live folder: watching the folder a load lists, and applying what it saw.
    void WatchListedFolder(const QString& Folder, bool IncludeSubFolders);
    // soon: the next slice of a batch, a moment later; else the next batch, once changes have gathered.
    void ScheduleFolderChanges(bool soon = false);
    // Stops the keyword read and the thumbnails that run for job.
    void StopWorkOf(TServiceJob* job);
    void ApplyFolderChanges();
    // The command of one run, its argument file written from bytes; null when that fails.
    std::shared_ptr<TExifToolCommand> WriteCommand(const QByteArray& bytes,
                                                   const QString& ArgumentFolder) const;

    TFileSet fSet;
    QString fExifToolPath;
    QString fThumbFolder; // the size folder of the last load
    IExifToolQueue& fQueue;
    std::shared_ptr<TWriteLedger> fLedger;
    std::chrono::milliseconds fRunTimeout{60'000};
    TKeywordUndo fUndo;
    TKeywordCache fKeywordCache; // of the last load
    // The thumbnail indexes a run or a restamp changed are written here, off the window's thread; what
    // reads or writes them next waits for it.
    TBackgroundTask fIndexSave;
    // What a long write's planning gathered (entries and indexes of a hundred thousand files) is let go
    // on a thread of its own.
    TBackgroundTask fDisposal;
    template <class T> void DropLater(std::unique_ptr<T>&& gathered) {
        fDisposal.Run([gone = std::shared_ptr<T>(std::move(gathered))] {});
    }
    bool fLoadCancelled = false;
    QPointer<TServiceJob> fLoadJob;
    // The listing of the load running, until its records are in the set; null otherwise. Listings whose
    // threads may still run (this one and those let go) stay in fListings until their threads are joined.
    std::shared_ptr<TListing> fListing;
    std::vector<std::shared_ptr<TListing>> fListings;
    // The parts of the load a Cancel left out, from its photos shown until its read and thumbnails start;
    // empty otherwise.
    struct TLoadParts {
        bool Thumbs = false;
        bool Read = false;
    };
    std::optional<TLoadParts> fListed;
    int fListingGeneration = 0;
    std::unique_ptr<TThumbRun> fThumbs; // thumbnail workers running
    std::unique_ptr<TReadRun> fRead;    // keyword read running
    bool fLoadThumbsDone = true;
    bool fLoadKeywordsDone = true;
    std::deque<std::shared_ptr<TChangeOp>> fOps; // waiting; the front one runs
    bool fOpRunning = false;
    std::shared_ptr<TChangeOp> fRunningOp;
    int fWritesRunning = 0;
    std::chrono::milliseconds fThumbPause{0};
    QStringList fRestampPaths; // photos written whose thumbnails wait for their stamps
    struct TRestampWork;
    std::shared_ptr<TRestampWork> fRestampWork; // the stamps being made on fIndexSave's thread
    bool fRestampQueued = false;
    double fThumbPixelRatio = 1.0;
    TReadCounts fLastReadCounts;
    bool fOwnReader = true;
    bool fLiveFolder = true;
    std::unique_ptr<TFolderWatch> fWatch; // of the folder listed last; null when not followed
    QString fWatchedFolder;
    bool fWatchedSubFolders = false;
    QSet<QString> fFolderChanges; // paths seen changing, not applied yet
    // A rescan lists the folder on a thread of its own: the listing, with every record's path, comes
    // back as a set of paths to look at.
    TBackgroundTask fRescanList;
    std::optional<QSet<QString>> fRescanListed;
    bool fRescanListing = false;
    int fWatchCount = 0;       // the folders watched so far: a listing of one watched before is let go
    QSet<QString> fFolderHeld; // photos of the set seen changing while changes of ours ran
    bool fFolderRescan = false;
    QTimer* fFolderChangeTimer = nullptr;
};
