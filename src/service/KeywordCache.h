// The keyword cache: what the last read found in the files of one folder load, kept in the cache root so
// that the next load of the folder asks ExifTool only about the files that are new or changed since.
//
// An entry holds a file's record path, its version when it was read (device, inode, size, modification
// and change times, links) and what the read found. It serves a later load only while the file is at
// exactly that version: any write to the file, a replacement by another file of the same name (a new
// inode, a new change time) or a new link makes it read again.
//
// One cache file per folder load (folder path and whether subfolders are included), in FolderThumbsRoot
// + "KEYWORDS/", named by a hash of the load and holding the load itself too, so that two loads never
// mix. The file is a frame of magic, format version, payload length and SHA-256 of the payload, then the
// payload; a file that is damaged, cut short, of another format or of another load is ignored as a whole
// and replaced by the next save. It is written under a temporary name in the same folder, synced, and
// renamed over the old one, with mode 0600 in a folder made 0700; a file of another user, or one others
// may write, is not read.
//
// Adding a field to what is read (TFileKeywords) means writing it in EncodeEntry and reading it in
// DecodeEntry, and raising KeywordCacheFormat so that files of the old format are read anew.
#pragma once

#include "catalogue/FileInfo.h"
#include "exiftool/ReadKeywords.h"
#include "exiftool/WriteCheck.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

// The format of the cache files this program writes and reads; any other is ignored. 3: a file's IPTC
// held in more than one record is known, and the keywords shown join IPTC and XMP where no digest tells
// which is current, so that what format 2 stored of such files is read anew. 4: the date taken, which
// the files of format 3 lack (they would show every photo as undated), so that they are read anew.
constexpr quint32 KeywordCacheFormat = 4;

// The folder load a cache belongs to.
struct TKeywordCacheKey {
    QString Folder; // as the load lists it: absolute, with a trailing "/"
    bool IncludeSubFolders = false;
    bool operator==(const TKeywordCacheKey& o) const = default;
};

// What one read found in one file, and the file's version then (always known).
struct TKeywordCacheEntry {
    TFileVersion Version;
    TFileKeywords Read; // Read.Path: the record path
};

struct TKeywordCacheContents {
    TKeywordCacheKey Key;
    std::vector<TKeywordCacheEntry> Entries;
};

// A cache file's entries by record path, as the cache holds them.
using TKeywordCacheEntries = QHash<QString, TKeywordCacheEntry>;

// The bytes of a cache file: SealKeywordCache of EncodeKeywordCachePayload.
QByteArray EncodeKeywordCache(const TKeywordCacheContents& contents);
// The payload alone, before it is sealed.
QByteArray EncodeKeywordCachePayload(const TKeywordCacheContents& contents);
// What a cache file holds; nothing when the bytes are not a whole, undamaged cache file of this format.
std::optional<TKeywordCacheContents> DecodeKeywordCache(QByteArrayView bytes);
// A payload in the frame of a format (magic, format, length, checksum).
QByteArray SealKeywordCache(QByteArrayView payload, quint32 format = KeywordCacheFormat);

// The cached reads of the folder load in progress, and its cache file. UI thread only.
class TKeywordCache {
public:
    // The cache file of a load (in the cache root of the settings).
    static QString FileOf(const TKeywordCacheKey& key);

    // Reads the cache file of the load; it is not used until then, and then only for this load. A key
    // without a folder closes the cache: lookups find nothing and nothing is saved.
    void Open(const TKeywordCacheKey& key);
    bool IsOpen() const { return !fKey.Folder.isEmpty(); }
    // The same in steps, so that a load reads and decodes the file off this thread. Begin opens the cache
    // for the load with no entries, without waiting for the write of an earlier Save: what is learned
    // meanwhile is kept, and nothing is saved until Install. ReadFile (any thread) reads the cache file
    // fileName (FileOf(key)) once the write Written tells of has ended; nothing when there is none or it
    // is not a sound file of this load. Install puts what it found in, beside what was learned since
    // Begin (which wins), and ends the wait; nothing ends it too.
    void Begin(const TKeywordCacheKey& key);
    static std::optional<TKeywordCacheEntries> ReadFile(const QString& fileName, const TKeywordCacheKey& key);
    void Install(std::optional<TKeywordCacheEntries>&& entries);
    // The write that runs; a default (not valid) future when none runs.
    std::shared_future<void> Written() const {
        return fWriting ? fWriting->Written : std::shared_future<void>();
    }

    // What the cache knows of the file at this version; null when the version differs or is unknown.
    const TFileKeywords* Find(const QString& path, const TFileVersion& version) const;

    // A read found this in the file at this version (the version before the read); the other entries
    // stay. Saved by the next Save.
    void Put(const TFileVersion& version, const TFileKeywords& read);
    // The load's read has ended: the cache keeps the entries of the load's files at the version
    // versionOf tells (none: a path the load does not hold); the others go. Saved at once.
    void Retain(const std::function<std::optional<TFileVersion>(const QString& path)>& versionOf);
    // A file of the load was found to hold state at state.Version (written by us, or read again); one the
    // cache lacks joins it. The orientation and the date taken, which keyword writes leave alone, are kept
    // when state does not know them. Saved by the next Save.
    void Learn(const QString& path, const TKeywordState& state);
    // Writes the cache file when something was learned since it was last written. The file is written on
    // a thread of its own (tens of thousands of entries, and the disk is made to keep them); the next
    // Save, Open and the cache's end wait for it.
    void Save();
    // Whether a Save is still writing the file.
    bool Saving() const { return fWriting && !fWriting->Done.load(); }

    TKeywordCache() = default;
    ~TKeywordCache();
    TKeywordCache(const TKeywordCache&) = delete;
    TKeywordCache& operator=(const TKeywordCache&) = delete;

    int Count() const { return static_cast<int>(fEntries.size()); }

private:
    // Waits for the write that runs; a write that failed leaves the cache to be written again.
    void AwaitWrite();

    struct TWriting {
        std::thread Thread;
        std::atomic<bool> Done{false};
        std::atomic<bool> Failed{false};
        std::promise<void> Ended; // set by the write's thread as it ends
        std::shared_future<void> Written = Ended.get_future().share();
    };

    TKeywordCacheKey fKey;
    TKeywordCacheEntries fEntries; // by record path
    bool fDirty = false;
    bool fAwaitingFile = false; // between Begin and Install: not saved meanwhile
    std::unique_ptr<TWriting> fWriting;
};
