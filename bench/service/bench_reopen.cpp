// Opening a folder of 10,000 small photos again, to the full grid with keywords: every thumbnail is in the
// thumbnail cache and every file's keywords in the keyword cache (ours), beside the same load with the
// keyword cache file removed first, so that ExifTool reads every file as it did before the cache
// (anchor). Both run through the file set's service with the user interface that does nothing, alternating,
// best of the rounds. Goal: ours at most 1 s.
//
// Arguments: the number of rounds (3), the work folder (bench-work/reopen in the build folder). The photos
// are made once and kept in the work folder: one small JPEG copied 10,000 times, its keywords written by one
// ExifTool run in 20 groups of differing keywords, a quarter of them turned (orientation 6).
#include "BenchWait.h"
#include "catalogue/FileSet.h"
#include "exiftool/ArgumentFile.h"
#include "exiftool/ExifToolPath.h"
#include "service/FileSetService.h"
#include "service/KeywordCache.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

constexpr int kPhotos = 10000;
constexpr int kGroups = 20;

QString PhotoName(const QString& folder, int i) {
    return folder + QStringLiteral("P%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
}

QStringList GroupKeywords(int g) {
    QStringList keywords;
    for (int k = 0; k < g % 6; ++k)
        keywords << QStringLiteral("Keyword %1-%2").arg(g).arg(k);
    if (g % 5 == 1)
        keywords << QStringLiteral("Café %1").arg(g);
    return keywords;
}

// Makes the photo folder unless a finished one is there.
bool MakePhotos(const QString& exiftool, const QString& folder) {
    const QString done = folder + QStringLiteral(".complete");
    if (QFile::exists(done))
        return true;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    std::printf("making %d photos in %s (once)...\n", kPhotos, qPrintable(folder));
    std::fflush(stdout);
    const QString master = folder + QStringLiteral(".master.jpeg.tmp");
    QImage image(QStringLiteral(ZEPHLO_BENCH_SAMPLE));
    if (image.isNull() ||
        !image.scaled(240, 180, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(master, "JPEG", 85))
        return false;
    QStringList lines;
    QList<QStringList> groups(kGroups);
    for (int i = 0; i < kPhotos; ++i) {
        if (!QFile::copy(master, PhotoName(folder, i)))
            return false;
        groups[i % kGroups] << PhotoName(folder, i);
    }
    for (int g = 0; g < kGroups; ++g) {
        for (const QString& k : GroupKeywords(g))
            lines << QStringLiteral("-keywords=") + k;
        if (g % 4 == 1)
            lines << QStringLiteral("-Orientation#=6");
        if (GroupKeywords(g).isEmpty() && g % 4 != 1)
            continue; // these stay as copied
        lines << groups[g] << QStringLiteral("-execute");
    }
    const QString argumentFile = folder + QStringLiteral(".args.tmp");
    if (!WriteArgumentFile(argumentFile, lines))
        return false;
    QProcess p;
    p.start(exiftool,
            {QStringLiteral("-@"), argumentFile, QStringLiteral("-common_args"), QStringLiteral("-q"),
             QStringLiteral("-overwrite_original"), QStringLiteral("-charset"), QStringLiteral("IPTC=utf8")});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s\n", p.readAllStandardError().constData());
        return false;
    }
    QFile::remove(argumentFile);
    QFile::remove(master);
    QFile f(done);
    return f.open(QIODevice::WriteOnly);
}

double Seconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What the grid shows of the records: every keyword, turn and thumbnail, as one hash.
QByteArray Shown(const TFileSet& set, int* keywords, int* thumbs) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    *keywords = 0;
    *thumbs = 0;
    for (const TFileInfo* FI : set.FilesAll()) {
        hash.addData(FI->JpgFullName.toUtf8());
        for (const QString& k : FI->FileKeywords)
            hash.addData(k.toUtf8() + '\n');
        hash.addData(QByteArray::number(static_cast<int>(FI->RotateAngle)));
        *keywords += static_cast<int>(FI->FileKeywords.size());
        *thumbs += !FI->BmpThumbFullName.isEmpty() && FI->ThumbFault.isEmpty() ? 1 : 0;
    }
    return hash.result();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QString exiftool = FindExifTool();
    if (exiftool.isEmpty()) {
        std::fprintf(stderr, "exiftool not found\n");
        return 1;
    }
    // bench_reopen [rounds [work folder]]
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const QString work = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(ZEPHLO_BENCH_WORK);
    const QString folder = QDir(work).absolutePath() + QStringLiteral("/photos-10000/");
    if (!MakePhotos(exiftool, folder)) {
        std::fprintf(stderr, "could not make the photos\n");
        return 1;
    }
    Settings().SetUseSystemCacheFolder(false);
    Settings().SetFolderThumbsRootPlace(QDir(work).absolutePath() + QStringLiteral("/cache"));

    TFileSetService service(exiftool);
    TFileSet& set = service.FileSet();
    // Thumbnails and keywords made and read when missing: what the first open of the folder leaves.
    const double first = Seconds([&] { AwaitJob(service.LoadJpgFilesFromFolder(folder, false, false)); });
    int keywords = 0, thumbs = 0;
    const QByteArray shown = Shown(set, &keywords, &thumbs);
    std::printf(
        "%d photos, %d keywords, %d thumbnails; first open of this run (makes what is missing) %.3f s\n",
        set.CountAll(), keywords, thumbs, first);
    if (set.CountAll() != kPhotos || thumbs != kPhotos) {
        std::fprintf(stderr, "the load did not show every photo with its thumbnail\n");
        return 1;
    }

    const QString cacheFile = TKeywordCache::FileOf({folder, false});
    double ours = 1e9, anchor = 1e9;
    double oursKeywords = 1e9, anchorKeywords = 1e9;
    bool same = true;
    for (int r = 0; r < rounds; ++r) {
        ours =
            std::min(ours, Seconds([&] { AwaitJob(service.LoadJpgFilesFromFolder(folder, false, false)); }));
        int k = 0, t = 0;
        same = same && Shown(set, &k, &t) == shown;
        // The keyword phase alone, as the load runs it.
        oursKeywords = std::min(oursKeywords, Seconds([&] { AwaitJob(service.PopulateKeywords(true)); }));

        QFile::remove(cacheFile);
        anchor = std::min(anchor,
                          Seconds([&] { AwaitJob(service.LoadJpgFilesFromFolder(folder, false, false)); }));
        same = same && Shown(set, &k, &t) == shown;
        anchorKeywords =
            std::min(anchorKeywords, Seconds([&] { AwaitJob(service.PopulateKeywords(false)); }));
    }
    std::printf(
        "open again, to the full grid with keywords (best of %d):\n"
        "  whole load:    ours %7.3f s  keywords read by ExifTool %7.3f s  ratio %6.1f  goal ours <= 1 s: "
        "%s\n"
        "  keyword phase: ours %7.3f s  ExifTool %7.3f s  ratio %6.1f\n"
        "  both loads show the same keywords, turns and thumbnails: %s\n",
        rounds, ours, anchor, anchor / ours, ours <= 1.0 ? "met" : "MISSED", oursKeywords, anchorKeywords,
        anchorKeywords / oursKeywords, same ? "yes" : "NO");
    return same ? 0 : 1;
}
