// Photographs copied into the open folder by another program (cp, as a card copy), through the main
// window: the time from the start of the copy until every photo is listed in the grid, until every
// photo's keywords are read, and until every thumbnail is made; beside it the same cp alone into an empty
// folder that no program watches, and the longest the event loop did not answer meanwhile (a 10 ms
// timer). The photographs (1600 x 1200, IPTC keywords) are made once and kept in
// ~/.cache/zephlo-bench/livefolder/N.
//
// Usage: bench_livefolder [photos]   (default 2000)
// Last line, for scripts: cp C s; listed L s; read R s; pictured P s; late M ms
#include "BenchPhoto.h"
#include "BenchWait.h"
#include "catalogue/FileSet.h"
#include "exiftool/ExifToolPath.h"
#include "service/FileSetService.h"
#include "settings/Settings.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

bool EnsurePhotos(const QString& folder, int photos, const QString& exiftool) {
    QStringList paths;
    for (int i = 0; i < photos; ++i)
        paths << folder + QStringLiteral("C%1.jpg").arg(i, 6, 10, QLatin1Char('0'));
    return EnsureBenchPhotos(QStringLiteral(ZEPHLO_BENCH_SAMPLE), exiftool, folder, paths,
                             folder + QStringLiteral(".complete"));
}

// cp of every photo of source into target, started.
void StartCopy(QProcess& cp, const QString& source, const QString& target) {
    cp.setStandardInputFile(QProcess::nullDevice());
    cp.start(QStringLiteral("/bin/sh"),
             {QStringLiteral("-c"), QStringLiteral("exec cp \"$0\"/*.jpg \"$1\""), source, target});
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int photos = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 2000;
    QTemporaryDir tmp;
    UseScratchPlaces(tmp.path());
    QApplication app(argc, argv);
    const QString exiftool = FindExifTool();
    if (exiftool.isEmpty()) {
        std::fprintf(stderr, "exiftool not found\n");
        return 1;
    }
    const QString source =
        QDir::homePath() + QStringLiteral("/.cache/zephlo-bench/livefolder/%1/").arg(photos);
    if (!EnsurePhotos(source, photos, exiftool)) {
        std::fprintf(stderr, "could not make the photographs in %s\n", qPrintable(source));
        return 1;
    }

    // The anchor: the same copy into a folder nobody watches. The source is read once before, so that
    // both copies find it in the page cache.
    const QString plain = tmp.path() + QStringLiteral("/plain");
    QDir().mkpath(plain);
    {
        QProcess warm;
        StartCopy(warm, source, plain);
        warm.waitForFinished(-1);
        QDir(plain).removeRecursively();
        QDir().mkpath(plain);
    }
    QElapsedTimer clock;
    clock.start();
    {
        QProcess cp;
        StartCopy(cp, source, plain);
        cp.waitForFinished(-1);
    }
    const double cpAlone = clock.elapsed() / 1000.0;
    QDir(plain).removeRecursively();

    const QString open = tmp.path() + QStringLiteral("/open/");
    QDir().mkpath(open);
    TfmMain window;
    window.resize(1400, 1000);
    window.show();
    window.OpenFolder(open, false);
    AwaitJob(window.Service().CurrentLoad());
    QCoreApplication::processEvents();

    TFileSet& set = window.FileSet();
    TLatenessProbe probe;
    probe.Start();
    clock.start();
    QProcess cp;
    StartCopy(cp, source, open);
    double copied = -1, listed = -1, read = -1, pictured = -1;
    AwaitCondition([&] {
        const double now = clock.elapsed() / 1000.0;
        if (copied < 0 && cp.state() == QProcess::NotRunning)
            copied = now;
        if (set.CountAll() < photos)
            return false;
        if (listed < 0)
            listed = now;
        const auto all = set.FilesAll();
        if (read < 0 &&
            std::all_of(all.begin(), all.end(), [](const TFileInfo* FI) { return FI->KeywordsRead; }))
            read = now;
        if (pictured < 0 && !set.IsLoading() &&
            std::all_of(all.begin(), all.end(), [](const TFileInfo* FI) { return FI->ThumbReady.load(); }))
            pictured = now;
        return copied >= 0 && read >= 0 && pictured >= 0;
    });
    const double late = probe.Stop();
    int withKeywords = 0;
    for (const TFileInfo* FI : set.FilesAll())
        withKeywords += FI->KeywordList.IndexOf(QStringLiteral("Alpha")) >= 0 ? 1 : 0;

    std::printf("%d photographs of 1600 x 1200 (%lld bytes) copied by cp into the open folder\n", photos,
                static_cast<long long>(QFileInfo(source + QStringLiteral("C000000.jpg")).size()));
    std::printf("  cp alone into a folder nobody watches: %7.3f s\n"
                "  cp into the open folder:               %7.3f s\n"
                "  every photo listed:                    %7.3f s  ratio to cp alone %5.2f\n"
                "  every photo's keywords read:           %7.3f s  ratio to cp alone %5.2f  (%d of %d show "
                "theirs)\n"
                "  every thumbnail made:                  %7.3f s  ratio to cp alone %5.2f\n"
                "  event loop late at worst:              %7.1f ms\n",
                cpAlone, copied, listed, listed / cpAlone, read, read / cpAlone, withKeywords, photos,
                pictured, pictured / cpAlone, late);
    std::printf("cp %.3f s; listed %.3f s; read %.3f s; pictured %.3f s; late %.1f ms\n", cpAlone, listed,
                read, pictured, late);
    return 0;
}
