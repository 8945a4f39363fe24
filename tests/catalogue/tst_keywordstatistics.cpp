/*
 * Checks the keyword statistics and the keyword index against brute-force versions of the same
 * results. Fill turns lists of keyword lists into a file set. KeywordRows and FileRows flatten
 * results into "keyword=count" and "keywords:files" strings in their stored order, so every
 * comparison also checks ordering. ScanPerKeyword searches every distinct keyword in every file,
 * and ScanNarrow tests every file against the picked keywords. The fixed cases pin down spelling,
 * ties and unread files, and the random rounds require the real code to match the scans exactly.
 */
#include "catalogue/FileSet.h"
#include "catalogue/KeywordStatistics.h"

#include <QTest>

#include <algorithm>
#include <random>

namespace {

// A file given as {"<unread>"} is one whose keywords were not read.
void Fill(TFileSet& set, const QList<QStringList>& files) {
    // Files are named f0.jpg, f1.jpg and so on by position; an unread file gets no keyword list
    // assigned.
    for (int i = 0; i < files.size(); ++i) {
        TFileInfo* FI = set.Add(QString("f%1.jpg").arg(i));
        if (files[i] == QStringList{"<unread>"})
            FI->KeywordsRead = false;
        else
            FI->KeywordList = TZpStringList(files[i]);
    }
}

QStringList KeywordRows(const TKeywordStatistics& stats) {
    QStringList rows;
    for (const TKeywordUse& use : stats.Keywords)
        rows << QString("%1=%2").arg(use.Keyword).arg(use.FileCount);
    return rows;
}

QStringList FileRows(const TKeywordStatistics& stats) {
    QStringList rows;
    for (const TKeywordsPerFile& row : stats.KeywordsPerFile)
        rows << QString("%1:%2").arg(row.KeywordsCount).arg(row.FileCount);
    return rows;
}

// The straightforward statistics: every distinct keyword searched in every file.
TKeywordStatistics ScanPerKeyword(const TFileSet& set) {
    TKeywordStatistics stats;
    stats.FileCount = set.CountAll();
    // Keywords are distinct ignoring case, keeping the first spelling, as the fast statistics
    // report them.
    const TZpStringList distinct = set.GetKeywordsList(TKeywordSelection::ksAll);
    stats.UniqueCount = distinct.Count();
    for (const TFileInfo* FI : set.FilesAll())
        stats.KeywordTotal += FI->KeywordList.Count();
    // Each distinct keyword costs a pass over every file; that quadratic work is fine only as a
    // reference.
    for (const QString& keyword : distinct) {
        int count = 0;
        for (const TFileInfo* FI : set.FilesAll())
            if (IsTextInList(FI->KeywordList.ToStringList(), keyword))
                ++count;
        stats.Keywords.push_back({keyword, count});
    }
    // The sort is stable, so keywords with equal file counts keep the alphabetical order of the
    // distinct list; an unstable sort could reorder ties and fail the row comparison.
    std::stable_sort(stats.Keywords.begin(), stats.Keywords.end(),
                     [](const TKeywordUse& a, const TKeywordUse& b) { return a.FileCount > b.FileCount; });
    // Files are grouped by how many keywords they carry, each group found by a linear search, and
    // the groups are then sorted with the most keywords first. Average and UnreadCount are never
    // set here, so the random test compares neither.
    for (const TFileInfo* FI : set.FilesAll()) {
        auto it = std::find_if(
            stats.KeywordsPerFile.begin(), stats.KeywordsPerFile.end(),
            [&](const TKeywordsPerFile& r) { return r.KeywordsCount == FI->KeywordList.Count(); });
        if (it == stats.KeywordsPerFile.end())
            stats.KeywordsPerFile.push_back({FI->KeywordList.Count(), 1});
        else
            ++it->FileCount;
    }
    std::sort(stats.KeywordsPerFile.begin(), stats.KeywordsPerFile.end(),
              [](const TKeywordsPerFile& a, const TKeywordsPerFile& b) {
                  return a.KeywordsCount > b.KeywordsCount;
              });
    return stats;
}

// The straightforward narrowing: every file tested with the collation, the union gathered in a list.
TKeywordIndex::TNarrowing ScanNarrow(const TFileSet& set, const QStringList& picked) {
    const TZpStringList pickedList(picked);
    TKeywordIndex::TNarrowing result;
    TZpStringList next;
    for (const TFileInfo* FI : set.FilesAll())
        if (FI->KeywordList.ContainsStrings(pickedList)) {
            ++result.FileCount;
            // This gathers the union of the matching files' keywords, keeping the first spelling
            // met in file order.
            next.AddStrings(FI->KeywordList);
        }
    // The picked keywords are removed, leaving only those that could narrow the choice further.
    next.DeleteStrings(pickedList);
    result.Keywords = next.ToStringList();
    return result;
}

} // namespace

class TestKeywordStatistics : public QObject {
    Q_OBJECT
private slots:
    void statistics_data() {
        QTest::addColumn<QList<QStringList>>("files");
        QTest::addColumn<QList<qint64>>("totals"); // files, keywords, unique
        QTest::addColumn<double>("average");
        QTest::addColumn<QStringList>("keywordRows");
        QTest::addColumn<QStringList>("fileRows");
        QTest::newRow("no files") << QList<QStringList>{} << QList<qint64>{0, 0, 0} << 0.0 << QStringList{}
                                  << QStringList{};
        // 3 files carry 2 + 1 + 0 = 3 keywords, so the average is 1.0; "sea" and "Sea" are one
        // keyword on 2 files, and each file is alone in its keywords-per-file row.
        QTest::newRow("sea boat, Sea, none")
            << QList<QStringList>{{"sea", "boat"}, {"Sea"}, {}} << QList<qint64>{3, 3, 2} << 1.0
            << QStringList{"sea=2", "boat=1"} << QStringList{"2:1", "1:1", "0:1"};
        // "Sky", "sky" and "sky" give Sky=3 from the first spelling, and "été" and "ÉTÉ" give
        // été=2; a, b and C tie at 1 and stay alphabetical ignoring case. In all, 1 + 2 + 1 + 2 +
        // 2 = 8 keywords over 5 files give an average of 1.6, with five distinct keywords; three
        // files carry 2 keywords and two carry 1.
        QTest::newRow("first spelling, equal counts alphabetical")
            << QList<QStringList>{{"Sky"}, {"sky", "b"}, {"a"}, {"été", "C"}, {"ÉTÉ", "sky"}}
            << QList<qint64>{5, 8, 5} << 1.6 << QStringList{"Sky=3", "été=2", "a=1", "b=1", "C=1"}
            << QStringList{"2:3", "1:2"};
        // The two unread files count in neither the file total nor the 0-keyword row, which holds
        // only the empty read file, while UnreadCount reports 2.
        QTest::newRow("photos whose keywords were not read are left out")
            << QList<QStringList>{{"sea", "boat"}, {"<unread>"}, {}, {"<unread>"}} << QList<qint64>{2, 2, 2}
            << 1.0 << QStringList{"boat=1", "sea=1"} << QStringList{"2:1", "0:1"};
    }
    void statistics() {
        QFETCH(QList<QStringList>, files);
        QFETCH(QList<qint64>, totals);
        QFETCH(double, average);
        TFileSet set;
        Fill(set, files);
        const TKeywordStatistics stats = CountKeywordStatistics(set);
        QCOMPARE((QList<qint64>{stats.FileCount, stats.KeywordTotal, stats.UniqueCount}), totals);
        // QCOMPARE on doubles uses a fuzzy comparison, so a quotient such as 8 / 5 matches 1.6.
        QCOMPARE(stats.Average, average);
        QCOMPARE(stats.UnreadCount, int(files.count(QStringList{"<unread>"})));
        QTEST(KeywordRows(stats), "keywordRows");
        QTEST(FileRows(stats), "fileRows");
    }

    void narrow_data() {
        QTest::addColumn<QStringList>("picked");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("keywords");
        QTest::newRow("nothing picked") << QStringList{} << 0 << QStringList{};
        // The fixed set is {Sea}, {sea, boat}, {boat, sky}, {}. "boat" matches the second and
        // third files, and their union without "boat" is "sea" and "sky"; "sea" takes its spelling
        // from the second file, not from the non-matching first file.
        QTest::newRow("spelling of the matching files")
            << QStringList{"boat"} << 2 << QStringList{"sea", "sky"};
        // "SEA" matches the first two files; "Sea" and "sea" equal the picked keyword and are
        // removed, leaving "boat".
        QTest::newRow("case ignored") << QStringList{"SEA"} << 2 << QStringList{"boat"};
        QTest::newRow("two picked, one file") << QStringList{"sea", "Boat"} << 1 << QStringList{};
        // "sky" and "SKY" are one keyword, so only the third file matches and "boat" is left.
        QTest::newRow("picked twice") << QStringList{"sky", "SKY"} << 1 << QStringList{"boat"};
        QTest::newRow("carried by no file") << QStringList{"whale"} << 0 << QStringList{};
        // A file must carry every picked keyword, so a keyword that no file carries leaves
        // nothing.
        QTest::newRow("one of two carried by no file") << QStringList{"boat", "whale"} << 0 << QStringList{};
    }
    void narrow() {
        QFETCH(QStringList, picked);
        TFileSet set;
        Fill(set, {{"Sea"}, {"sea", "boat"}, {"boat", "sky"}, {}});
        const TKeywordIndex index(set);
        const TKeywordIndex::TNarrowing result = index.Narrow(picked);
        QTEST(result.FileCount, "count");
        QTEST(result.Keywords, "keywords");
        // The plain count must agree with the narrowing's file count, read from the same column.
        QTEST(index.CountFilesWithAll(picked), "count");
    }

    // Random folders with keywords in several spellings give exactly what the per-keyword scans give.
    void sameAsScanningPerKeyword() {
        // The pool mixes case variants, accents, ß against SS, Greek case pairs, digits and
        // punctuation, so that folding and ordering differences show up.
        const QStringList pool{"sea",    "Sea",    "SEA",     "boat", "Boat", "sky", "été",   "Été",
                               "ete",    "straße", "STRASSE", "a",    "B",    "b c", "zebra", "Zürich",
                               "zurich", "10",     "9",       "x,y",  "Ω",    "ω",   "naïve"};
        // A fixed seed draws the same sets on every run, so a failure can be repeated.
        std::mt19937 random(20240607);
        for (int round = 0; round < 20; ++round) {
            TFileSet set;
            // From zero to 60 files, so empty sets are covered too.
            const int files = std::uniform_int_distribution<int>(0, 60)(random);
            for (int f = 0; f < files; ++f) {
                QStringList keywords;
                // Keywords are drawn with repeats, so one file's list may merge several spellings
                // of one keyword.
                const int n = std::uniform_int_distribution<int>(0, 7)(random);
                for (int k = 0; k < n; ++k)
                    keywords << pool[std::uniform_int_distribution<int>(0, static_cast<int>(pool.size()) -
                                                                               1)(random)];
                set.Add(QString("f%1.jpg").arg(f))->KeywordList = TZpStringList(keywords);
            }
            const TKeywordStatistics ours = CountKeywordStatistics(set);
            const TKeywordStatistics scan = ScanPerKeyword(set);
            QCOMPARE(ours.FileCount, scan.FileCount);
            QCOMPARE(ours.KeywordTotal, scan.KeywordTotal);
            QCOMPARE(ours.UniqueCount, scan.UniqueCount);
            QCOMPARE(KeywordRows(ours), KeywordRows(scan));
            QCOMPARE(FileRows(ours), FileRows(scan));

            const TKeywordIndex index(set);
            for (int pick = 0; pick < 30; ++pick) {
                QStringList picked;
                // Zero to three picks, possibly the same keyword twice or in two spellings.
                const int n = std::uniform_int_distribution<int>(0, 3)(random);
                for (int k = 0; k < n; ++k)
                    picked << pool[std::uniform_int_distribution<int>(0, static_cast<int>(pool.size()) -
                                                                             1)(random)];
                const TKeywordIndex::TNarrowing a = index.Narrow(picked);
                const TKeywordIndex::TNarrowing b = ScanNarrow(set, picked);
                QCOMPARE(a.FileCount, b.FileCount);
                QCOMPARE(a.Keywords, b.Keywords);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestKeywordStatistics)
#include "tst_keywordstatistics.moc"
