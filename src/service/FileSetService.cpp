#include "service/FileSetService.h"

#include "exiftool/ExifToolRunner.h"
#include "exiftool/FileAccess.h"
#include "exiftool/ReadKeywords.h"
#include "service/WriteLedger.h"
#include "thumbs/CreateThumbsThread.h"
#include "thumbs/ThumbLoadContext.h"
#include "util/ZpLowUtils.h"
#include "util/ZpUserInterface.h"

#include <QDir>
#include <QHash>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(200);

// Closes the progress window however the thumbnail phase ends.
struct TProgressGuard {
    ~TProgressGuard() { CloseProgress(); }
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

TFileSetService::TFileSetService(QString ExifToolPath)
    : TFileSetService(std::move(ExifToolPath), ProgramExifToolQueue()) {}

TFileSetService::TFileSetService(QString ExifToolPath, IExifToolQueue& Queue)
    : fExifToolPath(std::move(ExifToolPath)), fQueue(Queue), fLedger(std::make_shared<TWriteLedger>(&fSet)) {}

TFileSetService::~TFileSetService() {
    fLedger->Detach();
}

QStringList TFileSetService::ListJpgFilesSorted(const QString& FolderName, bool IncludeSubFolders) {
    const QString folder =
        QDir::isRelativePath(FolderName) ? QDir::current().absoluteFilePath(FolderName) : FolderName;
    QStringList paths = ListFiles(folder, QStringLiteral("*.jpg"), IncludeSubFolders);
    SortPathsByCollation(paths);
    return paths;
}

void TFileSetService::LoadJpgFilesFromFolder(const QString& FolderName, bool IncludeSubFolders,
                                             bool ForceRecreateThumbs) {
    if (fSet.IsLoading()) {
        qWarning("LoadJpgFilesFromFolder ignored while a folder is loading");
        return;
    }
    fSet.Clear();
    fLedger->NewLoad();
    const QStringList paths = ListJpgFilesSorted(FolderName, IncludeSubFolders);
    for (const QString& path : paths)
        fSet.Add(path);
    CreateThumbs(ForceRecreateThumbs);
    PopulateKeywords();
    fSet.ClearFilter();
}

void TFileSetService::CreateThumbs(bool ForceRecreateThumbs) {
    const int N = fSet.CountAll();
    const int P = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

    std::vector<TFileInfo*> records;
    records.reserve(static_cast<std::size_t>(N));
    for (TFileInfo* FI : fSet.FilesAll())
        records.push_back(FI);

    std::atomic<int> processed{0};
    // The size folder is read once for all workers, with the box and method of the settings.
    const auto context = CurrentThumbLoadContext();
    // Declared before the guards: on any exit the workers are joined before anything else goes.
    TCreateThumbsArr threads;
    for (std::vector<TFileInfo*>& share : DealRoundRobin(records, P)) {
        threads.push_back(std::make_unique<TCreateThumbsThread>());
        threads.back()->FileInfoList = std::move(share);
        threads.back()->ForceRecreateThumbs = ForceRecreateThumbs;
        threads.back()->Context = context;
        threads.back()->Processed = &processed;
    }

    fSet.SetLoading(true);
    struct TLoadingGuard {
        TFileSet& Set;
        TCreateThumbsArr& Threads;
        ~TLoadingGuard() {
            for (auto& t : Threads)
                t->WaitFor();
            Set.SetLoading(false);
        }
    } loadingGuard{fSet, threads};

    for (auto& t : threads)
        t->Start();

    ShowProgress(QStringLiteral("Creating thumbs..."));
    TProgressGuard progressGuard;
    bool allFinished;
    do {
        // Noted before the sleep, so that one last update follows the moment all have finished.
        allFinished =
            std::all_of(threads.begin(), threads.end(), [](const auto& t) { return t->Finished(); });
        std::this_thread::sleep_for(kPollInterval);
        const int D = processed.load();
        UpdateProgress(QStringLiteral("File %1 of %2").arg(D).arg(N), PercentHalfEven(D, N));
        UserInterface().ProcessEvents();
    } while (!allFinished);
}

void TFileSetService::PopulateKeywords() {
    QStringList names;
    names.reserve(fSet.CountAll());
    for (const TFileInfo* FI : fSet.FilesAll())
        names << FI->JpgFullName;

    // The versions are taken before the read: a file changed while it is read shows as changed later.
    std::vector<TFileVersion> versions;
    versions.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names)
        versions.push_back(FileVersionOf(name));
    QHash<QString, TFileVersion> versionOf;
    for (qsizetype i = 0; i < names.size(); ++i)
        versionOf.insert(names[i], versions[static_cast<std::size_t>(i)]);

    // The read waits in the ExifTool queue for the writes before it, so it sees what they wrote; the
    // fixes those writes left are superseded by it.
    const QStringList rows = ReadKeywordsCsv(fExifToolPath, names);
    fLedger->NewLoad();

    // Rows are matched to records by the exact path; the first record with the path wins.
    QHash<QString, TFileInfo*> byPath;
    byPath.reserve(fSet.CountAll());
    for (TFileInfo* FI : fSet.FilesAll())
        if (!byPath.contains(FI->JpgFullName))
            byPath.insert(FI->JpgFullName, FI);

    QStringList keywords;
    for (const QString& row : rows) {
        bool flag = false;
        int orientation = -1;
        const QString name = ParseCsvLine(row, flag, orientation, keywords);
        if (name.isEmpty())
            continue;
        TFileInfo* FI = byPath.value(name);
        if (!FI)
            continue;
        FI->KeywordList.Clear();
        FI->KeywordList.AddStrings(keywords);
        FI->FileKeywords = keywords;
        FI->IsEncodeFlagMissing = flag;
        FI->RotateAngle = RotateAngleOf(orientation);
        FI->Version = versionOf.value(name);
    }
}

int TFileSetService::ApplyWriteFixes() {
    return fLedger->ApplyFixes();
}
