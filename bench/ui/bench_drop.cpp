// A keyword dropped from the keyword panel onto 2,000 selected photographs (1600 x 1200 pixels), through
// the main window as the user does it (a drop event on the grid), beside the one plain ExifTool command
// that makes the same edit on the same files (exiftool -keywords+=k -overwrite_original with every file
// name). The drop is timed from the event until the window has the files written and the grid updated.
// Goal: within 1.2 times the plain command.
//
// Usage: bench_drop [photos]   (default 2000)
#include "BenchCost.h"
#include "BenchPhoto.h"
#include "catalogue/FileSet.h"
#include "exiftool/ExifToolPath.h"
#include "settings/Settings.h"
#include "ui/MainWindow.h"
#include "ui/ThumbGrid.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

constexpr int kRounds = 5;

double Seconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Drop(TfmMain& window, const QString& keyword) {
    TThumbGrid* grid = window.DrawGrid;
    const QPoint at = grid->CellRect(grid->ColOfPosition(0), grid->RowOfPosition(0)).center();
    QMimeData data;
    data.setData(QStringLiteral("application/x-zephlo-keywords"), keyword.toUtf8());
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &drop);
    QCoreApplication::processEvents(); // the grid repaints
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int photos = argc > 1 ? std::max(17, QByteArray(argv[1]).toInt()) : 2000;
    QTemporaryDir tmp;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(tmp.path() + QStringLiteral("/cache")));
    QDir().mkpath(tmp.path() + QStringLiteral("/settings"));
    OpenSettings(tmp.path() + QStringLiteral("/settings"));
    // The same edit on both sides: the plain command writes IPTC alone (bench_xmp times the XMP side).
    Settings().SetWriteXmp(false);
    QApplication app(argc, argv);
    const QString exiftool = FindExifTool();
    if (exiftool.isEmpty()) {
        std::fprintf(stderr, "exiftool not found\n");
        return 1;
    }

    // The photographs: the program's sample picture enlarged, with two keywords, copied.
    const QString master = tmp.path() + QStringLiteral("/master.jpg");
    if (!MakeBenchPhoto(QStringLiteral(ZEPHLO_BENCH_SAMPLE), exiftool, master)) {
        std::fprintf(stderr, "could not make the photograph\n");
        return 1;
    }
    const QString folder = tmp.path() + QStringLiteral("/Photos/");
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 0; i < photos; ++i) {
        paths << folder + QStringLiteral("P%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        QFile::copy(master, paths.last());
        QFile::setPermissions(paths.last(), QFile::ReadOwner | QFile::WriteOwner);
    }

    TfmMain window;
    window.resize(1400, 1000);
    window.show();
    const double open = Seconds([&] { window.OpenFolder(folder, false); });
    std::printf("%d photographs of 1600 x 1200 (%lld bytes); folder opened (thumbnails made) in %.1f s\n"
                "best of %d rounds, the drop and the plain command alternating\n",
                photos, static_cast<long long>(QFile(master).size()), open, kRounds);
    std::fflush(stdout);

    TCost ours, plain;
    double reopen = 0;
    for (int r = 0; r < kRounds; ++r) {
        // The plain command changed the files: the folder is read again as the user would, untimed.
        if (r > 0)
            reopen = Seconds([&] { window.OpenFolder(folder, false); });
        window.FileSet().SelectAll();
        Measure(ours, [&] { Drop(window, QStringLiteral("Ours%1").arg(r)); });
        Measure(plain, [&] {
            QProcess p;
            p.setStandardInputFile(QProcess::nullDevice());
            p.start(exiftool,
                    QStringList{"-keywords+=Plain" + QString::number(r), "-overwrite_original"} + paths);
            p.waitForFinished(-1);
            p.readAllStandardOutput();
            p.readAllStandardError();
        });
    }
    const TFileInfo* last = window.FileSet().GetFilesAll(photos - 1);
    if (last->KeywordList.Count() != 2 * kRounds + 1)
        std::fprintf(stderr, "the last record shows %d keywords\n", last->KeywordList.Count());
    const double ratio = ours.Wall / plain.Wall;
    std::printf("drop one keyword onto %d selected photographs (folder read again in %.1f s between rounds)\n"
                "  wall:      drop %7.3f s  plain exiftool %7.3f s  ratio %5.3f  goal <= 1.2: %s\n"
                "  processor: drop %7.3f s  plain exiftool %7.3f s  ratio %5.3f\n",
                photos, reopen, ours.Wall, plain.Wall, ratio, ratio <= 1.2 ? "met" : "MISSED", ours.Cpu,
                plain.Cpu, ours.Cpu / plain.Cpu);
    return 0;
}
