// Keeping the cache root small: the thumbnails and keyword caches of folders that are gone or have not
// been opened for a long time are removed, and the user can empty the cache from the Options dialog.
//
// A thumbnail belongs to the photo its index entry names (in its folder's index, or in an index file of
// the older cache, one per photo); it is removed with its entry when the photo's folder no longer exists,
// or when the picture has been neither made nor read (shown) for MaxAge.
// A keyword cache belongs to the folder load it records; it goes when the folder no longer exists, or when
// it has been neither written nor read for MaxAge. Access times are what the file system keeps (Linux
// updates them at least daily by default); on a file system mounted without them the modification time
// alone decides, which only makes a cache go sooner, never a photo.
//
// Only the files of the cache's own kinds are touched: the size folders' index files and pictures, and
// KEYWORDS/*.kwc. ExifTool's argument files and anything else in the root stay.
#pragma once

#include <QString>

#include <chrono>

struct TCacheCleanup {
    int ThumbnailsRemoved = 0;
    int KeywordCachesRemoved = 0;
    qint64 BytesFreed = 0;
};

constexpr std::chrono::hours CacheMaxAge{24 * 180};

// Removes what is stale under Root (FolderThumbsRoot, ending with "/") as of Now. Safe to run on a thread
// of its own while no folder load uses the cache.
TCacheCleanup PruneCache(const QString& Root, std::chrono::system_clock::time_point Now,
                         std::chrono::system_clock::duration MaxAge = CacheMaxAge);

// Removes every thumbnail and keyword cache under Root (the Options dialog's "Clear cache"); the folders
// stay. Photos open in the main window show their pictures until the next load makes them again.
TCacheCleanup ClearCache(const QString& Root);
