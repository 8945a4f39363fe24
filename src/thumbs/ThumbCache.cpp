#include "thumbs/ThumbCache.h"

#include "settings/Settings.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Bytes(const QString& s) {
    return QFile::encodeName(s).toStdString();
}

// "Base.NNNN" with exactly four digits: the suffix, else -1.
int IndexSuffix(const char* name, std::size_t length, std::size_t& baseLength) {
    if (length < 5 || name[length - 5] != '.')
        return -1;
    int suffix = 0;
    for (std::size_t i = length - 4; i < length; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return -1;
        suffix = suffix * 10 + (name[i] - '0');
    }
    baseLength = length - 5;
    return suffix;
}

std::string IndexName(const std::string& base, int suffix) {
    char digits[8];
    std::snprintf(digits, sizeof digits, ".%04d", suffix);
    return base + digits;
}

// The first lines of a small text file, up to Count (CR LF, LF or CR ends a line; a leading UTF-8
// byte-order mark is dropped). Returns how many lines it has, up to Count; 0 when it cannot be read.
int ReadLines(const std::string& path, std::string* lines, int Count) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return 0;
    // Two paths and a line of numbers at most; anything longer is no index file of ours.
    char buffer[3 * 4096 + 512];
    std::size_t size = 0;
    while (size < sizeof buffer) {
        const ssize_t n = ::read(fd, buffer + size, sizeof buffer - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        size += static_cast<std::size_t>(n);
    }
    ::close(fd);
    std::size_t pos = 0;
    if (size >= 3 && std::memcmp(buffer, "\xEF\xBB\xBF", 3) == 0)
        pos = 3;
    auto nextLine = [&](std::string& line) {
        if (pos >= size)
            return false; // no line starts here
        std::size_t end = pos;
        while (end < size && buffer[end] != '\r' && buffer[end] != '\n')
            ++end;
        line.assign(buffer + pos, end - pos);
        pos = end;
        if (pos < size && buffer[pos] == '\r')
            ++pos;
        else if (pos < size && buffer[pos] == '\n')
            ++pos;
        if (pos > end && buffer[end] == '\r' && pos < size && buffer[pos] == '\n')
            ++pos;
        return true;
    };
    int read = 0;
    while (read < Count && nextLine(lines[read]))
        ++read;
    return read;
}

// The third line of an old index file: the photo's size in bytes and its modification time in
// nanoseconds since the epoch, in decimal, separated by one space.
bool ParseStampLine(const std::string& line, TPhotoStamp& Photo) {
    const char* const end = line.data() + line.size();
    std::int64_t size = 0, modified = 0;
    const auto first = std::from_chars(line.data(), end, size);
    if (first.ec != std::errc() || size < 0 || first.ptr == end || *first.ptr != ' ')
        return false;
    const auto second = std::from_chars(first.ptr + 1, end, modified);
    if (second.ec != std::errc() || second.ptr != end)
        return false;
    Photo.Valid = true;
    Photo.Size = size;
    Photo.ModifiedNs = modified;
    return true;
}

// The second line names a file inside the size folder; a name that would lead elsewhere ("..", a path)
// is not followed, so a planted index file cannot make the program read or overwrite other files.
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The frame of a folder's index: magic, format, payload length, SHA-256 of the payload. The line break in
// the magic makes a file that went through a text conversion fail at once.
constexpr char kIndexMagic[8] = {'Z', 'P', 'T', 'I', 'X', '\0', '\r', '\n'};
constexpr std::uint32_t kIndexFormat = 1;
constexpr std::size_t kHashSize = 32;
constexpr std::size_t kIndexHeaderSize = 8 + 4 + 8 + kHashSize;
// Larger files are not ours: an entry takes about 80 bytes, a million photos some 80 MB.
constexpr std::size_t kMaxIndexSize = std::size_t(1) << 30;
constexpr std::uint8_t kStampKnown = 1;

void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutU64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutText(std::string& out, const std::string& text) {
    PutU32(out, static_cast<std::uint32_t>(text.size()));
    out += text;
}

// Reads the payload; the first read past the end fails it for good.
class TIndexReader {
public:
    explicit TIndexReader(std::string_view in) : fIn(in) {}
    bool Ok() const { return fOk; }
    bool AtEnd() const { return fAt == fIn.size(); }
    std::uint64_t Get(int bytes) {
        if (!fOk || fIn.size() - fAt < static_cast<std::size_t>(bytes)) {
            fOk = false;
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= std::uint64_t(static_cast<unsigned char>(fIn[fAt + std::size_t(i)])) << (8 * i);
        fAt += static_cast<std::size_t>(bytes);
        return v;
    }
    std::string GetText() {
        const std::uint64_t length = Get(4);
        if (!fOk || fIn.size() - fAt < length) {
            fOk = false;
            return {};
        }
        std::string text(fIn.substr(fAt, length));
        fAt += length;
        return text;
    }

private:
    std::string_view fIn;
    std::size_t fAt = 0;
    bool fOk = true;
};

QByteArray Sha256(std::string_view bytes) {
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256);
}

// The photo's folder (with "/") and file name, as the file system names them.
void SplitPhotoPath(const QString& JpgFullName, std::string& folder, std::string& name) {
    const std::string path = Bytes(JpgFullName);
    const std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

TPhotoStamp PhotoStamp(const QString& JpgFullName) {
    TPhotoStamp photo;
    struct stat st {};
    if (::stat(Bytes(JpgFullName).c_str(), &st) != 0)
        return photo;
    photo.Valid = true;
    photo.Size = static_cast<std::int64_t>(st.st_size);
    photo.ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return photo;
}

bool EnsureThumbFolder(const QString& Folder) {
    const std::string path = Bytes(Folder);
    // Make each missing component in turn, so that every folder made gets mode 0700.
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/')
            continue;
        const std::string part = path.substr(0, i);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateThumbFolders() {
    const QString root = Settings().FolderThumbsRoot();
    bool all = true;
    for (const QSize& size : StandardThumbSizes)
        all = EnsureThumbFolder(root + QStringLiteral("T%1_%2/").arg(size.width()).arg(size.height())) && all;
    return all;
}

std::string ThumbIndexBaseName(const QString& JpgFullName) {
    const std::string path = Bytes(JpgFullName);
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

TThumbCacheListing::TThumbCacheListing(const QString& FolderThumbs)
    : fFolder(FolderThumbs), fFolderBytes(Bytes(FolderThumbs)) {
    if (!fFolderBytes.empty() && fFolderBytes.back() != '/')
        fFolderBytes += '/';
    DIR* dir = ::opendir(fFolderBytes.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::size_t length = std::strlen(entry->d_name);
        std::size_t baseLength = 0;
        const int suffix = IndexSuffix(entry->d_name, length, baseLength);
        if (suffix < 0 || suffix > MaxThumbIndexSuffix)
            continue;
        fGroups[std::string(entry->d_name, baseLength)].push_back(suffix);
        ++fCount;
    }
    ::closedir(dir);
    // The file system's order is arbitrary; ascending suffixes make the choice of the first valid entry
    // the same on every machine.
    for (auto& group : fGroups)
        std::sort(group.second.begin(), group.second.end());
}

const std::vector<int>* TThumbCacheListing::Suffixes(const std::string& Base) const {
    const auto it = fGroups.find(Base);
    return it == fGroups.end() ? nullptr : &it->second;
}

std::string ThumbFolderIndexPath(const std::string& SizeFolder, const std::string& PhotoFolder) {
    // Folder paths can be longer than a file name may be; a hash of the path names the file, and the path
    // inside tells two folders of one hash apart.
    const QByteArray hash = Sha256(PhotoFolder).left(16).toHex();
    return SizeFolder + hash.toStdString() + ".tix";
}

std::string EncodeThumbFolderIndex(const TThumbFolderIndex& Index) {
    std::string payload;
    payload.reserve(16 + Index.Folder.size() + Index.Entries.size() * 96);
    PutText(payload, Index.Folder);
    PutU32(payload, static_cast<std::uint32_t>(Index.Entries.size()));
    for (const auto& [name, entry] : Index.Entries) {
        PutText(payload, name);
        PutText(payload, entry.Picture);
        payload += static_cast<char>(entry.Photo.Valid ? kStampKnown : 0);
        PutU64(payload, static_cast<std::uint64_t>(entry.Photo.Size));
        PutU64(payload, static_cast<std::uint64_t>(entry.Photo.ModifiedNs));
    }
    std::string bytes(kIndexMagic, sizeof kIndexMagic);
    PutU32(bytes, kIndexFormat);
    PutU64(bytes, payload.size());
    const QByteArray hash = Sha256(payload);
    bytes.append(hash.constData(), static_cast<std::size_t>(hash.size()));
    return bytes + payload;
}

std::optional<TThumbFolderIndex> DecodeThumbFolderIndex(std::string_view Bytes) {
    if (Bytes.size() < kIndexHeaderSize ||
        Bytes.substr(0, sizeof kIndexMagic) != std::string_view(kIndexMagic, 8))
        return std::nullopt;
    TIndexReader header(Bytes.substr(8, 12));
    const std::uint64_t format = header.Get(4);
    const std::uint64_t length = header.Get(8);
    const std::string_view payload = Bytes.substr(kIndexHeaderSize);
    if (format != kIndexFormat || length != payload.size() ||
        Sha256(payload) != QByteArrayView(Bytes.data() + 20, kHashSize))
        return std::nullopt;
    TIndexReader r(payload);
    TThumbFolderIndex index;
    index.Folder = r.GetText();
    const std::uint64_t count = r.Get(4);
    // Each entry takes at least 25 bytes: a count larger than the payload allows is damage.
    if (!r.Ok() || index.Folder.empty() || index.Folder.back() != '/' || count > payload.size() / 25)
        return std::nullopt;
    index.Entries.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string name = r.GetText();
        TThumbIndexEntry entry;
        entry.Picture = r.GetText();
        const std::uint64_t flags = r.Get(1);
        entry.Photo.Size = static_cast<std::int64_t>(r.Get(8));
        entry.Photo.ModifiedNs = static_cast<std::int64_t>(r.Get(8));
        entry.Photo.Valid = (flags & kStampKnown) != 0;
        // A picture name that would lead out of the size folder is not followed: a planted index cannot
        // make the program read or overwrite other files.
        if (!r.Ok() || (flags & ~std::uint64_t(kStampKnown)) != 0 || !IsPlainFileName(name) ||
            !IsPlainFileName(entry.Picture))
            return std::nullopt;
        index.Entries.insert_or_assign(std::move(name), std::move(entry));
    }
    if (!r.AtEnd())
        return std::nullopt;
    return index;
}

std::optional<TThumbFolderIndex> ReadThumbFolderIndex(const std::string& Path) {
    const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::string bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::size_t>(st.st_size) <= kMaxIndexSize) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t size = 0;
        while (size < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + size, bytes.size() - size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            size += static_cast<std::size_t>(n);
        }
        bytes.resize(size);
    }
    ::close(fd);
    return DecodeThumbFolderIndex(bytes);
}

bool WriteThumbFolderIndex(const std::string& Path, const TThumbFolderIndex& Index) {
    if (Index.Entries.empty())
        return ::unlink(Path.c_str()) == 0 || errno == ENOENT;
    const std::string bytes = EncodeThumbFolderIndex(Index);
    // A temporary file beside the index, renamed over it once all of it is on disk: a reader, or the next
    // start after a crash, sees the old index or the new one, never a part.
    std::string temporary = Path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    const bool written = ::fchmod(fd, 0600) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (written && closed && ::rename(temporary.c_str(), Path.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

TThumbIndexStore::TThumbIndexStore(const QString& SizeFolder)
    : fSizeFolder(Bytes(SizeFolder)), fSizeFolderName(SizeFolder) {
    if (!fSizeFolder.empty() && fSizeFolder.back() != '/') {
        fSizeFolder += '/';
        fSizeFolderName += QLatin1Char('/');
    }
}

TThumbIndexStore::~TThumbIndexStore() {
    Save();
}

TThumbIndexStore::TFolder& TThumbIndexStore::FolderOf(const std::string& Folder) {
    const auto it = fFolders.find(Folder);
    if (it != fFolders.end())
        return it->second;
    TFolder& folder = fFolders[Folder];
    std::optional<TThumbFolderIndex> read = ReadThumbFolderIndex(ThumbFolderIndexPath(fSizeFolder, Folder));
    // An index of another folder under the same hash counts as none; the save replaces it.
    if (read && read->Folder == Folder)
        folder.Index = std::move(*read);
    folder.Index.Folder = Folder;
    return folder;
}

std::optional<TThumbIndexEntry> TThumbIndexStore::Find(const std::string& Folder, const std::string& Name) {
    const std::lock_guard lock(fMutex);
    const TFolder& folder = FolderOf(Folder);
    const auto it = folder.Index.Entries.find(Name);
    if (it == folder.Index.Entries.end())
        return std::nullopt;
    return it->second;
}

void TThumbIndexStore::Set(const std::string& Folder, const std::string& Name,
                           const TThumbIndexEntry& Entry) {
    const std::lock_guard lock(fMutex);
    TFolder& folder = FolderOf(Folder);
    auto [it, added] = folder.Index.Entries.try_emplace(Name, Entry);
    if (!added && it->second == Entry)
        return;
    it->second = Entry;
    folder.Dirty = true;
}

void TThumbIndexStore::Drop(const std::string& Folder, const std::string& Name) {
    const std::lock_guard lock(fMutex);
    TFolder& folder = FolderOf(Folder);
    if (folder.Index.Entries.erase(Name) != 0)
        folder.Dirty = true;
}

void TThumbIndexStore::Retire(const std::string& Folder, const std::string& OldIndexFile) {
    const std::lock_guard lock(fMutex);
    TFolder& folder = FolderOf(Folder);
    folder.Retired.push_back(OldIndexFile);
    folder.Dirty = true;
}

const TThumbCacheListing& TThumbIndexStore::OldListing() {
    std::call_once(fListed, [this] { fListing = std::make_unique<TThumbCacheListing>(fSizeFolderName); });
    return *fListing;
}

void TThumbIndexStore::Discard() {
    const std::lock_guard lock(fMutex);
    fFolders.clear();
}

bool TThumbIndexStore::Save() {
    const std::lock_guard lock(fMutex);
    bool all = true;
    for (auto& [name, folder] : fFolders) {
        if (!folder.Dirty)
            continue;
        if (!WriteThumbFolderIndex(ThumbFolderIndexPath(fSizeFolder, name), folder.Index)) {
            all = false;
            continue;
        }
        // Only now that their entries are on disk may the old files go; after a crash before this, they
        // are read again, and the folder's index, which is looked at first, holds the same.
        for (const std::string& old : folder.Retired)
            ::unlink(old.c_str());
        folder.Retired.clear();
        folder.Dirty = false;
    }
    return all;
}

TCachedThumb TThumbCacheSession::FindCachedThumb(const QString& JpgFullName, const TPhotoStamp& Photo) {
    std::string folder, name;
    SplitPhotoPath(JpgFullName, folder, name);
    const std::string& sizeFolder = fStore.SizeFolderBytes();
    if (const std::optional<TThumbIndexEntry> entry = fStore.Find(folder, name)) {
        const std::string picture = sizeFolder + entry->Picture;
        if (!IsRegularFile(picture)) {
            fStore.Drop(folder, name); // made again under a new name
            return {};
        }
        TCachedThumb result;
        result.Bitmap = QFile::decodeName(QByteArray::fromStdString(picture));
        if (fForceRecreateThumbs)
            return result; // made again there; the new entry replaces this one
        if (!entry->Photo.Valid) {
            // From an old index file written before they recorded the photo: taken as it is, and given the
            // photo's present values, so that an update of the program does not remake every thumbnail.
            if (Photo.Valid)
                fStore.Set(folder, name, TThumbIndexEntry{entry->Picture, Photo});
            return result;
        }
        // Another photo under the same name, or the photo edited since: the thumbnail is made again under
        // the same picture name, and the entry gives way to the new one.
        result.PhotoChanged = !(Photo.Valid && entry->Photo == Photo);
        return result;
    }

    // Not in the folder's index: perhaps in an index file of the older cache.
    const TThumbCacheListing& listing = fStore.OldListing();
    const std::string base = ThumbIndexBaseName(JpgFullName);
    const std::vector<int>* suffixes = listing.Suffixes(base);
    if (suffixes == nullptr)
        return {};
    const std::string jpg = JpgFullName.toUtf8().toStdString();
    std::string lines[3];
    for (const int suffix : *suffixes) {
        const std::string index = sizeFolder + IndexName(base, suffix);
        if (fDeleted.count(index) != 0)
            continue;
        // Another worker may have deleted it since the listing (a forced refresh of a JPEG of the same
        // base name): such an entry, like an unreadable one, does not qualify.
        const int count = ReadLines(index, lines, 3);
        if (count < 2 || lines[0] != jpg || !IsPlainFileName(lines[1]))
            continue;
        const std::string bitmap = sizeFolder + lines[1];
        const bool found = IsRegularFile(bitmap);
        if (fForceRecreateThumbs && ::unlink(index.c_str()) == 0)
            fDeleted.insert(index);
        if (!found)
            continue;
        TCachedThumb result;
        result.Bitmap = QFile::decodeName(QByteArray::fromStdString(bitmap));
        if (fForceRecreateThumbs)
            return result;
        TPhotoStamp recorded;
        const bool stamped = count == 3 && !lines[2].empty();
        if (stamped && !(ParseStampLine(lines[2], recorded) && Photo.Valid && recorded == Photo)) {
            result.PhotoChanged = true;
            if (::unlink(index.c_str()) == 0)
                fDeleted.insert(index);
            return result;
        }
        // An entry of two lines is taken as valid (see above) and recorded with the photo's present values.
        fStore.Set(folder, name, TThumbIndexEntry{lines[1], Photo});
        fStore.Retire(folder, index);
        fDeleted.insert(index);
        return result;
    }
    return {};
}

bool TThumbCacheSession::WriteThumbIndex(const QString& JpgFullName, const QString& BmpFullName,
                                         const TPhotoStamp& Photo) {
    std::string folder, name;
    SplitPhotoPath(JpgFullName, folder, name);
    const QString bmpName = BmpFullName.mid(BmpFullName.lastIndexOf(QLatin1Char('/')) + 1);
    const std::string picture = Bytes(bmpName);
    if (!IsPlainFileName(picture) || name.empty())
        return false;
    fStore.Set(folder, name, TThumbIndexEntry{picture, Photo});
    return true;
}

void TThumbRestamp::Stamp(const QString& JpgFullName) {
    const std::string& sizeFolder = fStore.SizeFolderBytes();
    const TPhotoStamp photo = PhotoStamp(JpgFullName);
    if (!photo.Valid)
        return;
    std::string folder, name;
    SplitPhotoPath(JpgFullName, folder, name);
    if (const std::optional<TThumbIndexEntry> entry = fStore.Find(folder, name)) {
        if (IsRegularFile(sizeFolder + entry->Picture)) {
            fStore.Set(folder, name, TThumbIndexEntry{entry->Picture, photo});
            ++fRestamped;
        }
        return;
    }
    // The old index file the next load's lookup would take, the first of this JPEG whose picture
    // exists, moves into the folder's index with the new values.
    const std::string base = ThumbIndexBaseName(JpgFullName);
    const std::vector<int>* suffixes = fStore.OldListing().Suffixes(base);
    if (suffixes == nullptr)
        return;
    const std::string jpg = JpgFullName.toUtf8().toStdString();
    for (const int suffix : *suffixes) {
        const std::string index = sizeFolder + IndexName(base, suffix);
        if (ReadLines(index, fLines, 3) < 2 || fLines[0] != jpg || !IsPlainFileName(fLines[1]) ||
            !IsRegularFile(sizeFolder + fLines[1]))
            continue;
        fStore.Set(folder, name, TThumbIndexEntry{fLines[1], photo});
        fStore.Retire(folder, index);
        ++fRestamped;
        break;
    }
}

int RestampThumbIndexes(const QString& FolderThumbs, const QStringList& JpgFullNames) {
    TThumbRestamp restamp(FolderThumbs);
    for (const QString& JpgFullName : JpgFullNames)
        restamp.Stamp(JpgFullName);
    return restamp.Save();
}
