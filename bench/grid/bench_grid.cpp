// One full repaint of a 1920x1080 thumbnail grid of 200x200 cells.
// Ours keeps recently painted thumbnails in memory; the anchor reads every bitmap file again at
// every paint, as a grid without that cache does. Both run here, on the same files.
#include "catalogue/FileSet.h"
#include "settings/Settings.h"
#include "ui/ThumbGrid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

namespace {
// Average milliseconds per full repaint: repaint() paints at once, so the timer spans the whole
// paint. With dropCache the image cache is cleared before each paint, outside the timed span, so
// that every paint reads the bitmaps again.
double MillisecondsPerPaint(TThumbGrid& grid, int paints, bool dropCache) {
    QElapsedTimer timer;
    qint64 total = 0;
    for (int i = 0; i < paints; ++i) {
        if (dropCache)
            grid.ImageCache().Clear();
        timer.start();
        grid.viewport()->repaint();
        total += timer.nsecsElapsed();
    }
    return static_cast<double>(total) / paints / 1e6;
}
} // namespace

int main(int argc, char* argv[]) {
    // The offscreen platform lets the widget paint without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    OpenSettings(dir.path() + QStringLiteral("/"));
    TFileSet files;
    constexpr int kFiles = 200;
    for (int i = 0; i < kFiles; ++i) {
        const QString jpg = dir.path() + QStringLiteral("/img%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        // An empty JPEG is enough, because the grid draws each record's thumbnail from the BMP
        // named below.
        QFile(jpg).open(QIODevice::WriteOnly);
        TFileInfo* fi = files.Add(jpg);
        QImage thumb(200, 150, QImage::Format_RGB888);
        QPainter p(&thumb);
        // A hue per file spreads the colours: i = 13 gives 377 % 360 = 17.
        p.fillRect(thumb.rect(), QColor::fromHsv((i * 29) % 360, 180, 200));
        p.drawLine(0, 0, 199, 149);
        p.end();
        fi->BmpThumbFullName = dir.path() + QStringLiteral("/t%1.bmp").arg(i);
        thumb.save(fi->BmpThumbFullName, "BMP");
        fi->KeywordList =
            TZpStringList{QStringLiteral("sea"), QStringLiteral("boat"), QStringLiteral("sky %1").arg(i)};
    }
    files.ClearFilter();

    TThumbGrid grid;
    grid.SetFileSet(&files);
    grid.resize(1920, 1080);
    grid.show();
    // Lets the window's pending events run after show and before the grid is laid out.
    QCoreApplication::processEvents();
    grid.ArrangeGrid();
    const int visible = grid.ColCount() * grid.VisibleRowCount();

    // These first paints fill the cache so that the next figure measures a warm cache.
    MillisecondsPerPaint(grid, 3, false); // warm the cache
    const double ours = MillisecondsPerPaint(grid, 30, false);
    // Measured after ours, because clearing the cache would otherwise make ours start cold.
    const double anchor = MillisecondsPerPaint(grid, 30, true);
    std::printf("grid repaint 1920x1080, 200x200 cells (%d columns, about %d cells shown)\n", grid.ColCount(),
                visible);
    std::printf("  ours (thumbnails in memory): %7.2f ms\n", ours);
    std::printf("  anchor (bitmaps read per paint): %7.2f ms\n", anchor);
    std::printf("  ratio anchor/ours: %.2f (goal: ours at most 30 ms)\n", anchor / ours);
    return 0;
}
