// What the thumbnail workers of one folder load share, read-only: the size folder with its listing, the
// box and the scaling method, all taken once when the load starts (nothing changes them during a load).
#pragma once

#include "thumbs/ThumbCache.h"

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
          Listing(folderThumbs) {}

    QString FolderThumbs; // ends with "/"
    int MaxWidth;
    int MaxHeight;
    int Method;
    TThumbCacheListing Listing;
};

// The context of a load made with the current settings: FolderThumbs, BMP_WIDTH, BMP_HEIGHT and
// CreateThumbsMethod.
std::shared_ptr<const TThumbLoadContext> CurrentThumbLoadContext();
