// Reading and writing the keywords of 1,000 JPEG files through our ExifTool bridge, beside the same
// ExifTool command lines run directly (QProcess, same argument files, same number of processes).
//
// The anchor is ExifTool itself: what we add on top (argument files, spawning, draining both pipes,
// splitting and parsing the CSV rows, the write checks) should cost at most 5 % of throughput, so the
// ratio ours/direct throughput (anchor time / our time) should be at least 0.95.
//
// Then the edit users make most: one keyword added to 2,000 photographs of 1600 x 1200 pixels, through
// the file set's service (the change check, the plan, the runs, the write check, the ledger), beside the
// one plain ExifTool command a user would type for it (exiftool -keywords+=k -overwrite_original with
// every file name). Goal: ours within 1.2 times its time.
#include "BenchCost.h"
#include "BenchPhoto.h"
#include "BenchWait.h"
#include "catalogue/CatalogueTypes.h"
#include "catalogue/FileSet.h"
#include "exiftool/ArgumentFile.h"
#include "exiftool/ExifToolPath.h"
#include "exiftool/ReadKeywords.h"
#include "exiftool/WriteKeywords.h"
#include "service/FileSetService.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kFiles = 1000;
constexpr int kRounds = 5;

// Throughput ratio ours/direct = direct time / our time. On a shared, busy machine wall time swings
// with the load; processor time (ours with its children against the direct runs with theirs) does not.
void Report(const char* what, const TCost& ours, const TCost& direct) {
    const double wall = direct.Wall / ours.Wall;
    const double cpu = direct.Cpu / ours.Cpu;
    std::printf("%s\n  wall:      ours %7.3f s  direct %7.3f s  ratio %5.3f\n"
                "  processor: ours %7.3f s  direct %7.3f s  ratio %5.3f  goal >= 0.95: %s\n",
                what, ours.Wall, direct.Wall, wall, ours.Cpu, direct.Cpu, cpu,
                cpu >= 0.95 ? "met" : "MISSED");
    std::fflush(stdout);
}

// Runs the command lines in parallel, each QProcess started and drained on a thread of its own (one
// thread waiting on several processes would leave the others blocked on full pipes); returns the bytes
// of standard output, as a caller would use them.
qsizetype RunDirect(const std::vector<QStringList>& commandLines) {
    std::vector<qsizetype> bytes(commandLines.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < commandLines.size(); ++i)
        threads.emplace_back([&, i] {
            QProcess p;
            p.setStandardInputFile(QProcess::nullDevice());
            p.start(commandLines[i].first(), commandLines[i].mid(1));
            p.waitForFinished(-1);
            bytes[i] = p.readAllStandardOutput().size();
            p.readAllStandardError();
        });
    for (std::thread& t : threads)
        t.join();
    qsizetype total = 0;
    for (qsizetype b : bytes)
        total += b;
    return total;
}

int Processors() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The exiftool program, found at the start.
QString gExifTool;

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
        lines.push_back(ReadCommandLine(file, gExifTool));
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
        lines.push_back(WriteCommandLine(gExifTool, file));
    }
    return lines;
}

constexpr int kPhotos = 2000;
constexpr int kPhotoRounds = 3;

void BenchAddToPhotos(const QString& root) {
    const QString master = root + QStringLiteral("/master.jpg");
    if (!MakeBenchPhoto(QStringLiteral(ZEPHLO_BENCH_SAMPLE), gExifTool, master)) {
        std::fprintf(stderr, "could not make the photograph\n");
        return;
    }
    QStringList photos;
    for (int i = 0; i < kPhotos; ++i) {
        photos << root + QStringLiteral("/photos/P%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        QFile::copy(master, photos.last());
        QFile::setPermissions(photos.last(), QFile::ReadOwner | QFile::WriteOwner);
    }
    std::printf("\n%d photographs of %lld bytes, best of %d rounds, ours and plain alternating\n", kPhotos,
                static_cast<long long>(QFile(master).size()), kPhotoRounds);
    std::fflush(stdout);

    TFileSetService service(gExifTool);
    TFileSet& set = service.FileSet();
    for (const QString& p : photos)
        set.Add(p);
    set.ClearFilter();
    set.SelectAll();
    const TKeywordWriteSettings settings{false, 2, ArgumentFileFolder()};
    TCost ours, plain;
    for (int r = 0; r < kPhotoRounds; ++r) {
        // The plain command changed the files: read them as a folder load does, outside the timing, so
        // that ours measures the usual case, files as they were read.
        AwaitJob(service.PopulateKeywords());
        const QString k = QStringLiteral("Ours%1").arg(r);
        Measure(ours, [&] {
            AwaitJob(service.ChangeKeywordsInFiles({k}, TKeywordOperation::koAddAppend, settings));
        });
        const QStringList command =
            QStringList{gExifTool, "-keywords+=Plain" + QString::number(r), "-overwrite_original"} + photos;
        Measure(plain, [&] { RunDirect({command}); });
    }
    if (set.GetFilesAll(kPhotos - 1)->KeywordList.Count() != 2 * kPhotoRounds + 1)
        std::fprintf(stderr, "the records do not show the keywords\n");
    const double ratio = ours.Wall / plain.Wall;
    std::printf("add one keyword to 2,000 photographs\n"
                "  wall:      ours %7.3f s  plain exiftool %7.3f s  ratio %5.3f  goal <= 1.2: %s\n"
                "  processor: ours %7.3f s  plain exiftool %7.3f s  ratio %5.3f\n",
                ours.Wall, plain.Wall, ratio, ratio <= 1.2 ? "met" : "MISSED", ours.Cpu, plain.Cpu,
                ours.Cpu / plain.Cpu);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    gExifTool = FindExifTool();
    if (gExifTool.isEmpty()) {
        std::fprintf(stderr, "exiftool not found\n");
        return 1;
    }
    QTemporaryDir tmp;
    Settings().SetUseSystemCacheFolder(false);
    Settings().SetFolderThumbsRootPlace(tmp.path() + QStringLiteral("/cache"));
    if (argc > 1 && QByteArray(argv[1]) == "photos") { // the photograph figure alone
        QDir().mkpath(tmp.path() + QStringLiteral("/photos"));
        BenchAddToPhotos(tmp.path());
        return 0;
    }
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

    TCost oursRead, directRead;
    for (int r = 0; r < kRounds; ++r) {
        Measure(oursRead, [&] {
            int keywords = 0;
            for (const TFileKeywords& file : ReadFileKeywords(gExifTool, paths))
                keywords += static_cast<int>(file.Keywords.size());
            if (keywords != 2 * kFiles)
                std::fprintf(stderr, "read %d keywords\n", keywords);
        });
        const std::vector<QStringList> lines = ReadCommandLines(paths, folder);
        Measure(directRead, [&] { RunDirect(lines); });
    }
    Report("read keywords of 1,000 files", oursRead, directRead);

    TFileSetService service(gExifTool);
    TFileSet& set = service.FileSet();
    for (const QString& p : paths)
        set.Add(p);
    set.ClearFilter();
    set.SelectAll();
    TCost oursWrite, directWrite;
    const TKeywordWriteSettings settings{false, 2, folder};
    for (int r = 0; r < kRounds; ++r) {
        const QString ours = QStringLiteral("Ours%1").arg(r);
        Measure(oursWrite, [&] {
            AwaitJob(service.ChangeKeywordsInFiles({ours}, TKeywordOperation::koAddOverride, settings));
        });
        const std::vector<QStringList> lines =
            WriteCommandLines(paths, QStringLiteral("Direct%1").arg(r), folder);
        Measure(directWrite, [&] { RunDirect(lines); });
    }
    Report("write one keyword to 1,000 files", oursWrite, directWrite);

    QDir().mkpath(tmp.path() + QStringLiteral("/photos"));
    BenchAddToPhotos(tmp.path());
    return 0;
}
