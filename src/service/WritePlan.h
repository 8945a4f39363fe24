// The write plan from a file set: which files a keyword change writes, what each receives, and the
// records changed at once to what their files will hold.
//
// Files the user may not change, and files whose name or keywords ExifTool could misread (a line break),
// are left out of a plan untouched and reported.
#pragma once

#include "catalogue/CatalogueTypes.h"
#include "catalogue/FileInfo.h"
#include "exiftool/WriteKeywords.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

#include <vector>

class TFileSet;

// Records by the file they name (device and inode as last read or written), so that every record of a
// written file changes alike; and the first record of every path.
// A hundred thousand records take a while to gather: the index is built a part at a time (Build), from
// the records the set held at the first call (none may go meanwhile).
struct TRecordIndex {
    QHash<QPair<quint64, quint64>, QStringList> RecordsOfFile;
    TFileSet& Set;
    explicit TRecordIndex(TFileSet& set) : Set(set) {}
    // Gathers up to count more records; true once all are in.
    bool Build(std::size_t count);
    TFileInfo* ByPath(const QString& path) const;

private:
    std::vector<TFileInfo*> fRecords;
    std::size_t fNext = 0;
    bool fStarted = false;
};

// Changes records by KO, one at a time, and plans the write of every file the change alters: each file
// once, however many records (links, hard links) name it, and every record of it changed alike. Files
// that cannot be written are left out with their reason, files left as they are need no write. A long
// change is planned in pieces; the set's records must stay while it is.
class TWritePlanner {
public:
    TWritePlanner(TFileSet& set, QStringList change, TKeywordOperation KO, TKeywordWriteSettings s);
    // Readies up to count more records of the set for the planning; true once all are. Add readies
    // what is left.
    bool Prepare(std::size_t count) { return fRecords.Build(count); }
    void Add(TFileInfo& FI);
    // Deals the files to runs runs as they are planned, with room for count files: a plan of thousands
    // that grows a file at a time moves them all each time it outgrows its room. Before the first Add.
    void Reserve(std::size_t count, int runs) {
        fPlan = TWritePlan(runs);
        fPlan.Reserve(count);
    }
    TWritePlan Take() { return std::move(fPlan); }

private:
    TRecordIndex fRecords;
    QStringList fChange;
    TKeywordOperation fKO;
    TKeywordWriteSettings fSettings;
    TWritePlan fPlan;
    QHash<QPair<quint64, quint64>, std::size_t> fPlanned; // entries by the identity of their file now
    QHash<QString, std::size_t> fGroups;                  // the first entry of each group
};

// One file's own change: it holds From (every spelling) and is to hold To.
struct TFileKeywordEdit {
    QString Path;
    QStringList From;
    QStringList To;
    TIptcText IptcText = TIptcText::Utf8; // used when the set holds no record of the file
    // Used when the set holds no record of the file: whether the write being undone gave XMP the same
    // keywords, and the hierarchical entries before and after.
    bool Xmp = false;
    QStringList HierarchicalFrom{};
    QStringList HierarchicalTo{};
};

// Plans writes that differ from file to file, each the edit from its From to its To, grouped and dealt as
// TWritePlanner's are; records of the files change to To. Files may lie outside the set. A long list of
// edits is planned in pieces; the set's records must stay while it is.
class TFileEditPlanner {
public:
    TFileEditPlanner(TFileSet& set, TKeywordWriteSettings s);
    bool Prepare(std::size_t count) { return fRecords.Build(count); }
    void Add(const TFileKeywordEdit& e);
    void Reserve(std::size_t count, int runs) {
        fPlan = TWritePlan(runs);
        fPlan.Reserve(count);
    }
    // What is planned so far.
    const TWritePlan& Plan() const { return fPlan; }
    TWritePlan Take() { return std::move(fPlan); }

private:
    TRecordIndex fRecords;
    TKeywordWriteSettings fSettings;
    TWritePlan fPlan;
    QHash<QString, std::size_t> fGroups; // the first entry of each group
};

// Puts the records of files whose run never started back as they were.
void RestoreRecords(TFileSet& set, const std::vector<TWriteItem>& items);
