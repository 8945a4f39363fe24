// TFileSetService: the opened folder's file set and what it does with the disk. A folder load lists the
// JPEG files and hands them to the grid at once, makes the missing thumbnails on one worker per logical
// processor (those on screen first) and reads the keywords through ExifTool, of the files the folder's
// keyword cache does not hold as they are, keeping the window painting and letting the user cancel; a
// keyword edit changes the selected records at once and queues their write with ExifTool, its outcome
// kept in the service's write ledger (and what the files then hold in the keyword cache).
//
// The service owns its file set; everything runs on the user-interface thread except the thumbnail
// workers of a load (which hold the records until it ends) and the ExifTool jobs (which reach the records
// only through the ledger, back on the user-interface thread).
#pragma once

#include "catalogue/CatalogueTypes.h"
#include "catalogue/FileSet.h"
#include "service/KeywordCache.h"
#include "service/KeywordUndo.h"

#include "util/RotateAngle.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class IExifToolQueue;
class TExifToolCommand;
class TFileInfo;
class TWriteLedger;
struct TKeywordWriteSettings;
struct TWritePlan;
struct TWriteRunPlan;

// What a folder load tells the window while it runs, on the user-interface thread.
struct TLoadObserver {
    // The photos are listed and all shown (no picture, keywords not read yet): lay the grid out and paint.
    std::function<void()> OnListed;
    // The positions (0-based, first and last) of the cells on screen; their thumbnails are made first.
    std::function<std::pair<int, int>()> VisibleRange;
    // These records got their thumbnail (or the reason there is none), or their keywords: repaint them.
    std::function<void(const std::vector<TFileInfo*>&)> OnRecordsChanged;
};

class TFileSetService {
public:
    // ExifToolPath: the exiftool program (empty when there is none; then every run fails and says so).
    // Queue: where ExifTool work goes; the program's one queue unless a test hands in its own.
    explicit TFileSetService(QString ExifToolPath);
    TFileSetService(QString ExifToolPath, IExifToolQueue& Queue);
    // Jobs still queued finish later without touching the records.
    ~TFileSetService();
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

    // Replaces the set's contents with the JPEG files of the folder: enumerates and sorts them, makes
    // the missing thumbnails, reads the keywords, and shows every file. Keywords of files the folder's
    // keyword cache holds at their present version come from the cache; ExifTool reads only the others.
    // ForceRecreateThumbs (the refresh) makes every thumbnail and reads every file again.
    // The grid gets every photo as soon as the folder is listed (LoadObserver), thumbnails as the workers
    // make them, those on screen first, and keywords when they are read. The user may cancel (see
    // IZpUserInterface::BeginCancellableWork): the thumbnail workers stop, a keyword read ends its ExifTool
    // processes; the records the cache holds and those already read keep their keywords, the others keep
    // KeywordsRead clear.
    void LoadJpgFilesFromFolder(const QString& FolderName, bool IncludeSubFolders, bool ForceRecreateThumbs);
    // Whether the user cancelled the last load.
    bool LastLoadCancelled() const { return fLoadCancelled; }
    TLoadObserver LoadObserver;
    // The device pixels of a cell pixel on the screen the grid is on: later loads make the thumbnails at
    // that many times the cell's size.
    void SetThumbPixelRatio(double Ratio) { fThumbPixelRatio = Ratio; }
    double ThumbPixelRatio() const { return fThumbPixelRatio; }
    // The grid moved to a screen of another ratio: the thumbnails of the open folder are looked up, or
    // made, at the new ratio (those on screen first), as a load makes them. Nothing when a load runs or the
    // set is empty; false then.
    bool MakeThumbsAtRatio(double Ratio);
    // Each thumbnail worker waits this long before every photo (tests stop a load part way with it).
    void SetThumbPause(std::chrono::milliseconds Pause) { fThumbPause = Pause; }
    // Reads keywords, orientation and character-set flag of every record from its file; with UseCache
    // only of the files the keyword cache of the load does not hold at their present version. Waits for
    // the writes of ours to these files first. The load's keyword cache then holds what was found. A
    // record read or found in the cache gets KeywordsRead. Stops when the user cancels cancellable work.
    // The records the cache holds are filled (and LoadObserver told) before the read starts, those read
    // as ExifTool prints them. Without ReadFiles (a cancelled load) only the cache is used: no ExifTool
    // run, and no wait for our writes (the files they are busy with stay unread).
    void PopulateKeywords(bool UseCache = false, bool ReadFiles = true);
    // Reads the keywords of the records whose keywords are not read (a cancelled load's), from the keyword
    // cache or through ExifTool as a load reads them, and tells LoadObserver.OnRecordsChanged as they come.
    // Thumbnails and the records already read are left as they are; the load's keyword cache then holds
    // what was found. The user may cancel it as a load; the records not reached stay unread. Returns how
    // many records got their keywords.
    int ReadMissingKeywords();

    // Applies KO to the keyword lists of the selected shown records and writes them into the files, with
    // the write settings of the settings object.
    void ChangeKeywordsInSelectedFiles(const QStringList& KeywordsToChangeList, TKeywordOperation KO);
    // The whole change with the write settings given: empty-list and confirmation rules, then the write.
    // Selected files that changed on disk since they were read are read again first, and the change is
    // made to what they hold now. Only the files the change alters are written, each once however many
    // records name it, and only with what changes. Up to 16 files are written by one run in the
    // background; more by one run per logical processor while a progress window may show; files that
    // receive the same change share one ExifTool command. Every run is checked when it ends: records of
    // files that did not get what was asked are brought back to what the files hold and the user is
    // told once.
    void ChangeKeywordsInFiles(const QStringList& KeywordsToChangeList, TKeywordOperation KO,
                               const TKeywordWriteSettings& Settings);
    // The keyword changes that can be undone and redone.
    TKeywordUndo& KeywordUndo() { return fUndo; }
    // Takes back the last keyword change not yet undone: every file it wrote is given back, as a change
    // of its own, what it held before. A file changed or removed since by another program (its version is not
    // the one our write left) is left as it is and named in a message. Waits for queued writes first. Returns
    // false when there was nothing to undo.
    bool UndoKeywordChange(const TKeywordWriteSettings& Settings);
    // Makes the last undone change again, the same way.
    bool RedoKeywordChange(const TKeywordWriteSettings& Settings);
    // The same with the write settings of the settings object.
    bool UndoKeywordChange();
    bool RedoKeywordChange();
    // Brings what finished writes found to the records now; returns how many records changed.
    int ApplyWriteFixes();
    // Reads again, with one ExifTool run, the selected shown files whose version differs from their
    // record's (files with a write of ours pending are left to it); returns how many records changed.
    int RereadChangedFiles(const QString& ArgumentFolder);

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
    // The one message that names the files ListJpgFilesSorted had to leave out; empty for none.
    static QString UnrepresentableNamesMessage(const QStringList& Names);

private:
    void CreateThumbs(bool ForceRecreateThumbs);
    // PopulateKeywords restricted to these records of the set.
    void ReadKeywordsOf(const std::vector<TFileInfo*>& records, bool UseCache, bool ReadFiles);
    // Whether the user has cancelled the load running now; remembers a cancel once seen.
    bool StopRequested();
    // Gives the cached thumbnails of the photos our writes rewrote the photos' new size and time.
    void RestampWrittenThumbs();
    // Hands what our writes left the files holding to the keyword cache; the second saves it then.
    void LearnWrittenStates();
    void SaveKeywordCache();
    void WriteKeywordsInBackground(const TWritePlan& plan, const TKeywordWriteSettings& Settings);
    void WriteKeywordsParallel(const TWritePlan& plan, const QString& Title,
                               const TKeywordWriteSettings& Settings);
    // Writes a plan that holds files: in the background when few, else in parallel under Title.
    void RunWritePlan(const TWritePlan& plan, const QString& Title, const TKeywordWriteSettings& Settings);
    bool StepKeywordChange(bool undo, const TKeywordWriteSettings& Settings);
    // The command of one run, its argument file written; null when that fails.
    std::unique_ptr<TExifToolCommand> WriteCommand(const TWriteRunPlan& run,
                                                   const QString& ArgumentFolder) const;

    TFileSet fSet;
    QString fExifToolPath;
    QString fThumbFolder; // the size folder of the last load
    IExifToolQueue& fQueue;
    std::shared_ptr<TWriteLedger> fLedger;
    std::chrono::milliseconds fRunTimeout{60'000};
    TKeywordUndo fUndo;
    TKeywordCache fKeywordCache; // of the last load
    bool fLoadCancelled = false;
    std::chrono::milliseconds fThumbPause{0};
    double fThumbPixelRatio = 1.0;
};
