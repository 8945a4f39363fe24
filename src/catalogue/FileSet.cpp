#include "catalogue/FileSet.h"

#include "catalogue/KeywordFilter.h"
#include "exiftool/WriteLedger.h"
#include "settings/Settings.h"
#include "thumbs/CreateThumbsThread.h"
#include "thumbs/ThumbLoadContext.h"
#include "util/ZpLowUtils.h"
#include "util/ZpUserInterface.h"

#include <QDir>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(200);

// Closes the progress window however the thumbnail phase ends.
struct TProgressGuard {
    ~TProgressGuard() { CloseProgress(); }
};

} // namespace

// Keyword writes still in the queue must not bring their results to a file set that is gone.
TFileSet::~TFileSet() { WriteLedgerForget(this); }

TFileInfo* TFileSet::Add(const QString& JpgFullName) {
    if (fLoading) { // the workers hold the records; changing the list now would pull it from under them
        qWarning("TFileSet::Add ignored while a folder is loading");
        return nullptr;
    }
    fFileListAll.push_back(std::make_unique<TFileInfo>(JpgFullName));
    return fFileListAll.back().get();
}

void TFileSet::Clear() {
    if (fLoading) {
        qWarning("TFileSet::Clear ignored while a folder is loading");
        return;
    }
    fFileListFiltered.clear();
    fFileListAll.clear();
}

TFileInfo* TFileSet::GetFilesAll(int Index) const {
    return fFileListAll.at(static_cast<std::size_t>(Index < 0 ? fFileListAll.size() : Index)).get();
}

TFileInfo* TFileSet::GetFilesFiltered(int Index) const {
    return fFileListFiltered.at(static_cast<std::size_t>(Index < 0 ? fFileListFiltered.size() : Index));
}

void SortPathsByCollation(QStringList& paths) {
    // One sort key per path makes each comparison a byte comparison instead of a collation run.
    struct TItem {
        TZpSortKey Key;
        qsizetype Index;
    };
    std::vector<TItem> items;
    items.reserve(static_cast<std::size_t>(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i)
        items.push_back(TItem{ZpSortKey(paths.at(i)), i});
    std::sort(items.begin(), items.end(), [&paths](const TItem& a, const TItem& b) {
        const int c = a.Key.compare(b.Key);
        return c != 0 ? c < 0 : paths.at(a.Index) < paths.at(b.Index);
    });
    QStringList sorted;
    sorted.reserve(paths.size());
    for (const TItem& item : items)
        sorted.append(paths.at(item.Index));
    paths = std::move(sorted);
}

std::vector<std::vector<TFileInfo*>> DealRoundRobin(const std::vector<TFileInfo*>& records, int workerCount) {
    std::vector<std::vector<TFileInfo*>> shares(static_cast<std::size_t>(std::max(workerCount, 1)));
    for (std::size_t i = 0; i < records.size(); ++i)
        shares[i % shares.size()].push_back(records[i]);
    return shares;
}

QStringList TFileSet::ListJpgFilesSorted(const QString& FolderName, bool IncludeSubFolders) {
    const QString folder =
        QDir::isRelativePath(FolderName) ? QDir::current().absoluteFilePath(FolderName) : FolderName;
    QStringList paths = ListFiles(folder, QStringLiteral("*.jpg"), IncludeSubFolders);
    SortPathsByCollation(paths);
    return paths;
}

void TFileSet::LoadJpgFilesFromFolder(const QString& FolderName, bool IncludeSubFolders,
                                      bool ForceRecreateThumbs) {
    if (fLoading) {
        qWarning("TFileSet::LoadJpgFilesFromFolder ignored while a folder is loading");
        return;
    }
    Clear();
    const QStringList paths = ListJpgFilesSorted(FolderName, IncludeSubFolders);
    fFileListAll.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths)
        Add(path);
    CreateThumbs(ForceRecreateThumbs);
    PopulateKeywords();
    ClearFilter();
}

void TFileSet::CreateThumbs(bool ForceRecreateThumbs) {
    const int N = CountAll();
    const int P = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

    std::vector<TFileInfo*> records;
    records.reserve(fFileListAll.size());
    for (const auto& FI : fFileListAll)
        records.push_back(FI.get());

    // The size folder is read once for all workers, with the box and method of the settings.
    const auto context = CurrentThumbLoadContext();
    // Declared before the guards: on any exit the workers are joined before anything else goes.
    TCreateThumbsArr threads;
    for (std::vector<TFileInfo*>& share : DealRoundRobin(records, P)) {
        threads.push_back(std::make_unique<TCreateThumbsThread>());
        threads.back()->FileInfoList = std::move(share);
        threads.back()->ForceRecreateThumbs = ForceRecreateThumbs;
        threads.back()->Context = context;
    }

    fLoading = true;
    struct TLoadingGuard {
        bool& Flag;
        TCreateThumbsArr& Threads;
        ~TLoadingGuard() {
            for (auto& t : Threads)
                t->WaitFor();
            Flag = false;
        }
    } loadingGuard{fLoading, threads};

    ThumbsProcessed.store(0);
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
        const int D = ThumbsProcessed.load();
        UpdateProgress(QStringLiteral("File %1 of %2").arg(D).arg(N), PercentHalfEven(D, N));
        UserInterface().ProcessEvents();
    } while (!allFinished);
}

void TFileSet::ClearSelection() {
    for (const auto& FI : fFileListAll)
        FI->Selected = false;
}

void TFileSet::SelectAll() {
    for (TFileInfo* FI : fFileListFiltered)
        FI->Selected = true;
}

void TFileSet::SelectSingle(const TFileInfo* FI) {
    for (const auto& record : fFileListAll)
        record->Selected = record.get() == FI;
}

TFileInfo* TFileSet::GetIfSingleSelected() const {
    TFileInfo* found = nullptr;
    for (TFileInfo* FI : fFileListFiltered)
        if (FI->Selected) {
            if (found)
                return nullptr;
            found = FI;
        }
    return found;
}

int TFileSet::SelectedCount() const {
    return static_cast<int>(std::count_if(fFileListFiltered.begin(), fFileListFiltered.end(),
                                          [](TFileInfo* FI) { return FI->Selected; }));
}

TZpStringList TFileSet::GetKeywordsList(TKeywordSelection KS) const {
    TZpStringList result;
    for (const auto& FI : fFileListAll)
        if (KS == ksAll || (FI->Selected && FI->InFilter))
            result.AddStrings(FI->KeywordList);
    return result;
}

bool TFileSet::ConfirmDeletion() const {
    return ConfirmDeletion(Settings().ConfirmKeywordDel());
}

bool TFileSet::ConfirmDeletion(int ConfirmKeywordDel) const {
    const int selected = SelectedCount();
    QString question;
    switch (ConfirmKeywordDel) {
    case cdNever:
        return true;
    case cdAlways:
        question = selected >= 2 ? QStringLiteral("Delete keywords from %1 files?").arg(selected)
                                 : QStringLiteral("Delete keywords?");
        break;
    default: // cdOnlyIfMany: only when more than one file is involved
        if (selected < 2)
            return true;
        question = QStringLiteral("Delete keywords from %1 files?").arg(selected);
        break;
    }
    return UserInterface().AskYesNo(question);
}

void TFileSet::ArrangeFilter() {
    fFileListFiltered.clear();
    std::int32_t number = 1;
    for (const auto& FI : fFileListAll)
        if (FI->InFilter) {
            FI->Number = number++;
            fFileListFiltered.push_back(FI.get());
        }
}

void TFileSet::ClearFilter() {
    for (const auto& FI : fFileListAll)
        FI->InFilter = true;
    ArrangeFilter();
}

void TFileSet::ApplyFilter(const TKeywordFilter& KeywordFilter) {
    const TKeywordFilterMatcher matcher(KeywordFilter);
    for (const auto& FI : fFileListAll)
        FI->InFilter = matcher.Passes(FI->KeywordList);
    ArrangeFilter();
}

void TFileSet::ApplyFilterBySelected() {
    for (TFileInfo* FI : fFileListFiltered)
        FI->InFilter = FI->Selected;
    ArrangeFilter();
}
