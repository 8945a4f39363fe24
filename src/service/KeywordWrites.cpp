// The keyword edits of the file set's service: the records change at once; ExifTool writes the files
// afterwards, through the one ExifTool queue, so that writes reach the files in the order they were made.
//
// A write names only what changes (keywords added with +=, deleted with -=), so that what another
// program put into a file stays as it is; files the change leaves alone are not written at all. Files
// that have changed on disk since their records were read are read again first, and the change is made
// to what they hold now.
#include "service/FileSetService.h"

#include "exiftool/ArgumentFile.h"
#include "exiftool/ExifToolReport.h"
#include "exiftool/ExifToolRunner.h"
#include "exiftool/FileAccess.h"
#include "exiftool/WriteBackup.h"
#include "exiftool/WriteCheck.h"
#include "exiftool/WriteKeywords.h"
#include "service/WriteLedger.h"
#include "service/WritePlan.h"
#include "settings/Settings.h"
#include "util/ZpUserInterface.h"

#include <QFile>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace {

// Up to this many files to write are written in the background without a progress window.
constexpr int kBackgroundLimit = 16;

// Up to kBackgroundLimit files go to one run; more to one run per logical processor.
int RunsFor(std::size_t files) {
    return files <= static_cast<std::size_t>(kBackgroundLimit)
               ? 1
               : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// A change over many photos is looked at and planned in slices of about this long, each a turn of the
// event loop, so that the window answers meanwhile. A change of at most kSliceRecords records is made
// inside the call that gives it.
constexpr auto kSliceTime = std::chrono::milliseconds(8);
constexpr std::size_t kSliceRecords = 64;
// Files marked pending, files dealt to runs and argument lines made between two looks at the clock.
constexpr std::size_t kMarkBatch = 1000;
constexpr std::size_t kDealBatch = 1000;
constexpr qsizetype kLineBatch = 1000;

// Tells when a slice has had its time.
class TSliceClock {
public:
    // For a slice of a change of that many records.
    explicit TSliceClock(std::size_t records) : fFew(records <= kSliceRecords) {}
    // Counts one more record; true once the slice should give way. Every slice takes one record at
    // least; a change of a few records is never cut. The clock is read at every record: a photo with
    // many keywords takes a while, and sixty-four of them made a long turn.
    bool Spent() { return ++fRecords > 1 && !fFew && Over(); }
    // Whether the slice has had its time, however few records it took.
    bool Over() const { return std::chrono::steady_clock::now() - fStart >= kSliceTime; }

private:
    std::chrono::steady_clock::time_point fStart = std::chrono::steady_clock::now();
    std::size_t fRecords = 0;
    bool fFew;
};

TKeywordWriteSettings CurrentWriteSettings() {
    return {Settings().PreserveFileDateTime(), Settings().ConfirmKeywordDel(), ArgumentFileFolder(),
            Settings().WriteXmp()};
}

} // namespace

namespace {

// The runs of one write and what their check needs, alive until the job has been checked.
struct TWriteJobRuns {
    std::vector<TWriteRunPlan> Dealt;
    std::vector<std::shared_ptr<TRunBackups>>
        Backups; // they name their files by Dealt's items: they go first
    std::vector<TWriteRun> Runs;
    std::vector<TWriteFailure> Failures;
};

} // namespace

// A write made ready to be queued, one run at a time: the runs dealt, then each run's argument file
// and backups, then its files marked pending in the ledger, a part at a time. A write that is never
// queued takes its argument files and its marks with it.
struct TFileSetService::TWriteStart {
    std::shared_ptr<TWriteJobRuns> Runs = std::make_shared<TWriteJobRuns>();
    TExifToolCommands Commands;
    QStringList LeftOut;
    std::size_t Next = 0; // the next run of Runs->Dealt to make ready
    // How far that run has come: the bytes of its argument file up to Line (LineBroken: a line could
    // not be written).
    QByteArray Bytes;
    qsizetype Line = 0;
    bool LineBroken = false;
    // The ledger that marks the files pending, the load it marked them for, and how far it came: the
    // run of Runs->Runs and the item in it.
    std::shared_ptr<TWriteLedger> Ledger;
    std::uint64_t Load = 0;
    std::size_t MarkRun = 0;
    std::size_t MarkItem = 0;
    bool Queued = false;

    bool Ready() const { return Next >= Runs->Dealt.size(); }
    bool Marked() const { return MarkRun >= Runs->Runs.size(); }
    // Marks up to count more files pending.
    void Mark(std::size_t count) {
        if (MarkRun == 0 && MarkItem == 0 && !Marked()) {
            std::size_t files = 0;
            for (const TWriteRun& run : Runs->Runs)
                files += run.Items->size();
            Ledger->Reserve(files);
        }
        while (count > 0 && !Marked()) {
            const std::vector<TWriteItem>& items = *Runs->Runs[MarkRun].Items;
            const std::size_t n = std::min(count, items.size() - MarkItem);
            Load = Ledger->Begin(std::span(items).subspan(MarkItem, n));
            MarkItem += n;
            count -= n;
            if (MarkItem >= items.size()) {
                ++MarkRun;
                MarkItem = 0;
            }
        }
    }
    ~TWriteStart() {
        if (Queued)
            return;
        for (const std::shared_ptr<TExifToolCommand>& command : Commands)
            QFile::remove(command->ArgumentFile());
        for (std::size_t r = 0; r < MarkRun && r < Runs->Runs.size(); ++r)
            Ledger->Unbegin(*Runs->Runs[r].Items);
        if (!Marked() && MarkItem > 0)
            Ledger->Unbegin(std::span(*Runs->Runs[MarkRun].Items).first(MarkItem));
    }
};

// One keyword change, undo or redo as the service runs it: given at once, run in turn.
struct TFileSetService::TChangeOp {
    enum class TStep { Change, Undo, Redo };
    TStep Step = TStep::Change;
    QStringList Keywords;
    TKeywordOperation KO = TKeywordOperation::koAddAppend;
    TKeywordWriteSettings Settings;
    // The selected shown records when the change was given: a change that waits its turn is made to
    // them, whatever is selected by then.
    std::vector<TFileInfo*> Selection;
    QPointer<TServiceJob> Job;
    bool Abandoned = false;
    std::shared_ptr<TKeywordStateRead> Reread;
    // How far the slices have come: the next record of Selection, the files found to read first, and
    // the plan made so far.
    std::size_t Next = 0;
    QStringList ToRead;
    std::unique_ptr<TWritePlanner> Planner;
    // Once planned: the undo step and the write, recorded and queued together in the last turn. A
    // change's step lists its files from the plan, up to FileNext; then the plan is dealt to runs.
    TWritePlan Plan;
    std::size_t Files = 0; // in the plan
    std::optional<TKeywordChange> Change;
    bool ChangeFromPlan = false;
    std::size_t FileNext = 0;
    std::unique_ptr<TWriteDealer> Dealer;
    std::unique_ptr<TWriteStart> Start;
    // An undo or redo: the change taken from the history (put back when it ends unwritten), the edits of
    // its files still as our write left them, the files changed since, and the plan made so far.
    std::optional<TKeywordChange> Taken;
    std::vector<TFileKeywordEdit> Edits;
    QStringList ChangedElsewhere;
    std::unique_ptr<TFileEditPlanner> EditPlanner;
    // The ledger's fixes wait while the plan is made (see TWriteLedger::HoldFixes).
    std::shared_ptr<TWriteLedger> HeldLedger;

    void HoldFixes(const std::shared_ptr<TWriteLedger>& ledger) {
        ledger->HoldFixes();
        HeldLedger = ledger;
    }
    // Lets them in again; true when they were held.
    bool ReleaseFixes() {
        if (!HeldLedger)
            return false;
        std::exchange(HeldLedger, nullptr)->ReleaseFixes();
        return true;
    }
    ~TChangeOp() { ReleaseFixes(); }

    // Its records go (another folder is opened) before it was made: it ends unwritten.
    void Abandon() {
        if (Abandoned)
            return;
        Abandoned = true;
        if (Job && !Job->IsFinished())
            Job->Finish(true, QStringLiteral("Not written: another folder was opened first."));
    }
};

TServiceJob* TFileSetService::ChangeKeywordsInSelectedFiles(const QStringList& KeywordsToChangeList,
                                                            TKeywordOperation KO,
                                                            const TKeywordHierarchy& Hierarchy) {
    TKeywordWriteSettings settings = CurrentWriteSettings();
    settings.Hierarchy = Hierarchy;
    return ChangeKeywordsInFiles(KeywordsToChangeList, KO, settings);
}

TServiceJob* TFileSetService::ChangeKeywordsInFiles(const QStringList& KeywordsToChangeList,
                                                    TKeywordOperation KO,
                                                    const TKeywordWriteSettings& Settings) {
    ApplyWriteFixes(); // what earlier writes found comes first
    if ((KO == TKeywordOperation::koAddAppend || KO == TKeywordOperation::koAddOverride ||
         KO == TKeywordOperation::koDeleteSome) &&
        KeywordsToChangeList.isEmpty())
        return nullptr;
    if (KO == TKeywordOperation::koReplace && KeywordsToChangeList.size() < 2)
        return nullptr;
    const QStringList refused =
        RefusedKeywords(KeywordsToChangeList, KO) +
        RefusedKeywords(KeywordsWrittenWith(KeywordsToChangeList, KO, Settings.Hierarchy),
                        TKeywordOperation::koAddAppend);
    if (!refused.isEmpty()) {
        UserInterface().ShowMessage(
            FileListMessage(QStringLiteral("Nothing was written; these keywords cannot be written:"),
                            refused),
            TMessageKind::Warning);
        return nullptr;
    }
    if ((KO == TKeywordOperation::koDeleteSome || KO == TKeywordOperation::koDeleteAll ||
         KO == TKeywordOperation::koReplace) &&
        !fSet.ConfirmDeletion(Settings.ConfirmKeywordDel, KeywordsToChangeList, KO))
        return nullptr;
    auto op = std::make_shared<TChangeOp>();
    op->Keywords = KeywordsToChangeList;
    op->KO = KO;
    op->Settings = Settings;
    for (TFileInfo* FI : fSet.FilesFiltered())
        if (FI->Selected)
            op->Selection.push_back(FI);
    op->Job = NewJob(TServiceJob::TKind::Write, WriteProgressTitle(KO));
    TServiceJob* job = op->Job;
    QueueOp(std::move(op));
    return job;
}

TServiceJob* TFileSetService::UndoKeywordChange() {
    return UndoKeywordChange(CurrentWriteSettings());
}

TServiceJob* TFileSetService::RedoKeywordChange() {
    return RedoKeywordChange(CurrentWriteSettings());
}

TServiceJob* TFileSetService::UndoKeywordChange(const TKeywordWriteSettings& Settings) {
    return QueueStep(true, Settings);
}

TServiceJob* TFileSetService::RedoKeywordChange(const TKeywordWriteSettings& Settings) {
    return QueueStep(false, Settings);
}

TServiceJob* TFileSetService::QueueStep(bool undo, const TKeywordWriteSettings& Settings) {
    // What is given before and not yet made counts: a change can be undone, an undo redone, in turn.
    const TChangeOp::TStep before = undo ? TChangeOp::TStep::Change : TChangeOp::TStep::Undo;
    const auto given = [before](const std::shared_ptr<TChangeOp>& op) {
        return op && op->Step == before && !op->Abandoned;
    };
    const bool waits = given(fRunningOp) || std::any_of(fOps.begin(), fOps.end(), given);
    if (!(undo ? fUndo.CanUndo() : fUndo.CanRedo()) && !waits)
        return nullptr;
    auto op = std::make_shared<TChangeOp>();
    op->Step = undo ? TChangeOp::TStep::Undo : TChangeOp::TStep::Redo;
    op->Settings = Settings;
    op->Job = NewJob(undo ? TServiceJob::TKind::Undo : TServiceJob::TKind::Redo,
                     undo ? QStringLiteral("Undo keywords...") : QStringLiteral("Redo keywords..."));
    TServiceJob* job = op->Job;
    QueueOp(std::move(op));
    return job;
}

bool TFileSetService::WritesPending() const {
    return fOpRunning || !fOps.empty() || fWritesRunning > 0;
}

void TFileSetService::QueueOp(std::shared_ptr<TChangeOp> op) {
    fOps.push_back(std::move(op));
    if (!fOpRunning)
        StartNextOp();
}

void TFileSetService::StartNextOp() {
    while (!fOpRunning && !fOps.empty()) {
        std::shared_ptr<TChangeOp> op = fOps.front();
        fOps.pop_front();
        if (op->Abandoned)
            continue;
        fOpRunning = true;
        fRunningOp = op;
        if (op->Step == TChangeOp::TStep::Change)
            RunChange(op);
        else
            RunStep(op);
    }
}

void TFileSetService::AbandonOps() {
    for (const std::shared_ptr<TChangeOp>& op : fOps)
        op->Abandon();
    fOps.clear();
    // The one running ends when its read or its place in the queue comes back.
    if (fRunningOp)
        fRunningOp->Abandon();
}

void TFileSetService::OpEnded() {
    fOpRunning = false;
    fRunningOp.reset();
    StartNextOp();
}

void TFileSetService::ContinueOp(const std::shared_ptr<TChangeOp>& op,
                                 void (TFileSetService::*next)(const std::shared_ptr<TChangeOp>&)) {
    QTimer::singleShot(0, this, [this, op, next] {
        if (op->Abandoned) { // its records have gone with the folder
            op->Planner.reset();
            op->EditPlanner.reset();
            op->Start.reset();
            PutBackStep(*op);
            op->ReleaseFixes();
            OpEnded();
            return;
        }
        (this->*next)(op);
    });
}

void TFileSetService::StepOn(const std::shared_ptr<TChangeOp>& op,
                             void (TFileSetService::*next)(const std::shared_ptr<TChangeOp>&),
                             std::size_t records) {
    if (records > kSliceRecords)
        ContinueOp(op, next);
    else
        (this->*next)(op);
}

void TFileSetService::RunChange(const std::shared_ptr<TChangeOp>& op) {
    ApplyWriteFixes();
    op->Next = 0;
    FindChangedFiles(op);
}

void TFileSetService::FindChangedFiles(const std::shared_ptr<TChangeOp>& op) {
    // Records whose file changed on disk since it was read, and records not read yet, are read first. A
    // record whose file we are writing ourselves is not looked at: its version follows our write.
    TSliceClock clock(op->Selection.size());
    for (; op->Next < op->Selection.size(); ++op->Next) {
        if (clock.Spent()) {
            ContinueOp(op, &TFileSetService::FindChangedFiles);
            return;
        }
        const TFileInfo* FI = op->Selection[op->Next];
        if (!fLedger->IsPending(FI->JpgFullName) &&
            (!FI->KeywordsRead || (FI->Version.Known() && !(FileVersionOf(FI->JpgFullName) == FI->Version))))
            op->ToRead << FI->JpgFullName;
    }
    const QStringList paths = std::exchange(op->ToRead, {});
    if (paths.isEmpty()) {
        StepOn(op, &TFileSetService::PlanChange, op->Selection.size());
        return;
    }
    op->Reread = std::make_shared<TKeywordStateRead>(fExifToolPath, paths, op->Settings.ArgumentFolder);
    if (!op->Reread->Command()) { // the write goes on with the records as they are
        StepOn(op, &TFileSetService::PlanChange, op->Selection.size());
        return;
    }
    op->Reread->Command()->Timeout = fRunTimeout;
    if (op->Job)
        op->Job->SetStep(QStringLiteral("Reading changed files..."), 0, static_cast<int>(paths.size()));
    TExifToolJob job;
    job.Commands = {op->Reread->SharedCommand()};
    job.AfterRun = [read = op->Reread] { (void)read; };
    job.Context = this;
    job.WhenDone = [this, op] {
        if (op->Abandoned) {
            OpEnded();
            return;
        }
        const QHash<QString, TKeywordState> states = op->Reread->States();
        std::vector<TFileInfo*> changed;
        for (TFileInfo* FI : op->Selection) {
            const auto it = states.constFind(FI->JpgFullName);
            if (it == states.constEnd())
                continue; // not readable now: the write reports it
            FI->FileKeywords = it->Keywords;
            FI->KeywordList = TZpStringList(it->Keywords);
            FI->IsEncodeFlagMissing = it->EncodeFlagMissing;
            FI->IptcText = it->IptcText;
            FI->RotateAngle = RotateAngleOf(it->Orientation);
            FI->DateTaken = it->DateTaken;
            FI->Version = it->Version;
            FI->Sides = it->Sides;
            FI->KeywordsRead = true;
            fKeywordCache.Learn(FI->JpgFullName, *it);
            changed.push_back(FI);
        }
        if (op->Job)
            op->Job->TellRecords(changed);
        StepOn(op, &TFileSetService::PlanChange, op->Selection.size());
    };
    fQueue.Queue(std::move(job));
}

namespace {

// A change that writes no file ends at once, naming the files it left out.
void EndUnwritten(const TWritePlan& plan, TServiceJob* job) {
    const QString text = plan.LeftOut.isEmpty() ? QString() : WriteReport(plan.LeftOut, {}, true);
    if (!text.isEmpty())
        UserInterface().ShowMessage(text, TMessageKind::Warning);
    if (job)
        job->Finish(false, text);
}

} // namespace

void TFileSetService::PlanChange(const std::shared_ptr<TChangeOp>& op) {
    // The change is made to the records it was given for, whatever is selected or shown by now.
    TSliceClock clock(op->Selection.size());
    if (!op->Planner) {
        op->Planner = std::make_unique<TWritePlanner>(fSet, op->Keywords, op->KO, op->Settings);
        op->Planner->Reserve(op->Selection.size(), RunsFor(op->Selection.size()));
        op->Next = 0;
        op->HoldFixes(fLedger);
    }
    // A change of a few photos is planned inside the call that gives it.
    if (op->Selection.size() > kSliceRecords)
        while (!op->Planner->Prepare(kDealBatch))
            if (clock.Over()) {
                ContinueOp(op, &TFileSetService::PlanChange);
                return;
            }
    const std::size_t first = op->Next;
    for (; op->Next < op->Selection.size(); ++op->Next) {
        if (clock.Spent())
            break;
        op->Planner->Add(*op->Selection[op->Next]);
    }
    // The records of the slice show the change at once.
    if (op->Job && op->Next > first)
        op->Job->TellRecords(
            std::vector<TFileInfo*>(op->Selection.begin() + static_cast<std::ptrdiff_t>(first),
                                    op->Selection.begin() + static_cast<std::ptrdiff_t>(op->Next)));
    if (op->Next < op->Selection.size()) {
        ContinueOp(op, &TFileSetService::PlanChange);
        return;
    }
    TWritePlan plan = op->Planner->Take();
    DropLater(std::move(op->Planner));

    if (plan.Count() == 0) {
        if (op->ReleaseFixes())
            ApplyWriteFixes();
        EndUnwritten(plan, op->Job);
        OpEnded();
        return;
    }
    // The write is made ready in turns of its own: dealing thousands of files to runs and writing their
    // argument files would make one long turn.
    TKeywordChange change{KeywordChangeName(op->Keywords, op->KO, plan.Count()), {}};
    change.Files.reserve(plan.Files.size());
    op->ChangeFromPlan = true;
    op->FileNext = 0;
    ReadyPlanned(op, std::move(change), std::move(plan));
}

void TFileSetService::ReadyPlanned(const std::shared_ptr<TChangeOp>& op, TKeywordChange change,
                                   TWritePlan plan) {
    op->Change = std::move(change);
    op->Files = plan.Files.size();
    op->Plan = std::move(plan);
    StepOn(op, &TFileSetService::ReadyChange, op->Files);
}

void TFileSetService::ReadyChange(const std::shared_ptr<TChangeOp>& op) {
    TSliceClock clock(op->Files);
    const auto later = [&] { ContinueOp(op, &TFileSetService::ReadyChange); };
    if (op->ChangeFromPlan) {
        while (op->FileNext < op->Plan.Files.size()) {
            const TWriteItem& item = op->Plan.Item(op->FileNext++);
            op->Change->Files.push_back({item.Path, item.Before.Keywords, item.Asked.Keywords,
                                         item.Before.IptcText, item.Change().WriteXmp,
                                         item.Before.Sides.Hierarchical, item.Asked.Sides.Hierarchical});
            if (op->FileNext < op->Plan.Files.size() && clock.Spent())
                return later();
        }
        op->ChangeFromPlan = false;
    }
    if (!op->Start && !op->Dealer) {
        // The files were dealt to runs by the number of files given; those that need a write may be few.
        if (op->Plan.Runs() > RunsFor(op->Files))
            op->Plan.Redeal(RunsFor(op->Files));
        op->Dealer = std::make_unique<TWriteDealer>(std::move(op->Plan));
    }
    if (op->Dealer) {
        while (!op->Dealer->Deal(kDealBatch))
            if (clock.Over())
                return later();
        op->Start = StartWrite(op->Dealer->TakeRuns(), std::exchange(op->Plan.LeftOut, {}));
        DropLater(std::move(op->Dealer));
        op->Plan = TWritePlan();
    }
    while (!op->Start->Ready()) {
        MakeRunReady(*op->Start, op->Settings, [&clock] { return clock.Over(); });
        if (!op->Start->Ready() && clock.Over())
            return later();
    }
    // Marking a hundred thousand files pending takes a while too. Meanwhile the ledger's fixes are held.
    while (!op->Start->Marked()) {
        op->Start->Mark(kMarkBatch);
        if (!op->Start->Marked() && clock.Over())
            return later();
    }
    // A change of a few photos is queued inside the call that gave it; a big one in a turn of its own (its
    // files are marked pending then).
    StepOn(op, &TFileSetService::QueueChange, op->Files);
}

void TFileSetService::QueueChange(const std::shared_ptr<TChangeOp>& op) {
    // The undo step and the write come together: nothing can come between them. What an undo took back
    // (a redo made again) is what can be made again (taken back) later.
    switch (op->Step) {
    case TChangeOp::TStep::Change:
        fUndo.Record(std::move(*op->Change));
        break;
    case TChangeOp::TStep::Undo:
        fUndo.Undone(std::move(*op->Change));
        break;
    case TChangeOp::TStep::Redo:
        fUndo.Redone(std::move(*op->Change));
        break;
    }
    op->Change.reset();
    op->Taken.reset();
    QueueWrite(std::exchange(op->Start, nullptr), op->Settings, op->Job);
    // The write is begun: fixes of its files are dropped, those of others are due.
    if (op->ReleaseFixes())
        ApplyWriteFixes();
    OpEnded();
}

void TFileSetService::PutBackStep(TChangeOp& op) {
    if (!op.Taken)
        return;
    fUndo.PutBack(op.Step == TChangeOp::TStep::Undo, std::move(*op.Taken));
    op.Taken.reset();
}

void TFileSetService::RunStep(const std::shared_ptr<TChangeOp>& op) {
    // The writes before it must have ended: the version each left is what the files are compared with.
    // An empty job marks the place in the queue.
    TExifToolJob barrier;
    barrier.Context = this;
    barrier.WhenDone = [this, op] {
        const bool undo = op->Step == TChangeOp::TStep::Undo;
        ApplyWriteFixes();
        if (op->Abandoned || !(undo ? fUndo.CanUndo() : fUndo.CanRedo())) {
            if (op->Job)
                op->Job->Finish(op->Abandoned);
            OpEnded();
            return;
        }
        op->Taken = undo ? fUndo.TakeUndo() : fUndo.TakeRedo();
        op->Next = 0;
        op->HoldFixes(fLedger);
        FindStepEdits(op);
    };
    fQueue.Queue(std::move(barrier));
}

void TFileSetService::FindStepEdits(const std::shared_ptr<TChangeOp>& op) {
    // Only files still as our write left them are taken back (made again).
    const bool undo = op->Step == TChangeOp::TStep::Undo;
    const std::vector<TUndoFile>& files = op->Taken->Files;
    TSliceClock clock(op->Taken->Files.size());
    for (; op->Next < files.size(); ++op->Next) {
        if (clock.Spent()) {
            ContinueOp(op, &TFileSetService::FindStepEdits);
            return;
        }
        const TUndoFile& f = files[op->Next];
        const std::optional<TFileVersion> ours = fLedger->VersionAfterWrite(f.Path);
        if (!ours)
            continue; // our write never reached the file; that was reported when it failed
        if (!(FileVersionOf(f.Path) == *ours)) {
            op->ChangedElsewhere << f.Path;
            continue;
        }
        op->Edits.push_back({f.Path, undo ? f.After : f.Before, undo ? f.Before : f.After, f.IptcText, f.Xmp,
                             undo ? f.HierarchicalAfter : f.HierarchicalBefore,
                             undo ? f.HierarchicalBefore : f.HierarchicalAfter});
    }
    op->Next = 0;
    StepOn(op, &TFileSetService::PlanStep, files.size());
}

void TFileSetService::PlanStep(const std::shared_ptr<TChangeOp>& op) {
    TSliceClock clock(op->Edits.size());
    if (!op->EditPlanner) {
        op->EditPlanner = std::make_unique<TFileEditPlanner>(fSet, op->Settings);
        op->EditPlanner->Reserve(op->Edits.size(), RunsFor(op->Edits.size()));
    }
    if (op->Edits.size() > kSliceRecords)
        while (!op->EditPlanner->Prepare(kDealBatch))
            if (clock.Over()) {
                ContinueOp(op, &TFileSetService::PlanStep);
                return;
            }
    const std::size_t first = op->EditPlanner->Plan().Files.size();
    for (; op->Next < op->Edits.size(); ++op->Next) {
        if (clock.Spent())
            break;
        op->EditPlanner->Add(op->Edits[op->Next]);
    }
    // The records of the slice show the step at once.
    std::vector<TFileInfo*> changed;
    const TWritePlan& planned = op->EditPlanner->Plan();
    for (std::size_t i = first; i < planned.Files.size(); ++i)
        planned.Item(i).ForEachPath([&](const QString& path) {
            if (TFileInfo* FI = fSet.RecordOf(path))
                changed.push_back(FI);
        });
    if (op->Job && !changed.empty())
        op->Job->TellRecords(changed);
    // A folder opened by the one told ends the step in the next turn.
    if (op->Next < op->Edits.size() || op->Abandoned) {
        ContinueOp(op, &TFileSetService::PlanStep);
        return;
    }
    TWritePlan plan = op->EditPlanner->Take();
    DropLater(std::move(op->EditPlanner));
    op->Edits.clear();

    const TKeywordChange& taken = *op->Taken;
    QSet<QString> written;
    for (std::size_t i = 0; i < plan.Files.size(); ++i)
        written.insert(plan.Item(i).Path);
    TKeywordChange done{taken.Name, {}};
    for (const TUndoFile& f : taken.Files)
        if (written.contains(f.Path))
            done.Files.push_back(f);
    const bool undo = op->Step == TChangeOp::TStep::Undo;
    const QStringList changedElsewhere = std::exchange(op->ChangedElsewhere, {});
    if (!changedElsewhere.isEmpty())
        UserInterface().ShowMessage(
            FileListMessage(
                (undo ? QStringLiteral("Undo") : QStringLiteral("Redo")) + QLatin1Char(' ') + taken.Name +
                    QStringLiteral(": ") +
                    (changedElsewhere.size() == 1
                         ? QStringLiteral("1 photo was changed or removed by another program since and was "
                                          "left as it is:")
                         : QStringLiteral("%1 photos were changed or removed by another program since and "
                                          "were left as they are:")
                               .arg(changedElsewhere.size())),
                changedElsewhere),
            TMessageKind::Warning);
    if (plan.Count() == 0) {
        // Nothing to take back (make again): the step leaves the history.
        op->Taken.reset();
        if (op->ReleaseFixes())
            ApplyWriteFixes();
        EndUnwritten(plan, op->Job);
        OpEnded();
        return;
    }
    ReadyPlanned(op, std::move(done), std::move(plan));
}

namespace {

// The backups of a run's files, taken when its command starts: what does not land whole is put back.
// Files another program changed while the write waited are written apart, by a run of program of their
// own, from what they then hold.
std::shared_ptr<TRunBackups> KeepFilesOf(const std::vector<TWriteItem>& items, const QStringList& lines,
                                         TExifToolCommand& command,
                                         const std::shared_ptr<TWriteLedger>& ledger, const QString& program,
                                         const TKeywordWriteSettings& settings) {
    auto backups = std::make_shared<TRunBackups>(items);
    backups->OursAfter = [ledger](const QString& path) { return ledger->VersionAfterWrite(path); };
    // Files found changed by someone else when the run starts leave it: each is written on its own,
    // first, from what it then holds. The items live as long as the command.
    backups->Prelude = [&items, &command, lines, program, folder = settings.ArgumentFolder,
                        preserve = settings.PreserveFileDateTime](const std::vector<std::size_t>& changed) {
        QStringList diverted;
        QStringList paths;
        for (const std::size_t i : changed) {
            diverted << DivertedWriteLines(items[i], preserve);
            paths << items[i].WritePath;
        }
        const QString file = NewArgumentFileName(folder);
        if (!WriteArgumentFile(file, diverted))
            return; // they stay in the run, and its check reads them back
        TExifToolCommand run(WriteCommandLine(program, file), file);
        run.Timeout = command.Timeout;
        run.Execute();
        QStringList rest = WithoutFiles(lines, paths);
        if (rest.isEmpty()) // ExifTool is still started: it says who it is and writes nothing
            rest << QStringLiteral("-ver");
        QFile::remove(command.ArgumentFile());
        WriteArgumentFile(command.ArgumentFile(), rest);
    };
    // ExifTool does not write a file whose temporary file another run of it left behind.
    command.BeforeRun = [backups, &items] {
        for (const TWriteItem& item : items)
            QFile::remove(ExifToolTempFileOf(item.WritePath));
        backups->Begin();
    };
    return backups;
}

} // namespace

std::shared_ptr<TExifToolCommand> TFileSetService::WriteCommand(const QByteArray& bytes,
                                                                const QString& ArgumentFolder) const {
    const QString file = NewArgumentFileName(ArgumentFolder);
    if (!WriteArgumentBytes(file, bytes))
        return nullptr;
    auto command = std::make_shared<TExifToolCommand>(WriteCommandLine(fExifToolPath, file), file);
    command->Timeout = fRunTimeout;
    return command;
}

std::unique_ptr<TFileSetService::TWriteStart> TFileSetService::StartWrite(std::vector<TWriteRunPlan>&& runs,
                                                                          QStringList leftOut) {
    auto start = std::make_unique<TWriteStart>();
    start->Ledger = fLedger;
    start->LeftOut = std::move(leftOut);
    start->Runs->Dealt = std::move(runs);
    // The runs' items stay where they are from now on: the checks hold them by address.
    start->Runs->Backups.reserve(start->Runs->Dealt.size());
    start->Runs->Runs.reserve(start->Runs->Dealt.size());
    return start;
}

void TFileSetService::MakeRunReady(TWriteStart& start, const TKeywordWriteSettings& Settings,
                                   const std::function<bool()>& sliceOver) {
    TWriteJobRuns& runs = *start.Runs;
    TWriteRunPlan& run = runs.Dealt[start.Next];
    // The argument file's bytes, a batch at a time: a run of fifty thousand files takes a while.
    while (start.Line < run.Lines.size() && !start.LineBroken) {
        const qsizetype to = std::min(run.Lines.size(), start.Line + kLineBatch);
        start.LineBroken = !AppendArgumentLines(start.Bytes, run.Lines, start.Line, to);
        start.Line = to;
        if (start.Line < run.Lines.size() && sliceOver())
            return;
    }
    ++start.Next;
    start.Line = 0;
    const QByteArray bytes = std::exchange(start.Bytes, {});
    std::shared_ptr<TExifToolCommand> command =
        std::exchange(start.LineBroken, false) ? nullptr : WriteCommand(bytes, Settings.ArgumentFolder);
    if (!command) {
        RestoreRecords(fSet, run.Items);
        for (const TWriteItem& item : run.Items)
            start.LeftOut << item.Path + QStringLiteral(": ") +
                                 ArgumentFileFailedText(Settings.ArgumentFolder);
        return;
    }
    runs.Backups.push_back(KeepFilesOf(run.Items, run.Lines, *command, fLedger, fExifToolPath, Settings));
    start.Commands.push_back(command);
    runs.Runs.push_back({command.get(), &run.Items, runs.Backups.back().get()});
}

void TFileSetService::QueueWrite(std::unique_ptr<TWriteStart> start, const TKeywordWriteSettings& Settings,
                                 TServiceJob* job) {
    start->Queued = true;
    const std::shared_ptr<TWriteJobRuns> runs = start->Runs;
    const TExifToolCommands commands = start->Commands;
    const QStringList leftOut = start->LeftOut;
    if (commands.empty()) {
        const QString text = WriteReport(leftOut, {}, true);
        QTimer::singleShot(0, this, [job, text] {
            if (!text.isEmpty())
                UserInterface().ShowMessage(text, TMessageKind::Warning);
            if (job)
                job->Finish(false, text);
        });
        return;
    }
    // A write of a few files is marked here; a big one was marked in slices while it was made ready.
    start->Mark(std::numeric_limits<std::size_t>::max());
    const std::uint64_t load = start->Load;
    int total = 0;
    for (const TWriteRun& run : runs->Runs)
        total += static_cast<int>(run.Items->size());
    ++fWritesRunning;
    auto* poll = new QTimer(job ? static_cast<QObject*>(job) : this);
    poll->setInterval(std::chrono::milliseconds(100));
    if (job) {
        job->SetStep(QStringLiteral("File 0 of %1").arg(total), 0, total);
        QObject::connect(poll, &QTimer::timeout, job, [job, commands, total] {
            const int done = ExifToolFilesDone(commands, total);
            job->SetStep(QStringLiteral("File %1 of %2").arg(done).arg(total), done, total);
        });
        poll->start();
    }
    TExifToolJob exifJob;
    exifJob.Commands = commands;
    // The check and the word to the user happen in the job: a write whose service has gone by then is
    // still told, once.
    exifJob.AfterRun = [runs, ledger = fLedger, load, folder = Settings.ArgumentFolder, commands, leftOut] {
        runs->Failures = CheckWriteRuns(runs->Runs, folder);
        for (const TWriteRun& run : runs->Runs) {
            ledger->End(load, *run.Items, runs->Failures);
            // What the run's files needed goes before the next run's end is told, and here rather than
            // on the window's thread: a hundred thousand files' plans are hundreds of megabytes. The
            // backups are named by the items.
            if (run.Backups)
                run.Backups->Release();
            for (TWriteRunPlan& dealt : runs->Dealt)
                if (&dealt.Items == run.Items)
                    dealt = {};
        }
        ledger->Deliver(WriteReport(leftOut, runs->Failures, AllStarted(commands)));
    };
    exifJob.Context = this;
    exifJob.WhenDone = [this, job = QPointer<TServiceJob>(job), poll = QPointer<QTimer>(poll), runs, commands,
                        leftOut] {
        if (poll)
            poll->deleteLater();
        --fWritesRunning;
        // The fixes of thousands of files come a slice at a time, the first as the outcome is delivered
        // (before this); a change given meanwhile applies the rest before it is planned.
        fLedger->ContinueFixes();
        RestampWrittenThumbs();
        if (job)
            job->Finish(false, WriteReport(leftOut, runs->Failures, AllStarted(commands)));
    };
    fQueue.Queue(std::move(exifJob));
}
