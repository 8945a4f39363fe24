#include "exiftool/ArgumentFile.h"

#include "settings/Settings.h"
#include "util/ZpLowUtils.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

QString NewArgumentFileName(const QString& folder) {
    return folder + NewGuidString() + QStringLiteral(".txt");
}

bool HasLineBreak(const QString& s) {
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

bool WriteArgumentFile(const QString& path, const QStringList& lines) {
    QByteArray bytes("\xEF\xBB\xBF");
    qsizetype size = 3;
    for (const QString& line : lines)
        size += line.size() * 3 + 2;
    bytes.reserve(size);
    for (const QString& line : lines) {
        if (HasLineBreak(line)) // callers leave such arguments out; never write one
            return false;
        bytes += line.toUtf8();
        bytes += "\r\n";
    }

    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder))
            return false;
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray name = QFile::encodeName(path);
    const int fd = open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t n = write(fd, p, static_cast<size_t>(left));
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
    for (const QChar c : path) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t'))
            continue;
        return c == QLatin1Char('-');
    }
    return false;
}

QString ArgumentFileFolder() {
    return Settings().FolderThumbsRoot();
}
