/*
 * Builds a flat index of the keywords of every file and uses it to count and narrow. The
 * constructor maps each occurrence to a number for its exact spelling through a hash. It then maps
 * each spelling to a keyword number by collation, so later queries only compare integers. A file's
 * occurrences are a slice of one vector, bounded by fFileStarts. Narrow, CountFilesWithAll and
 * CountKeywordStatistics all scan these slices.
 */
#include "catalogue/KeywordStatistics.h"

#include "catalogue/FileSet.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

// For example, files ["Paris","sea"] and ["paris","Sea"] give spellings Paris, sea, paris, Sea (0
// to 3). fSpellingOfEntry is [0,1,2,3] and fFileStarts is [0,2,4]. The distinct keywords are
// "Paris" and "sea", so both fNumberOfSpelling and fNumberOfEntry are [0,1,0,1].
TKeywordIndex::TKeywordIndex(const TFileSet& FileSet) {
    // Exact spellings repeat across files far more often than they differ, so a hash on the exact
    // text finds almost every occurrence without the collation.
    QHash<QString, int> spellingNumbers;
    // There is one entry more than there are files, because fFileStarts ends with the total as a
    // closing bound.
    fFileStarts.reserve(static_cast<std::size_t>(FileSet.CountAll()) + 1);
    fFileStarts.push_back(0);
    for (const TFileInfo* FI : FileSet.FilesAll()) {
        fRead.push_back(FI->KeywordsRead);
        for (const QString& keyword : FI->KeywordList) {
            auto it = spellingNumbers.constFind(keyword);
            if (it == spellingNumbers.constEnd()) {
                it = spellingNumbers.insert(keyword, static_cast<int>(fSpellings.size()));
                fSpellings.append(keyword);
            }
            fSpellingOfEntry.push_back(it.value());
        }
        // This pushes the end bound of the file just read, which is also the start of the next
        // file.
        fFileStarts.push_back(static_cast<int>(fSpellingOfEntry.size()));
    }

    // Adding the spellings in order of first use lets the earliest spelling of a keyword win.
    TZpStringList distinct(fSpellings);
    fDistinct = distinct.ToStringList();
    fNumberOfSpelling.reserve(static_cast<std::size_t>(fSpellings.size()));
    // Only the distinct spellings, not every occurrence, go through the collation lookup in
    // IndexOf.
    for (const QString& spelling : std::as_const(fSpellings))
        fNumberOfSpelling.push_back(distinct.IndexOf(spelling));

    fNumberOfEntry.reserve(fSpellingOfEntry.size());
    for (int spelling : fSpellingOfEntry)
        fNumberOfEntry.push_back(fNumberOfSpelling[spelling]);
}

int TKeywordIndex::KeywordNumber(const QString& text) const {
    // Binary search by the collation over the sorted distinct keywords.
    auto it = std::lower_bound(fDistinct.cbegin(), fDistinct.cend(), text,
                               [](const QString& a, const QString& b) { return ZpCompareText(a, b) < 0; });
    if (it == fDistinct.cend() || ZpCompareText(*it, text) != 0)
        return -1;
    return static_cast<int>(it - fDistinct.cbegin());
}

std::vector<int> TKeywordIndex::FilesPerKeyword() const {
    // A file's keyword list holds no two equal keywords, so every occurrence is another file.
    std::vector<int> counts(static_cast<std::size_t>(fDistinct.size()), 0);
    for (int number : fNumberOfEntry)
        ++counts[number];
    return counts;
}

// This fails for an empty picked list as well as for a keyword that no file carries; repeats are
// kept once.
bool TKeywordIndex::PickedNumbers(const QStringList& picked, std::vector<int>& numbers) const {
    numbers.clear();
    for (const QString& keyword : picked) {
        const int number = KeywordNumber(keyword);
        if (number < 0)
            return false;
        if (std::find(numbers.begin(), numbers.end(), number) == numbers.end())
            numbers.push_back(number);
    }
    return !numbers.empty();
}

bool TKeywordIndex::FileHasAll(int file, const std::vector<int>& numbers) const {
    // The file's occurrences are the slice fFileStarts[file] to fFileStarts[file+1]; each number
    // is searched for in it linearly.
    const auto first = fNumberOfEntry.begin() + fFileStarts[file];
    const auto last = fNumberOfEntry.begin() + fFileStarts[file + 1];
    for (int number : numbers)
        if (std::find(first, last, number) == last)
            return false;
    return true;
}

int TKeywordIndex::CountFilesWithAll(const QStringList& picked) const {
    std::vector<int> numbers;
    if (!PickedNumbers(picked, numbers))
        return 0;
    int count = 0;
    for (int file = 0; file < FileCount(); ++file)
        if (FileHasAll(file, numbers))
            ++count;
    return count;
}

TKeywordIndex::TNarrowing TKeywordIndex::Narrow(const QStringList& picked) const {
    return Narrow(picked, {});
}

TKeywordIndex::TNarrowing TKeywordIndex::Narrow(const QStringList& picked,
                                                const std::vector<QStringList>& branches) const {
    TNarrowing result;
    std::vector<int> numbers;
    // The call gives nothing when a picked keyword is unknown, or when nothing is picked and no
    // branch is asked for. When nothing is picked but branches are, numbers stays empty,
    // FileHasAll is true for every file, and the branches alone decide.
    if (!PickedNumbers(picked, numbers) && (!picked.isEmpty() || branches.empty()))
        return result;
    // Each branch as the numbers of its keywords that some file carries.
    std::vector<std::vector<int>> anyOf;
    for (const QStringList& branch : branches) {
        std::vector<int>& branchNumbers = anyOf.emplace_back();
        for (const QString& keyword : branch)
            if (const int number = KeywordNumber(keyword); number >= 0)
                branchNumbers.push_back(number);
        // A branch whose keywords no file carries can match no file, so the result is empty.
        if (branchNumbers.empty())
            return result;
    }
    const auto fileHasAny = [this](int file, const std::vector<int>& branchNumbers) {
        const auto first = fNumberOfEntry.begin() + fFileStarts[file];
        const auto last = fNumberOfEntry.begin() + fFileStarts[file + 1];
        return std::any_of(first, last, [&](int n) {
            return std::find(branchNumbers.begin(), branchNumbers.end(), n) != branchNumbers.end();
        });
    };
    // The spelling of each keyword as first met among the matching files; -1 while not met.
    std::vector<int> spellingOfNumber(static_cast<std::size_t>(fDistinct.size()), -1);
    for (int file = 0; file < FileCount(); ++file) {
        if (!FileHasAll(file, numbers) ||
            !std::all_of(anyOf.begin(), anyOf.end(), [&](const auto& b) { return fileHasAny(file, b); }))
            continue;
        ++result.FileCount;
        for (int e = fFileStarts[file]; e < fFileStarts[file + 1]; ++e) {
            // The first matching file that carries the keyword decides the spelling reported for
            // it.
            int& spelling = spellingOfNumber[fNumberOfEntry[e]];
            if (spelling < 0)
                spelling = fSpellingOfEntry[e];
        }
    }
    // The picked keywords are on every matching file, so they are left out of the other keywords.
    for (int number : numbers)
        spellingOfNumber[number] = -1;
    for (int spelling : spellingOfNumber) // keyword numbers run in collation order
        if (spelling >= 0)
            result.Keywords.append(fSpellings.at(spelling));
    return result;
}

TKeywordStatistics CountKeywordStatistics(const TFileSet& FileSet) {
    return CountKeywordStatistics(TKeywordIndex(FileSet));
}

TKeywordStatistics CountKeywordStatistics(const TKeywordIndex& Index) {
    TKeywordStatistics stats;
    // An unread file is counted apart. It lists no keywords, so it adds nothing to the occurrences
    // or to the keyword use counts.
    for (int file = 0; file < Index.FileCount(); ++file)
        stats.UnreadCount += Index.KeywordsRead(file) ? 0 : 1;
    stats.FileCount = Index.FileCount() - stats.UnreadCount;
    stats.KeywordTotal = Index.OccurrenceCount();
    stats.UniqueCount = static_cast<int>(Index.Distinct().size());
    // For example, 3 read files with 7 keywords in all give an average of about 2.33.
    stats.Average = stats.FileCount > 0 ? static_cast<double>(stats.KeywordTotal) / stats.FileCount : 0.0;

    const std::vector<int> counts = Index.FilesPerKeyword();
    stats.Keywords.reserve(counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i)
        stats.Keywords.push_back(TKeywordUse{Index.Distinct().at(static_cast<qsizetype>(i)), counts[i]});
    // The sort is stable on the index's collation order, so keywords used equally often keep that
    // order.
    std::stable_sort(stats.Keywords.begin(), stats.Keywords.end(),
                     [](const TKeywordUse& a, const TKeywordUse& b) { return a.FileCount > b.FileCount; });

    // The map is ordered largest first. For example, read files with 3, 1 and 3 keywords give the
    // rows (3 keywords, 2 files) and (1 keyword, 1 file).
    std::map<int, int, std::greater<>> filesPerCount;
    for (int file = 0; file < Index.FileCount(); ++file)
        if (Index.KeywordsRead(file))
            ++filesPerCount[Index.KeywordCountOfFile(file)];
    for (const auto& [keywords, files] : filesPerCount)
        stats.KeywordsPerFile.push_back(TKeywordsPerFile{keywords, files});
    return stats;
}
