// The pieces of a keyword write through ExifTool: the change applied to a record, the argument blocks
// that write it, the command line, and the report of what went wrong. The write itself (queue, ledger,
// progress) is run by the file set's service.
//
// Files the user may not change, and files whose name or keywords ExifTool could misread (a line break),
// are left out of a plan untouched and reported.
#pragma once

#include "catalogue/CatalogueTypes.h"
#include "exiftool/WriteCheck.h"

#include <QString>
#include <QStringList>

#include <vector>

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
// joined by the keyword separator. TKeywordOperation::koReplace needs two entries: the old keyword, then the
// new one.
QString ApplyKeywordOperation(TZpStringList& KeywordList, const QStringList& KeywordsToChangeList,
                              TKeywordOperation KO);
QString ApplyKeywordOperation(TFileInfo& FI, const QStringList& KeywordsToChangeList, TKeywordOperation KO);

// Appends the block of lines that writes the file's new keyword list, when the file is selected: the
// record's list is changed by KO and its missing-character-set flag is spent. WritePath, when given,
// is the path named in the block instead of the record's.
void AddWriteArguments(QStringList& Arguments, TFileInfo& FI, const QStringList& KeywordsToChangeList,
                       TKeywordOperation KO, bool PreserveFileDateTime, const QString& WritePath = QString());

// The lines of a write block that say how the file's IPTC text is encoded, and how ours is; spends
// the record's missing-character-set flag. Files whose lines are equal can share one write.
QStringList IptcCharsetArguments(TFileInfo& FI);

// The write command line for an argument file of blocks: program and tokens, in order.
QStringList WriteCommandLine(const QString& program, const QString& argumentFile);

// The progress title of a parallel write.
QString WriteProgressTitle(TKeywordOperation KO);

// The argument blocks of one write, dealt to its runs.
struct TWritePlan {
    std::vector<QStringList> Lists;             // argument lines per run
    std::vector<std::vector<TWriteItem>> Items; // the files per run, in block order
    std::vector<std::vector<TFileInfo*>> Records;
    QStringList LeftOut; // "path: reason" of the files left untouched
    int Count = 0;       // files with a block
};

// Changes the selected shown records by KO and makes their blocks, dealt round-robin to runs by their
// place in the filtered view; files that cannot be written are left out with their reason.
TWritePlan BuildWritePlan(TFileSet& set, const QStringList& change, TKeywordOperation KO,
                          const TKeywordWriteSettings& s, int runs);

// Puts the records of a run that never started back as they were.
void RestoreRecords(const std::vector<TFileInfo*>& records, const std::vector<TWriteItem>& items);

// One text for everything that went wrong in a write, or empty when nothing did.
QString WriteReport(const QStringList& leftOut, const std::vector<TWriteFailure>& failures, bool started,
                    const QString& extra = QString());

// Keywords the operation would write that hold a line break.
QStringList RefusedKeywords(const QStringList& change, TKeywordOperation KO);
