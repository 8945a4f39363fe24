// The rules of a keyword edit: what an operation does to a record's keyword list, and the change it
// makes to the keywords a file holds.
#pragma once

#include "catalogue/CatalogueTypes.h"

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
};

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
