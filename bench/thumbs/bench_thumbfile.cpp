// The thumbnail cache on disk and the preview's first picture, on the photographs of
// bench/jpeg/get-photos.sh (bench/photos/thumbs/).
//
// Bytes per thumbnail at the default size (200 x 200, method 3): the JPEG file of the cache now, beside the
// uncompressed bitmap of the older cache (the anchor), with the structural similarity of the two and the
// time to read one back. Preview: the first picture of the largest progressive photograph in a 1600 x 900
// box, from a cold file (evicted from the page cache first): the quick decoding shown first, the sharp
// decoding the preview made before, and vipsthumbnail -s 1600 of the same file as the anchor.
#include "imaging/ZpBitmap.h"
#include "support/Ssim.h"
#include "thumbs/PreviewImage.h"
#include "thumbs/ThumbFile.h"
#include "thumbs/Thumbnail.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Drops the file's pages from the page cache, so that the next read comes from the disk.
void Evict(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

} // namespace

int main() {
    const QString folder = QStringLiteral(ZEPHLO_SOURCE_DIR "/bench/photos/thumbs/");
    QStringList photos = QDir(folder).entryList({"*.jpg"}, QDir::Files, QDir::Name);
    if (photos.isEmpty()) {
        std::fprintf(stderr, "no photographs: run bench/jpeg/get-photos.sh first\n");
        return 1;
    }
    QTemporaryDir dir;
    qint64 bmpBytes = 0, jpgBytes = 0;
    double minSsim = 1, sumSsim = 0, bmpReadMs = 0, jpgReadMs = 0;
    int count = 0;
    QString largestProgressive;
    qint64 largest = 0;
    for (const QString& name : photos) {
        const QString photo = folder + name;
        if (name.endsWith("-progressive.jpg")) {
            if (QFileInfo(photo).size() > largest) {
                largest = QFileInfo(photo).size();
                largestProgressive = photo;
            }
            continue;
        }
        const QString bmp = dir.filePath("t.bmp"), jpg = dir.filePath("t.jpg");
        if (!CreateThumbnail(photo, bmp, 200, 200, 3) || !CreateThumbnail(photo, jpg, 200, 200, 3))
            continue;
        TZpBitmap exact, stored;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 20; ++i)
            LoadThumbFile(QFile::encodeName(bmp).toStdString(), exact);
        bmpReadMs += timer.nsecsElapsed() / 20e6;
        timer.restart();
        for (int i = 0; i < 20; ++i)
            LoadThumbFile(QFile::encodeName(jpg).toStdString(), stored);
        jpgReadMs += timer.nsecsElapsed() / 20e6;
        const double ssim = Ssim(exact, stored);
        minSsim = std::min(minSsim, ssim);
        sumSsim += ssim;
        bmpBytes += QFileInfo(bmp).size();
        jpgBytes += QFileInfo(jpg).size();
        ++count;
    }
    std::printf("Thumbnails at 200 x 200 (method 3) of %d photographs\n", count);
    std::printf("  bytes per thumbnail: JPEG q%d %.1f KB   bitmap (anchor) %.1f KB   ratio %.3f\n",
                ThumbJpegQuality, jpgBytes / 1024.0 / count, bmpBytes / 1024.0 / count,
                double(jpgBytes) / double(bmpBytes));
    std::printf("  SSIM of the stored pixels: mean %.4f, lowest %.4f\n", sumSsim / count, minSsim);
    std::printf("  read back one: JPEG (our decoder) %.3f ms   bitmap %.3f ms\n", jpgReadMs / count,
                bmpReadMs / count);

    if (largestProgressive.isEmpty())
        return 0;
    const QSize box(1600, 900);
    auto timeIt = [&](auto&& make) {
        double best = 1e9;
        for (int i = 0; i < 3; ++i) {
            Evict(largestProgressive);
            QElapsedTimer timer;
            timer.start();
            make();
            best = std::min(best, timer.nsecsElapsed() / 1e6);
        }
        return best;
    };
    const double quick = timeIt([&] {
        const auto d =
            DecodeJpegFileToFill(largestProgressive, box.width(), box.height(), TRotateAngle::rotNone);
        if (d)
            BuildPreviewImage(*d, box.width(), box.height(), TRotateAngle::rotNone);
    });
    const double sharp = timeIt([&] {
        const auto d =
            DecodeJpegFileForBox(largestProgressive, box.width(), box.height(), TRotateAngle::rotNone);
        if (d)
            BuildPreviewImage(*d, box.width(), box.height(), TRotateAngle::rotNone);
    });
    std::printf("Preview of %s (%lld bytes, progressive) in %d x %d, cold, best of 3\n",
                qPrintable(QFileInfo(largestProgressive).fileName()), largest, box.width(), box.height());
    std::printf("  first picture (quick decoding): %.0f ms\n", quick);
    std::printf("  sharp picture (as before):      %.0f ms\n", sharp);
    const QString vips = QStandardPaths::findExecutable("vipsthumbnail");
    if (!vips.isEmpty()) {
        const double anchor = timeIt([&] {
            QProcess::execute(vips, {largestProgressive, "-s", "1600", "-o", dir.filePath("v.jpg")});
        });
        std::printf("  vipsthumbnail -s 1600 (anchor): %.0f ms   ratio first/anchor %.2f\n", anchor,
                    quick / anchor);
    }
    return 0;
}
