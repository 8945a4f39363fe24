// Making the 200 x 200 thumbnails of a folder of photographs on all cores, beside vipsthumbnail over the
// same files with the same number of threads, in the same run; then opening a folder of 10,000 files
// whose thumbnails are all cached.
//
// Usage: bench_thumbnails [--quick] [PHOTO_FOLDER]   (default: bench/photos of the source tree, filled by
// bench/jpeg/get-photos.sh). The folder's JPEG files are copied as often as needed to make at least
// 100 files. Needs vipsthumbnail (Debian libvips-tools) for the anchor. --quick measures method 1 against
// vips only.
#include "catalogue/FileInfo.h"
#include "catalogue/FileSet.h"
#include "thumbs/CreateThumbsThread.h"
#include "thumbs/ThumbLoadContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;

double Since(TClock::time_point start) {
    return std::chrono::duration<double>(TClock::now() - start).count();
}

int Workers() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The thumbnail phase of a load: one worker per processor, records dealt round-robin, run to the end.
// Returns the seconds from the listing of the size folder to the last worker's end.
double RunThumbnailPhase(const QStringList& paths, const QString& folderThumbs, int method, bool force,
                         int* made = nullptr) {
    std::vector<std::unique_ptr<TFileInfo>> records;
    std::vector<TFileInfo*> raw;
    for (const QString& p : paths) {
        records.push_back(std::make_unique<TFileInfo>(p));
        raw.push_back(records.back().get());
    }
    const auto start = TClock::now();
    const auto context = TThumbLoadContext::Make(folderThumbs, 200, 200, method);
    TCreateThumbsArr threads;
    for (auto& share : DealRoundRobin(raw, Workers())) {
        threads.push_back(std::make_unique<TCreateThumbsThread>());
        threads.back()->FileInfoList = std::move(share);
        threads.back()->ForceRecreateThumbs = force;
        threads.back()->Context = context;
    }
    for (auto& t : threads)
        t->Start();
    for (auto& t : threads)
        t->WaitFor();
    const double seconds = Since(start);
    if (made != nullptr) {
        *made = 0;
        for (TFileInfo* FI : raw)
            *made += QFile::exists(FI->BmpThumbFullName) ? 1 : 0;
    }
    return seconds;
}

// vipsthumbnail over the files: `processes` processes each given every processes-th file, each with
// `threads` vips threads. Returns the wall-clock seconds, or a negative value when it could not run.
double RunVips(const QStringList& paths, const QString& outFolder, int processes, int threads) {
    QDir().mkpath(outFolder);
    std::vector<std::unique_ptr<QProcess>> runs;
    const auto start = TClock::now();
    for (int p = 0; p < processes; ++p) {
        QStringList args{"-s", "200x200", "-o", outFolder + "/%s.jpg"};
        for (int i = p; i < paths.size(); i += processes)
            args << paths[i];
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VIPS_CONCURRENCY", QString::number(threads));
        process->setProcessEnvironment(env);
        process->setStandardErrorFile(QProcess::nullDevice()); // warnings about EXIF units
        process->start("vipsthumbnail", args);
        runs.push_back(std::move(process));
    }
    for (auto& process : runs)
        if (!process->waitForFinished(-1) || process->exitStatus() != QProcess::NormalExit ||
            process->exitCode() != 0)
            return -1;
    return Since(start);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool quick = args.removeAll(QStringLiteral("--quick")) > 0;
    const QString source = !args.isEmpty() ? args.first() : QStringLiteral(ZEPHLO_SOURCE_DIR "/bench/photos");
    const QStringList photos = QDir(source).entryList(QStringList{"*.jpg", "*.JPG"}, QDir::Files, QDir::Name);
    if (photos.isEmpty()) {
        std::fprintf(stderr, "No photographs in %s: run bench/jpeg/get-photos.sh first.\n",
                     qPrintable(source));
        return 1;
    }
    QTemporaryDir work;
    const QString folder = work.path() + "/photos/";
    QDir().mkpath(folder);
    QStringList paths;
    for (int copy = 0; paths.size() < 100; ++copy)
        for (const QString& name : photos) {
            const QString target = folder + QString("%1-%2").arg(copy, 3, 10, QChar('0')).arg(name);
            if (!QFile::copy(source + "/" + name, target))
                return 1;
            paths << target;
        }
    const int P = Workers();
    std::printf("%lld photographs (%lld distinct from %s), %d threads\n",
                static_cast<long long>(paths.size()), static_cast<long long>(photos.size()),
                qPrintable(source), P);

    // Warm the page cache so that neither side pays for the first read.
    for (const QString& p : paths) {
        QFile f(p);
        if (f.open(QIODevice::ReadOnly))
            f.readAll();
    }

    int made = 0;
    const double ours = RunThumbnailPhase(paths, work.path() + "/cache1/T200_200/", 1, false, &made);
    const double oursPerSecond = paths.size() / ours;
    std::printf("method 1 (ours):  %7.2f s  %7.1f thumbnails/s  (%d of %lld made)\n", ours, oursPerSecond,
                made, static_cast<long long>(paths.size()));

    // vips both ways: a process per thread, and one process with a thread pool of P; the faster is the
    // anchor.
    const double vipsProcesses = RunVips(paths, work.path() + "/vips1", P, 1);
    const double vipsPool = RunVips(paths, work.path() + "/vips2", 1, P);
    if (vipsProcesses < 0 || vipsPool < 0) {
        std::fprintf(stderr, "vipsthumbnail failed or is missing (Debian package libvips-tools)\n");
        return 1;
    }
    const double vips = std::min(vipsProcesses, vipsPool);
    const double vipsPerSecond = paths.size() / vips;
    std::printf("vipsthumbnail:    %7.2f s  %7.1f thumbnails/s  (%d processes: %.2f s, 1 process x %d "
                "threads: %.2f s)\n",
                vips, vipsPerSecond, P, vipsProcesses, P, vipsPool);
    std::printf("ratio ours / vips (throughput), method 1: %.2f   (goal 1.5)\n",
                oursPerSecond / vipsPerSecond);

    if (quick)
        return 0;
    for (int method = 2; method <= 3; ++method) {
        const double s =
            RunThumbnailPhase(paths, work.path() + QString("/cache%1/T200_200/").arg(method), method, false);
        std::printf("method %d (ours):  %7.2f s  %7.1f thumbnails/s  ratio ours / vips %.2f\n", method, s,
                    paths.size() / s, (paths.size() / s) / vipsPerSecond);
    }

    // A folder of 10,000 files whose thumbnails are all cached: the thumbnail phase only reads the size
    // folder once, then one small index file and one file status per record.
    const QString small = work.path() + "/small/";
    QDir().mkpath(small);
    QStringList smallPaths;
    const QString tiny = QStringLiteral(ZEPHLO_SOURCE_DIR "/tests/data/jpeg/s420.jpg");
    for (int i = 0; i < 10000; ++i) {
        smallPaths << small + QString("IMG_%1.jpg").arg(i, 5, 10, QChar('0'));
        if (!QFile::copy(tiny, smallPaths.last()))
            return 1;
    }
    const QString cache = work.path() + "/cache-small/T200_200/";
    const double fill = RunThumbnailPhase(smallPaths, cache, 1, false);
    const double cached = RunThumbnailPhase(smallPaths, cache, 1, false);
    // Anchor: the bare reads the lookup cannot avoid, one index file each, on one thread.
    const auto start = TClock::now();
    const QStringList indexFiles = QDir(cache).entryList(QStringList{"*.0000"}, QDir::Files);
    for (const QString& name : indexFiles) {
        QFile f(cache + name);
        if (f.open(QIODevice::ReadOnly))
            f.readAll();
    }
    const double bare = Since(start);
    std::printf("10,000 cached files: thumbnail phase %.3f s (goal at most 1 s; making them took %.2f s); "
                "reading the 10,000 index files alone on one thread %.3f s, ratio %.2f\n",
                cached, fill, bare, cached / bare);
    return 0;
}
