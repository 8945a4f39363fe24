// The on-disk thumbnail cache: one folder per thumbnail size holding BMP files named by GUIDs and small
// index files that tie a JPEG path to its bitmap.
//
// An index file is named after the JPEG's base name (its file name without the last extension) with a
// four-digit suffix, IMG_0001.0000 to IMG_0001.9998, and holds lines ended by CR LF: the JPEG's full
// path exactly as the file record has it (UTF-8), the bitmap's file name, and the JPEG's size and
// modification time when the thumbnail was made ("<bytes> <nanoseconds since the epoch>"). Several index
// files may share a base name (equal names in different folders, stale entries); the first line decides
// whom an index file belongs to, and the first index file of a JPEG whose bitmap exists wins.
//
// A JPEG whose size or modification time differs from the recorded ones (edited, or replaced by another
// file of the same name, even an older one) gets its thumbnail made again. An index file of two lines,
// written before the photo was recorded, is taken as valid and upgraded with the photo's present values.
//
// Linux has no wildcard directory search, so a load reads the size folder once (TThumbCacheListing,
// shared read-only by the workers) instead of searching it for every file. Each worker keeps its own
// TThumbCacheSession, which knows which listed index files it deleted itself.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Creates, with missing parents, the size folder FolderThumbsRoot + "T<w>_<h>/" of every standard
// thumbnail size (T50_50 to T800_800). False when one of them could not be made.
bool CreateThumbFolders();

// Creates a folder and its missing parents, private to the user (the folders made, not those that were
// there); false when it does not exist afterwards.
bool EnsureThumbFolder(const QString& FolderThumbs);

// The index files of one size folder, grouped by base name, as they were when it was read.
class TThumbCacheListing {
public:
    // FolderThumbs ends with "/". A folder that cannot be read gives an empty listing.
    explicit TThumbCacheListing(const QString& FolderThumbs);

    const QString& Folder() const { return fFolder; }
    // The folder as the file system names it (bytes, with the trailing "/").
    const std::string& FolderBytes() const { return fFolderBytes; }
    // The suffixes of the index files Base.NNNN, ascending; null when there are none.
    const std::vector<int>* Suffixes(const std::string& Base) const;
    int IndexFileCount() const { return fCount; }

private:
    QString fFolder;
    std::string fFolderBytes;
    std::unordered_map<std::string, std::vector<int>> fGroups;
    int fCount = 0;
};

// What an index file records of the photo, to notice a photo that changed since its thumbnail was made.
struct TPhotoStamp {
    bool Valid = false; // the photo could be looked at
    std::int64_t Size = 0;
    std::int64_t ModifiedNs = 0; // modification time, nanoseconds since the epoch
    bool operator==(const TPhotoStamp& o) const {
        return Valid == o.Valid && Size == o.Size && ModifiedNs == o.ModifiedNs;
    }
};

// The photo's present size and modification time (of the file a symbolic link leads to); not Valid when
// it cannot be looked at.
TPhotoStamp PhotoStamp(const QString& JpgFullName);

// What the lookup found for a JPEG.
struct TCachedThumb {
    QString Bitmap;            // the full path of the cached bitmap, or empty
    bool PhotoChanged = false; // the photo is not the one the bitmap was made from: make it again there
};

// The lookup and index writing of one worker.
class TThumbCacheSession {
public:
    TThumbCacheSession(const TThumbCacheListing& Listing, bool ForceRecreateThumbs)
        : fListing(Listing), fForceRecreateThumbs(ForceRecreateThumbs) {}

    // The cached bitmap of JpgFullName, whose present values are Photo. With ForceRecreateThumbs every
    // index file of this JPEG that the lookup visits is deleted, up to and including the one that led to
    // the bitmap. An index file that records other values than Photo is deleted too, and the result says
    // the photo changed. Index files that vanished or cannot be read are passed over.
    TCachedThumb FindCachedThumb(const QString& JpgFullName, const TPhotoStamp& Photo);
    // Records a new index file for the pair and the photo's values, taking the first free suffix; the name
    // is chosen and the file created in one step, so two workers never take the same name. False when all
    // 9,999 names are taken or the file could not be written (the thumbnail then works for this load but
    // is not found later).
    bool WriteThumbIndex(const QString& JpgFullName, const QString& BmpFullName, const TPhotoStamp& Photo);

private:
    const TThumbCacheListing& fListing;
    bool fForceRecreateThumbs;
    std::unordered_set<std::string> fDeleted; // listed index files this worker deleted (full paths)
};

// For photos whose pixels are known to be as they were although the file changed (our own keyword writes
// rewrite the file): their index files in FolderThumbs take the photos' present size and modification time,
// so that the next load does not make their thumbnails again. Photos without a cached thumbnail are passed
// over. Returns the number of index files rewritten. Not to be run while a load's workers use the folder.
int RestampThumbIndexes(const QString& FolderThumbs, const QStringList& JpgFullNames);

// The JPEG's file name without its last extension, as the file system names it ("photo.old.jpg" gives
// "photo.old").
std::string ThumbIndexBaseName(const QString& JpgFullName);

// Index suffixes run from 0 to this value.
constexpr int MaxThumbIndexSuffix = 9998;
