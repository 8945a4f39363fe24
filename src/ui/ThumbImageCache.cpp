#include "ui/ThumbImageCache.h"

#include <QTransform>

QImage TThumbImageCache::Get(const QString& path, int quarterTurns) {
    const TKey key{path, quarterTurns & 3};
    auto found = fIndex.find(key);
    if (found != fIndex.end()) {
        fOrder.splice(fOrder.begin(), fOrder, found.value());
        return fOrder.front().Image;
    }
    QImage image;
    if (!image.load(path, "BMP"))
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
