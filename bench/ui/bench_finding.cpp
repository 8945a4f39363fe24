// Statistics window and cascade picks on a large folder, ours beside the straightforward scans.
//
// Folder: 10,000 files with 10 keywords each, drawn from 2,000 distinct keywords with a skew (a few
// keywords on many files, most on few), some occurrences in another letter case.
// Anchors, implemented here: the statistics that search every distinct keyword in every file's list
// (a linear search ignoring case per file), and the pick that tests every file's list for all picked
// keywords and gathers the union of the matching lists in a keyword list.
//
// Usage: bench_finding [anchor-keywords]. The per-keyword anchor costs one pass over all files per
// distinct keyword; by default it is timed on the first 200 keywords and scaled to all of them
// (the cost is linear in their number). Give 2000 to time it whole.
#include "catalogue/FileSet.h"
#include "catalogue/KeywordFilter.h"
#include "catalogue/KeywordStatistics.h"
#include "catalogue/ZpStringList.h"
#include "settings/Settings.h"
#include "ui/dialogs/CascadeFilter.h"
#include "ui/dialogs/ViewStatistics.h"

#include <QApplication>
#include <QListWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kFiles = 10000;
constexpr int kKeywordsPerFile = 10;
constexpr int kDistinct = 2000;

double Seconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best of a few runs: the machine is shared, the minimum is the least disturbed figure.
double Best(int runs, const std::function<void()>& run) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, Seconds(run));
    return best;
}

void Report(const char* what, double ours, double anchor) {
    std::printf("%-44s ours %9.4f s  anchor %9.4f s  ratio %8.5f (anchor / ours %.0f)\n", what, ours, anchor,
                ours / anchor, anchor / ours);
}

void Goal(const char* what, double seconds, double goal) {
    std::printf("%-44s %9.4f s  goal <= %.3f s: %s\n", what, seconds, goal,
                seconds <= goal ? "met" : "MISSED");
}

QString Word(std::mt19937& rng, int index) {
    static const char* syllables[] = {"ka", "lo", "mi", "ter", "sa", "vu", "ré", "ne", "bo", "ul",
                                      "za", "ét", "pi", "gor", "an", "ße", "di", "ma", "fo", "es"};
    QString w;
    const int n = 2 + static_cast<int>(rng() % 2);
    for (int i = 0; i < n; ++i)
        w += QString::fromUtf8(syllables[rng() % std::size(syllables)]);
    return w + QString::number(index); // distinct even when the syllables repeat
}

// The folder: keyword k is drawn with weight 1 / (k + 1); one occurrence in twenty is capitalised.
void MakeFolder(TFileSet& set, QStringList& keywords) {
    std::mt19937 rng(7);
    for (int k = 0; k < kDistinct; ++k)
        keywords << Word(rng, k);
    std::vector<double> weights;
    for (int k = 0; k < kDistinct; ++k)
        weights.push_back(1.0 / (k + 1));
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    for (int f = 0; f < kFiles; ++f) {
        TFileInfo* FI = set.Add(QStringLiteral("/photos/img%1.jpg").arg(f, 5, 10, QLatin1Char('0')));
        QStringList mine;
        while (mine.size() < kKeywordsPerFile) {
            const int k = pick(rng);
            if (std::any_of(mine.begin(), mine.end(),
                            [&](const QString& s) { return ZpSameText(s, keywords[k]); }))
                continue;
            QString spelling = keywords[k];
            if (rng() % 20 == 0)
                spelling[0] = spelling[0].toUpper();
            mine << spelling;
        }
        FI->KeywordList = TZpStringList(mine);
    }
    set.ClearFilter();
}

// The straightforward statistics, limited to the first `limit` distinct keywords.
TKeywordStatistics AnchorStatistics(const TFileSet& set, const std::vector<QStringList>& lists, int limit) {
    TKeywordStatistics stats;
    stats.FileCount = set.CountAll();
    const TZpStringList distinct = set.GetKeywordsList(TKeywordSelection::ksAll);
    stats.UniqueCount = distinct.Count();
    for (const QStringList& l : lists)
        stats.KeywordTotal += l.size();
    int n = 0;
    for (const QString& keyword : distinct) {
        if (n++ == limit)
            break;
        int count = 0;
        for (const QStringList& l : lists)
            if (IsTextInList(l, keyword))
                ++count;
        stats.Keywords.push_back({keyword, count});
    }
    std::stable_sort(stats.Keywords.begin(), stats.Keywords.end(),
                     [](const TKeywordUse& a, const TKeywordUse& b) { return a.FileCount > b.FileCount; });
    for (const QStringList& l : lists) {
        auto it = std::find_if(stats.KeywordsPerFile.begin(), stats.KeywordsPerFile.end(),
                               [&](const TKeywordsPerFile& r) { return r.KeywordsCount == l.size(); });
        if (it == stats.KeywordsPerFile.end())
            stats.KeywordsPerFile.push_back({static_cast<int>(l.size()), 1});
        else
            ++it->FileCount;
    }
    std::sort(stats.KeywordsPerFile.begin(), stats.KeywordsPerFile.end(),
              [](const TKeywordsPerFile& a, const TKeywordsPerFile& b) {
                  return a.KeywordsCount > b.KeywordsCount;
              });
    return stats;
}

// The straightforward pick: every file's list tested for all picked keywords, the union gathered.
TKeywordIndex::TNarrowing AnchorNarrow(const TFileSet& set, const QStringList& picked) {
    const TZpStringList pickedList(picked);
    TKeywordIndex::TNarrowing result;
    TZpStringList next;
    for (const TFileInfo* FI : set.FilesAll())
        if (FI->KeywordList.ContainsStrings(pickedList)) {
            ++result.FileCount;
            next.AddStrings(FI->KeywordList);
        }
    next.DeleteStrings(pickedList);
    result.Keywords = next.ToStringList();
    return result;
}

bool SameUse(const std::vector<TKeywordUse>& a, const std::vector<TKeywordUse>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TKeywordUse& x, const TKeywordUse& y) {
        return x.Keyword == y.Keyword && x.FileCount == y.FileCount;
    });
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int anchorKeywords = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, kDistinct) : 200;

    TFileSet set;
    QStringList keywords;
    MakeFolder(set, keywords);
    std::vector<QStringList> lists;
    for (const TFileInfo* FI : set.FilesAll())
        lists.push_back(FI->KeywordList.ToStringList());
    const TZpStringList global = set.GetKeywordsList(TKeywordSelection::ksAll);
    std::printf("Folder: %d files x %d keywords, %d distinct keywords\n\n", kFiles, kKeywordsPerFile,
                global.Count());

    // Statistics.
    TKeywordStatistics ours;
    const double oursCount = Best(5, [&] { ours = CountKeywordStatistics(set); });
    TKeywordStatistics anchor;
    const double anchorPart = Seconds([&] { anchor = AnchorStatistics(set, lists, anchorKeywords); });
    const double anchorCount = anchorPart * global.Count() / anchorKeywords;
    if (anchorKeywords >= global.Count()) {
        std::printf("Statistics: same numbers and order as the anchor: %s\n",
                    SameUse(ours.Keywords, anchor.Keywords) ? "yes" : "NO");
    } else {
        // The partial anchor ranks only its keywords; compare their counts.
        bool same = true;
        for (const TKeywordUse& use : anchor.Keywords)
            same = same && std::any_of(ours.Keywords.begin(), ours.Keywords.end(), [&](const TKeywordUse& u) {
                       return u.Keyword == use.Keyword && u.FileCount == use.FileCount;
                   });
        std::printf("Statistics: anchor timed on %d of %d keywords and scaled; their counts agree: %s\n",
                    anchorKeywords, global.Count(), same ? "yes" : "NO");
    }
    Report("Statistics counting", oursCount, anchorCount);
    TKeywordFilter filter;
    const double window = Best(3, [&] {
        TfmViewStatistics statistics(set, QStringLiteral("/photos/"), filter);
        statistics.show();
        QCoreApplication::processEvents();
    });
    Goal("Statistics window counted, filled, shown", window, 0.3);
    Report("Statistics window (anchor: its counting)", window, anchorCount + window - oursCount);

    // Cascade picks: the most used keyword (the largest union), then it and the second.
    const QString first = ours.Keywords[0].Keyword;
    const QString second = AnchorNarrow(set, {first}).Keywords.first();
    std::printf("\nCascade: picks [%s] (%d files), then [%s] + [%s]\n", qPrintable(first),
                ours.Keywords[0].FileCount, qPrintable(first), qPrintable(second));
    double indexBuild = 0;
    for (const QStringList& picked : {QStringList{first}, QStringList{first, second}}) {
        std::unique_ptr<TKeywordIndex> index;
        indexBuild = Best(3, [&] { index = std::make_unique<TKeywordIndex>(set); });
        TKeywordIndex::TNarrowing a, b;
        const double o = Best(5, [&] { a = index->Narrow(picked); });
        const double n = Best(3, [&] { b = AnchorNarrow(set, picked); });
        std::printf("  %d pick(s): %d files, %lld next keywords, same as the anchor: %s\n",
                    static_cast<int>(picked.size()), a.FileCount, static_cast<long long>(a.Keywords.size()),
                    a.FileCount == b.FileCount && a.Keywords == b.Keywords ? "yes" : "NO");
        Report(picked.size() == 1 ? "Cascade pick, 1 keyword" : "Cascade pick, 2 keywords", o, n);
    }
    std::printf("%-44s %9.4f s (once per opening of the dialog)\n", "Cascade keyword index", indexBuild);

    // The dialog: opening (first column filled, keyword index made), then a pick in the first column
    // and one in the second, each from the list click to the next column filled and the info line set.
    Settings().SetAutoFocusNextCascade(true);
    double dialogOpen = 1e9, dialogFirst = 1e9, dialogNext = 1e9;
    for (int run = 0; run < 3; ++run) {
        std::unique_ptr<TfmCascadeFilter> dialog;
        dialogOpen = std::min(dialogOpen, Seconds([&] {
                                  dialog = std::make_unique<TfmCascadeFilter>(global, filter, set);
                                  dialog->show();
                                  QCoreApplication::processEvents();
                              }));
        QListWidget* lb = dialog->Cascade(0).LB;
        dialogFirst = std::min(dialogFirst, Seconds([&] {
                                   lb->setCurrentRow(global.IndexOf(first));
                                   QCoreApplication::processEvents();
                               }));
        QListWidget* next = dialog->Cascade(1).LB;
        const QList<QListWidgetItem*> found = next->findItems(second, Qt::MatchExactly);
        if (found.size() != 1) {
            std::printf("the second keyword is missing from the second column\n");
            return 1;
        }
        dialogNext = std::min(dialogNext, Seconds([&] {
                                  next->setCurrentItem(found.first());
                                  QCoreApplication::processEvents();
                              }));
    }
    std::printf("%-44s %9.4f s (keyword index included)\n", "Cascade dialog opened", dialogOpen);
    Goal("Cascade pick in the dialog, first column", dialogFirst, 0.05);
    Goal("Cascade pick in the dialog, second column", dialogNext, 0.05);
    return 0;
}
