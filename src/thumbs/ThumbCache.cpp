#include "thumbs/ThumbCache.h"

#include "settings/Settings.h"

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

// The third line of an index file: the photo's size in bytes and its modification time in nanoseconds
// since the epoch, in decimal, separated by one space.
std::string StampLine(const TPhotoStamp& Photo) {
    return std::to_string(Photo.Size) + " " + std::to_string(Photo.ModifiedNs);
}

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

std::string IndexText(const std::string& jpg, const std::string& bmpName, const TPhotoStamp& Photo) {
    std::string text = jpg + "\r\n" + bmpName + "\r\n";
    if (Photo.Valid)
        text += StampLine(Photo) + "\r\n";
    return text;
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

// Replaces an index file's content in one step (a new file renamed over it), so that a reader never
// sees it half written. False when it could not be done; the old file then stays as it was.
bool RewriteIndex(const std::string& index, const std::string& text) {
    const std::string temporary = index + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, text);
    const bool closed = ::close(fd) == 0;
    if (written && closed && ::rename(temporary.c_str(), index.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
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

TCachedThumb TThumbCacheSession::FindCachedThumb(const QString& JpgFullName, const TPhotoStamp& Photo) {
    const std::string base = ThumbIndexBaseName(JpgFullName);
    const std::vector<int>* suffixes = fListing.Suffixes(base);
    if (suffixes == nullptr)
        return {};
    const std::string jpg = JpgFullName.toUtf8().toStdString();
    const std::string& folder = fListing.FolderBytes();
    std::string lines[3];
    for (const int suffix : *suffixes) {
        const std::string index = folder + IndexName(base, suffix);
        if (fDeleted.count(index) != 0)
            continue;
        // Another worker may have deleted it since the listing (a forced refresh of a JPEG of the same
        // base name): such an entry, like an unreadable one, does not qualify.
        const int count = ReadLines(index, lines, 3);
        if (count < 2 || lines[0] != jpg || !IsPlainFileName(lines[1]))
            continue;
        const std::string bitmap = folder + lines[1];
        const bool found = IsRegularFile(bitmap);
        if (fForceRecreateThumbs && ::unlink(index.c_str()) == 0)
            fDeleted.insert(index);
        if (!found)
            continue;
        TCachedThumb result;
        result.Bitmap = QFile::decodeName(QByteArray::fromStdString(bitmap));
        if (fForceRecreateThumbs)
            return result;
        if (count < 3 || lines[2].empty()) {
            // Written before index files recorded the photo: taken as it is, and given the photo's
            // present size and time, so that an update of the program does not remake every thumbnail.
            if (Photo.Valid)
                RewriteIndex(index, IndexText(jpg, lines[1], Photo));
            return result;
        }
        TPhotoStamp recorded;
        if (Photo.Valid && ParseStampLine(lines[2], recorded) && recorded == Photo)
            return result;
        // Another photo under the same name, or the photo edited since: the thumbnail is made again under
        // the same bitmap name, and this entry gives way to the new one.
        result.PhotoChanged = true;
        if (::unlink(index.c_str()) == 0)
            fDeleted.insert(index);
        return result;
    }
    return {};
}

bool TThumbCacheSession::WriteThumbIndex(const QString& JpgFullName, const QString& BmpFullName,
                                         const TPhotoStamp& Photo) {
    const QString bmpName = BmpFullName.mid(BmpFullName.lastIndexOf(QLatin1Char('/')) + 1);
    const std::string text =
        IndexText(JpgFullName.toUtf8().toStdString(), bmpName.toUtf8().toStdString(), Photo);
    const std::string base = ThumbIndexBaseName(JpgFullName);
    const std::vector<int>* listed = fListing.Suffixes(base);
    const std::string& folder = fListing.FolderBytes();
    std::size_t next = 0; // position in the listed suffixes, which ascend
    for (int suffix = 0; suffix <= MaxThumbIndexSuffix; ++suffix) {
        const std::string index = folder + IndexName(base, suffix);
        // Names known to be taken are not tried, unless this worker freed them.
        while (listed != nullptr && next < listed->size() && (*listed)[next] < suffix)
            ++next;
        if (listed != nullptr && next < listed->size() && (*listed)[next] == suffix &&
            fDeleted.count(index) == 0)
            continue;
        // O_EXCL: the name is taken and the file created in one step, whatever other workers do.
        const int fd = ::open(index.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false; // no size folder, no space, no permission: the next name would fail alike
        }
        const bool written = WriteAll(fd, text);
        const bool closed = ::close(fd) == 0;
        if (!written || !closed) {
            ::unlink(index.c_str()); // half an index file is no use to anybody
            return false;
        }
        fDeleted.erase(index);
        return true;
    }
    return false;
}

int RestampThumbIndexes(const QString& FolderThumbs, const QStringList& JpgFullNames) {
    const TThumbCacheListing listing(FolderThumbs);
    const std::string& folder = listing.FolderBytes();
    int restamped = 0;
    std::string lines[3];
    for (const QString& JpgFullName : JpgFullNames) {
        const std::string base = ThumbIndexBaseName(JpgFullName);
        const std::vector<int>* suffixes = listing.Suffixes(base);
        if (suffixes == nullptr)
            continue;
        const std::string jpg = JpgFullName.toUtf8().toStdString();
        // The entry the next load's lookup would take: the first of this JPEG whose bitmap exists.
        for (const int suffix : *suffixes) {
            const std::string index = folder + IndexName(base, suffix);
            if (ReadLines(index, lines, 3) < 2 || lines[0] != jpg || !IsPlainFileName(lines[1]) ||
                !IsRegularFile(folder + lines[1]))
                continue;
            const TPhotoStamp photo = PhotoStamp(JpgFullName);
            if (photo.Valid && RewriteIndex(index, IndexText(jpg, lines[1], photo)))
                ++restamped;
            break;
        }
    }
    return restamped;
}
