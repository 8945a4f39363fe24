/*
 * Keeps a backup of each photo a write run is about to touch, so the run can later put a photo
 * back or drop its copy. Begin reserves a block of numbers from a counter shared by the whole
 * process. It then hard-links each photo beside itself, or copies it when the item writes in
 * place, and records the version it leaves. Untouched, Restore and Drop all work by the item's
 * index. Release, also run by the destructor, removes every backup still kept. Backup names carry
 * the process id, so RecoverLeftBackups can deal with the backups of a program that is no longer
 * running.
 */
#include "exiftool/WriteBackup.h"

#include "exiftool/FileAccess.h"
#include "exiftool/WriteCheck.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The regular expression in RecoverLeftBackups spells this mark out itself, so the two must change
// together.
const QString kBackupMark = QStringLiteral(".zephlo-backup-");

// Each Begin takes as many numbers as it has items, so the backups of different runs in one
// process get different names.
std::atomic<unsigned> gBackupCounter{0};

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

QString ErrnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Copies everything from in to out.
bool CopyContent(int in, int out) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write() may take fewer bytes than it was offered, so the loop goes on until the whole
        // chunk that was read is out.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += w;
        }
    }
}

// Copies from to a new file to; the copy is private to the user.
bool CopyBytes(const QByteArray& from, const QByteArray& to, QString& error) {
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = ErrnoText();
        return false;
    }
    // O_EXCL fails rather than overwrite a file that already has the backup's name, and mode 0600
    // keeps the copy private.
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        error = ErrnoText();
        ::close(in);
        return false;
    }
    bool ok = CopyContent(in, out);
    if (!ok)
        error = ErrnoText();
    // fsync runs even after a failed copy. Any failure of the copy, sync or close removes the
    // partial file, so a copy that is kept is complete.
    ok = ::fsync(out) == 0 && ok;
    ::close(in);
    if (::close(out) != 0)
        ok = false;
    if (!ok)
        ::unlink(to.constData());
    return ok;
}

// Writes the backup's bytes back into the photo itself (its inode and other names stay) and gives it the
// times it had.
bool CopyBack(const QByteArray& backup, const QByteArray& photo, const TFileVersion& was) {
    const int in = ::open(backup.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // Without O_CREAT, the photo must still exist. Truncating it keeps its inode, owner, mode and
    // other hard links.
    const int out = ::open(photo.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = CopyContent(in, out);
    if (ok) {
        struct timespec times[2];
        times[0].tv_sec = 0;
        // UTIME_OMIT leaves the access time alone. The modification time goes back to the one
        // recorded at the start: 5000000250 ns gives 5 s and 250 ns.
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = static_cast<time_t>(was.ModifiedNs / 1'000'000'000);
        times[1].tv_nsec = static_cast<long>(was.ModifiedNs % 1'000'000'000);
        ok = ::futimens(out, times) == 0 && ::fsync(out) == 0;
    }
    ::close(in);
    return ::close(out) == 0 && ok;
}

} // namespace

// "/p/a.jpg" with pid 4242 and number 7 gives "/p/.a.jpg.zephlo-backup-4242-7": a hidden file in
// the photo's own folder.
QString BackupNameFor(const QString& writePath, unsigned number) {
    const QFileInfo info(writePath);
    return info.path() + QStringLiteral("/.") + info.fileName() + kBackupMark + QString::number(::getpid()) +
           QLatin1Char('-') + QString::number(number);
}

bool IsBackupName(const QString& fileName) {
    return fileName.startsWith(QLatin1Char('.')) && fileName.contains(kBackupMark);
}

TRunBackups::~TRunBackups() {
    Release();
}

void TRunBackups::Release() {
    for (std::size_t i = 0; i < fFiles.size(); ++i)
        Drop(i);
    fFiles = {};
}

QString TRunBackups::BackupOf(std::size_t i) const {
    if (i >= fFiles.size() || !fFiles[i].Kept)
        return {};
    return BackupNameFor(fItems[i].WritePath, fFirstNumber + static_cast<unsigned>(i));
}

// The backup of item i gets number fFirstNumber + i. BackupOf and Restore derive the same name
// again from that number.
void TRunBackups::Begin() {
    fBegun = true;
    fFiles.assign(fItems.size(), TRunFile{});
    fFirstNumber = gBackupCounter.fetch_add(static_cast<unsigned>(fItems.size()));
    for (std::size_t i = 0; i < fItems.size(); ++i) {
        const TWriteItem& item = fItems[i];
        TRunFile& f = fFiles[i];
        const TFileVersion before = FileVersionOf(item.WritePath);
        if (!before.Known()) { // ExifTool will name it; there is nothing to keep
            f.AtStart = before;
            continue;
        }
        // The version as the plan saw it, or as a write of ours queued before left it.
        const auto same = [&before](TFileVersion v) {
            v.Links = before.Links; // a link of a backup is no change
            return v == before;
        };
        // ChangedBefore is set only when the plan recorded a version and the file now differs from
        // it. It is not set when the difference is exactly what an earlier write of ours, reported
        // by OursAfter, left behind.
        if (item.Planned.Known() && !same(item.Planned)) {
            const std::optional<TFileVersion> ours = OursAfter ? OursAfter(item.Path) : std::nullopt;
            f.ChangedBefore = !ours || !same(*ours);
        }
        const QByteArray source = Native(item.WritePath);
        const QByteArray target =
            Native(BackupNameFor(item.WritePath, fFirstNumber + static_cast<unsigned>(i)));
        // A hard link shares the photo's inode, so it keeps the old bytes only when the write
        // replaces the file. An item written in place changes that inode itself, so it needs a
        // real copy.
        if (item.InPlace)
            f.Kept = CopyBytes(source, target, f.BackupError);
        else if (::link(source.constData(), target.constData()) == 0)
            f.Kept = true;
        else
            f.BackupError = ErrnoText();
        // Taken after the link, which changes the file's change time.
        f.AtStart = FileVersionOf(item.WritePath);
    }
    // Prelude hears only of the files that were changed from outside and also have a backup.
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < fFiles.size(); ++i)
        if (fFiles[i].ChangedBefore && fFiles[i].Kept)
            changed.push_back(i);
    if (!changed.empty() && Prelude)
        Prelude(changed);
}

bool TRunBackups::Untouched(std::size_t i) const {
    return FileVersionOf(fItems[i].WritePath) == fFiles[i].AtStart;
}

bool TRunBackups::Restore(std::size_t i) {
    if (i >= fFiles.size() || !fFiles[i].Kept)
        return false;
    TRunFile& f = fFiles[i];
    const QByteArray backup = Native(BackupOf(i));
    const QByteArray photo = Native(fItems[i].WritePath);
    bool ok = false;
    // In place, the bytes are copied back into the same inode and the backup is then removed.
    // Otherwise rename puts the old inode back under the photo's name. After a failed restore,
    // Kept stays true and the backup remains.
    if (fItems[i].InPlace) {
        ok = CopyBack(backup, photo, f.AtStart);
        if (ok)
            ::unlink(backup.constData());
    } else {
        ok = ::rename(backup.constData(), photo.constData()) == 0;
    }
    if (ok)
        f.Kept = false;
    return ok;
}

void TRunBackups::Drop(std::size_t i) {
    if (i >= fFiles.size() || !fFiles[i].Kept)
        return;
    ::unlink(Native(BackupOf(i)).constData());
    fFiles[i].Kept = false;
}

QStringList RecoverLeftBackups(const QString& folder, bool subFolders) {
    static const QRegularExpression name(QStringLiteral("^\\.(.+)\\.zephlo-backup-(\\d+)-\\d+$"));
    QStringList kept;
    QDirIterator it(folder, {QStringLiteral(".*") + kBackupMark + QLatin1Char('*')},
                    QDir::Files | QDir::Hidden | QDir::System,
                    subFolders ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString backup = it.next();
        const QRegularExpressionMatch m = name.match(it.fileName());
        if (!m.hasMatch())
            continue;
        const pid_t pid = static_cast<pid_t>(m.captured(2).toLongLong());
        // kill with signal 0 only probes the process, and only ESRCH proves that no such process
        // exists. A pid of 0 or below is skipped, because kill would aim at process groups
        // instead.
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue; // its program still runs (or another one has its number): not ours to touch
        const QString photo = it.fileInfo().path() + QLatin1Char('/') + m.captured(1);
        const TFileVersion now = FileVersionOf(photo);
        // A missing photo gets its backup renamed into its place. A photo that is still the same
        // file as its backup makes the backup redundant. Any other photo keeps its backup and is
        // returned to the caller.
        if (!now.Known()) {
            if (!QFileInfo::exists(photo))
                ::rename(Native(backup).constData(), Native(photo).constData());
        } else if (now.SameFile(FileVersionOf(backup))) {
            ::unlink(Native(backup).constData());
        } else {
            kept << photo;
        }
    }
    return kept;
}
