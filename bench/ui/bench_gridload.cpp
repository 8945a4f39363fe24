// Opening a folder of 10,000 photos whose thumbnails are not cached, through the main window as the
// user does it (the path typed into the folder box, then Enter): the time until the grid has painted
// its first screenful of cells. Goal: at most 0.5 s. Beside it, measured in the same run: listing the
// folder with ls (the least any load can take) and the whole load to its end (thumbnails made and
// keywords read), which is what the grid stayed blank for while a load blocked the window.
//
// The photos are small JPEGs made once and kept in a folder between runs (the first argument, default
// /tmp/zephlo-bench-gridload); every round starts from an empty thumbnail cache.
//
// Usage: bench_gridload [folder] [photos] [--no-full]   (default 10000 photos)
#include "BenchWait.h"
#include "catalogue/FileSet.h"
#include "exiftool/ExifToolPath.h"
#include "service/FileSetService.h"
#include "settings/Settings.h"
#include "ui/MainWindow.h"
#include "ui/ThumbGrid.h"
#include "ui/WidgetUserInterface.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 3;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Makes the photos once; a finished folder carries a marker file.
bool EnsurePhotos(const QString& folder, int photos) {
    const QString marker = folder + QStringLiteral(".complete-%1").arg(photos);
    if (QFile::exists(marker))
        return true;
    QDir().mkpath(folder);
    std::printf("making %d photos in %s (once)...\n", photos, qPrintable(folder));
    std::fflush(stdout);
    for (int i = 0; i < photos; ++i) {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 37) % 360, 160, 80 + (i * 13) % 160));
        const QString path = folder + QStringLiteral("P%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        if (!image.save(path, "JPG", 85))
            return false;
    }
    QFile f(marker);
    return f.open(QIODevice::WriteOnly);
}

// Counts the paints of the grid that showed cells of the whole folder.
class TPaintWatch : public QObject {
public:
    TPaintWatch(TfmMain& window, int photos) : fWindow(window), fPhotos(photos) {}
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && fWindow.FileSet().CountFiltered() == fPhotos)
            ++Paints;
        return false;
    }

private:
    TfmMain& fWindow;
    int fPhotos;
};

void PressEnterOnFolder(TfmMain& window, const QString& folder) {
    window.edFolder->setText(folder);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(window.edFolder, &press);
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStringList args;
    bool full = true;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--no-full")
            full = false;
        else
            args << QString::fromLocal8Bit(argv[i]);
    }
    QString folder = args.value(0, QStringLiteral("/tmp/zephlo-bench-gridload"));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const int photos = std::max(100, args.value(1, QStringLiteral("10000")).toInt());
    QTemporaryDir tmp;
    QDir().mkpath(tmp.path() + QStringLiteral("/settings"));
    OpenSettings(tmp.path() + QStringLiteral("/settings"));
    QApplication app(argc, argv);
    TWidgetUserInterface ui;
    SetUserInterface(&ui);
    if (FindExifTool().isEmpty()) {
        std::fprintf(stderr, "exiftool not found\n");
        return 1;
    }
    if (!EnsurePhotos(folder, photos)) {
        std::fprintf(stderr, "could not make the photos\n");
        return 1;
    }

    // The anchor: listing the folder.
    double listing = 1e9;
    for (int r = 0; r < kRounds; ++r) {
        const auto start = Clock::now();
        QProcess ls;
        ls.setStandardOutputFile(QProcess::nullDevice());
        ls.start(QStringLiteral("ls"), {QStringLiteral("-1"), folder});
        ls.waitForFinished(-1);
        listing = std::min(listing, Since(start));
    }

    double firstPaint = 1e9;
    int cellsShown = 0;
    for (int r = 0; r < kRounds; ++r) {
        // An empty thumbnail cache for every round.
        const QString cache = tmp.path() + QStringLiteral("/cache%1").arg(r);
        QDir().mkpath(cache);
        Settings().SetUseSystemCacheFolder(false);
        Settings().SetFolderThumbsRootPlace(cache);
        TfmMain window;
        window.resize(1400, 1000);
        window.show();
        QCoreApplication::processEvents();
        TPaintWatch watch(window, photos);
        window.DrawGrid->viewport()->installEventFilter(&watch);
        TLoadObserver& observer = window.Service().LoadObserver;
        const std::function<void()> listed = observer.OnListed;
        Clock::time_point start;
        double seconds = -1;
        observer.OnListed = [&] {
            listed(); // the window lays the grid out and paints it
            seconds = Since(start);
            const auto [first, last] = window.DrawGrid->VisiblePositions();
            cellsShown = std::min(last, photos - 1) - first + 1;
        };
        start = Clock::now();
        PressEnterOnFolder(window, folder);
        // The folder is listed off the window's thread; the rest of the load is not what is timed here.
        AwaitCondition([&] { return seconds >= 0 || window.Service().CurrentLoad()->IsFinished(); });
        window.Service().StopLoad();
        AwaitJob(window.Service().CurrentLoad());
        if (seconds < 0 || watch.Paints == 0 || window.FileSet().CountAll() != photos) {
            std::fprintf(stderr, "the grid was not painted with %d photos\n", photos);
            return 1;
        }
        firstPaint = std::min(firstPaint, seconds);
        window.DrawGrid->viewport()->removeEventFilter(&watch);
    }

    double whole = -1;
    if (full) {
        const QString cache = tmp.path() + QStringLiteral("/cacheFull");
        QDir().mkpath(cache);
        Settings().SetFolderThumbsRootPlace(cache);
        TfmMain window;
        window.resize(1400, 1000);
        window.show();
        QCoreApplication::processEvents();
        const auto start = Clock::now();
        PressEnterOnFolder(window, folder);
        AwaitJob(window.Service().CurrentLoad());
        whole = Since(start);
    }

    std::printf("%d photos of 320 x 240, uncached; best of %d rounds\n", photos, kRounds);
    std::printf("  Enter to first painted screenful (%d cells): %8.3f s  goal <= 0.5 s: %s\n", cellsShown,
                firstPaint, firstPaint <= 0.5 ? "met" : "MISSED");
    std::printf("  anchor, ls of the folder:                   %8.3f s  ratio %.1f\n", listing,
                firstPaint / listing);
    if (whole >= 0)
        std::printf("  anchor, the whole load to its end:          %8.3f s  ratio %.4f\n", whole,
                    firstPaint / whole);
    return 0;
}
