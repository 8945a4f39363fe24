#include "catalogue/KeywordEdit.h"

#include "catalogue/FileInfo.h"
#include "catalogue/ZpStringList.h"

#include <algorithm>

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

void RemoveSpellingsOf(QStringList& held, const QString& keyword, QStringList& removed) {
    for (qsizetype i = held.size() - 1; i >= 0; --i)
        if (ZpSameText(held[i], keyword)) {
            if (!removed.contains(held[i]))
                removed.prepend(held[i]);
            held.removeAt(i);
        }
}

} // namespace

bool SameKeywords(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size())
        return false;
    QStringList x = a, y = b;
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    return x == y;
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

QStringList HeldKeywords(const TFileInfo& FI) {
    QStringList held = FI.FileKeywords;
    for (const QString& k : FI.KeywordList)
        if (!IsTextInList(held, k))
            held << k;
    return held;
}

void SetRecordKeywords(TFileInfo& FI, const QStringList& Held) {
    FI.FileKeywords = Held;
    FI.KeywordList = TZpStringList(Held);
}

void SetRecordKeywords(TFileInfo& FI, const QStringList& Held, const TKeywordSides& Sides) {
    SetRecordKeywords(FI, Held);
    FI.Sides = Sides;
}

TKeywordEdit KeywordEditOf(QStringList& Held, const QStringList& KeywordsToChangeList, TKeywordOperation KO) {
    const QStringList before = Held;
    TKeywordEdit edit;
    switch (KO) {
    case TKeywordOperation::koAddOverride:
    case TKeywordOperation::koDeleteAll:
        edit.Absolute = true;
        if (KO == TKeywordOperation::koAddOverride)
            edit.Set = TZpStringList(KeywordsToChangeList).ToStringList();
        Held = edit.Set;
        break;
    case TKeywordOperation::koAddAppend:
        for (const QString& k : KeywordsToChangeList)
            if (!IsTextInList(Held, k)) {
                edit.Add << k;
                Held << k;
            }
        break;
    case TKeywordOperation::koDeleteSome:
        for (const QString& k : KeywordsToChangeList)
            RemoveSpellingsOf(Held, k, edit.Delete);
        break;
    case TKeywordOperation::koReplace:
        if (KeywordsToChangeList.size() < 2)
            break;
        RemoveSpellingsOf(Held, KeywordsToChangeList[0], edit.Delete);
        if (!edit.Delete.isEmpty() && !IsTextInList(Held, KeywordsToChangeList[1])) {
            edit.Add << KeywordsToChangeList[1];
            Held << KeywordsToChangeList[1];
        }
        break;
    }
    if (SameKeywords(before, Held)) { // nothing to write
        Held = before;
        return {};
    }
    return edit;
}

TKeywordEdit KeywordEditBetween(const QStringList& From, const QStringList& To) {
    TKeywordEdit edit;
    for (const QString& k : From)
        if (!To.contains(k) && !edit.Delete.contains(k))
            edit.Delete << k;
    for (const QString& k : To)
        if (!From.contains(k) && !edit.Add.contains(k))
            edit.Add << k;
    return edit;
}

TKeywordEdit HierarchicalEditOf(const QStringList& Entries, const QStringList& Before,
                                const QStringList& After, const QString& Replacement) {
    TKeywordEdit edit;
    QStringList gone;
    for (const QString& k : Before)
        if (!After.contains(k))
            gone << k;
    if (gone.isEmpty())
        return edit;
    for (const QString& entry : Entries) {
        const qsizetype bar = entry.lastIndexOf(QLatin1Char('|'));
        const QString leaf = entry.mid(bar + 1);
        if (!Replacement.isNull() && entry.left(bar + 1) + Replacement == entry)
            continue; // replaced by itself
        // A keyword still shown in another spelling keeps its entries, unless it is the one replaced.
        if (leaf.isEmpty() || !IsTextInList(gone, leaf) ||
            (Replacement.isNull() && IsTextInList(After, leaf)))
            continue;
        if (!edit.Delete.contains(entry))
            edit.Delete << entry;
        if (!Replacement.isNull()) {
            const QString renamed = entry.left(bar + 1) + Replacement;
            if (!Entries.contains(renamed) && !edit.Add.contains(renamed))
                edit.Add << renamed;
        }
    }
    return edit;
}
