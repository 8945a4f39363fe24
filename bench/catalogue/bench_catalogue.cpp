// Folder load (enumerate, sort, create records) and keyword-list speed, ours beside a plain anchor.
//
// Anchors: the same enumeration sorted by std::sort with QString::compare(Qt::CaseInsensitive)
// (no locale collation), and a std::set of case-folded strings for the keyword list.
#include "catalogue/FileSet.h"
#include "catalogue/ZpStringList.h"
#include "service/FileSetService.h"
#include "util/ZpLowUtils.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

// Wall time of one call of run, on the steady clock so that clock changes do not distort it.
double Seconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best of a few runs: the machine is shared, the minimum is the least disturbed figure.
double Best(int runs, const std::function<void()>& run) {
    // Starting at 1e9 lets the first run always replace it; with runs of zero or less the result
    // stays 1e9.
    double best = 1e9;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, Seconds(run));
    return best;
}

void Report(const char* what, double ours, double anchor, double goal) {
    // The ratio is ours over anchor, so below 1 means ours is faster; the goal is checked against
    // our time alone, not the ratio.
    std::printf("%-58s ours %8.4f s  anchor %8.4f s  ratio %5.2f  goal <= %.1f s: %s\n", what, ours, anchor,
                ours / anchor, goal, ours <= goal ? "met" : "MISSED");
}

// Builds a word of 2 to 4 syllables (rng() % 3 gives 0 to 2, plus 2), mixing case and non-ASCII
// letters such as é and ß so that comparisons without regard to case have real work.
QString Word(std::mt19937& rng) {
    static const char* syllables[] = {"ka", "lo", "mi", "ter", "sa", "vu", "ré", "ne", "Bo", "ul",
                                      "za", "Ét", "pi", "gor", "an", "ße", "di", "Ma", "fo", "es"};
    QString w;
    const int n = 2 + static_cast<int>(rng() % 3);
    for (int i = 0; i < n; ++i)
        w += QString::fromUtf8(syllables[rng() % std::size(syllables)]);
    return w;
}

void BenchFolder() {
    constexpr int kFiles = 10000;
    QTemporaryDir tmp;
    std::mt19937 rng(42);
    for (int i = 0; i < kFiles; ++i) {
        // The name pattern is chosen by i % 3: i = 0 gives IMG_00000.JPG with an upper-case
        // extension, i = 1 gives two words then " - 1.jpg", and i = 2 gives DSC9998.jpg (kFiles -
        // i). Every pattern carries a number from i, so no two names collide.
        const QString name = (i % 3 == 0)   ? QString("IMG_%1.JPG").arg(i, 5, 10, QChar('0'))
                             : (i % 3 == 1) ? QString("%1 %2 - %3.jpg").arg(Word(rng), Word(rng)).arg(i)
                                            : QString("DSC%1.jpg").arg(kFiles - i);
        QFile f(tmp.path() + "/" + name);
        if (!f.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(f.fileName()));
            // Returns without any report if a file cannot be made.
            return;
        }
    }
    const QString folder = tmp.path() + "/";
    // A file that is not a JPEG, so each listing has to skip it.
    QFile(folder + "notes.txt").open(QIODevice::WriteOnly);

    int count = 0;
    TFileSet set;
    const double ours = Best(5, [&] {
        // Clearing at the start makes every timed run rebuild all records from scratch.
        set.Clear();
        for (const QString& path : TFileSetService::ListJpgFilesSorted(folder, true))
            set.Add(path);
        count = set.CountAll();
    });
    const double anchor = Best(5, [&] {
        std::vector<std::unique_ptr<TFileInfo>> records;
        QStringList paths = ListFiles(folder, "*.jpg", true);
        std::sort(paths.begin(), paths.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        for (const QString& path : paths)
            records.push_back(std::make_unique<TFileInfo>(path));
        // Keeps the smaller of our count and the anchor's record count, so the check below catches
        // a shortfall in either.
        count = std::min(count, static_cast<int>(records.size()));
    });
    if (count != kFiles)
        std::printf("expected %d records, got %d\n", kFiles, count);

    // Filled once outside the timing so that the sort below has input on its first run.
    QStringList paths = ListFiles(folder, "*.jpg", true);
    const double enumerate = Best(5, [&] { paths = ListFiles(folder, "*.jpg", true); });
    const double sort = Best(5, [&] {
        // Each run sorts a fresh copy of the unsorted listing, never one already sorted by an
        // earlier run.
        QStringList copy = paths;
        SortPathsByCollation(copy);
    });
    Report("folder of 10,000 .jpg files -> sorted records", ours, anchor, 0.2);
    std::printf("    of which: enumerate %.4f s, collation sort %.4f s\n", enumerate, sort);
}

void BenchKeywords() {
    constexpr int kKeywords = 100000;
    std::mt19937 rng(7);
    QStringList words;
    words.reserve(kKeywords);
    for (int i = 0; i < kKeywords; ++i)
        words.append(Word(rng) + QString::number(i));
    // Shuffled so that the keywords are added in no sorted order.
    std::shuffle(words.begin(), words.end(), rng);
    // Looked up with every letter's case swapped (one character for one, so ß stays ß).
    QStringList lookups;
    for (const QString& w : words) {
        QString swapped = w;
        for (QChar& c : swapped)
            c = c.isLower() ? c.toUpper() : c.toLower();
        lookups.append(swapped);
    }

    int found = 0;
    // The list is built inside the timed run, so the figure counts both building it and looking
    // up.
    const double ours = Best(3, [&] {
        TZpStringList list;
        for (const QString& w : words)
            list.Add(w);
        found = 0;
        for (const QString& w : lookups)
            found += list.IndexOf(w) >= 0;
    });
    int foundAnchor = 0;
    const double anchor = Best(3, [&] {
        std::set<QString> set;
        for (const QString& w : words)
            set.insert(w.toCaseFolded());
        foundAnchor = 0;
        for (const QString& w : lookups)
            foundAnchor += set.count(w.toCaseFolded()) != 0;
    });
    if (found != kKeywords || foundAnchor != kKeywords)
        std::printf("lookups found %d (anchor %d) of %d\n", found, foundAnchor, kKeywords);
    Report("add then look up 100,000 keywords", ours, anchor, 1.0);

    // One add, one lookup, in turn: every read merges a single entry into the sorted list.
    constexpr int kInterleaved = 20000;
    const double oursInterleaved = Best(3, [&] {
        TZpStringList list;
        for (int i = 0; i < kInterleaved; ++i) {
            list.Add(words[i]);
            found += list.ContainsString(lookups[i]);
        }
    });
    const double anchorInterleaved = Best(3, [&] {
        std::set<QString> set;
        for (int i = 0; i < kInterleaved; ++i) {
            set.insert(words[i].toCaseFolded());
            found += set.count(lookups[i].toCaseFolded()) != 0;
        }
    });
    // Printed in the same layout as Report, but with no goal to meet.
    std::printf("%-58s ours %8.4f s  anchor %8.4f s  ratio %5.2f  (no goal)\n",
                "add and look up in turn, 20,000 keywords", oursInterleaved, anchorInterleaved,
                oursInterleaved / anchorInterleaved);
}

} // namespace

int main() {
    BenchFolder();
    BenchKeywords();
    return 0;
}
