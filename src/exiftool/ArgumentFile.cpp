/*
 * Builds ExifTool argument files and picks the folder they go to. Lines become UTF-8 bytes with a
 * byte-order mark and CR LF endings, and the file is created exclusively with owner-only
 * permissions and removed again when a write fails. The folder is the settings' cache root when a
 * 64 KiB probe file can be written there. Otherwise it is a private mkdtemp folder, made lazily
 * under a mutex and removed at exit.
 */
#include "exiftool/ArgumentFile.h"

#include "settings/Settings.h"
#include "util/ZpLowUtils.h"
#include "util/ZpUserInterface.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

QString NewArgumentFileName(const QString& folder) {
    // The GUID gives each name its own text, so the exclusive create in WriteArgumentBytes does
    // not meet an earlier file; folder must already end with "/".
    return folder + NewGuidString() + QStringLiteral(".txt");
}

bool HasLineBreak(const QString& s) {
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

bool WriteArgumentFile(const QString& path, const QStringList& lines) {
    QByteArray bytes;
    // Reserves an upper bound: 3 bytes of byte-order mark, then up to 3 UTF-8 bytes per UTF-16
    // unit plus CR LF per line; two lines of 10 characters reserve 3 + 32 + 32 = 67 bytes.
    qsizetype size = 3;
    for (const QString& line : lines)
        size += line.size() * 3 + 2;
    bytes.reserve(size);
    return AppendArgumentLines(bytes, lines, 0, lines.size()) && WriteArgumentBytes(path, bytes);
}

bool AppendArgumentLines(QByteArray& bytes, const QStringList& lines, qsizetype from, qsizetype to) {
    // Only an empty buffer gets the mark, so later calls on the same buffer append lines without a
    // second one.
    if (bytes.isEmpty())
        bytes += "\xEF\xBB\xBF";
    for (qsizetype i = from; i < to; ++i) {
        const QString& line = lines[i];
        if (HasLineBreak(line)) // callers leave such arguments out; never write one
            return false;
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return true;
}

bool WriteArgumentBytes(const QString& path, const QByteArray& bytes) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder))
            return false;
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the call fail when the path already exists, so an existing file is never
    // written into.
    const int fd = open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t n = write(fd, p, static_cast<size_t>(left));
        // An interrupted write is retried; a zero or negative count ends the loop as a failure,
        // while a short count advances p and writes the rest.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= n;
    }
    if (close(fd) != 0)
        ok = false;
    if (!ok)
        unlink(name.constData());
    return ok;
}

bool IsUnsafeArgumentPath(const QString& path) {
    if (HasLineBreak(path))
        return true;
    // Leading spaces and tabs are skipped and the first other character decides: "  -a.jpg" is
    // unsafe, "a-b.jpg" is not, and an empty or all-blank path is not.
    for (const QChar c : path) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t'))
            continue;
        return c == QLatin1Char('-');
    }
    return false;
}

namespace {

// Bytes written to find out whether a folder takes files: about the size of the argument file of a
// large read, so that a nearly full disk shows too.
constexpr qsizetype kProbeSize = 64 * 1024;

// Whether a new file can be made and filled in folder, which is made first when missing.
bool FolderTakesFiles(const QString& folder) {
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder))
            return false;
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The probe name is appended to folder, which must therefore end with "/" for the probe to
    // land inside it.
    const QByteArray name = QFile::encodeName(folder + QStringLiteral(".probe-") + NewGuidString());
    const int fd = open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray bytes(kProbeSize, '\0');
    bool ok = true;
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t n = write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        // Only positive counts advance done; a failed write sets ok false and ends the loop.
        done += n > 0 ? n : 0;
    }
    ok = close(fd) == 0 && ok;
    unlink(name.constData());
    return ok;
}

struct TPrivateFolder {
    std::mutex Lock;
    QString Path; // ending with "/"; empty until made
};

TPrivateFolder& PrivateFolder() {
    static TPrivateFolder folder;
    return folder;
}

// Removes what the program's private folder still holds when the program ends (normally nothing: every
// argument file is removed after its run).
void RemovePrivateFolder() {
    TPrivateFolder& folder = PrivateFolder();
    std::lock_guard<std::mutex> lock(folder.Lock);
    if (!folder.Path.isEmpty())
        QDir(folder.Path).removeRecursively();
}

std::atomic<bool> gToldNoCache{false};

} // namespace

QString PrivateArgumentFolder() {
    TPrivateFolder& folder = PrivateFolder();
    std::lock_guard<std::mutex> lock(folder.Lock);
    // A cached folder is reused only while it still exists; one deleted meanwhile is made again
    // under a new name.
    if (!folder.Path.isEmpty() && QFileInfo(folder.Path).isDir())
        return folder.Path;
    // mkdtemp makes the folder with mode 0700 under a name no one else can take.
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/zephlo-XXXXXX"));
    if (!mkdtemp(pattern.data()))
        return QString();
    const bool first = folder.Path.isEmpty();
    folder.Path = QFile::decodeName(pattern) + QLatin1Char('/');
    // RemovePrivateFolder reads the current Path, so registering it on the first creation only
    // also covers a later replacement folder.
    if (first)
        std::atexit(RemovePrivateFolder);
    return folder.Path;
}

QString ArgumentFileFolder() {
    const QString root = Settings().FolderThumbsRoot();
    if (FolderTakesFiles(root))
        return root;
    const QString fallback = PrivateArgumentFolder();
    if (fallback.isEmpty())
        return root; // nowhere better: the callers report the argument file they could not write
    // exchange lets exactly one caller, on any thread, show the warning per run.
    if (!gToldNoCache.exchange(true))
        UserInterface().ShowMessage(
            QStringLiteral("Thumbnails cannot be stored, because the cache folder %1 cannot be written "
                           "(it is read-only or full). Keywords are still read and written.")
                .arg(QDir::toNativeSeparators(root)),
            TMessageKind::Warning);
    return fallback;
}

QString WriteNewArgumentFile(const QString& folder, const QStringList& lines) {
    QString file = NewArgumentFileName(folder);
    if (WriteArgumentFile(file, lines))
        return file;
    const QString fallback = PrivateArgumentFolder();
    // Comparing with folder avoids a second try in the private folder that just failed.
    if (fallback.isEmpty() || fallback == folder)
        return QString();
    file = NewArgumentFileName(fallback);
    return WriteArgumentFile(file, lines) ? file : QString();
}
