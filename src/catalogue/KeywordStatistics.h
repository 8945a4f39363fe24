// Counting the keywords of a file set in one pass.
//
// Keywords that are equal under the collation (letter case ignored) are one keyword, as everywhere.
// A folder of 10,000 photos with 2,000 distinct keywords would cost tens of millions of collation
// runs if every keyword were looked up in every file; here each keyword occurrence is looked up once,
// by its exact spelling in a hash, and only the few distinct spellings meet the collation.
#pragma once

#include "catalogue/ZpStringList.h"

#include <QString>
#include <QStringList>

#include <vector>

class TFileSet;

// The keywords of every file of a file set, each occurrence turned into the number of its keyword.
// It answers "which files carry all of these keywords" without running the collation per file.
// It describes the file set as it was when built: rebuild it after keywords or files change.
class TKeywordIndex {
public:
    explicit TKeywordIndex(const TFileSet& FileSet);

    int FileCount() const { return static_cast<int>(fFileStarts.size()) - 1; }
    // Keyword occurrences over all files.
    qint64 OccurrenceCount() const { return static_cast<qint64>(fSpellingOfEntry.size()); }
    int KeywordCountOfFile(int file) const { return fFileStarts[file + 1] - fFileStarts[file]; }
    // Whether the file's keywords were read (a cancelled load leaves some unread, with none listed).
    bool KeywordsRead(int file) const { return fRead[static_cast<std::size_t>(file)]; }
    // The distinct keywords in collation order, each in the spelling met first in load order.
    // A keyword's number is its index here.
    const QStringList& Distinct() const { return fDistinct; }
    // Number of the keyword equal to text ignoring case, or -1 when no file carries it.
    int KeywordNumber(const QString& text) const;
    // For every keyword number, how many files carry that keyword.
    std::vector<int> FilesPerKeyword() const;

    struct TNarrowing {
        // Files that carry every picked keyword; 0 when nothing is picked.
        int FileCount = 0;
        // The other keywords of those files in collation order, each in the spelling met first
        // among them.
        QStringList Keywords;
    };
    // The files that carry every keyword of picked (compared ignoring case), and what else they carry.
    TNarrowing Narrow(const QStringList& picked) const;
    // The same, the files also carrying a keyword of each of branches (a branch without a keyword
    // that a file carries leaves no file). Something must be picked or asked for.
    TNarrowing Narrow(const QStringList& picked, const std::vector<QStringList>& branches) const;
    // Only the count of Narrow.
    int CountFilesWithAll(const QStringList& picked) const;

private:
    // Keyword numbers of picked, repeats dropped; false when one of them is carried by no file.
    bool PickedNumbers(const QStringList& picked, std::vector<int>& numbers) const;
    bool FileHasAll(int file, const std::vector<int>& numbers) const;

    QStringList fDistinct;
    QStringList fSpellings;             // every distinct exact spelling, in order of first use
    std::vector<int> fNumberOfSpelling; // keyword number of each spelling
    std::vector<int> fSpellingOfEntry;  // all occurrences, file after file
    std::vector<int> fNumberOfEntry;    // the keyword number of each occurrence
    std::vector<int> fFileStarts;       // file i owns entries fFileStarts[i] .. fFileStarts[i+1]-1
    std::vector<bool> fRead;            // per file: its keywords were read
};

struct TKeywordUse {
    QString Keyword;
    int FileCount = 0; // files that carry the keyword
};

struct TKeywordsPerFile {
    int KeywordsCount = 0; // a number of keywords in one file
    int FileCount = 0;     // files with exactly that many
};

struct TKeywordStatistics {
    // Files whose keywords were read; the others are left out of every figure (their keywords are not
    // known) and counted apart.
    int FileCount = 0;
    int UnreadCount = 0;
    qint64 KeywordTotal = 0; // the sum of the files' keyword counts
    int UniqueCount = 0;     // distinct keywords, letter case ignored
    double Average = 0;      // KeywordTotal / FileCount, 0 without files
    // Every distinct keyword, most used first; keywords used equally often stay in collation order.
    std::vector<TKeywordUse> Keywords;
    // One row per keywords-per-file number that occurs, largest number first.
    std::vector<TKeywordsPerFile> KeywordsPerFile;
};

// The statistics over every file of the set, whatever filter is shown.
TKeywordStatistics CountKeywordStatistics(const TFileSet& FileSet);
TKeywordStatistics CountKeywordStatistics(const TKeywordIndex& Index);
