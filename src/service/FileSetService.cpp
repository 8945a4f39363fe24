#include "service/FileSetService.h"

#include "exiftool/ExifToolReport.h"
#include "exiftool/ExifToolRunner.h"
#include "exiftool/FileAccess.h"
#include "exiftool/ReadKeywords.h"
#include "exiftool/WriteBackup.h"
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
#include <QSet>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// Cancellable work of the user interface for as long as it lives.
class TCancellableWork {
public:
    explicit TCancellableWork(IZpUserInterface& ui) : fUi(ui) { fUi.BeginCancellableWork(); }
    ~TCancellableWork() { fUi.EndCancellableWork(); }
    TCancellableWork(const TCancellableWork&) = delete;
    TCancellableWork& operator=(const TCancellableWork&) = delete;

private:
    IZpUserInterface& fUi;
};

} // namespace

namespace {

// The grid learns of new thumbnails this often.
constexpr auto kPollInterval = std::chrono::milliseconds(50);
// A load that takes longer than this shows the progress window (as an ExifTool run does).
constexpr auto kProgressDelay = std::chrono::milliseconds(1500);

// Closes the progress window, once shown, however the thumbnail phase ends.
struct TProgressGuard {
    bool Shown = false;
    ~TProgressGuard() {
        if (Shown)
            CloseProgress();
    }
};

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

// A JPEG file by its extension: .jpg, .jpeg or .jpe in any letter case. The extension is ASCII, so
// the raw bytes of a name tell it whatever the rest of the name is.
bool HasJpegExtension(const QByteArray& name) {
    for (const char* extension : {".jpg", ".jpeg", ".jpe"}) {
        const qsizetype length = qsizetype(std::char_traits<char>::length(extension));
        if (name.size() > length && name.right(length).compare(extension, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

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
    QSet<QByteArray> Visited; // real paths of the folders entered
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
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        bool isDir = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st {};
            isDir = ::stat((folder + name).constData(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDir) {
            // Folders whose names start with a dot are not entered.
            if (!walk.IncludeSubFolders || name.startsWith('.'))
                continue;
            if (IsRepresentable(name))
                folders << prefix + QFile::decodeName(name) + QLatin1Char('/');
            else
                walk.Unrepresentable << prefix + EscapedName(name) + QStringLiteral("/ (a folder)");
        } else if (HasJpegExtension(name)) {
            if (IsRepresentable(name))
                walk.Paths << prefix + QFile::decodeName(name);
            else
                walk.Unrepresentable << prefix + EscapedName(name);
        }
    }
    ::closedir(dir);
    std::sort(folders.begin(), folders.end());
    for (const QString& sub : std::as_const(folders))
        WalkJpegFolder(sub, walk);
}

} // namespace

TFileSetService::TFileSetService(QString ExifToolPath)
    : TFileSetService(std::move(ExifToolPath), ProgramExifToolQueue()) {}

TFileSetService::TFileSetService(QString ExifToolPath, IExifToolQueue& Queue)
    : fExifToolPath(std::move(ExifToolPath)), fQueue(Queue), fLedger(std::make_shared<TWriteLedger>(&fSet)) {}

TFileSetService::~TFileSetService() {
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

QStringList TFileSetService::ListJpgFilesSorted(const QString& FolderName, bool IncludeSubFolders,
                                                QStringList* Unrepresentable) {
    const QString folder = ListingFolder(FolderName);
    if (folder.isEmpty())
        return {};
    TJpegWalk walk;
    walk.IncludeSubFolders = IncludeSubFolders;
    WalkJpegFolder(folder, walk);
    SortPathsByCollation(walk.Paths);
    if (Unrepresentable) {
        SortPathsByCollation(walk.Unrepresentable);
        *Unrepresentable = walk.Unrepresentable;
    }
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

void TFileSetService::LoadJpgFilesFromFolder(const QString& FolderName, bool IncludeSubFolders,
                                             bool ForceRecreateThumbs) {
    if (fSet.IsLoading()) {
        qWarning("LoadJpgFilesFromFolder ignored while a folder is loading");
        return;
    }
    SaveKeywordCache(); // the last load's, with what our writes since left its files holding
    fSet.Clear();
    fLedger->NewLoad();
    fKeywordCache.Open({ListingFolder(FolderName), IncludeSubFolders});
    fLoadCancelled = false;
    // A write of a program that died left its backups: photos it may have changed in part are named.
    const QStringList leftWithBackup = FolderName.isEmpty()
                                           ? QStringList{}
                                           : RecoverLeftBackups(ListingFolder(FolderName), IncludeSubFolders);
    QStringList unrepresentable;
    const QStringList paths = ListJpgFilesSorted(FolderName, IncludeSubFolders, &unrepresentable);
    for (const QString& path : paths)
        fSet.Add(path)->KeywordsRead = false;
    // Every photo is shown at once, by its name; pictures and keywords follow.
    fSet.ClearFilter();
    IZpUserInterface& ui = UserInterface();
    {
        const TCancellableWork work(ui);
        if (LoadObserver.OnListed)
            LoadObserver.OnListed();
        CreateThumbs(ForceRecreateThumbs);
        // A cancel during the thumbnails stops the whole load: no keyword is read, but what the cache
        // holds is shown, so those photos can be used.
        PopulateKeywords(!ForceRecreateThumbs, !fLoadCancelled);
    }
    fSet.ClearFilter();
    if (!unrepresentable.isEmpty())
        ui.ShowNotice(
            unrepresentable.size() == 1
                ? QStringLiteral("1 photo or folder left out for its name")
                : QStringLiteral("%1 photos or folders left out for their names").arg(unrepresentable.size()),
            UnrepresentableNamesMessage(unrepresentable));
    if (!leftWithBackup.isEmpty())
        ui.ShowNotice(
            QStringLiteral("%1 photo(s) may hold a keyword write in part").arg(leftWithBackup.size()),
            FileListMessage(QStringLiteral("Zephlo stopped while it wrote keywords into these photos. Each "
                                           "keeps its state before that write in the hidden file beside it "
                                           "(.NAME.zephlo-backup-...); check the keywords, and delete the "
                                           "hidden file or put it back in the photo's place:"),
                            leftWithBackup));
}

bool TFileSetService::MakeThumbsAtRatio(double Ratio) {
    if (fSet.IsLoading() || fSet.CountAll() == 0)
        return false;
    fThumbPixelRatio = Ratio;
    // The records' thumbnail fields become the workers' again until each is handed back.
    for (TFileInfo* FI : fSet.FilesAll())
        FI->ThumbReady.store(false, std::memory_order_release);
    IZpUserInterface& ui = UserInterface();
    const TCancellableWork work(ui);
    const bool cancelled = fLoadCancelled;
    CreateThumbs(false);
    // A cancel here leaves pictures at the old size, not the load's keywords unread.
    fLoadCancelled = cancelled;
    return true;
}

bool TFileSetService::StopRequested() {
    if (!UserInterface().CancelRequested())
        return false;
    fLoadCancelled = true;
    return true;
}

void TFileSetService::CreateThumbs(bool ForceRecreateThumbs) {
    const int N = fSet.CountAll();
    const int P = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

    // The workers take the photos on screen first, then the others in the grid's order; when the user
    // scrolls, the photos then on screen come first.
    auto queue = std::make_shared<TThumbWorkQueue>(fSet.FilesFiltered());
    const auto followScreen = [this, &queue] {
        if (LoadObserver.VisibleRange) {
            const auto [first, last] = LoadObserver.VisibleRange();
            queue->SetPriority(first, last);
        }
    };
    followScreen();
    queue->PauseEach = fThumbPause;

    std::atomic<int> processed{0};
    // Photos our own writes changed keep their thumbnails: their index files learn the new stamps first.
    RestampWrittenThumbs();
    // The size folder is read once for all workers, with the box and method of the settings.
    const auto context = CurrentThumbLoadContext(fThumbPixelRatio);
    fThumbFolder = context->FolderThumbs;
    // Declared before the guards: on any exit the workers are joined before anything else goes.
    TCreateThumbsArr threads;
    for (int i = 0; i < std::min(P, std::max(N, 1)); ++i) {
        threads.push_back(std::make_unique<TCreateThumbsThread>());
        threads.back()->Queue = queue;
        threads.back()->ForceRecreateThumbs = ForceRecreateThumbs;
        threads.back()->Context = context;
        threads.back()->Processed = &processed;
    }

    fSet.SetLoading(true);
    struct TLoadingGuard {
        TFileSet& Set;
        TCreateThumbsArr& Threads;
        TThumbWorkQueue& Queue;
        const TThumbLoadContext& Context;
        ~TLoadingGuard() {
            Queue.Stop(); // no effect once all are done; on an early exit the workers end sooner
            for (auto& t : Threads)
                t->WaitFor();
            // What the workers found and made is written once, a file per folder of photos.
            Context.SaveIndexes();
            Set.SetLoading(false);
        }
    } loadingGuard{fSet, threads, *queue, *context};

    for (auto& t : threads)
        t->Start();

    TProgressGuard progressGuard;
    bool& shown = progressGuard.Shown;
    IZpUserInterface& ui = UserInterface();
    const auto start = std::chrono::steady_clock::now();
    bool allFinished;
    do {
        // Noted before the sleep, so that one last round follows the moment all have finished.
        allFinished =
            std::all_of(threads.begin(), threads.end(), [](const auto& t) { return t->Finished(); });
        std::this_thread::sleep_for(kPollInterval);
        const std::vector<TFileInfo*> ready = queue->TakeReady();
        if (!ready.empty() && LoadObserver.OnRecordsChanged)
            LoadObserver.OnRecordsChanged(ready);
        if (!queue->Stopped() && StopRequested())
            queue->Stop();
        followScreen();
        // Short loads finish without a window; the grid shows their progress anyway.
        if (!shown && std::chrono::steady_clock::now() - start > kProgressDelay) {
            ui.ShowProgress(QStringLiteral("Creating thumbs..."));
            shown = true;
        }
        if (shown) {
            const int D = processed.load();
            ui.UpdateProgress(queue->Stopped() ? QStringLiteral("Stopping...")
                                               : QStringLiteral("File %1 of %2").arg(D).arg(N),
                              PercentHalfEven(D, N));
        }
        ui.ProcessEvents();
    } while (!allFinished);
}

void TFileSetService::PopulateKeywords(bool UseCache, bool ReadFiles) {
    const auto all = fSet.FilesAll();
    ReadKeywordsOf(std::vector<TFileInfo*>(all.begin(), all.end()), UseCache, ReadFiles);
    fLedger->NewLoad();
}

int TFileSetService::ReadMissingKeywords() {
    if (fSet.IsLoading())
        return 0;
    std::vector<TFileInfo*> unread;
    for (TFileInfo* FI : fSet.FilesAll())
        if (!FI->KeywordsRead)
            unread.push_back(FI);
    if (unread.empty())
        return 0;
    IZpUserInterface& ui = UserInterface();
    const TCancellableWork work(ui);
    // The fixes of writes still ending belong to the records already read, which this read leaves alone:
    // unlike a load's read, it keeps them.
    ReadKeywordsOf(unread, true, true);
    return static_cast<int>(
        std::count_if(unread.begin(), unread.end(), [](const TFileInfo* FI) { return FI->KeywordsRead; }));
}

void TFileSetService::ReadKeywordsOf(const std::vector<TFileInfo*>& records, bool UseCache, bool ReadFiles) {
    QStringList names;
    names.reserve(static_cast<qsizetype>(records.size()));
    for (const TFileInfo* FI : records)
        names << FI->JpgFullName;
    // Writes of ours still queued or running end first: a file's version is its final one only then,
    // and what they left the files holding goes into the cache. A file whose write is still pending after
    // that (queued elsewhere) is read after it, through the queue. Asked before the versions are taken:
    // a write that is not pending now has ended, and the version is its result.
    const auto pendingOf = [&] {
        std::vector<bool> pending(static_cast<std::size_t>(names.size()), false);
        for (qsizetype i = 0; i < names.size(); ++i)
            pending[static_cast<std::size_t>(i)] = fLedger->IsPending(names[i]);
        return pending;
    };
    std::vector<bool> pending = pendingOf();
    if (ReadFiles && std::find(pending.begin(), pending.end(), true) != pending.end()) {
        WaitForExifToolIdle();
        pending = pendingOf();
    }
    LearnWrittenStates();

    // The versions are taken before the read: a file changed while it is read shows as changed later.
    std::vector<TFileVersion> versions;
    versions.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names)
        versions.push_back(FileVersionOf(name));

    // Files are matched to records by the exact path; the first record with the path wins.
    QHash<QString, std::size_t> indexOf;
    indexOf.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        if (!indexOf.contains(names[i]))
            indexOf.insert(names[i], static_cast<std::size_t>(i));
    const auto apply = [&](const std::vector<TFileKeywords>& files) {
        std::vector<TFileInfo*> changed;
        for (const TFileKeywords& file : files) {
            const auto at = indexOf.constFind(file.Path);
            if (at == indexOf.cend())
                continue;
            TFileInfo* FI = records[*at];
            FI->KeywordList.Clear();
            FI->KeywordList.AddStrings(file.Keywords);
            FI->FileKeywords = file.Keywords;
            FI->IsEncodeFlagMissing = file.EncodeFlagMissing;
            FI->IptcText = file.IptcText;
            FI->Sides = file.Sides;
            FI->RotateAngle = RotateAngleOf(file.Orientation);
            FI->DateTaken = file.DateTaken;
            FI->Version = versions[*at];
            FI->KeywordsRead = true;
            changed.push_back(FI);
        }
        if (!changed.empty() && LoadObserver.OnRecordsChanged)
            LoadObserver.OnRecordsChanged(changed);
    };

    // Files the cache holds at their present version are not read again; they are shown at once.
    std::vector<TFileKeywords> cached;
    QStringList toRead;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        const TFileKeywords* entry =
            UseCache && !pending[k] ? fKeywordCache.Find(names[i], versions[k]) : nullptr;
        if (entry)
            cached.push_back(*entry);
        else
            toRead << names[i];
    }
    apply(cached);
    cached.clear();

    // The read waits in the ExifTool queue for the writes before it, so it sees what they wrote; the
    // fixes those writes left are superseded by it. Its files reach the records as ExifTool prints them.
    // A cancel of the load ends it: the files it had finished are applied (and cached), the others keep
    // KeywordsRead clear.
    std::vector<TFileKeywords> read;
    if (ReadFiles && !toRead.isEmpty())
        read = ReadFileKeywords(
            fExifToolPath, toRead, [this] { return StopRequested(); },
            [&](std::vector<TFileKeywords>&& files) { apply(files); });
    // The cache keeps what it holds of the load's other files, at the versions they have now.
    for (const TFileInfo* FI : fSet.FilesAll())
        if (!indexOf.contains(FI->JpgFullName)) {
            names << FI->JpgFullName;
            versions.push_back(FileVersionOf(FI->JpgFullName));
        }
    fKeywordCache.Replace(names, versions, read);
}

void TFileSetService::LearnWrittenStates() {
    const QHash<QString, TKeywordState> states = fLedger->TakeFileStates();
    for (auto it = states.constBegin(); it != states.constEnd(); ++it)
        fKeywordCache.Learn(it.key(), it.value());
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
    const QStringList written = fLedger->TakeWritten();
    if (!written.isEmpty() && !fThumbFolder.isEmpty())
        RestampThumbIndexes(fThumbFolder, written);
}
