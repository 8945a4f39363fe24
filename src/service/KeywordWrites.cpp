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
#include "exiftool/WriteCheck.h"
#include "exiftool/WriteKeywords.h"
#include "service/WriteLedger.h"
#include "settings/Settings.h"
#include "util/ZpUserInterface.h"

#include <memory>
#include <thread>
#include <vector>

namespace {

// Up to this many files to write are written in the background without a progress window.
constexpr int kBackgroundLimit = 16;

} // namespace

void TFileSetService::ChangeKeywordsInSelectedFiles(const QStringList& KeywordsToChangeList,
                                                    TKeywordOperation KO) {
    ChangeKeywordsInFiles(
        KeywordsToChangeList, KO,
        {Settings().PreserveFileDateTime(), Settings().ConfirmKeywordDel(), ArgumentFileFolder()});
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
    if ((KO == TKeywordOperation::koDeleteSome || KO == TKeywordOperation::koDeleteAll) &&
        !fSet.ConfirmDeletion(Settings.ConfirmKeywordDel))
        return;
    RereadChangedFiles(Settings.ArgumentFolder);
    TWritePlan plan = BuildWritePlan(fSet, KeywordsToChangeList, KO, Settings);
    if (plan.Count() == 0) {
        if (!plan.LeftOut.isEmpty())
            UserInterface().ShowMessage(WriteReport(plan.LeftOut, {}, true), TMessageKind::Warning);
        return;
    }
    if (plan.Count() <= kBackgroundLimit)
        WriteKeywordsInBackground(plan, Settings);
    else
        WriteKeywordsParallel(plan, KO, Settings);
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
        FI->Version = it->Version;
        ++updated;
    }
    return updated;
}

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
    const std::uint64_t load = fLedger->Begin(*items);
    fQueue.RunInBackground(std::move(command), [ledger = fLedger, load, items, leftOut,
                                                folder = Settings.ArgumentFolder](TExifToolCommand& c) {
        const std::vector<TWriteFailure> failures = CheckWriteRuns({{&c, items.get()}}, folder);
        ledger->End(load, *items, failures);
        ledger->Deliver(WriteReport(leftOut, failures, c.ExecuteResult));
    });
}

void TFileSetService::WriteKeywordsParallel(const TWritePlan& plan, TKeywordOperation KO,
                                            const TKeywordWriteSettings& Settings) {
    const int P = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<TWriteRunPlan> dealt = DealWritePlan(plan, P);
    QStringList leftOut = plan.LeftOut;

    std::vector<std::unique_ptr<TExifToolCommand>> commands;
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
        commands.push_back(std::move(command));
        runs.emplace_back(commands.back().get(), &run.Items);
        all.insert(all.end(), run.Items.begin(), run.Items.end());
    }

    std::vector<TExifToolCommand*> group;
    for (auto& c : commands)
        group.push_back(c.get());
    const std::uint64_t load = fLedger->Begin(all);
    std::vector<TWriteFailure> failures;
    // RunCommands returns when the job has ended, so the job may use what lives here.
    const bool started = fQueue.RunCommands(group, static_cast<int>(all.size()), WriteProgressTitle(KO),
                                            [&failures, &runs, &all, ledger = fLedger, load, &Settings] {
                                                failures = CheckWriteRuns(runs, Settings.ArgumentFolder);
                                                ledger->End(load, all, failures);
                                            });
    ApplyWriteFixes();
    const QString text = WriteReport(leftOut, failures, started);
    if (!text.isEmpty())
        UserInterface().ShowMessage(text, TMessageKind::Warning);
}
