// The keyword edits of the file set's service: the records change at once; ExifTool writes the files
// afterwards, through the one ExifTool queue, so that writes reach the files in the order they were made.
#include "service/FileSetService.h"

#include "exiftool/ArgumentFile.h"
#include "exiftool/ExifToolReport.h"
#include "exiftool/ExifToolRunner.h"
#include "exiftool/WriteCheck.h"
#include "exiftool/WriteKeywords.h"
#include "service/WriteLedger.h"
#include "settings/Settings.h"
#include "util/ZpUserInterface.h"

#include <memory>
#include <thread>
#include <vector>

namespace {

// Up to this many selected files are written in the background without a progress window.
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
            FileListMessage(QStringLiteral("A keyword cannot hold a line break:"), refused),
            TMessageKind::Warning);
        return;
    }
    if ((KO == TKeywordOperation::koDeleteSome || KO == TKeywordOperation::koDeleteAll) &&
        !fSet.ConfirmDeletion(Settings.ConfirmKeywordDel))
        return;
    if (fSet.SelectedCount() <= kBackgroundLimit)
        WriteKeywordsInBackground(KeywordsToChangeList, KO, Settings);
    else
        WriteKeywordsParallel(KeywordsToChangeList, KO, Settings);
}

void TFileSetService::WriteKeywordsInBackground(const QStringList& KeywordsToChangeList, TKeywordOperation KO,
                                                const TKeywordWriteSettings& Settings) {
    TWritePlan plan = BuildWritePlan(fSet, KeywordsToChangeList, KO, Settings, 1);
    if (plan.Count == 0) {
        if (!plan.LeftOut.isEmpty())
            UserInterface().ShowMessage(WriteReport(plan.LeftOut, {}, true), TMessageKind::Warning);
        return;
    }
    const QString file = NewArgumentFileName(Settings.ArgumentFolder);
    if (!WriteArgumentFile(file, plan.Lists[0])) {
        RestoreRecords(plan.Records[0], plan.Items[0]);
        for (const TWriteItem& item : plan.Items[0])
            plan.LeftOut << item.Path + QStringLiteral(": ") +
                                ArgumentFileFailedText(Settings.ArgumentFolder);
        UserInterface().ShowMessage(WriteReport(plan.LeftOut, {}, true), TMessageKind::Warning);
        return;
    }
    auto items = std::make_shared<const std::vector<TWriteItem>>(std::move(plan.Items[0]));
    const std::uint64_t load = fLedger->Begin(*items);
    fQueue.RunInBackground(
        std::make_unique<TExifToolCommand>(WriteCommandLine(fExifToolPath, file), file),
        [ledger = fLedger, load, items, leftOut = plan.LeftOut,
         folder = Settings.ArgumentFolder](TExifToolCommand& c) {
            const std::vector<TWriteFailure> failures = CheckWriteRuns({{&c, items.get()}}, folder);
            ledger->End(load, *items, failures);
            ledger->Deliver(WriteReport(leftOut, failures, c.ExecuteResult));
        });
}

void TFileSetService::WriteKeywordsParallel(const QStringList& KeywordsToChangeList, TKeywordOperation KO,
                                            const TKeywordWriteSettings& Settings) {
    const int P = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    TWritePlan plan = BuildWritePlan(fSet, KeywordsToChangeList, KO, Settings, P);
    if (plan.Count == 0) {
        if (!plan.LeftOut.isEmpty())
            UserInterface().ShowMessage(WriteReport(plan.LeftOut, {}, true), TMessageKind::Warning);
        return;
    }

    std::vector<std::unique_ptr<TExifToolCommand>> commands;
    std::vector<TWriteRun> runs;
    std::vector<TWriteItem> all;
    QString extra;
    for (std::size_t r = 0; r < plan.Lists.size(); ++r) {
        if (plan.Lists[r].isEmpty())
            continue;
        const QString file = NewArgumentFileName(Settings.ArgumentFolder);
        if (!WriteArgumentFile(file, plan.Lists[r])) {
            RestoreRecords(plan.Records[r], plan.Items[r]);
            extra = ArgumentFileFailedText(Settings.ArgumentFolder);
            for (const TWriteItem& item : plan.Items[r])
                plan.LeftOut << item.Path + QStringLiteral(": ") + extra;
            continue;
        }
        commands.push_back(std::make_unique<TExifToolCommand>(WriteCommandLine(fExifToolPath, file), file));
        runs.emplace_back(commands.back().get(), &plan.Items[r]);
        all.insert(all.end(), plan.Items[r].begin(), plan.Items[r].end());
    }

    std::vector<TExifToolCommand*> group;
    for (auto& c : commands)
        group.push_back(c.get());
    const std::uint64_t load = fLedger->Begin(all);
    std::vector<TWriteFailure> failures;
    // RunCommands returns when the job has ended, so the job may use what lives here.
    const bool started = fQueue.RunCommands(group, plan.Count, WriteProgressTitle(KO),
                                            [&failures, &runs, &all, ledger = fLedger, load, &Settings] {
                                                failures = CheckWriteRuns(runs, Settings.ArgumentFolder);
                                                ledger->End(load, all, failures);
                                            });
    ApplyWriteFixes();
    const QString text = WriteReport(plan.LeftOut, failures, started);
    if (!text.isEmpty())
        UserInterface().ShowMessage(text, TMessageKind::Warning);
}
