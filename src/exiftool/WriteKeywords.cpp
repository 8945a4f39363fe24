#include "exiftool/WriteKeywords.h"

#include "catalogue/FileSet.h"
#include "exiftool/ArgumentFile.h"
#include "exiftool/ExifToolPath.h"
#include "exiftool/ExifToolReport.h"
#include "exiftool/ExifToolRunner.h"
#include "exiftool/FileAccess.h"
#include "exiftool/ReadKeywords.h"
#include "exiftool/WriteCheck.h"
#include "exiftool/WriteLedger.h"
#include "util/ZpUserInterface.h"

#include <memory>
#include <thread>
#include <vector>

namespace {

// Up to this many selected files are written in the background without a progress window.
constexpr int kBackgroundLimit = 16;

// The argument blocks of one write, dealt to its runs.
struct TPlan {
    std::vector<QStringList> Lists;             // argument lines per run
    std::vector<std::vector<TWriteItem>> Items; // the files per run, in block order
    std::vector<std::vector<TFileInfo*>> Records;
    QStringList LeftOut; // "path: reason" of the files left untouched
    int Count = 0;       // files with a block
};

QString JoinKeywords(const TZpStringList& list) {
    QString joined;
    const QLatin1String separator(KeywordSeparator);
    for (int i = 0; i < list.Count(); ++i) {
        if (i > 0)
            joined += separator;
        joined += list.Strings(i);
    }
    return joined;
}

bool AnyLineBreak(const TZpStringList& list) {
    for (const QString& k : list)
        if (HasLineBreak(k))
            return true;
    return false;
}

// Why the file is left out of the write, or empty. writePath receives the path to write.
QString LeaveOutReason(const TFileInfo& FI, const QStringList& change, TKeywordOperation KO,
                       QString& writePath) {
    if (IsUnsafeArgumentPath(FI.JpgFullName))
        return QStringLiteral("its name holds a line break");
    writePath = WritePathOf(FI.JpgFullName);
    if (IsUnsafeArgumentPath(writePath))
        return QStringLiteral("the name of the file its link points to holds a line break");
    if (!UserMayWrite(writePath))
        return QStringLiteral("no write permission");
    // A keyword another program put into the file may hold a line break; it cannot be written back.
    TZpStringList trial = FI.KeywordList;
    ApplyKeywordOperation(trial, change, KO);
    if (AnyLineBreak(trial))
        return QStringLiteral("a keyword holds a line break");
    return QString();
}

QString AddBlock(QStringList& Arguments, TFileInfo& FI, const QStringList& change, TKeywordOperation KO,
                 bool PreserveFileDateTime, const QString& WritePath) {
    Arguments << QStringLiteral("-progress") << QStringLiteral("-overwrite_original");
    if (PreserveFileDateTime)
        Arguments << QStringLiteral("-preserve");
    if (FI.IsEncodeFlagMissing) {
        Arguments << QStringLiteral("-CodedCharacterSet=UTF8");
        FI.IsEncodeFlagMissing = false;
    }
    Arguments << QStringLiteral("-charset") << QStringLiteral("filename=utf8") << QStringLiteral("-charset")
              << QStringLiteral("IPTC=utf8") << QStringLiteral("-sep")
              << QString::fromLatin1(KeywordSeparator) << QStringLiteral("-csv");
    const QString joined = ApplyKeywordOperation(FI, change, KO);
    Arguments << QStringLiteral("-keywords=") + joined << (WritePath.isEmpty() ? FI.JpgFullName : WritePath)
              << QStringLiteral("-execute") << QString();
    return joined;
}

TPlan BuildPlan(TFileSet& set, const QStringList& change, TKeywordOperation KO,
                const TKeywordWriteSettings& s, int runs) {
    TPlan plan;
    plan.Lists.resize(static_cast<std::size_t>(runs));
    plan.Items.resize(static_cast<std::size_t>(runs));
    plan.Records.resize(static_cast<std::size_t>(runs));
    const std::vector<TFileInfo*>& view = set.FilesFiltered();
    for (std::size_t k = 0; k < view.size(); ++k) {
        TFileInfo* FI = view[k];
        if (!FI->Selected)
            continue;
        QString writePath;
        const QString reason = LeaveOutReason(*FI, change, KO, writePath);
        if (!reason.isEmpty()) {
            plan.LeftOut << FI->JpgFullName + QStringLiteral(": ") + reason;
            continue;
        }
        const std::size_t r = k % static_cast<std::size_t>(runs);
        TWriteItem item{
            FI->JpgFullName, writePath, {}, {FI->KeywordList.ToStringList(), FI->IsEncodeFlagMissing}};
        const QString joined = AddBlock(plan.Lists[r], *FI, change, KO, s.PreserveFileDateTime, writePath);
        item.Asked = {SplitKeywordCell(joined), false};
        plan.Items[r].push_back(std::move(item));
        plan.Records[r].push_back(FI);
        ++plan.Count;
    }
    return plan;
}

// Puts the records of a run that never started back as they were.
void Restore(const std::vector<TFileInfo*>& records, const std::vector<TWriteItem>& items) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i]->KeywordList.Clear();
        records[i]->KeywordList.AddStrings(items[i].Before.Keywords);
        records[i]->IsEncodeFlagMissing = items[i].Before.EncodeFlagMissing;
    }
}

// One text for everything that went wrong in a write, or empty when nothing did.
QString WriteReport(const QStringList& leftOut, const std::vector<TWriteFailure>& failures, bool started,
                    const QString& extra = QString()) {
    QStringList items = leftOut;
    for (const TWriteFailure& f : failures)
        items << f.Path + QStringLiteral(": ") + f.Reason;
    if (items.isEmpty() && started && extra.isEmpty())
        return QString();
    QStringList head;
    if (!started)
        head << ExecuteExifToolFailedText();
    if (!extra.isEmpty())
        head << extra;
    if (!items.isEmpty())
        head << (items.size() == 1
                     ? QStringLiteral("Keywords could not be written to 1 file:")
                     : QStringLiteral("Keywords could not be written to %1 files:").arg(items.size()));
    return FileListMessage(head.join(QLatin1Char('\n')), items);
}

// Keywords the operation would write that hold a line break.
QStringList RefusedKeywords(const QStringList& change, TKeywordOperation KO) {
    QStringList refused;
    if (KO == koAddAppend || KO == koAddOverride) {
        for (const QString& k : change)
            if (HasLineBreak(k))
                refused << k;
    } else if (KO == koReplace && change.size() >= 2 && HasLineBreak(change[1])) {
        refused << change[1];
    }
    return refused;
}

} // namespace

QString ApplyKeywordOperation(TZpStringList& KeywordList, const QStringList& KeywordsToChangeList,
                              TKeywordOperation KO) {
    if (KO == koAddOverride || KO == koDeleteAll)
        KeywordList.Clear();
    if (KO == koReplace) {
        if (KeywordsToChangeList.size() >= 2 && KeywordList.DeleteString(KeywordsToChangeList[0]))
            KeywordList.Add(KeywordsToChangeList[1]);
    } else if (KO != koDeleteAll) {
        for (const QString& k : KeywordsToChangeList) {
            if (KO == koDeleteSome)
                KeywordList.DeleteString(k);
            else
                KeywordList.Add(k);
        }
    }
    return JoinKeywords(KeywordList);
}

QString ApplyKeywordOperation(TFileInfo& FI, const QStringList& KeywordsToChangeList, TKeywordOperation KO) {
    return ApplyKeywordOperation(FI.KeywordList, KeywordsToChangeList, KO);
}

void AddWriteArguments(QStringList& Arguments, TFileInfo& FI, const QStringList& KeywordsToChangeList,
                       TKeywordOperation KO, bool PreserveFileDateTime, const QString& WritePath) {
    if (FI.Selected)
        AddBlock(Arguments, FI, KeywordsToChangeList, KO, PreserveFileDateTime, WritePath);
}

QStringList WriteCommandLine(const QString& argumentFile) {
    return {ExifToolPath,
            QStringLiteral("-charset"),
            QStringLiteral("IPTC=utf8"),
            QStringLiteral("-sep"),
            QString::fromLatin1(KeywordSeparator),
            QStringLiteral("-csv"),
            QStringLiteral("-@"),
            argumentFile};
}

QString WriteProgressTitle(TKeywordOperation KO) {
    switch (KO) {
    case koDeleteSome:
    case koDeleteAll:
        return QStringLiteral("Delete keywords...");
    case koReplace:
        return QStringLiteral("Replace keywords...");
    default:
        return QStringLiteral("Paste keywords...");
    }
}

void ChangeKeywordsInFiles(TFileSet& Set, const QStringList& KeywordsToChangeList, TKeywordOperation KO,
                           const TKeywordWriteSettings& Settings) {
    ApplyWriteFixes(Set); // what earlier writes found comes first
    if (Set.IsLoading())
        return;
    if ((KO == koAddAppend || KO == koAddOverride || KO == koDeleteSome) && KeywordsToChangeList.isEmpty())
        return;
    if (KO == koReplace && KeywordsToChangeList.size() < 2)
        return;
    const QStringList refused = RefusedKeywords(KeywordsToChangeList, KO);
    if (!refused.isEmpty()) {
        UserInterface().ShowMessage(
            FileListMessage(QStringLiteral("A keyword cannot hold a line break:"), refused),
            TMessageKind::Warning);
        return;
    }
    if ((KO == koDeleteSome || KO == koDeleteAll) && !Set.ConfirmDeletion(Settings.ConfirmKeywordDel))
        return;
    if (Set.SelectedCount() <= kBackgroundLimit)
        WriteKeywordsInBackground(Set, KeywordsToChangeList, KO, Settings);
    else
        WriteKeywordsParallel(Set, KeywordsToChangeList, KO, Settings);
}

void WriteKeywordsInBackground(TFileSet& Set, const QStringList& KeywordsToChangeList, TKeywordOperation KO,
                               const TKeywordWriteSettings& Settings) {
    TPlan plan = BuildPlan(Set, KeywordsToChangeList, KO, Settings, 1);
    if (plan.Count == 0) {
        if (!plan.LeftOut.isEmpty())
            UserInterface().ShowMessage(WriteReport(plan.LeftOut, {}, true), TMessageKind::Warning);
        return;
    }
    const QString file = NewArgumentFileName(Settings.ArgumentFolder);
    if (!WriteArgumentFile(file, plan.Lists[0])) {
        Restore(plan.Records[0], plan.Items[0]);
        for (const TWriteItem& item : plan.Items[0])
            plan.LeftOut << item.Path + QStringLiteral(": ") +
                                ArgumentFileFailedText(Settings.ArgumentFolder);
        UserInterface().ShowMessage(WriteReport(plan.LeftOut, {}, true), TMessageKind::Warning);
        return;
    }
    auto items = std::make_shared<const std::vector<TWriteItem>>(std::move(plan.Items[0]));
    WriteLedgerBegin(*items);
    const std::uint64_t registration = WriteLedgerRegister(&Set);
    const TFileSet* set = &Set;
    RunExifToolInBackground(
        std::make_unique<TExifToolCommand>(WriteCommandLine(file), file),
        [set, registration, items, leftOut = plan.LeftOut,
         folder = Settings.ArgumentFolder](TExifToolCommand& c) {
            const std::vector<TWriteFailure> failures = CheckWriteRuns({{&c, items.get()}}, folder);
            WriteLedgerEnd(set, registration, *items, failures);
            DeliverBackgroundResult(set, registration, WriteReport(leftOut, failures, c.ExecuteResult));
        });
}

void WriteKeywordsParallel(TFileSet& Set, const QStringList& KeywordsToChangeList, TKeywordOperation KO,
                           const TKeywordWriteSettings& Settings) {
    const int P = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    TPlan plan = BuildPlan(Set, KeywordsToChangeList, KO, Settings, P);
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
            Restore(plan.Records[r], plan.Items[r]);
            extra = ArgumentFileFailedText(Settings.ArgumentFolder);
            for (const TWriteItem& item : plan.Items[r])
                plan.LeftOut << item.Path + QStringLiteral(": ") + extra;
            continue;
        }
        commands.push_back(std::make_unique<TExifToolCommand>(WriteCommandLine(file), file));
        runs.emplace_back(commands.back().get(), &plan.Items[r]);
        all.insert(all.end(), plan.Items[r].begin(), plan.Items[r].end());
    }

    std::vector<TExifToolCommand*> group;
    for (auto& c : commands)
        group.push_back(c.get());
    WriteLedgerBegin(all);
    const std::uint64_t registration = WriteLedgerRegister(&Set);
    std::vector<TWriteFailure> failures;
    const bool started = RunExifToolCommands(group, plan.Count, WriteProgressTitle(KO), [&] {
        failures = CheckWriteRuns(runs, Settings.ArgumentFolder);
        WriteLedgerEnd(&Set, registration, all, failures);
    });
    ApplyWriteFixes(Set);
    const QString text = WriteReport(plan.LeftOut, failures, started);
    if (!text.isEmpty())
        UserInterface().ShowMessage(text, TMessageKind::Warning);
}
