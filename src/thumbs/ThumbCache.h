// The on-disk thumbnail cache: one folder per thumbnail size holding the pictures (JPEG files, or BMP
// files of the older cache) named by GUIDs, and the indexes that tie a JPEG path to its picture.
//
// The index of the photos of one folder is one file in the size folder, "<hash of the folder>.tix": a frame
// of magic, format, payload length and SHA-256 of the payload, then the folder's path and, for each photo,
// its file name, its picture's file name and the photo's size and modification time when the picture was
// made. A load reads it once and writes it once at its end, under a temporary name that is synced and
// renamed over the old one, so that a crash leaves the old index or the new one. An index that is damaged,
// cut short, of another format or of another folder is ignored as a whole: its photos are looked up in the
// older index files below, or made again.
//
// The older cache had an index file per photo, named after the JPEG's base name (its file name without the
// last extension) with a four-digit suffix, IMG_0001.0000 to IMG_0001.9998, holding lines ended by CR LF:
// the JPEG's full path exactly as the file record has it (UTF-8), the picture's file name, and (since some
// version) the photo's "<bytes> <nanoseconds since the epoch>". Several may share a base name (equal names
// in different folders, stale entries); the first line decides whom one belongs to, and the first of a JPEG
// whose picture exists wins. Such files are still read when the folder's index does not know the photo:
// what they say moves into the folder's index, and they are deleted once that is on disk. Linux has no
// wildcard directory search, so they are found through one reading of the size folder
// (TThumbCacheListing), made only when a photo is not in its folder's index.
//
// A JPEG whose size or modification time differs from the recorded ones (edited, or replaced by another
// file of the same name, even an older one) gets its thumbnail made again. An entry of an old index file
// of two lines, written before the photo was recorded, is taken as valid and given the photo's present
// values.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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

// What an index records of one photo: its picture's file name (in the size folder) and the photo's values
// when the picture was made (not Valid when an old index file did not record them).
struct TThumbIndexEntry {
    std::string Picture;
    TPhotoStamp Photo;
    bool operator==(const TThumbIndexEntry& o) const = default;
};

// The index of the photos of one folder.
struct TThumbFolderIndex {
    std::string Folder; // the photos' folder as the file system names it, ending with "/"
    std::unordered_map<std::string, TThumbIndexEntry> Entries; // by the photo's file name (bytes)
};

// The file of a folder's index in a size folder (both as the file system names them, ending with "/").
std::string ThumbFolderIndexPath(const std::string& SizeFolder, const std::string& PhotoFolder);
// The bytes of an index file.
std::string EncodeThumbFolderIndex(const TThumbFolderIndex& Index);
// What an index file holds; nothing when the bytes are not a whole, undamaged index of this format, or an
// entry names a picture outside the size folder.
std::optional<TThumbFolderIndex> DecodeThumbFolderIndex(std::string_view Bytes);
// Reads an index file; nothing when it is missing, unreadable or not valid as DecodeThumbFolderIndex says.
std::optional<TThumbFolderIndex> ReadThumbFolderIndex(const std::string& Path);
// Replaces the index file at Path in one step (a synced temporary file renamed over it); an index without
// entries removes the file. False when that could not be done; the old file then stays as it was.
bool WriteThumbFolderIndex(const std::string& Path, const TThumbFolderIndex& Index);

// The folder indexes of one size folder during a load, shared by its workers (any thread). Each folder's
// index is read when a photo of it is first looked up; Save writes those that changed.
class TThumbIndexStore {
public:
    // SizeFolder ends with "/".
    explicit TThumbIndexStore(const QString& SizeFolder);
    // Saves what was not saved.
    ~TThumbIndexStore();
    TThumbIndexStore(const TThumbIndexStore&) = delete;
    TThumbIndexStore& operator=(const TThumbIndexStore&) = delete;

    const std::string& SizeFolderBytes() const { return fSizeFolder; }
    // The entry of the photo Name in the folder Folder (bytes, Folder ending with "/").
    std::optional<TThumbIndexEntry> Find(const std::string& Folder, const std::string& Name);
    void Set(const std::string& Folder, const std::string& Name, const TThumbIndexEntry& Entry);
    void Drop(const std::string& Folder, const std::string& Name);
    // An old index file whose entry moved into its folder's index: deleted once that index is on disk.
    void Retire(const std::string& Folder, const std::string& OldIndexFile);
    // The size folder's old index files, read on first use.
    const TThumbCacheListing& OldListing();
    // Writes the indexes that changed, then deletes the old index files they replace. False when one could
    // not be written (it is tried again by the next Save).
    bool Save();
    // Forgets what changed since the last Save: nothing of it is written.
    void Discard();

private:
    struct TFolder {
        TThumbFolderIndex Index;
        bool Dirty = false;
        std::vector<std::string> Retired;
    };
    TFolder& FolderOf(const std::string& Folder); // with fMutex held

    std::string fSizeFolder;
    QString fSizeFolderName;
    std::mutex fMutex;
    std::unordered_map<std::string, TFolder> fFolders;
    std::once_flag fListed;
    std::unique_ptr<TThumbCacheListing> fListing;
};

// The lookup and index writing of one worker.
class TThumbCacheSession {
public:
    TThumbCacheSession(TThumbIndexStore& Store, bool ForceRecreateThumbs)
        : fStore(Store), fForceRecreateThumbs(ForceRecreateThumbs) {}

    // The cached picture of JpgFullName, whose present values are Photo: from its folder's index, else from
    // an old index file (whose entry then moves to the folder's index). With ForceRecreateThumbs every old
    // index file of this JPEG that the lookup visits is deleted, up to and including the one that led to
    // the picture. An entry that records other values than Photo gives way, and the result says the photo
    // changed. Old index files that vanished or cannot be read are passed over; an entry whose picture is
    // gone is dropped.
    TCachedThumb FindCachedThumb(const QString& JpgFullName, const TPhotoStamp& Photo);
    // Records the pair and the photo's values in the folder's index (written by the store's Save).
    bool WriteThumbIndex(const QString& JpgFullName, const QString& BmpFullName, const TPhotoStamp& Photo);

private:
    TThumbIndexStore& fStore;
    bool fForceRecreateThumbs;
    std::unordered_set<std::string> fDeleted; // listed old index files this worker deleted (full paths)
};

// For photos whose pixels are known to be as they were although the file changed (our own keyword writes
// rewrite the file): their entries in FolderThumbs take the photos' present size and modification time,
// so that the next load does not make their thumbnails again. Photos without a cached thumbnail are passed
// over. Returns the number of photos restamped. Not to be run while a load's workers use the folder.
int RestampThumbIndexes(const QString& FolderThumbs, const QStringList& JpgFullNames);

// The same over many photos, in pieces: Stamp them one at a time, then Save once. Dropped unsaved, it writes
// nothing.
class TThumbRestamp {
public:
    explicit TThumbRestamp(const QString& FolderThumbs) : fStore(FolderThumbs) {}
    ~TThumbRestamp() { fStore.Discard(); }
    TThumbRestamp(const TThumbRestamp&) = delete;
    TThumbRestamp& operator=(const TThumbRestamp&) = delete;
    void Stamp(const QString& JpgFullName);
    // Writes the indexes; the number of photos restamped, 0 when they could not be written.
    int Save() { return fStore.Save() ? fRestamped : 0; }

private:
    TThumbIndexStore fStore;
    int fRestamped = 0;
    std::string fLines[3];
};

// The JPEG's file name without its last extension, as the file system names it ("photo.old.jpg" gives
// "photo.old").
std::string ThumbIndexBaseName(const QString& JpgFullName);

// Index suffixes run from 0 to this value.
constexpr int MaxThumbIndexSuffix = 9998;
