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
#include "settings/Settings.h"
#include "util/ZpUserInterface.h"

#include <QFile>
#include <QSet>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Up to this many files to write are written in the background without a progress window.
constexpr int kBackgroundLimit = 16;

TKeywordWriteSettings CurrentWriteSettings() {
    return {Settings().PreserveFileDateTime(), Settings().ConfirmKeywordDel(), ArgumentFileFolder(),
            Settings().WriteXmp()};
}

} // namespace

void TFileSetService::ChangeKeywordsInSelectedFiles(const QStringList& KeywordsToChangeList,
                                                    TKeywordOperation KO) {
    ChangeKeywordsInFiles(KeywordsToChangeList, KO, CurrentWriteSettings());
}

void TFileSetService::ChangeKeywordsInFiles(const QStringList& KeywordsToChangeList, TKeywordOperation KO,
                                            const TKeywordWriteSettings& Settings) {
    ApplyWriteFixes(); // what earlier writes found comes first
    if (fSet.IsLoading())
        return;
    if ((KO == TKeywordOperation::koAddAppend || KO == TKeywordOperation::koAddOverride ||
         KO == TKeywordOperation::koDeleteSome) &&
        KeywordsToChangeList.isEmpty())
        return;
    if (KO == TKeywordOperation::koReplace && KeywordsToChangeList.size() < 2)
        return;
    const QStringList refused = RefusedKeywords(KeywordsToChangeList, KO);
    if (!refused.isEmpty()) {
        UserInterface().ShowMessage(
            FileListMessage(QStringLiteral("Nothing was written; these keywords cannot be written:"),
                            refused),
            TMessageKind::Warning);
        return;
    }
    if ((KO == TKeywordOperation::koDeleteSome || KO == TKeywordOperation::koDeleteAll ||
         KO == TKeywordOperation::koReplace) &&
        !fSet.ConfirmDeletion(Settings.ConfirmKeywordDel, KeywordsToChangeList, KO))
        return;
    RereadChangedFiles(Settings.ArgumentFolder);
    TWritePlan plan = BuildWritePlan(fSet, KeywordsToChangeList, KO, Settings);
    if (plan.Count() == 0) {
        if (!plan.LeftOut.isEmpty())
            UserInterface().ShowMessage(WriteReport(plan.LeftOut, {}, true), TMessageKind::Warning);
        return;
    }
    TKeywordChange change{KeywordChangeName(KeywordsToChangeList, KO, plan.Count()), {}};
    for (const TWriteEntry& e : plan.Entries)
        change.Files.push_back({e.Item.Path, e.Item.Before.Keywords, e.Item.Asked.Keywords,
                                e.Item.Before.IptcText, e.Item.WriteXmp, e.Item.Before.Sides.Hierarchical,
                                e.Item.Asked.Sides.Hierarchical});
    fUndo.Record(std::move(change));
    RunWritePlan(plan, WriteProgressTitle(KO), Settings);
}

void TFileSetService::RunWritePlan(const TWritePlan& plan, const QString& Title,
                                   const TKeywordWriteSettings& Settings) {
    if (plan.Count() <= kBackgroundLimit)
        WriteKeywordsInBackground(plan, Settings);
    else
        WriteKeywordsParallel(plan, Title, Settings);
}

bool TFileSetService::UndoKeywordChange() {
    return UndoKeywordChange(CurrentWriteSettings());
}

bool TFileSetService::RedoKeywordChange() {
    return RedoKeywordChange(CurrentWriteSettings());
}

bool TFileSetService::UndoKeywordChange(const TKeywordWriteSettings& Settings) {
    return StepKeywordChange(true, Settings);
}

bool TFileSetService::RedoKeywordChange(const TKeywordWriteSettings& Settings) {
    return StepKeywordChange(false, Settings);
}

bool TFileSetService::StepKeywordChange(bool undo, const TKeywordWriteSettings& Settings) {
    if (fSet.IsLoading() || !(undo ? fUndo.CanUndo() : fUndo.CanRedo()))
        return false;
    // The change's own write must have ended: the version it left is what the files are compared with.
    WaitForExifToolIdle();
    ApplyWriteFixes();
    const TKeywordChange change = undo ? fUndo.TakeUndo() : fUndo.TakeRedo();
    std::vector<TFileKeywordEdit> edits;
    QStringList changedElsewhere;
    for (const TUndoFile& f : change.Files) {
        const std::optional<TFileVersion> ours = fLedger->VersionAfterWrite(f.Path);
        if (!ours)
            continue; // our write never reached the file; that was reported when it failed
        if (!(FileVersionOf(f.Path) == *ours)) {
            changedElsewhere << f.Path;
            continue;
        }
        edits.push_back({f.Path, undo ? f.After : f.Before, undo ? f.Before : f.After, f.IptcText, f.Xmp,
                         undo ? f.HierarchicalAfter : f.HierarchicalBefore,
                         undo ? f.HierarchicalBefore : f.HierarchicalAfter});
    }
    TWritePlan plan = BuildFileEditPlan(fSet, edits, Settings);

    // What was taken back (made again) is what can be made again (taken back) later.
    QSet<QString> written;
    for (const TWriteEntry& e : plan.Entries)
        written.insert(e.Item.Path);
    TKeywordChange done{change.Name, {}};
    for (const TUndoFile& f : change.Files)
        if (written.contains(f.Path))
            done.Files.push_back(f);
    if (undo)
        fUndo.Undone(std::move(done));
    else
        fUndo.Redone(std::move(done));

    const QString verb = undo ? QStringLiteral("Undo") : QStringLiteral("Redo");
    if (!changedElsewhere.isEmpty())
        UserInterface().ShowMessage(
            FileListMessage(
                verb + QLatin1Char(' ') + change.Name + QStringLiteral(": ") +
                    (changedElsewhere.size() == 1
                         ? QStringLiteral("1 photo was changed or removed by another program since and was "
                                          "left as it is:")
                         : QStringLiteral(
                               "%1 photos were changed or removed by another program since and were "
                               "left as they are:")
                               .arg(changedElsewhere.size())),
                changedElsewhere),
            TMessageKind::Warning);
    if (plan.Count() > 0)
        RunWritePlan(plan, verb + QStringLiteral(" keywords..."), Settings);
    else if (!plan.LeftOut.isEmpty())
        UserInterface().ShowMessage(WriteReport(plan.LeftOut, {}, true), TMessageKind::Warning);
    return true;
}

int TFileSetService::RereadChangedFiles(const QString& ArgumentFolder) {
    // A record whose file we are writing ourselves is not looked at: its version follows our write.
    std::vector<TFileInfo*> changed;
    QStringList paths;
    for (TFileInfo* FI : fSet.FilesFiltered())
        if (FI->Selected && FI->Version.Known() && !fLedger->IsPending(FI->JpgFullName) &&
            !(FileVersionOf(FI->JpgFullName) == FI->Version)) {
            changed.push_back(FI);
            paths << FI->JpgFullName;
        }
    if (changed.empty())
        return 0;
    TKeywordStateRead read(fExifToolPath, paths, ArgumentFolder);
    if (!read.Command())
        return 0; // the write goes on with the records as they are; it only names what changes
    read.Command()->Timeout = fRunTimeout;
    fQueue.RunCommands({read.Command()}, static_cast<int>(changed.size()),
                       QStringLiteral("Reading changed files..."), {});
    const QHash<QString, TKeywordState> states = read.States();
    int updated = 0;
    for (TFileInfo* FI : changed) {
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
        fKeywordCache.Learn(FI->JpgFullName, *it);
        FI->Sides = it->Sides;
        ++updated;
    }
    return updated;
}

namespace {

// The backups of a run's files, taken when its command starts: what does not land whole is put back.
// Files another program changed while the write waited are written apart, by a run of program of their
// own, from what they then hold.
std::shared_ptr<TRunBackups> KeepFilesOf(const std::vector<TWriteItem>& items, const QStringList& lines,
                                         TExifToolCommand& command,
                                         const std::shared_ptr<TWriteLedger>& ledger, const QString& program,
                                         const TKeywordWriteSettings& settings) {
    std::vector<TRunFile> files;
    files.reserve(items.size());
    for (const TWriteItem& item : items) {
        TRunFile f;
        f.Path = item.Path;
        f.WritePath = item.WritePath;
        f.InPlace = item.InPlace;
        f.Planned = item.Planned;
        files.push_back(std::move(f));
    }
    auto backups = std::make_shared<TRunBackups>(std::move(files));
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
    command.BeforeRun = [backups] { backups->Begin(); };
    return backups;
}

} // namespace

std::unique_ptr<TExifToolCommand> TFileSetService::WriteCommand(const TWriteRunPlan& run,
                                                                const QString& ArgumentFolder) const {
    const QString file = NewArgumentFileName(ArgumentFolder);
    if (!WriteArgumentFile(file, run.Lines))
        return nullptr;
    auto command = std::make_unique<TExifToolCommand>(WriteCommandLine(fExifToolPath, file), file);
    command->Timeout = fRunTimeout;
    command->RemoveBeforeRun = run.TempFiles;
    return command;
}

void TFileSetService::WriteKeywordsInBackground(const TWritePlan& plan,
                                                const TKeywordWriteSettings& Settings) {
    std::vector<TWriteRunPlan> runs = DealWritePlan(plan, 1);
    QStringList leftOut = plan.LeftOut;
    std::unique_ptr<TExifToolCommand> command = WriteCommand(runs[0], Settings.ArgumentFolder);
    if (!command) {
        RestoreRecords(fSet, runs[0].Items);
        for (const TWriteItem& item : runs[0].Items)
            leftOut << item.Path + QStringLiteral(": ") + ArgumentFileFailedText(Settings.ArgumentFolder);
        UserInterface().ShowMessage(WriteReport(leftOut, {}, true), TMessageKind::Warning);
        return;
    }
    auto items = std::make_shared<const std::vector<TWriteItem>>(std::move(runs[0].Items));
    std::shared_ptr<TRunBackups> backups =
        KeepFilesOf(*items, runs[0].Lines, *command, fLedger, fExifToolPath, Settings);
    const std::uint64_t load = fLedger->Begin(*items);
    fQueue.RunInBackground(std::move(command), [ledger = fLedger, load, items, leftOut, backups,
                                                folder = Settings.ArgumentFolder](TExifToolCommand& c) {
        const std::vector<TWriteFailure> failures =
            CheckWriteRuns({{&c, items.get(), backups.get()}}, folder);
        ledger->End(load, *items, failures);
        ledger->Deliver(WriteReport(leftOut, failures, c.ExecuteResult));
    });
}

void TFileSetService::WriteKeywordsParallel(const TWritePlan& plan, const QString& Title,
                                            const TKeywordWriteSettings& Settings) {
    const int P = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<TWriteRunPlan> dealt = DealWritePlan(plan, P);
    QStringList leftOut = plan.LeftOut;

    std::vector<std::unique_ptr<TExifToolCommand>> commands;
    std::vector<std::shared_ptr<TRunBackups>> backups;
    std::vector<TWriteRun> runs;
    std::vector<TWriteItem> all;
    for (TWriteRunPlan& run : dealt) {
        std::unique_ptr<TExifToolCommand> command = WriteCommand(run, Settings.ArgumentFolder);
        if (!command) {
            RestoreRecords(fSet, run.Items);
            for (const TWriteItem& item : run.Items)
                leftOut << item.Path + QStringLiteral(": ") + ArgumentFileFailedText(Settings.ArgumentFolder);
            continue;
        }
        backups.push_back(KeepFilesOf(run.Items, run.Lines, *command, fLedger, fExifToolPath, Settings));
        commands.push_back(std::move(command));
        runs.push_back({commands.back().get(), &run.Items, backups.back().get()});
        all.insert(all.end(), run.Items.begin(), run.Items.end());
    }

    std::vector<TExifToolCommand*> group;
    for (auto& c : commands)
        group.push_back(c.get());
    const std::uint64_t load = fLedger->Begin(all);
    std::vector<TWriteFailure> failures;
    // RunCommands returns when the job has ended, so the job may use what lives here.
    const bool started = fQueue.RunCommands(group, static_cast<int>(all.size()), Title,
                                            [&failures, &runs, &all, ledger = fLedger, load, &Settings] {
                                                failures = CheckWriteRuns(runs, Settings.ArgumentFolder);
                                                ledger->End(load, all, failures);
                                            });
    ApplyWriteFixes();
    const QString text = WriteReport(leftOut, failures, started);
    if (!text.isEmpty())
        UserInterface().ShowMessage(text, TMessageKind::Warning);
}
