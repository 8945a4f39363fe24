/*
 * Works out keyword changes for files, both as a list edited in place and as an edit of what to
 * add, delete or set. KeywordChangeOf drives the process. It gathers the linked keywords through
 * KeywordsWrittenWith and updates Held through KeywordEditOf. It then derives the matching
 * '|'-separated hierarchical entries through HierarchicalEditOf and adjusts them to the tree paths
 * of the added keywords. Held is changed in place and must hold the file's keywords before the
 * call.
 */
#include "catalogue/KeywordEdit.h"

#include "catalogue/FileInfo.h"
#include "catalogue/ZpStringList.h"

#include <algorithm>

namespace {

QString JoinKeywords(const TZpStringList& list) {
    QString joined;
    // Keywords are joined in list order, with nothing before the first or after the last.
    const QLatin1String separator(KeywordSeparator);
    for (int i = 0; i < list.Count(); ++i) {
        if (i > 0)
            joined += separator;
        joined += list.Strings(i);
    }
    return joined;
}

void RemoveSpellingsOf(QStringList& held, const QString& keyword, QStringList& removed) {
    // Walking backwards lets removeAt drop an item without skipping the next one. Prepending then
    // leaves removed in the order the spellings had in held, each exact spelling once.
    for (qsizetype i = held.size() - 1; i >= 0; --i)
        if (ZpSameText(held[i], keyword)) {
            if (!removed.contains(held[i]))
                removed.prepend(held[i]);
            held.removeAt(i);
        }
}

} // namespace

void ShareEqual(QStringList& list, const QStringList& other) {
    // Assigning an equal list makes both refer to one implicitly shared Qt copy, without changing
    // any value.
    if (list == other)
        list = other;
}

void ShareEqual(TKeywordEdit& edit, const TKeywordEdit& other) {
    ShareEqual(edit.Add, other.Add);
    ShareEqual(edit.Delete, other.Delete);
    ShareEqual(edit.Set, other.Set);
}

bool SameKeywords(const QStringList& a, const QStringList& b) {
    // Order does not matter but duplicates and case do. For example, [a, b] matches [b, a] but not
    // [a, a, b].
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
        // The new keyword is added only when the old one was actually deleted from the list.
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
    // The file's own keywords come first. Record keywords are appended only when IsTextInList
    // finds no match for them.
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
        // koDeleteAll leaves Set empty, so Held becomes empty.
        Held = edit.Set;
        break;
    case TKeywordOperation::koAddAppend:
        // Only keywords that IsTextInList does not find in Held are added, and each is added to
        // Held at once, so a repeated keyword in the request is added once.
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
        // The new keyword is added only if some spelling of the old one was removed and Held does
        // not already hold it.
        if (!edit.Delete.isEmpty() && !IsTextInList(Held, KeywordsToChangeList[1])) {
            edit.Add << KeywordsToChangeList[1];
            Held << KeywordsToChangeList[1];
        }
        break;
    }
    // When Held ends up with the same keywords, possibly reordered, the order is restored and an
    // empty edit reports that nothing needs writing.
    if (SameKeywords(before, Held)) { // nothing to write
        Held = before;
        return {};
    }
    return edit;
}

TKeywordEdit KeywordEditBetween(const QStringList& From, const QStringList& To) {
    TKeywordEdit edit;
    // Comparison is by exact string. For example, From [a, b] and To [b, c] give Delete [a] and
    // Add [c].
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
        // With no '|', bar is -1, so leaf is the whole entry and the prefix is empty. For example,
        // "Nature|sea" gives prefix "Nature|" and leaf "sea".
        const qsizetype bar = entry.lastIndexOf(QLatin1Char('|'));
        const QString leaf = entry.mid(bar + 1);
        if (!Replacement.isNull() && entry.left(bar + 1) + Replacement == entry)
            continue; // replaced by itself
        // A keyword still shown in another spelling keeps its entries, unless it is the one replaced.
        if (leaf.isEmpty() || !IsTextInList(gone, leaf) ||
            (Replacement.isNull() && IsTextInList(After, leaf)))
            continue;
        // For example, entries [Nature|sea] with sea replaced by sky give Delete Nature|sea and
        // Add Nature|sky.
        if (!edit.Delete.contains(entry))
            edit.Delete << entry;
        if (!Replacement.isNull()) {
            const QString renamed = entry.left(bar + 1) + Replacement;
            // The renamed entry is not added when the file already holds it.
            if (!Entries.contains(renamed) && !edit.Add.contains(renamed))
                edit.Add << renamed;
        }
    }
    return edit;
}

namespace {

// The keywords the operation gives the files, whose links count.
QStringList KeywordsAdded(const QStringList& change, TKeywordOperation KO) {
    switch (KO) {
    case TKeywordOperation::koAddAppend:
    case TKeywordOperation::koAddOverride:
        return change;
    case TKeywordOperation::koReplace:
        return change.size() >= 2 ? QStringList{change[1]} : QStringList{};
    default:
        return {};
    }
}

} // namespace

QStringList KeywordsWrittenWith(const QStringList& KeywordsToChangeList, TKeywordOperation KO,
                                const TKeywordHierarchy& Links) {
    QStringList also;
    // Links are looked up by folded text. Companions already collected, or already in the request,
    // are skipped.
    if (Links.isEmpty())
        return also;
    for (const QString& k : KeywordsAdded(KeywordsToChangeList, KO)) {
        const auto it = Links.constFind(ZpFoldText(k));
        if (it == Links.constEnd())
            continue;
        for (const QString& a : it->Also)
            if (!IsTextInList(also, a) && !IsTextInList(KeywordsToChangeList, a))
                also << a;
    }
    return also;
}

TFileKeywordChange KeywordChangeOf(QStringList& Held, const QStringList& Entries,
                                   const QStringList& KeywordsToChangeList, TKeywordOperation KO,
                                   const TKeywordHierarchy& Links) {
    const QStringList before = Held;
    const QStringList also = KeywordsWrittenWith(KeywordsToChangeList, KO, Links);
    const bool replace = KO == TKeywordOperation::koReplace && KeywordsToChangeList.size() >= 2;
    TFileKeywordChange change;
    if (replace) {
        change.Keywords = KeywordEditOf(Held, KeywordsToChangeList, KO);
        // The new keyword brings its parents only where it replaced the old one.
        if (!change.Keywords.IsEmpty() && !also.isEmpty())
            change.Keywords.Add += KeywordEditOf(Held, also, TKeywordOperation::koAddAppend).Add;
    } else {
        const bool adds = KO == TKeywordOperation::koAddAppend || KO == TKeywordOperation::koAddOverride;
        change.Keywords = KeywordEditOf(Held, adds ? KeywordsToChangeList + also : KeywordsToChangeList, KO);
    }
    if (change.Keywords.IsEmpty())
        return change;

    const QString replacement = replace ? KeywordsToChangeList[1] : QString();
    // The comparison uses Held before and after the edit, so only keywords that actually
    // disappeared lose their entries.
    change.Hierarchical = HierarchicalEditOf(Entries, before, Held, replacement);
    TKeywordEdit& entries = change.Hierarchical;
    QStringList paths; // the entries of the keywords added that have a place in the tree
    for (const QString& k : KeywordsAdded(KeywordsToChangeList, KO)) {
        const auto it = Links.constFind(ZpFoldText(k));
        // Only a keyword the file now holds gets its entry (a replacement of a keyword it lacked does not).
        if (it != Links.constEnd() && !it->Above.isEmpty() && IsTextInList(Held, k))
            paths << (it->Above + QStringList{k}).join(QLatin1Char('|'));
    }
    if (replace && !paths.isEmpty())
        // The old keyword's entries renamed in place would put the new one under the old one's parents.
        entries.Add.removeIf([&paths](const QString& e) { return !paths.contains(e); });
    for (const QString& path : paths) {
        // When an entry scheduled for deletion is also a wanted path, the deletion is cancelled
        // and the entry stays as it is.
        if (entries.Delete.removeAll(path) > 0)
            continue; // it stays
        if (!IsTextInList(Entries, path) && !IsTextInList(entries.Add, path))
            entries.Add << path;
    }
    return change;
}
