/*
 * Keeps one process-wide ledger, guarded by a single mutex, that holds file-set registrations, a
 * count of queued keyword writes per path, and fixes left by failed writes. The UI thread
 * registers a set and calls WriteLedgerBegin when it queues a write. The queue then calls
 * WriteLedgerEnd, which lowers the counts and records a fix for each failed path of a set that is
 * still live. DeliverBackgroundResult posts to the UI thread, where ApplyWriteFixes copies fixes
 * onto records whose path has no write pending. WriteLedgerForget and DropWriteFixes discard a
 * set's fixes.
 */
#include "exiftool/WriteLedger.h"

#include "catalogue/FileSet.h"
#include "util/ZpUserInterface.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>

#include <mutex>
#include <optional>
#include <unordered_map>

namespace {

// A path has an entry only while Pending is above zero, because End removes it at zero. Known is
// lost with it, so it bridges only writes that overlap.
struct TPathEntry {
    int Pending = 0;
    std::optional<TKeywordState> Known; // what the file holds after the last finished write
};

// Registration ties the fix to the set as it was registered when the write ran. A new set
// allocated at a forgotten set's address gets a new number, so it never takes these fixes.
struct TFix {
    const TFileSet* Set;
    std::uint64_t Registration;
    QString Path;
    TKeywordState Holds;
};

struct TLedger {
    std::mutex Mutex;
    std::uint64_t NextRegistration = 1;
    std::unordered_map<const TFileSet*, std::uint64_t> Sets;
    QHash<QString, TPathEntry> Paths;
    std::vector<TFix> Fixes;

    // True only when the set is still registered under this same number. Forgetting the set, or
    // reusing its address for another set, makes it false.
    bool Live(const TFileSet* set, std::uint64_t registration) const {
        const auto it = Sets.find(set);
        return it != Sets.end() && it->second == registration;
    }
};

// Never destroyed: writes still queued at program exit finish in the queue's destructor and report here.
TLedger& Ledger() {
    static TLedger* ledger = new TLedger;
    return *ledger;
}

} // namespace

std::uint64_t WriteLedgerRegister(const TFileSet* set) {
    TLedger& l = Ledger();
    std::lock_guard lock(l.Mutex);
    // try_emplace keeps an existing number, so repeated calls return the same value and the
    // counter moves only on insertion. For example, the first set gets 1 on every call and the
    // next new set gets 2.
    auto [it, added] = l.Sets.try_emplace(set, l.NextRegistration);
    if (added)
        ++l.NextRegistration;
    return it->second;
}

void WriteLedgerForget(const TFileSet* set) {
    TLedger& l = Ledger();
    std::lock_guard lock(l.Mutex);
    l.Sets.erase(set);
    std::erase_if(l.Fixes, [set](const TFix& f) { return f.Set == set; });
}

// operator[] creates a missing entry at 0 before the increment. A path listed twice counts twice
// and needs two matching ends.
void WriteLedgerBegin(const std::vector<TWriteItem>& items) {
    TLedger& l = Ledger();
    std::lock_guard lock(l.Mutex);
    for (const TWriteItem& item : items)
        ++l.Paths[item.Path].Pending;
}

void WriteLedgerEnd(const TFileSet* set, std::uint64_t registration, const std::vector<TWriteItem>& items,
                    const std::vector<TWriteFailure>& failures) {
    // Failures are indexed by path. With duplicate paths, insert keeps the last one.
    QHash<QString, const TWriteFailure*> failed;
    for (const TWriteFailure& f : failures)
        failed.insert(f.Path, &f);

    TLedger& l = Ledger();
    std::lock_guard lock(l.Mutex);
    const bool live = l.Live(set, registration);
    for (const TWriteItem& item : items) {
        TPathEntry& entry = l.Paths[item.Path];
        const TWriteFailure* f = failed.value(item.Path);
        TKeywordState holds = item.Asked;
        // A failed file holds, in order of preference, what was read back after the failure, else
        // what the last finished write left, else the state before this write.
        if (f)
            holds = f->Holds ? *f->Holds : entry.Known ? *entry.Known : item.Before;
        // Known is updated even for dead sets, so a later failure of the same path can fall back
        // to it.
        if (f && live)
            l.Fixes.push_back(TFix{set, registration, item.Path, holds});
        entry.Known = std::move(holds);
        // The check is <= rather than == so that an End without a Begin, which starts at 0 here,
        // still removes the entry.
        if (--entry.Pending <= 0)
            l.Paths.remove(item.Path);
    }
}

int ApplyWriteFixes(TFileSet& set) {
    std::vector<TFix> fixes;
    {
        TLedger& l = Ledger();
        std::lock_guard lock(l.Mutex);
        const auto registration = l.Sets.find(&set);
        for (auto it = l.Fixes.begin(); it != l.Fixes.end();) {
            if (it->Set != &set) {
                ++it;
                continue;
            }
            // A later write of the file is pending: it was built on the record as the user saw it, and
            // its own outcome decides what the record shows.
            const bool current = registration != l.Sets.end() && registration->second == it->Registration;
            // Fixes from an older registration, or whose path still has a write pending, are
            // erased without being applied.
            if (current && !l.Paths.contains(it->Path))
                fixes.push_back(std::move(*it));
            it = l.Fixes.erase(it);
        }
    }
    if (fixes.empty())
        return 0;
    QHash<QString, TFileInfo*> byPath;
    for (TFileInfo* FI : set.FilesAll())
        if (!byPath.contains(FI->JpgFullName)) // the first record with the path is the one shown
            byPath.insert(FI->JpgFullName, FI);
    int changed = 0;
    for (const TFix& fix : fixes) {
        TFileInfo* FI = byPath.value(fix.Path);
        // A path no longer in the set is skipped and not counted.
        if (!FI)
            continue;
        // The keyword list is replaced entirely with what the file holds.
        FI->KeywordList.Clear();
        FI->KeywordList.AddStrings(fix.Holds.Keywords);
        FI->IsEncodeFlagMissing = fix.Holds.EncodeFlagMissing;
        ++changed;
    }
    return changed;
}

void DropWriteFixes(const TFileSet* set) {
    TLedger& l = Ledger();
    std::lock_guard lock(l.Mutex);
    std::erase_if(l.Fixes, [set](const TFix& f) { return f.Set == set; });
}

void DeliverBackgroundResult(const TFileSet* set, std::uint64_t registration, const QString& text) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) { // no event loop to reach the UI thread: the fixes wait for the set's next change
        if (!text.isEmpty())
            UserInterface().BackgroundResult(text);
        return;
    }
    // The lambda runs later on the application object's thread. Liveness is checked again there,
    // because the set may have been forgotten while the call was queued.
    QMetaObject::invokeMethod(
        app,
        [set, registration, text] {
            bool live = false;
            {
                TLedger& l = Ledger();
                std::lock_guard lock(l.Mutex);
                live = l.Live(set, registration);
            }
            if (live)
                ApplyWriteFixes(*const_cast<TFileSet*>(set));
            if (!text.isEmpty())
                UserInterface().BackgroundResult(text);
        },
        Qt::QueuedConnection);
}
