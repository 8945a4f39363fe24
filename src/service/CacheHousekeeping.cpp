/*
 * Frees space in the thumbnail cache by walking the size folders T<w>_<h>/ and KEYWORDS/ under the
 * root and deciding file by file what to delete. PruneCache first reads each per-photo index file
 * to find its picture and photo, removing both when the photo's folder is gone or the picture was
 * last used before Now minus MaxAge. It then rewrites each folder index (.tix) without such
 * entries. Keyword caches go when old or when their recorded folder is missing. ClearCache deletes
 * by file name alone, and the two entry points share RemoveFile's byte tally.
 */
#include "service/CacheHousekeeping.h"

#include "service/KeywordCache.h"
#include "thumbs/ThumbCache.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::system_clock;

// The later of the file's access and modification times; nothing when it cannot be looked at.
bool LastUse(const QByteArray& path, TClock::time_point& when, qint64& size) {
    struct stat st {};
    // lstat does not follow symbolic links, so a link, folder or special file reports false and
    // its target's times are never read.
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Whole seconds only; with an access time of 1000 and a modification time of 1500, the last
    // use is 1500.
    const auto seconds = std::max(st.st_atim.tv_sec, st.st_mtim.tv_sec);
    when = TClock::time_point(std::chrono::seconds(seconds));
    size = static_cast<qint64>(st.st_size);
    return true;
}

bool RemoveFile(const QByteArray& path, TCacheCleanup& result) {
    struct stat st {};
    // The same regular-file check keeps links and folders from being unlinked, and the size is
    // read before unlinking so BytesFreed counts what actually went.
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (::unlink(path.constData()) != 0)
        return false;
    result.BytesFreed += static_cast<qint64>(st.st_size);
    return true;
}

// The first two lines of an index file: the photo's path and the picture's file name.
bool ReadIndex(const QString& path, QString& photo, QString& picture) {
    QFile file(path);
    // An index that cannot be opened, or is larger than 16 KiB, is skipped and left in place.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 16 * 1024)
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() < 2)
        return false;
    // A trailing carriage return is dropped, so CRLF line ends yield the same names.
    photo = QString::fromUtf8(lines[0].endsWith('\r') ? lines[0].chopped(1) : lines[0]);
    picture = QString::fromUtf8(lines[1].endsWith('\r') ? lines[1].chopped(1) : lines[1]);
    // The picture must be a bare name: a slash, "." or ".." would make folder + picture name
    // something outside the size folder.
    return !photo.isEmpty() && !picture.isEmpty() && !picture.contains(QLatin1Char('/')) && picture != ".." &&
           picture != ".";
}

bool IsIndexName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Exactly four characters must follow the last dot: "a.0001" has size 6 and dot 1, giving 5
    // and passing; "a.001" gives 4 and fails.
    if (dot < 0 || name.size() - dot != 5)
        return false;
    for (qsizetype i = dot + 1; i < name.size(); ++i)
        if (!name[i].isDigit())
            return false;
    return true;
}

// A folder's index, or a temporary file a crash left while one was written.
bool IsFolderIndexName(const QString& name) {
    return name.endsWith(QStringLiteral(".tix")) || name.contains(QStringLiteral(".tix."));
}

bool IsPictureName(const QString& name) {
    // Only such names count as pictures in ClearCache; any other file in a size folder stays.
    return name.startsWith(QLatin1Char('{')) &&
           (name.endsWith(QStringLiteral(".jpg")) || name.endsWith(QStringLiteral(".bmp")));
}

// The size folders T<w>_<h>/ of the root.
QStringList SizeFolders(const QString& Root) {
    QStringList folders;
    const QDir root(Root);
    // Each folder gets a trailing slash so file names can be appended directly.
    for (const QString& name : root.entryList({QStringLiteral("T*_*")}, QDir::Dirs | QDir::NoDotAndDotDot))
        folders << root.filePath(name) + QLatin1Char('/');
    return folders;
}

} // namespace

TCacheCleanup PruneCache(const QString& Root, TClock::time_point Now, TClock::duration MaxAge) {
    TCacheCleanup result;
    const TClock::time_point oldest = Now - MaxAge;
    for (const QString& folder : SizeFolders(Root)) {
        // One listing serves both passes; .tix names never pass IsIndexName, so the two passes
        // touch different files.
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : names) {
            if (!IsIndexName(name))
                continue;
            QString photo, picture;
            if (!ReadIndex(folder + name, photo, picture))
                continue;
            const QByteArray picturePath = QFile::encodeName(folder + picture);
            TClock::time_point used{};
            qint64 size = 0;
            const bool hasPicture = LastUse(picturePath, used, size);
            const bool folderGone = !QFileInfo(QFileInfo(photo).absolutePath()).isDir();
            const bool unused = hasPicture && used < oldest;
            // An entry stays while its photo's folder exists and its picture is either recent or
            // missing.
            if (!folderGone && !unused)
                continue;
            if (hasPicture && RemoveFile(picturePath, result))
                ++result.ThumbnailsRemoved;
            // The index goes even when its picture was missing or could not be removed.
            RemoveFile(QFile::encodeName(folder + name), result);
        }
        // The folders' indexes: the entries of a folder gone, or whose picture is long unused, go with their
        // pictures; an index left without entries goes too.
        const std::string sizeFolder = QFile::encodeName(folder).toStdString();
        for (const QString& name : names) {
            if (!name.endsWith(QStringLiteral(".tix")))
                continue;
            const std::string path = sizeFolder + QFile::encodeName(name).toStdString();
            std::optional<TThumbFolderIndex> index = ReadThumbFolderIndex(path);
            if (!index)
                continue;
            // Judged once per folder index, so every entry of a vanished folder is dropped.
            const bool folderGone =
                !QFileInfo(QFile::decodeName(QByteArray::fromStdString(index->Folder))).isDir();
            bool changed = false;
            for (auto it = index->Entries.begin(); it != index->Entries.end();) {
                const QByteArray picturePath = QByteArray::fromStdString(sizeFolder + it->second.Picture);
                TClock::time_point used{};
                qint64 size = 0;
                const bool hasPicture = LastUse(picturePath, used, size);
                if (!folderGone && !(hasPicture && used < oldest)) {
                    ++it;
                    continue;
                }
                if (hasPicture && RemoveFile(picturePath, result))
                    ++result.ThumbnailsRemoved;
                it = index->Entries.erase(it);
                changed = true;
            }
            if (changed) {
                // The size is taken before rewriting; a 4000-byte index re-encoded to 1500 bytes
                // counts 2500 freed, and with no entries left the whole 4000 counts.
                const qint64 before = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).size();
                if (WriteThumbFolderIndex(path, *index))
                    result.BytesFreed +=
                        before - (index->Entries.empty() ? 0 : qint64(EncodeThumbFolderIndex(*index).size()));
            }
        }
    }
    const QString keywords = Root + QStringLiteral("KEYWORDS/");
    for (const QString& name : QDir(keywords).entryList({QStringLiteral("*.kwc")}, QDir::Files)) {
        const QByteArray path = QFile::encodeName(keywords + name);
        TClock::time_point used{};
        qint64 size = 0;
        if (!LastUse(path, used, size))
            continue;
        // A cache that is not old is decoded to check the folder it records.
        bool stale = used < oldest;
        if (!stale) {
            QFile file(keywords + name);
            // A file that cannot be opened is kept.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const std::optional<TKeywordCacheContents> contents = DecodeKeywordCache(file.readAll());
            // A file that fails to decode is kept, since stale stays false.
            stale = contents && !QFileInfo(contents->Key.Folder).isDir();
        }
        if (stale && RemoveFile(path, result))
            ++result.KeywordCachesRemoved;
    }
    return result;
}

TCacheCleanup ClearCache(const QString& Root) {
    TCacheCleanup result;
    for (const QString& folder : SizeFolders(Root)) {
        // Index files are removed without being read, so every picture goes whatever photo it
        // belongs to.
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            if (IsPictureName(name)) {
                if (RemoveFile(QFile::encodeName(folder + name), result))
                    ++result.ThumbnailsRemoved;
            } else if (IsIndexName(name) || IsFolderIndexName(name)) {
                // Index files add to BytesFreed but not to the thumbnail count.
                RemoveFile(QFile::encodeName(folder + name), result);
            }
        }
    }
    const QString keywords = Root + QStringLiteral("KEYWORDS/");
    for (const QString& name : QDir(keywords).entryList({QStringLiteral("*.kwc")}, QDir::Files))
        if (RemoveFile(QFile::encodeName(keywords + name), result))
            ++result.KeywordCachesRemoved;
    return result;
}
