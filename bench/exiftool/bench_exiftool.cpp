// Reading and writing the keywords of 1,000 JPEG files through our ExifTool bridge, beside the same
// ExifTool command lines run directly (QProcess, same argument files, same number of processes).
//
// The anchor is ExifTool itself: what we add on top (argument files, spawning, draining both pipes,
// splitting and parsing the CSV rows, the write checks) should cost at most 5 % of throughput, so the
// ratio ours/direct throughput (anchor time / our time) should be at least 0.95.
#include "catalogue/FileSet.h"
#include "exiftool/ArgumentFile.h"
#include "exiftool/ExifToolPath.h"
#include "exiftool/ReadKeywords.h"
#include "exiftool/WriteKeywords.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kFiles = 1000;
constexpr int kRounds = 3;

double Seconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(const char* what, double ours, double anchor) {
    const double ratio = anchor / ours;
    std::printf("%-44s ours %7.3f s  direct %7.3f s  ratio ours/direct throughput %5.3f  goal >= 0.95: %s\n",
                what, ours, anchor, ratio, ratio >= 0.95 ? "met" : "MISSED");
    std::fflush(stdout);
}

// Runs the command lines in parallel, one QProcess each, and waits for all; returns the bytes of
// standard output, as a caller would use them.
qsizetype RunDirect(const std::vector<QStringList>& commandLines) {
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QStringList& line : commandLines) {
        auto p = std::make_unique<QProcess>();
        p->setStandardInputFile(QProcess::nullDevice());
        p->start(line.first(), line.mid(1));
        processes.push_back(std::move(p));
    }
    qsizetype bytes = 0;
    for (auto& p : processes) {
        p->waitForFinished(-1);
        bytes += p->readAllStandardOutput().size();
        p->readAllStandardError();
    }
    return bytes;
}

int Processors() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The files dealt round-robin into one argument file per processor, as our read does.
std::vector<QStringList> ReadCommandLines(const QStringList& paths, const QString& folder) {
    const int P = Processors();
    std::vector<QStringList> lists(static_cast<std::size_t>(P));
    for (qsizetype k = 0; k < paths.size(); ++k)
        lists[static_cast<std::size_t>(k % P)] << paths[k];
    std::vector<QStringList> lines;
    for (const QStringList& list : lists) {
        const QString file = folder + QStringLiteral("direct-read-%1.txt").arg(lines.size());
        QFile::remove(file);
        WriteArgumentFile(file, list);
        lines.push_back(ReadCommandLine(file));
    }
    return lines;
}

// The same write blocks as ours, one keyword per file, dealt round-robin.
std::vector<QStringList> WriteCommandLines(const QStringList& paths, const QString& keyword,
                                           const QString& folder) {
    const int P = Processors();
    std::vector<QStringList> lists(static_cast<std::size_t>(P));
    for (qsizetype k = 0; k < paths.size(); ++k)
        lists[static_cast<std::size_t>(k % P)]
            << QStringList{"-progress", "-overwrite_original",
                           "-charset",  "filename=utf8",
                           "-charset",  "IPTC=utf8",
                           "-sep",      QString::fromLatin1(KeywordSeparator),
                           "-csv",      "-keywords=" + keyword,
                           paths[k],    "-execute",
                           QString()};
    std::vector<QStringList> lines;
    for (const QStringList& list : lists) {
        const QString file = folder + QStringLiteral("direct-write-%1.txt").arg(lines.size());
        QFile::remove(file);
        WriteArgumentFile(file, list);
        lines.push_back(WriteCommandLine(file));
    }
    return lines;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    ExifToolPath = FindExifTool();
    if (ExifToolPath.isEmpty()) {
        std::fprintf(stderr, "exiftool not found\n");
        return 1;
    }
    QTemporaryDir tmp;
    Settings().SetUseWinTmpFolder(false);
    Settings().SetFolderThumbsRootPlace(tmp.path() + QStringLiteral("/cache"));
    const QString folder = ArgumentFileFolder();
    QStringList paths;
    for (int i = 0; i < kFiles; ++i) {
        paths << tmp.path() + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        QFile::copy(QStringLiteral(ZEPHLO_BENCH_DATA "/exiftool/nocharset.jpg"), paths.last());
        QFile::setPermissions(paths.last(), QFile::ReadOwner | QFile::WriteOwner);
    }
    std::printf(
        "%d JPEG files, %d ExifTool processes per run, best of %d rounds, ours and direct alternating\n",
        kFiles, Processors(), kRounds);

    double oursRead = 1e9, directRead = 1e9;
    for (int r = 0; r < kRounds; ++r) {
        oursRead = std::min(oursRead, Seconds([&] {
                                int keywords = 0;
                                QStringList parsed;
                                bool flag = false;
                                int orientation = -1;
                                for (const QString& row : ReadKeywordsCsv(paths)) {
                                    ParseCsvLine(row, flag, orientation, parsed);
                                    keywords += static_cast<int>(parsed.size());
                                }
                                if (keywords != 2 * kFiles)
                                    std::fprintf(stderr, "read %d keywords\n", keywords);
                            }));
        const std::vector<QStringList> lines = ReadCommandLines(paths, folder);
        directRead = std::min(directRead, Seconds([&] { RunDirect(lines); }));
    }
    Report("read keywords of 1,000 files", oursRead, directRead);

    TFileSet set;
    for (const QString& p : paths)
        set.Add(p);
    set.ClearFilter();
    set.SelectAll();
    double oursWrite = 1e9, directWrite = 1e9;
    const TKeywordWriteSettings settings{false, 2, folder};
    for (int r = 0; r < kRounds; ++r) {
        const QString ours = QStringLiteral("Ours%1").arg(r);
        oursWrite = std::min(oursWrite,
                             Seconds([&] { ChangeKeywordsInFiles(set, {ours}, koAddOverride, settings); }));
        const std::vector<QStringList> lines =
            WriteCommandLines(paths, QStringLiteral("Direct%1").arg(r), folder);
        directWrite = std::min(directWrite, Seconds([&] { RunDirect(lines); }));
    }
    Report("write one keyword to 1,000 files", oursWrite, directWrite);
    return 0;
}
