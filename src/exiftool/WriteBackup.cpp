#include "exiftool/WriteBackup.h"

#include "exiftool/FileAccess.h"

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

const QString kBackupMark = QStringLiteral(".zephlo-backup-");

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
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        error = ErrnoText();
        ::close(in);
        return false;
    }
    bool ok = CopyContent(in, out);
    if (!ok)
        error = ErrnoText();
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
    const int out = ::open(photo.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = CopyContent(in, out);
    if (ok) {
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = static_cast<time_t>(was.ModifiedNs / 1'000'000'000);
        times[1].tv_nsec = static_cast<long>(was.ModifiedNs % 1'000'000'000);
        ok = ::futimens(out, times) == 0 && ::fsync(out) == 0;
    }
    ::close(in);
    return ::close(out) == 0 && ok;
}

} // namespace

QString BackupNameFor(const QString& writePath) {
    const QFileInfo info(writePath);
    return info.path() + QStringLiteral("/.") + info.fileName() + kBackupMark + QString::number(::getpid()) +
           QLatin1Char('-') + QString::number(gBackupCounter.fetch_add(1));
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

void TRunBackups::Begin() {
    fBegun = true;
    for (TRunFile& f : fFiles) {
        const TFileVersion before = FileVersionOf(f.WritePath);
        if (!before.Known()) { // ExifTool will name it; there is nothing to keep
            f.AtStart = before;
            continue;
        }
        // The version as the plan saw it, or as a write of ours queued before left it.
        const auto same = [&before](TFileVersion v) {
            v.Links = before.Links; // a link of a backup is no change
            return v == before;
        };
        if (f.Planned.Known() && !same(f.Planned)) {
            const std::optional<TFileVersion> ours = OursAfter ? OursAfter(f.Path) : std::nullopt;
            f.ChangedBefore = !ours || !same(*ours);
        }
        const QString backup = BackupNameFor(f.WritePath);
        const QByteArray source = Native(f.WritePath);
        const QByteArray target = Native(backup);
        if (f.InPlace) {
            if (CopyBytes(source, target, f.BackupError))
                f.Backup = backup;
        } else if (::link(source.constData(), target.constData()) == 0) {
            f.Backup = backup;
        } else {
            f.BackupError = ErrnoText();
        }
        // Taken after the link, which changes the file's change time.
        f.AtStart = FileVersionOf(f.WritePath);
    }
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < fFiles.size(); ++i)
        if (fFiles[i].ChangedBefore && !fFiles[i].Backup.isEmpty())
            changed.push_back(i);
    if (!changed.empty() && Prelude)
        Prelude(changed);
}

bool TRunBackups::Untouched(std::size_t i) const {
    const TRunFile& f = fFiles[i];
    return FileVersionOf(f.WritePath) == f.AtStart;
}

bool TRunBackups::Restore(std::size_t i) {
    TRunFile& f = fFiles[i];
    if (f.Backup.isEmpty())
        return false;
    const QByteArray backup = Native(f.Backup);
    const QByteArray photo = Native(f.WritePath);
    bool ok = false;
    if (f.InPlace) {
        ok = CopyBack(backup, photo, f.AtStart);
        if (ok)
            ::unlink(backup.constData());
    } else {
        ok = ::rename(backup.constData(), photo.constData()) == 0;
    }
    if (ok)
        f.Backup.clear();
    return ok;
}

void TRunBackups::Drop(std::size_t i) {
    TRunFile& f = fFiles[i];
    if (f.Backup.isEmpty())
        return;
    ::unlink(Native(f.Backup).constData());
    f.Backup.clear();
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
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue; // its program still runs (or another one has its number): not ours to touch
        const QString photo = it.fileInfo().path() + QLatin1Char('/') + m.captured(1);
        const TFileVersion now = FileVersionOf(photo);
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
