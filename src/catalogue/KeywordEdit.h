// The rules of a keyword edit: what an operation does to a record's keyword list, and the change it
// makes to the keywords a file holds.
#pragma once

#include "catalogue/CatalogueTypes.h"

#include <QHash>
#include <QString>
#include <QStringList>

class TFileInfo;
class TZpStringList;
struct TKeywordSides;

// The change one operation makes to one file, written as the change alone: keywords the operation does
// not name are never rewritten, so their bytes stay as another program wrote them.
struct TKeywordEdit {
    QStringList Add;       // keywords the file lacks (letter case ignored)
    QStringList Delete;    // spellings the file holds
    bool Absolute = false; // the whole list is set to Set (override, delete all)
    QStringList Set;

    bool IsEmpty() const { return !Absolute && Add.isEmpty() && Delete.isEmpty(); }
    bool operator==(const TKeywordEdit&) const = default;
};

// list becomes other when the two are equal, so that they share one copy: the lists of a change to a
// hundred thousand photos are mostly the same.
void ShareEqual(QStringList& list, const QStringList& other);
void ShareEqual(TKeywordEdit& edit, const TKeywordEdit& other);

// The same keywords, ignoring order (letter case counts).
bool SameKeywords(const QStringList& a, const QStringList& b);

// Applies KO to the list (see ChangeKeywordsInSelectedFiles) and returns its entries, in list order,
// joined by the keyword separator. TKeywordOperation::koReplace needs two entries: the old keyword, then the
// new one.
QString ApplyKeywordOperation(TZpStringList& KeywordList, const QStringList& KeywordsToChangeList,
                              TKeywordOperation KO);
QString ApplyKeywordOperation(TFileInfo& FI, const QStringList& KeywordsToChangeList, TKeywordOperation KO);

// The keywords a record's file holds, every spelling in the file's order: FileKeywords, and any keyword
// of KeywordList it lacks (a record filled by hand).
QStringList HeldKeywords(const TFileInfo& FI);

// Gives the record the keywords its file holds, every spelling (and, in the second form, the lists
// apart).
void SetRecordKeywords(TFileInfo& FI, const QStringList& Held);
void SetRecordKeywords(TFileInfo& FI, const QStringList& Held, const TKeywordSides& Sides);

// The edit KO makes to a file holding Held (every spelling); Held becomes what the file will hold. An
// operation that leaves the file as it is gives an empty edit.
TKeywordEdit KeywordEditOf(QStringList& Held, const QStringList& KeywordsToChangeList, TKeywordOperation KO);

// The edit that turns a file holding From into one holding To, every spelling counted apart: what From
// has and To lacks is deleted, what To has and From lacks is added.
TKeywordEdit KeywordEditBetween(const QStringList& From, const QStringList& To);

// The change to a file's hierarchical entries when its keywords go from Before to After: an entry whose
// last level is a keyword that went (letter case ignored, as the change itself) goes too, or, when the
// keyword was replaced by Replacement (not null), gets it as its new last level. Entries whose last level
// stays, and entries that hold the keyword at another level, are left as they are.
TKeywordEdit HierarchicalEditOf(const QStringList& Entries, const QStringList& Before,
                                const QStringList& After, const QString& Replacement = QString());

// What writing a keyword of the vocabulary's tree writes beside it.
struct TKeywordLinks {
    // The names above the keyword, from the top: with the keyword's own spelling after them, its
    // hierarchical entry ("Places|France|Paris"). Empty for a keyword at the top.
    QStringList Above;
    // Keywords written with it: its written parents and its synonyms, as far as they are asked for.
    QStringList Also;
};

// The links of the keywords a change names, by their folded form (ZpFoldText). A keyword it lacks is
// written alone.
using TKeywordHierarchy = QHash<QString, TKeywordLinks>;

// The keywords the change writes beside the ones it names: the Also of every keyword it adds (the new
// one of a replacement), in order, each once.
QStringList KeywordsWrittenWith(const QStringList& KeywordsToChangeList, TKeywordOperation KO,
                                const TKeywordHierarchy& Links);

// A change to one file: its keywords, and its hierarchical entries.
struct TFileKeywordChange {
    TKeywordEdit Keywords;
    TKeywordEdit Hierarchical;
};

// The change KO makes to a file holding Held and the hierarchical entries Entries. As KeywordEditOf and
// HierarchicalEditOf, and besides: every keyword added that Links knows brings its Also keywords and its
// hierarchical entry (a replacement's entry in the new keyword's own place, not the old one's). Held
// becomes what the file will hold. A deleted keyword takes its entries along and leaves its parents:
// nothing tells a parent written with it from the same keyword given on its own.
TFileKeywordChange KeywordChangeOf(QStringList& Held, const QStringList& Entries,
                                   const QStringList& KeywordsToChangeList, TKeywordOperation KO,
                                   const TKeywordHierarchy& Links);
