#include "service/WriteLedger.h"

#include "catalogue/FileSet.h"
#include "catalogue/KeywordEdit.h"
#include "exiftool/FileAccess.h"
#include "util/ZpUserInterface.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <optional>
#include <thread>
#include <utility>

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

namespace {

// The fixes a budgeted call takes at most.
constexpr std::size_t kFixBatch = 2000;
// The files End tells between two takes of the lock.
constexpr std::size_t kEndBatch = 256;

} // namespace

std::uint64_t TWriteLedger::Begin(std::span<const TWriteItem> items) {
    std::lock_guard lock(fMutex);
    for (const TWriteItem& item : items)
        item.ForEachPath([this](const QString& path) { ++fPaths[path].Pending; });
    return fLoad;
}

void TWriteLedger::Reserve(std::size_t count) {
    std::lock_guard lock(fMutex);
    fPaths.reserve(fPaths.size() + static_cast<qsizetype>(count));
}

void TWriteLedger::Unbegin(std::span<const TWriteItem> items) {
    std::lock_guard lock(fMutex);
    for (const TWriteItem& item : items)
        item.ForEachPath([this](const QString& path) {
            const auto it = fPaths.find(path);
            if (it != fPaths.end() && --it->Pending <= 0)
                fPaths.erase(it);
        });
}

void TWriteLedger::End(std::uint64_t load, const std::vector<TWriteItem>& items,
                       const std::vector<TWriteFailure>& failures) {
    QHash<QString, const TWriteFailure*> failed;
    for (const TWriteFailure& f : failures)
        failed.insert(f.Path, &f);
    // The versions after the write, taken before the lock: a failure read back has its own.
    std::vector<TFileVersion> versions;
    versions.reserve(items.size());
    for (const TWriteItem& item : items) {
        const TWriteFailure* f = failed.value(item.Path);
        versions.push_back(f && f->Holds ? f->Holds->Version : FileVersionOf(item.Path));
    }

    // The lock is taken a batch of files at a time, and the thread then gives way: the window's thread
    // applies the fixes of the files before, or asks what is pending, while fifty thousand more are told.
    std::unique_lock lock(fMutex);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0 && i % kEndBatch == 0) {
            lock.unlock();
            std::this_thread::yield();
            lock.lock();
        }
        const bool current = fSet != nullptr && load == fLoad;
        const TWriteItem& item = items[i];
        TPathEntry& entry = fPaths[item.Path];
        const TWriteFailure* whole = failed.value(item.Path);
        // A file that got the change on top of another program's holds what it was read back holding.
        const TWriteFailure* f = whole && whole->Whole ? nullptr : whole;
        TKeywordState holds = item.Asked;
        if (whole && whole->Whole && whole->Holds)
            holds = *whole->Holds;
        else if (f)
            holds = f->Holds ? *f->Holds : entry.Known ? *entry.Known : item.Before;
        else if (!item.Change().Edit.IsEmpty()) { // the change, made to the best we know the file held
            const TKeywordState& base = entry.Known ? *entry.Known : item.Before;
            holds.Keywords = AppliedEdit(base.Keywords, item.Change().Edit);
            holds.Sides = SidesAfter(base.Sides, holds.Keywords, item);
            // Mostly what was asked: the lists the item holds already are kept, not a copy of each (a
            // hundred thousand files' worth).
            ShareEqual(holds.Keywords, item.Asked.Keywords);
            ShareEqual(holds.Sides.Iptc, item.Asked.Sides.Iptc);
            ShareEqual(holds.Sides.Xmp, item.Asked.Sides.Xmp);
            ShareEqual(holds.Sides.Hierarchical, item.Asked.Sides.Hierarchical);
        }
        holds.Version = versions[i];
        const TState state = std::make_shared<const TKeywordState>(std::move(holds));
        if (current)
            fFixes.push_back(TFix{load, item.Path, item.Paths, state});
        if (!f)
            item.ForEachPath([this](const QString& path) { fWritten << path; });
        const bool known = !f || f->Holds.has_value();
        item.ForEachPath([&](const QString& path) {
            if (known)
                fStates.insert(path, state);
            else
                fStates.remove(path);
            // Undo and redo reach every file whose bytes the write changed, whatever the check said.
            if (f && !f->Altered)
                fAfterWrite.remove(path);
            else
                fAfterWrite.insert(path, versions[i]);
            TPathEntry& e = fPaths[path];
            e.Known = state;
            if (--e.Pending <= 0)
                fPaths.remove(path);
        });
    }
}

int TWriteLedger::ApplyFixes(std::chrono::milliseconds budget) {
    if (fHeld > 0)
        return 0;
    const bool all = budget == std::chrono::milliseconds::max();
    std::vector<TFix> due;
    TFileSet* set = nullptr;
    {
        std::lock_guard lock(fMutex);
        set = fSet;
        // A fix whose file has a later write pending is dropped: that write was built on the record as
        // the user saw it, and its own outcome decides. With a budget the oldest come, a batch at a time:
        // a hundred thousand would take long only to be looked through.
        const auto taking = std::chrono::steady_clock::now();
        while (!fFixes.empty() && (all || due.size() < kFixBatch)) {
            // Taking them has been seen to stall at the end of a big write: the clock is looked at here too.
            if (!all && due.size() % 64 == 63 && std::chrono::steady_clock::now() - taking >= budget / 2)
                break;
            TFix fix = std::move(fFixes.front());
            fFixes.pop_front();
            if (fix.Load != fLoad)
                continue;
            if (fix.Paths.isEmpty()) {
                if (!fPaths.contains(fix.Path))
                    due.push_back(std::move(fix));
                continue;
            }
            fix.Paths.removeIf([this](const QString& path) { return fPaths.contains(path); });
            if (!fix.Paths.isEmpty())
                due.push_back(std::move(fix));
        }
    }
    if (due.empty() || set == nullptr)
        return 0;
    // The budget counts from here: a wait for the lock while a write's end is told is not made up for.
    const auto start = std::chrono::steady_clock::now();
    int changed = 0;
    for (std::size_t k = 0; k < due.size(); ++k) {
        // Thousands of files written take a while: what the budget does not reach waits its turn, before
        // the fixes that came meanwhile.
        if (k > 0 && !all && std::chrono::steady_clock::now() - start >= budget) {
            std::lock_guard lock(fMutex);
            fFixes.insert(fFixes.begin(),
                          std::make_move_iterator(due.begin() + static_cast<std::ptrdiff_t>(k)),
                          std::make_move_iterator(due.end()));
            break;
        }
        const TFix& fix = due[k];
        // A write that landed as asked leaves the record showing what the file holds: its sorted list,
        // costly to build (a collation key per keyword), stays.
        std::optional<TZpStringList> shown;
        const auto apply = [&](const QString& path) {
            TFileInfo* FI = set->RecordOf(path);
            if (!FI)
                return;
            bool other = FI->IsEncodeFlagMissing != fix.Holds->EncodeFlagMissing;
            if (!(FI->FileKeywords == fix.Holds->Keywords)) {
                if (!shown)
                    shown.emplace(fix.Holds->Keywords);
                other = other || !(FI->KeywordList == *shown);
                FI->KeywordList = *shown;
            }
            if (other)
                ++changed;
            FI->Sides = fix.Holds->Sides;
            FI->FileKeywords = fix.Holds->Keywords;
            FI->IsEncodeFlagMissing = fix.Holds->EncodeFlagMissing;
            FI->IptcText = fix.Holds->IptcText;
            FI->Version = fix.Holds->Version;
        };
        if (fix.Paths.isEmpty())
            apply(fix.Path);
        else
            for (const QString& path : fix.Paths)
                apply(path);
    }
    return changed;
}

void TWriteLedger::ContinueFixes() {
    QCoreApplication* app = QCoreApplication::instance();
    if (fContinuing || fHeld > 0 || !app)
        return;
    {
        std::lock_guard lock(fMutex);
        if (fFixes.empty() || fSet == nullptr)
            return;
    }
    fContinuing = true;
    QMetaObject::invokeMethod(
        app,
        [ledger = shared_from_this()] {
            ledger->fContinuing = false;
            ledger->ApplyFixes(kFixSlice);
            ledger->ContinueFixes();
        },
        Qt::QueuedConnection);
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
            ledger->ApplyFixes(kFixSlice);
            ledger->ContinueFixes();
            if (!text.isEmpty())
                UserInterface().BackgroundResult(text);
        },
        Qt::QueuedConnection);
}

bool TWriteLedger::IsPending(const QString& path) const {
    std::lock_guard lock(fMutex);
    return fPaths.contains(path);
}

std::optional<TFileVersion> TWriteLedger::VersionAfterWrite(const QString& path) const {
    std::lock_guard lock(fMutex);
    const auto it = fAfterWrite.constFind(path);
    if (it == fAfterWrite.constEnd())
        return std::nullopt;
    return *it;
}

int TWriteLedger::PendingFiles() const {
    std::lock_guard lock(fMutex);
    return static_cast<int>(fPaths.size());
}

QStringList TWriteLedger::TakeWritten() {
    std::lock_guard lock(fMutex);
    return std::exchange(fWritten, QStringList());
}

QHash<QString, TWriteLedger::TState> TWriteLedger::TakeFileStates() {
    std::lock_guard lock(fMutex);
    return std::exchange(fStates, {});
}
