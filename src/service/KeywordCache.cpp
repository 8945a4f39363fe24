#include "service/KeywordCache.h"

#include "settings/Settings.h"
#include "thumbs/ThumbCache.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The frame: magic, format, payload length, SHA-256 of the payload. The line break in the magic makes a
// file that went through a text conversion fail at once.
constexpr char kMagic[8] = {'Z', 'P', 'K', 'W', 'C', '\0', '\r', '\n'};
constexpr qsizetype kHashSize = 32;
constexpr qsizetype kHeaderSize = 8 + 4 + 8 + kHashSize;

// Flags of an entry.
constexpr quint8 kEncodeFlagMissing = 1;
constexpr quint8 kLatin1 = 2;
constexpr quint8 kSidesKnown = 4; // the IPTC and XMP lists apart follow the keywords
constexpr quint8 kHasXmp = 8;
constexpr quint8 kIptcSplit = 16;
constexpr quint8 kDateTaken = 32; // the date taken closes the entry
constexpr quint8 kKnownFlags = kEncodeFlagMissing | kLatin1 | kSidesKnown | kHasXmp | kIptcSplit | kDateTaken;

// The smallest entry: an empty path, the version, orientation, flags, no keywords.
constexpr qsizetype kMinEntrySize = 4 + 6 * 8 + 4 + 1 + 4;

// Files larger than this are not ours (10,000 entries take a few megabytes).
constexpr qint64 kMaxFileSize = qint64(1) << 30;

class TWriter {
public:
    explicit TWriter(QByteArray& out) : fOut(out) {}
    template <typename T> void Put(T value) {
        char bytes[sizeof(T)];
        qToLittleEndian(value, bytes);
        fOut.append(bytes, sizeof(T));
    }
    // Texts are stored as their UTF-16 code units, so that every text comes back exactly as it was,
    // whatever it holds (line breaks, control characters, unpaired surrogates).
    void Put(const QString& text) {
        Put(static_cast<quint32>(text.size()));
        const qsizetype at = fOut.size();
        fOut.resize(at + text.size() * 2);
        qToLittleEndian<char16_t>(text.utf16(), text.size(), fOut.data() + at);
    }

private:
    QByteArray& fOut;
};

// Reads the payload; the first read past the end or of a value out of range fails it for good.
class TReader {
public:
    explicit TReader(QByteArrayView in) : fIn(in) {}
    bool Ok() const { return fOk; }
    bool AtEnd() const { return fAt == fIn.size(); }
    qsizetype Left() const { return fIn.size() - fAt; }

    template <typename T> T Get() {
        if (!fOk || Left() < qsizetype(sizeof(T))) {
            fOk = false;
            return T{};
        }
        const T value = qFromLittleEndian<T>(fIn.data() + fAt);
        fAt += qsizetype(sizeof(T));
        return value;
    }
    QString GetText() {
        const quint32 length = Get<quint32>();
        if (!fOk || Left() / 2 < qsizetype(length)) {
            fOk = false;
            return {};
        }
        QString text(qsizetype(length), Qt::Uninitialized);
        qFromLittleEndian<char16_t>(fIn.data() + fAt, qsizetype(length), text.data());
        fAt += qsizetype(length) * 2;
        return text;
    }
    void Fail() { fOk = false; }

private:
    QByteArrayView fIn;
    qsizetype fAt = 0;
    bool fOk = true;
};

void PutList(TWriter& w, const QStringList& list) {
    w.Put(static_cast<quint32>(list.size()));
    for (const QString& text : list)
        w.Put(text);
}

// A list as PutList wrote it; false when it runs past the end.
bool GetList(TReader& r, QStringList& list) {
    const quint32 count = r.Get<quint32>();
    if (!r.Ok() || r.Left() / 4 < qsizetype(count))
        return false;
    list.reserve(qsizetype(count));
    for (quint32 k = 0; k < count; ++k) {
        list << r.GetText();
        if (!r.Ok())
            return false;
    }
    return true;
}

void EncodeEntry(TWriter& w, const TKeywordCacheEntry& e) {
    w.Put(e.Read.Path);
    w.Put<quint64>(e.Version.Device);
    w.Put<quint64>(e.Version.Inode);
    w.Put<qint64>(e.Version.Size);
    w.Put<qint64>(e.Version.ModifiedNs);
    w.Put<qint64>(e.Version.ChangedNs);
    w.Put<quint64>(e.Version.Links);
    w.Put<qint32>(e.Read.Orientation);
    const TKeywordSides& sides = e.Read.Sides;
    w.Put<quint8>(static_cast<quint8>((e.Read.EncodeFlagMissing ? kEncodeFlagMissing : 0) |
                                      (e.Read.IptcText == TIptcText::Latin1 ? kLatin1 : 0) |
                                      (sides.Known ? kSidesKnown : 0) | (sides.HasXmp ? kHasXmp : 0) |
                                      (sides.IptcSplit ? kIptcSplit : 0) |
                                      (e.Read.DateTaken ? kDateTaken : 0)));
    PutList(w, e.Read.Keywords);
    if (sides.Known) {
        PutList(w, sides.Iptc);
        PutList(w, sides.Xmp);
        PutList(w, sides.Hierarchical);
    }
    if (e.Read.DateTaken)
        w.Put<qint64>(*e.Read.DateTaken);
}

// Only what the writer can have written is taken: a known version, an orientation a read gives, known
// flags, no empty keyword.
bool DecodeEntry(TReader& r, TKeywordCacheEntry& e) {
    e.Read.Path = r.GetText();
    e.Version.Device = r.Get<quint64>();
    e.Version.Inode = r.Get<quint64>();
    e.Version.Size = r.Get<qint64>();
    e.Version.ModifiedNs = r.Get<qint64>();
    e.Version.ChangedNs = r.Get<qint64>();
    e.Version.Links = r.Get<quint64>();
    e.Read.Orientation = r.Get<qint32>();
    const quint8 flags = r.Get<quint8>();
    const quint32 count = r.Get<quint32>();
    if (!r.Ok() || e.Read.Path.isEmpty() || !e.Version.Known() || e.Read.Orientation < -1 ||
        e.Read.Orientation > 65535 || (flags & ~kKnownFlags) != 0 || r.Left() / 4 < qsizetype(count))
        return false;
    e.Read.EncodeFlagMissing = (flags & kEncodeFlagMissing) != 0;
    e.Read.IptcText = (flags & kLatin1) != 0 ? TIptcText::Latin1 : TIptcText::Utf8;
    e.Read.Keywords.reserve(qsizetype(count));
    for (quint32 k = 0; k < count; ++k) {
        e.Read.Keywords << r.GetText();
        if (!r.Ok() || e.Read.Keywords.last().isEmpty())
            return false;
    }
    TKeywordSides& sides = e.Read.Sides;
    sides.Known = (flags & kSidesKnown) != 0;
    sides.HasXmp = (flags & kHasXmp) != 0;
    sides.IptcSplit = (flags & kIptcSplit) != 0;
    if (!sides.Known && (sides.HasXmp || sides.IptcSplit))
        return false; // the writer sets them only with the lists
    if (sides.Known && !(GetList(r, sides.Iptc) && GetList(r, sides.Xmp) && GetList(r, sides.Hierarchical)))
        return false;
    if ((flags & kDateTaken) != 0) {
        e.Read.DateTaken = r.Get<qint64>();
        return r.Ok();
    }
    return true;
}

QByteArray Hash(QByteArrayView payload) {
    return QCryptographicHash::hash(payload, QCryptographicHash::Sha256);
}

bool WriteAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

QByteArray SealKeywordCache(QByteArrayView payload, quint32 format) {
    QByteArray out;
    out.reserve(kHeaderSize + payload.size());
    out.append(kMagic, sizeof kMagic);
    TWriter w(out);
    w.Put<quint32>(format);
    w.Put<quint64>(static_cast<quint64>(payload.size()));
    out.append(Hash(payload));
    out.append(payload.data(), payload.size());
    return out;
}

QByteArray EncodeKeywordCache(const TKeywordCacheContents& contents) {
    return SealKeywordCache(EncodeKeywordCachePayload(contents));
}

QByteArray EncodeKeywordCachePayload(const TKeywordCacheContents& contents) {
    QByteArray payload;
    TWriter w(payload);
    w.Put(contents.Key.Folder);
    w.Put<quint8>(contents.Key.IncludeSubFolders ? 1 : 0);
    w.Put(static_cast<quint32>(contents.Entries.size()));
    for (const TKeywordCacheEntry& e : contents.Entries)
        EncodeEntry(w, e);
    return payload;
}

std::optional<TKeywordCacheContents> DecodeKeywordCache(QByteArrayView bytes) {
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    TReader header(bytes.sliced(sizeof kMagic, 4 + 8));
    const quint32 format = header.Get<quint32>();
    const quint64 length = header.Get<quint64>();
    const QByteArrayView payload = bytes.sliced(kHeaderSize);
    if (format != KeywordCacheFormat || length != static_cast<quint64>(payload.size()) ||
        bytes.sliced(kHeaderSize - kHashSize, kHashSize) != Hash(payload))
        return std::nullopt;

    TReader r(payload);
    TKeywordCacheContents contents;
    contents.Key.Folder = r.GetText();
    const quint8 subFolders = r.Get<quint8>();
    const quint32 count = r.Get<quint32>();
    if (!r.Ok() || contents.Key.Folder.isEmpty() || subFolders > 1 ||
        r.Left() / kMinEntrySize < qsizetype(count))
        return std::nullopt;
    contents.Key.IncludeSubFolders = subFolders == 1;
    contents.Entries.resize(count);
    for (TKeywordCacheEntry& e : contents.Entries)
        if (!DecodeEntry(r, e))
            return std::nullopt;
    if (!r.AtEnd())
        return std::nullopt;
    return contents;
}

QString TKeywordCache::FileOf(const TKeywordCacheKey& key) {
    QByteArray id = key.Folder.toUtf8();
    id.append('\0');
    id.append(key.IncludeSubFolders ? '1' : '0');
    const QByteArray hash = QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex().left(32);
    return Settings().FolderThumbsRoot() + QStringLiteral("KEYWORDS/") + QString::fromLatin1(hash) +
           QStringLiteral(".kwc");
}

void TKeywordCache::Open(const TKeywordCacheKey& key) {
    AwaitWrite(); // the file may be this load's
    Begin(key);
    Install(IsOpen() ? ReadFile(FileOf(key), key) : std::nullopt);
}

void TKeywordCache::Begin(const TKeywordCacheKey& key) {
    fKey = key;
    fEntries.clear();
    fDirty = false;
    fAwaitingFile = IsOpen();
}

std::optional<TKeywordCacheEntries> TKeywordCache::ReadFile(const QString& fileName,
                                                            const TKeywordCacheKey& key) {
    if (key.Folder.isEmpty())
        return std::nullopt;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return std::nullopt;
    // The cache folder may be one the user chose and others can write to: only a file of the user's
    // that no one else may change is believed.
    struct stat st {};
    if (::fstat(file.handle(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 022) != 0)
        return std::nullopt;
    std::optional<TKeywordCacheContents> contents = DecodeKeywordCache(file.readAll());
    // A file of another load (a hash collision, a file copied by hand) is not this load's.
    if (!contents || !(contents->Key == key))
        return std::nullopt;
    TKeywordCacheEntries entries;
    entries.reserve(static_cast<qsizetype>(contents->Entries.size()));
    for (TKeywordCacheEntry& e : contents->Entries) {
        const QString path = e.Read.Path;
        entries.insert(path, std::move(e));
    }
    return entries;
}

void TKeywordCache::Install(std::optional<TKeywordCacheEntries>&& entries) {
    fAwaitingFile = false;
    if (!IsOpen() || !entries)
        return;
    if (fEntries.isEmpty()) {
        fEntries = std::move(*entries);
        return;
    }
    // What was learned since Begin is newer than the file.
    for (auto it = entries->begin(); it != entries->end(); ++it)
        if (!fEntries.contains(it.key()))
            fEntries.insert(it.key(), std::move(it.value()));
}

const TFileKeywords* TKeywordCache::Find(const QString& path, const TFileVersion& version) const {
    const auto it = fEntries.constFind(path);
    if (it == fEntries.constEnd() || !version.Known() || !(it->Version == version))
        return nullptr;
    return &it->Read;
}

void TKeywordCache::Retain(const std::function<std::optional<TFileVersion>(const QString& path)>& versionOf) {
    if (!IsOpen())
        return;
    bool gone = false;
    for (auto it = fEntries.begin(); it != fEntries.end();) {
        const std::optional<TFileVersion> version = versionOf(it.key());
        if (version && version->Known() && it->Version == *version) {
            ++it;
            continue;
        }
        it = fEntries.erase(it);
        gone = true;
    }
    fDirty = fDirty || gone;
    Save();
}

void TKeywordCache::Put(const TFileVersion& version, const TFileKeywords& read) {
    if (!IsOpen() || !version.Known())
        return;
    fEntries.insert(read.Path, TKeywordCacheEntry{version, read});
    fDirty = true;
}

void TKeywordCache::Learn(const QString& path, const TKeywordState& state) {
    auto it = fEntries.find(path);
    if (!state.Version.Known()) { // what the file holds now is not known: it is read at the next load
        if (it != fEntries.end()) {
            fEntries.erase(it);
            fDirty = true;
        }
        return;
    }
    if (it == fEntries.end()) {
        // A file the load did not read (a stopped read) and a write read first: it joins the cache.
        if (!IsOpen())
            return;
        TKeywordCacheEntry entry;
        entry.Read.Path = path;
        it = fEntries.insert(path, entry);
    }
    it->Version = state.Version;
    it->Read.Keywords = state.Keywords;
    it->Read.EncodeFlagMissing = state.EncodeFlagMissing;
    it->Read.IptcText = state.IptcText;
    it->Read.Sides = state.Sides;
    if (state.Orientation >= 0)
        it->Read.Orientation = state.Orientation;
    if (state.DateTakenKnown)
        it->Read.DateTaken = state.DateTaken;
    fDirty = true;
}

TKeywordCache::~TKeywordCache() {
    AwaitWrite();
}

void TKeywordCache::AwaitWrite() {
    if (!fWriting)
        return;
    fWriting->Thread.join();
    if (fWriting->Failed.load())
        fDirty = true;
    fWriting.reset();
}

namespace {

// Writes the cache file at name with what contents hold (none: no file is left behind).
bool WriteCacheFile(const QString& name, const TKeywordCacheContents& contents) {
    const QByteArray path = QFile::encodeName(name);
    if (contents.Entries.empty())
        return ::unlink(path.constData()) == 0 || errno == ENOENT;
    if (!EnsureThumbFolder(name.left(name.lastIndexOf(QLatin1Char('/')) + 1)))
        return false;
    const QByteArray bytes = EncodeKeywordCache(contents);

    // A temporary file beside the cache file, renamed over it once all of it is on disk: a reader sees
    // the old file or the new one, never a part.
    QByteArray temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    const bool written = ::fchmod(fd, 0600) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (written && closed && ::rename(temporary.constData(), path.constData()) == 0)
        return true;
    ::unlink(temporary.constData());
    return false;
}

} // namespace

void TKeywordCache::Save() {
    AwaitWrite();
    // The file is still being read for this load: what it holds would be lost. The next Save writes.
    if (!IsOpen() || !fDirty || fAwaitingFile)
        return;
    fDirty = false;
    // The entries are shared with the write until either side changes them.
    auto writing = std::make_unique<TWriting>();
    writing->Thread = std::thread([w = writing.get(), name = FileOf(fKey), key = fKey, entries = fEntries] {
        TKeywordCacheContents contents;
        contents.Key = key;
        contents.Entries.reserve(static_cast<std::size_t>(entries.size()));
        for (const TKeywordCacheEntry& e : entries)
            contents.Entries.push_back(e);
        w->Failed.store(!WriteCacheFile(name, contents));
        w->Done.store(true);
        w->Ended.set_value();
    });
    fWriting = std::move(writing);
}
