#include "exiftool/WriteKeywords.h"

#include "catalogue/FileSet.h"
#include "exiftool/ArgumentFile.h"
#include "exiftool/ExifToolPath.h"
#include "exiftool/ExifToolReport.h"
#include "exiftool/FileAccess.h"
#include "exiftool/ReadKeywords.h"
#include "exiftool/WriteCheck.h"
#include "util/ZpUserInterface.h"

#include <vector>

namespace {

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

} // namespace

QStringList IptcCharsetArguments(TFileInfo& FI) {
    QStringList lines;
    if (FI.IptcText == TIptcText::Latin1) {
        // Legacy text keeps its set: ExifTool decodes the values it compares from Latin-1 and encodes the
        // ones it adds into it, and copies every other field byte for byte. Declaring UTF-8 instead would
        // change the meaning of those fields; so the record stays as it is, missing or not.
        // A character the code page lacks would be written as "?": such a value is not written at all.
        lines << QStringLiteral("-charset") << QStringLiteral("filename=utf8") << QStringLiteral("-charset")
              << QStringLiteral("IPTC=latin1") << QStringLiteral("-api")
              << QStringLiteral("FilterW=my $c = $_; utf8::decode($c); $_ = undef if $c =~ "
                                "/[^\\x00-\\xff\\x{152}\\x{153}\\x{160}\\x{161}\\x{178}\\x{17d}"
                                "\\x{17e}\\x{192}\\x{2c6}\\x{2dc}\\x{2013}\\x{2014}\\x{2018}-\\x{201a}"
                                "\\x{201c}-\\x{201e}\\x{2020}-\\x{2022}\\x{2026}\\x{2030}\\x{2039}"
                                "\\x{203a}\\x{20ac}\\x{2122}]/");
        return lines;
    }
    if (FI.IsEncodeFlagMissing) {
        lines << QStringLiteral("-CodedCharacterSet=UTF8");
        FI.IsEncodeFlagMissing = false;
    }
    lines << QStringLiteral("-charset") << QStringLiteral("filename=utf8") << QStringLiteral("-charset")
          << QStringLiteral("IPTC=utf8");
    return lines;
}

namespace {

QString AddBlock(QStringList& Arguments, TFileInfo& FI, const QStringList& change, TKeywordOperation KO,
                 bool PreserveFileDateTime, const QString& WritePath) {
    Arguments << QStringLiteral("-progress") << QStringLiteral("-overwrite_original");
    if (PreserveFileDateTime)
        Arguments << QStringLiteral("-preserve");
    Arguments << IptcCharsetArguments(FI);
    Arguments << QStringLiteral("-sep") << QString::fromLatin1(KeywordSeparator) << QStringLiteral("-csv");
    const QString joined = ApplyKeywordOperation(FI, change, KO);
    Arguments << QStringLiteral("-keywords=") + joined << (WritePath.isEmpty() ? FI.JpgFullName : WritePath)
              << QStringLiteral("-execute") << QString();
    return joined;
}

} // namespace

TWritePlan BuildWritePlan(TFileSet& set, const QStringList& change, TKeywordOperation KO,
                          const TKeywordWriteSettings& s, int runs) {
    TWritePlan plan;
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

void RestoreRecords(const std::vector<TFileInfo*>& records, const std::vector<TWriteItem>& items) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i]->KeywordList.Clear();
        records[i]->KeywordList.AddStrings(items[i].Before.Keywords);
        records[i]->IsEncodeFlagMissing = items[i].Before.EncodeFlagMissing;
    }
}

QString WriteReport(const QStringList& leftOut, const std::vector<TWriteFailure>& failures, bool started,
                    const QString& extra) {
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

QStringList RefusedKeywords(const QStringList& change, TKeywordOperation KO) {
    QStringList refused;
    if (KO == TKeywordOperation::koAddAppend || KO == TKeywordOperation::koAddOverride) {
        for (const QString& k : change)
            if (HasLineBreak(k))
                refused << k;
    } else if (KO == TKeywordOperation::koReplace && change.size() >= 2 && HasLineBreak(change[1])) {
        refused << change[1];
    }
    return refused;
}

QString ApplyKeywordOperation(TZpStringList& KeywordList, const QStringList& KeywordsToChangeList,
                              TKeywordOperation KO) {
    if (KO == TKeywordOperation::koAddOverride || KO == TKeywordOperation::koDeleteAll)
        KeywordList.Clear();
    if (KO == TKeywordOperation::koReplace) {
        if (KeywordsToChangeList.size() >= 2 && KeywordList.DeleteString(KeywordsToChangeList[0]))
            KeywordList.Add(KeywordsToChangeList[1]);
    } else if (KO != TKeywordOperation::koDeleteAll) {
        for (const QString& k : KeywordsToChangeList) {
            if (KO == TKeywordOperation::koDeleteSome)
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

QStringList WriteCommandLine(const QString& program, const QString& argumentFile) {
    return {program,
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
    case TKeywordOperation::koDeleteSome:
    case TKeywordOperation::koDeleteAll:
        return QStringLiteral("Delete keywords...");
    case TKeywordOperation::koReplace:
        return QStringLiteral("Replace keywords...");
    default:
        return QStringLiteral("Paste keywords...");
    }
}
