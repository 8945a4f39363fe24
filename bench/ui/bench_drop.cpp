// A keyword dropped from the keyword panel onto every photograph of a folder (1600 x 1200 pixels, 2,000 by
// default; the goal is stated for 100,000), through the main window as the user does it (a drop event on
// the grid), beside the one plain ExifTool command that makes the same edit on the same files
// (exiftool -keywords+=k -overwrite_original over every file, named in an argument file). The drop is timed
// from the event until its write job has ended; meanwhile a 10 ms timer tells the longest the event loop
// did not answer, and the peak of the resident memory is set beside what the program held once the folder
// was loaded. Goals: the write within 1.0 times the plain command, the event loop never late by more than
// 50 ms, the memory peak within 1.5 times the loaded program's.
//
// The photographs are made once in FOLDER (default: a temporary folder, removed at the end) and kept there
// for the next run of the same count; each run drops keywords of its own, so that every drop writes.
//
// --places DIR keeps the caches and settings in DIR between runs instead of a temporary folder, and
// --no-anchor leaves the plain command out (the files stay as our drop left them, so the next run's open
// finds its thumbnails and keywords cached): for looking into the drop itself, run after run.
//
// Usage: bench_drop [photos] [FOLDER] [--rounds N] [--places DIR] [--no-anchor]
//        (default 2000 photos, 3 rounds)
#include "BenchCost.h"
#include "BenchPhoto.h"
#include "BenchWait.h"
#include "catalogue/FileSet.h"
#include "exiftool/ExifToolPath.h"
#include "service/FileSetService.h"
#include "settings/Settings.h"
#include "ui/MainWindow.h"
#include "ui/ThumbGrid.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

double Seconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The drop's write job: the one write of the service that has not ended (a job never ends inside the
// call that started it).
TServiceJob* RunningWrite(TfmMain& window) {
    for (QObject* child : window.Service().children())
        if (auto* job = qobject_cast<TServiceJob*>(child);
            job && job->Kind() == TServiceJob::TKind::Write && !job->IsFinished())
            return job;
    return nullptr;
}

// Drops the keyword on the grid and returns the write job it started.
TServiceJob* Drop(TfmMain& window, const QString& keyword) {
    TThumbGrid* grid = window.DrawGrid;
    const QPoint at = grid->CellRect(grid->ColOfPosition(0), grid->RowOfPosition(0)).center();
    QMimeData data;
    data.setData(QStringLiteral("application/x-zephlo-keywords"), keyword.toUtf8());
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &drop);
    return RunningWrite(window);
}

void OpenAndWait(TfmMain& window, const QString& folder) {
    window.OpenFolder(folder, false);
    AwaitJob(window.Service().CurrentLoad());
    QCoreApplication::processEvents();
}

// Makes the photographs once: the sample picture enlarged with two keywords, copied.
bool EnsurePhotos(const QString& folder, int photos, const QString& exiftool, QStringList& paths) {
    for (int i = 0; i < photos; ++i)
        paths << folder + QStringLiteral("P%1.jpg").arg(i, 6, 10, QLatin1Char('0'));
    return EnsureBenchPhotos(QStringLiteral(ZEPHLO_BENCH_SAMPLE), exiftool, folder, paths,
                             folder + QStringLiteral(".complete-%1").arg(photos));
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int photos = 2000;
    int rounds = 3;
    QString folder;
    QString places;
    bool anchor = true;
    bool countGiven = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, QByteArray(argv[++i]).toInt());
        else if (arg == "--places" && i + 1 < argc)
            places = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--no-anchor")
            anchor = false;
        else if (!countGiven && !arg.isEmpty() && std::all_of(arg.begin(), arg.end(), ::isdigit)) {
            photos = std::max(17, arg.toInt());
            countGiven = true;
        } else
            folder = QString::fromLocal8Bit(arg);
    }
    QTemporaryDir tmp;
    const bool ownFolder = folder.isEmpty();
    folder = TFileSetService::ListingFolder(ownFolder ? tmp.path() + QStringLiteral("/Photos") : folder);
    UseScratchPlaces(places.isEmpty() ? tmp.path() : places);
    // The same edit on both sides: the plain command writes IPTC alone (bench_xmp times the XMP side).
    Settings().SetWriteXmp(false);
    QApplication app(argc, argv);
    const QString exiftool = FindExifTool();
    if (exiftool.isEmpty()) {
        std::fprintf(stderr, "exiftool not found\n");
        return 1;
    }
    QStringList paths;
    if (!EnsurePhotos(folder, photos, exiftool, paths)) {
        std::fprintf(stderr, "could not make the photographs in %s\n", qPrintable(folder));
        return 1;
    }
    const QString argumentFile = tmp.path() + QStringLiteral("/files.args");
    {
        QFile f(argumentFile);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QTextStream out(&f);
        for (const QString& path : paths)
            out << path << '\n';
    }
    // Keywords of this run only: a keyword the files already hold would write nothing.
    const QString run = QString::number(QDateTime::currentSecsSinceEpoch(), 36);

    TfmMain window;
    window.resize(1400, 1000);
    window.show();
    const double open = Seconds([&] { OpenAndWait(window, folder); });
    std::printf("%d photographs of 1600 x 1200 (%lld bytes); folder opened (thumbnails made) in %.1f s\n"
                "best of %d rounds, the drop and the plain command alternating\n",
                photos, static_cast<long long>(QFile(paths.first()).size()), open, rounds);
    std::fflush(stdout);

    TCost ours, plain;
    double reopen = 0, late = 0, peakRatio = 0;
    long long loadedKb = 0, peakKb = 0;
    QStringList dropped;
    for (int r = 0; r < rounds; ++r) {
        // The plain command changed the files: the folder is read again as the user would, untimed.
        if (r > 0)
            reopen = Seconds([&] { OpenAndWait(window, folder); });
        window.FileSet().SelectAll();
        const long long loaded = ProcStatusKb("VmRSS");
        ResetMemoryPeak();
        TLatenessProbe probe;
        dropped << QStringLiteral("Ours%1r%2").arg(run).arg(r);
        Measure(ours, [&] {
            probe.Start();
            TServiceJob* job = Drop(window, dropped.last());
            if (!job)
                std::fprintf(stderr, "the drop started no write\n");
            AwaitJob(job);
        });
        late = std::max(late, probe.Stop());
        const long long peak = ProcStatusKb("VmHWM");
        if (loaded > 0 && static_cast<double>(peak) / static_cast<double>(loaded) > peakRatio) {
            peakRatio = static_cast<double>(peak) / static_cast<double>(loaded);
            loadedKb = loaded;
            peakKb = peak;
        }
        QCoreApplication::processEvents(); // the grid repaints
        if (!anchor)
            continue;
        Measure(plain, [&] {
            QProcess p;
            p.setStandardInputFile(QProcess::nullDevice());
            p.setStandardOutputFile(QProcess::nullDevice());
            p.setStandardErrorFile(QProcess::nullDevice());
            p.start(exiftool, {QStringLiteral("-keywords+=Plain%1r%2").arg(run).arg(r),
                               QStringLiteral("-overwrite_original"), QStringLiteral("-@"), argumentFile});
            p.waitForFinished(-1);
        });
    }
    const TFileInfo* last = window.FileSet().GetFilesAll(photos - 1);
    for (const QString& k : dropped)
        if (last->KeywordList.IndexOf(k) < 0)
            std::fprintf(stderr, "the last record does not show %s\n", qPrintable(k));
    const double ratio = anchor ? ours.Wall / plain.Wall : 0;
    const auto goal = [](bool met) { return met ? "met" : "MISSED"; };
    std::printf("drop one keyword onto %d selected photographs (folder read again in %.1f s between rounds)\n"
                "  wall:      drop %7.3f s  plain exiftool %7.3f s  ratio %5.3f  goal <= 1.0: %s\n"
                "  processor: drop %7.3f s  plain exiftool %7.3f s  ratio %5.3f\n"
                "  event loop late at worst during the write: %.1f ms  goal <= 50 ms: %s\n"
                "  memory: loaded %lld kB, peak during the write %lld kB  ratio %5.3f  goal <= 1.5: %s\n",
                photos, reopen, ours.Wall, plain.Wall, ratio, goal(anchor && ratio <= 1.0), ours.Cpu,
                plain.Cpu, ours.Cpu / plain.Cpu, late, goal(late <= 50), loadedKb, peakKb, peakRatio,
                goal(peakRatio <= 1.5));
    if (!ownFolder)
        std::printf("  the photographs stay in %s for the next run\n", qPrintable(folder));
    return 0;
}
