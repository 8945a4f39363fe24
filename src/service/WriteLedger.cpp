#include "service/WriteLedger.h"

#include "catalogue/FileSet.h"
#include "util/ZpUserInterface.h"

#include <QCoreApplication>
#include <QMetaObject>

void TWriteLedger::Detach() {
    std::lock_guard lock(fMutex);
    fSet = nullptr;
    fFixes.clear();
}

void TWriteLedger::NewLoad() {
    std::lock_guard lock(fMutex);
    ++fLoad;
    fFixes.clear();
}

std::uint64_t TWriteLedger::Begin(const std::vector<TWriteItem>& items) {
    std::lock_guard lock(fMutex);
    for (const TWriteItem& item : items)
        ++fPaths[item.Path].Pending;
    return fLoad;
}

void TWriteLedger::End(std::uint64_t load, const std::vector<TWriteItem>& items,
                       const std::vector<TWriteFailure>& failures) {
    QHash<QString, const TWriteFailure*> failed;
    for (const TWriteFailure& f : failures)
        failed.insert(f.Path, &f);

    std::lock_guard lock(fMutex);
    const bool current = fSet != nullptr && load == fLoad;
    for (const TWriteItem& item : items) {
        TPathEntry& entry = fPaths[item.Path];
        const TWriteFailure* f = failed.value(item.Path);
        TKeywordState holds = item.Asked;
        if (f)
            holds = f->Holds ? *f->Holds : entry.Known ? *entry.Known : item.Before;
        if (f && current)
            fFixes.push_back(TFix{load, item.Path, holds});
        entry.Known = std::move(holds);
        if (--entry.Pending <= 0)
            fPaths.remove(item.Path);
    }
}

int TWriteLedger::ApplyFixes() {
    std::vector<TFix> due;
    TFileSet* set = nullptr;
    {
        std::lock_guard lock(fMutex);
        set = fSet;
        // A fix whose file has a later write pending is dropped: that write was built on the record as
        // the user saw it, and its own outcome decides.
        for (TFix& fix : fFixes)
            if (fix.Load == fLoad && !fPaths.contains(fix.Path))
                due.push_back(std::move(fix));
        fFixes.clear();
    }
    if (due.empty() || set == nullptr)
        return 0;
    QHash<QString, TFileInfo*> byPath;
    for (TFileInfo* FI : set->FilesAll())
        if (!byPath.contains(FI->JpgFullName)) // the first record with the path is the one shown
            byPath.insert(FI->JpgFullName, FI);
    int changed = 0;
    for (const TFix& fix : due) {
        TFileInfo* FI = byPath.value(fix.Path);
        if (!FI)
            continue;
        FI->KeywordList.Clear();
        FI->KeywordList.AddStrings(fix.Holds.Keywords);
        FI->IsEncodeFlagMissing = fix.Holds.EncodeFlagMissing;
        ++changed;
    }
    return changed;
}

void TWriteLedger::Deliver(const QString& text) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) { // no event loop to reach the UI thread: the fixes wait for the set's next change
        if (!text.isEmpty())
            UserInterface().BackgroundResult(text);
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [ledger = shared_from_this(), text] {
            ledger->ApplyFixes();
            if (!text.isEmpty())
                UserInterface().BackgroundResult(text);
        },
        Qt::QueuedConnection);
}

int TWriteLedger::PendingFiles() const {
    std::lock_guard lock(fMutex);
    return static_cast<int>(fPaths.size());
}
