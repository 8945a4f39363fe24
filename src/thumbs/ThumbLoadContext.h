// What the thumbnail workers of one folder load share: the size folder, the box and the scaling method,
// all taken once when the load starts (nothing changes them during a load), and the folder indexes the
// workers look up and fill.
#pragma once

#include "thumbs/ThumbCache.h"

#include <QSize>
#include <QString>

#include <memory>

struct TThumbLoadContext {
    // Makes the size folder when it is missing (for example a size typed into the settings file by hand,
    // which has no folder among the standard ones), then reads its listing.
    static std::shared_ptr<const TThumbLoadContext> Make(const QString& folderThumbs, int maxWidth,
                                                         int maxHeight, int method) {
        EnsureThumbFolder(folderThumbs);
        return std::make_shared<const TThumbLoadContext>(folderThumbs, maxWidth, maxHeight, method);
    }

    TThumbLoadContext(const QString& folderThumbs, int maxWidth, int maxHeight, int method)
        : FolderThumbs(folderThumbs), MaxWidth(maxWidth), MaxHeight(maxHeight), Method(method),
          Indexes(std::make_unique<TThumbIndexStore>(folderThumbs)) {}

    // Writes the folder indexes the load changed; the load calls it once its workers have ended (and the
    // store does on its end if nobody did).
    bool SaveIndexes() const { return Indexes->Save(); }

    QString FolderThumbs; // ends with "/"
    int MaxWidth;
    int MaxHeight;
    int Method;
    // Shared by the workers, which look up and record through it from any thread.
    std::unique_ptr<TThumbIndexStore> Indexes;
};

// The context of a load made with the current settings: FolderThumbs, BMP_WIDTH, BMP_HEIGHT and
// CreateThumbsMethod. On a screen of PixelRatio device pixels to a cell pixel the thumbnails are made at
// the device pixels the box covers, in the size folder of that many pixels (a 200 x 200 cell at ratio 2
// shares T400_400 with 400 x 400 cells at ratio 1: the pictures are the same).
std::shared_ptr<const TThumbLoadContext> CurrentThumbLoadContext(double PixelRatio = 1.0);

// The box of the thumbnails of a cell box at PixelRatio, in device pixels (never smaller than the box).
QSize ThumbDeviceBox(int Width, int Height, double PixelRatio);
