// Writing keyword changes into the files through ExifTool.
//
// The records change at once; ExifTool writes the files afterwards, through the one ExifTool queue, so
// that writes reach the files in the order they were made. Up to 16 files are written by one run in the
// background; more by one run per logical processor while a progress window may show. Every run is
// checked when it ends (WriteCheck.h): the records of files that did not get what was asked are brought
// back to what the files hold and the user is told once; a successful write stays silent. Files the user
// may not change, and files whose name or keywords ExifTool could misread (a line break), are left out
// untouched and reported.
#pragma once

#include "catalogue/CatalogueTypes.h"

#include <QString>
#include <QStringList>

class TFileInfo;
class TFileSet;
class TZpStringList;

// What a keyword write takes from the settings.
struct TKeywordWriteSettings {
    bool PreserveFileDateTime = false; // the files keep their modification time
    int ConfirmKeywordDel = 3;         // the deletion confirmation policy
    QString ArgumentFolder;            // where the argument files go (ending with "/")
};

// Applies KO to the list (see ChangeKeywordsInSelectedFiles) and returns its entries, in list order,
// joined by the keyword separator. koReplace needs two entries: the old keyword, then the new one.
QString ApplyKeywordOperation(TZpStringList& KeywordList, const QStringList& KeywordsToChangeList,
                              TKeywordOperation KO);
QString ApplyKeywordOperation(TFileInfo& FI, const QStringList& KeywordsToChangeList, TKeywordOperation KO);

// Appends the block of lines that writes the file's new keyword list, when the file is selected: the
// record's list is changed by KO and its missing-character-set flag is spent. WritePath, when given,
// is the path named in the block instead of the record's.
void AddWriteArguments(QStringList& Arguments, TFileInfo& FI, const QStringList& KeywordsToChangeList,
                       TKeywordOperation KO, bool PreserveFileDateTime, const QString& WritePath = QString());

// The write command line for an argument file of blocks: program and tokens, in order.
QStringList WriteCommandLine(const QString& argumentFile);

// The progress title of a parallel write.
QString WriteProgressTitle(TKeywordOperation KO);

// The whole change: empty-list and confirmation rules, then the write by one of the two paths below.
void ChangeKeywordsInFiles(TFileSet& Set, const QStringList& KeywordsToChangeList, TKeywordOperation KO,
                           const TKeywordWriteSettings& Settings);

// Changes the selected shown records and queues one background run for them; returns at once.
void WriteKeywordsInBackground(TFileSet& Set, const QStringList& KeywordsToChangeList, TKeywordOperation KO,
                               const TKeywordWriteSettings& Settings);
// Changes the selected shown records and writes them by one run per logical processor, files dealt
// round-robin by their place in the filtered view; returns when the runs have ended.
void WriteKeywordsParallel(TFileSet& Set, const QStringList& KeywordsToChangeList, TKeywordOperation KO,
                           const TKeywordWriteSettings& Settings);
