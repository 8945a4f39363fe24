#include "ui/ThumbImageCache.h"

#include "imaging/ZpBitmap.h"
#include "thumbs/ThumbFile.h"

#include <QFile>
#include <QTransform>

namespace {

// The thumbnail file (a JPEG, or a bitmap of the older cache) as an image; null when it cannot be read.
QImage LoadThumbImage(const QString& path) {
    TZpBitmap bitmap;
    if (!LoadThumbFile(QFile::encodeName(path).toStdString(), bitmap) || bitmap.IsEmpty())
        return {};
    const QImage::Format format = bitmap.BitsPerPixel == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888;
    // The view does not own the pixels: copy() makes the image its own before the bitmap goes.
    return QImage(bitmap.Pixels.data(), bitmap.Width, bitmap.Height, bitmap.Stride(), format).copy();
}

} // namespace

QImage TThumbImageCache::Get(const QString& path, int quarterTurns) {
    const TKey key{path, quarterTurns & 3};
    auto found = fIndex.find(key);
    if (found != fIndex.end()) {
        fOrder.splice(fOrder.begin(), fOrder, found.value());
        return fOrder.front().Image;
    }
    QImage image = LoadThumbImage(path);
    if (image.isNull())
        return {};
    if (key.Turns != 0)
        image = image.transformed(QTransform().rotate(90.0 * key.Turns));
    // Painting a premultiplied 32-bit image is the fast path of the raster engine.
    image = image.convertToFormat(QImage::Format_RGB32);
    fOrder.push_front(TEntry{key, image});
    fIndex.insert(key, fOrder.begin());
    fBytes += image.sizeInBytes();
    while (fBytes > fMaxBytes && fOrder.size() > 1) {
        fBytes -= fOrder.back().Image.sizeInBytes();
        fIndex.remove(fOrder.back().Key);
        fOrder.pop_back();
    }
    return image;
}

void TThumbImageCache::Clear() {
    fOrder.clear();
    fIndex.clear();
    fBytes = 0;
}

void TThumbImageCache::Forget(const QString& path) {
    for (int turns = 0; turns < 4; ++turns) {
        const auto found = fIndex.find(TKey{path, turns});
        if (found == fIndex.end())
            continue;
        fBytes -= found.value()->Image.sizeInBytes();
        fOrder.erase(found.value());
        fIndex.erase(found);
    }
}
