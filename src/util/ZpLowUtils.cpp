#include "util/ZpLowUtils.h"

#include "util/ZpUserInterface.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString WithTrailingSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Matches file names against a wildcard mask the way a desktop user expects: letter case ignored,
// "*" and "*.*" match every name.
class TMaskMatcher {
public:
    explicit TMaskMatcher(const QString& mask) {
        if (mask == QLatin1String("*") || mask == QLatin1String("*.*")) {
            fAll = true;
        } else if (mask.startsWith(QLatin1String("*.")) && mask.indexOf(QLatin1Char('*'), 1) < 0 &&
                   !mask.contains(QLatin1Char('?')) && !mask.contains(QLatin1Char('['))) {
            // The common "*.ext": a suffix test is much cheaper than a regular expression.
            fSuffix = mask.mid(1);
        } else {
            fRegex = QRegularExpression(QRegularExpression::wildcardToRegularExpression(mask),
                                        QRegularExpression::CaseInsensitiveOption);
        }
    }
    bool Matches(const QString& name) const {
        if (fAll)
            return true;
        if (!fSuffix.isEmpty())
            return name.endsWith(fSuffix, Qt::CaseInsensitive);
        return fRegex.match(name).hasMatch();
    }

private:
    bool fAll = false;
    QString fSuffix;
    QRegularExpression fRegex;
};

// Directory order is arbitrary on Linux; sort names case-insensitively by code point (cheap, and
// the order a Windows user knows from NTFS), exact order breaking ties between "a" and "A".
void SortNames(QStringList& names) {
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

void ListFilesInto(const QString& folder, const TMaskMatcher& mask, bool includeSubFolders,
                   QSet<QString>& visited, QStringList& out) {
    const QString prefix = WithTrailingSlash(folder);
    // A symbolic link can lead back to a folder being listed; enter each real folder only once.
    const QString canonical = QFileInfo(prefix).canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    visited.insert(canonical);

    QStringList files;
    QStringList folders;
    QDirIterator it(prefix, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = info.fileName();
        if (info.isDir()) {
            if (includeSubFolders && !name.startsWith(QLatin1Char('.')))
                folders.append(name);
        } else if (mask.Matches(name)) {
            files.append(name);
        }
    }
    SortNames(files);
    out.reserve(out.size() + files.size());
    for (const QString& name : std::as_const(files))
        out.append(prefix + name);
    SortNames(folders);
    for (const QString& name : std::as_const(folders))
        ListFilesInto(prefix + name, mask, includeSubFolders, visited, out);
}

// Creates folder and its missing parents with mode 0700, as the XDG base directory rules ask of
// folders made under the user's configuration home. Folders that exist are left as they are.
bool MakePrivatePath(const QString& folder) {
    const QString clean = QDir::cleanPath(folder);
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    if (parent == clean || !MakePrivatePath(parent))
        return false;
    if (::mkdir(QFile::encodeName(clean).constData(), 0700) == 0)
        return true;
    return errno == EEXIST && QFileInfo(clean).isDir();
}

// An earlier version created the vendor folder with the default mode; the settings name the
// user's folders, so others have no business reading them.
void MakeFolderPrivate(const QString& folder) {
    struct stat st {};
    const QByteArray name = QFile::encodeName(QDir::cleanPath(folder));
    if (::stat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) != 0)
        ::chmod(name.constData(), st.st_mode & 0700);
}

} // namespace

QString GetProgramFolder() {
    QString dir;
    if (QCoreApplication::instance())
        dir = QCoreApplication::applicationDirPath();
    else
        dir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
    return WithTrailingSlash(dir);
}

QString GetVendorDataFolder() {
    // Only an absolute XDG_CONFIG_HOME counts; a relative one is to be ignored.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return WithTrailingSlash(QDir::cleanPath(base)) + QStringLiteral("Brenmoor/");
}

bool IsFolderWritable(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // A name of our own, created exclusively: never touches a file that is already there, and two
    // instances starting at once cannot delete each other's probe.
    const QString name = WithTrailingSlash(folder) + QStringLiteral("test-") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".tmp");
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    bool ok = file.write("123\n") == 4;
    ok = file.flush() && ok;
    file.close();
    ok = ok && file.error() == QFileDevice::NoError;
    if (ok) {
        ok = file.open(QIODevice::ReadOnly);
        ok = ok && file.readLine().trimmed() == "123";
        file.close();
    }
    // Delete the probe whatever happened; the folder counts as writable only if it is gone again.
    QFile::remove(name);
    return ok && !QFileInfo::exists(name);
}

QString ChooseSettingsFolder(const QString& programFolder, const QString& vendorFolder,
                             const QString& iniName) {
    // Writable alone is not enough: a build folder is writable, and settings kept there would go
    // with it and differ from build to build.
    const QString portable = WithTrailingSlash(programFolder);
    if (QFileInfo(portable + iniName).isFile() && IsFolderWritable(portable))
        return portable;
    const QString vendor = WithTrailingSlash(vendorFolder);
    if (MakePrivatePath(vendor)) {
        MakeFolderPrivate(vendor);
        if (IsFolderWritable(vendor))
            return vendor;
    }
    UserInterface().ShowMessage(QStringLiteral("Error. Can't access folder ") + vendor, TMessageKind::Error);
    return QString();
}

QString FindDataFile(const QString& name, const QString& programFolder) {
    const QString beside = WithTrailingSlash(programFolder) + name;
    if (QFileInfo(beside).isFile())
        return beside;
    // ZEPHLO_DATA_FROM_BIN: the installed data folder relative to the installed program's folder.
    const QString installed =
        QDir::cleanPath(WithTrailingSlash(programFolder) + QStringLiteral(ZEPHLO_DATA_FROM_BIN "/") + name);
    if (QFileInfo(installed).isFile())
        return installed;
    return beside;
}

QStringList ListFiles(const QString& folder, const QString& mask, bool includeSubFolders) {
    QStringList out;
    if (folder.isEmpty())
        return out;
    QSet<QString> visited;
    ListFilesInto(folder, TMaskMatcher(mask), includeSubFolders, visited, out);
    return out;
}

qint64 GetFolderSize(const QString& folder) {
    if (folder.isEmpty())
        return 0;
    qint64 total = 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink()) {
            // A link's own size; following it could count a folder twice or loop.
            struct stat st {};
            if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
                total += static_cast<qint64>(st.st_size);
        } else if (info.isDir()) {
            total += GetFolderSize(path);
        } else {
            total += info.size();
        }
    }
    return total;
}

QString NewGuidString() {
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

void OpenWithDefaultProgram(const QString& fileName) {
    if (fileName.isEmpty())
        throw EZpError(QStringLiteral("Assertion failure (ZpLowUtils, line %1)").arg(__LINE__));
    if (!QFileInfo::exists(fileName))
        throw EZpError(
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), qt_error_string(ENOENT)));
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw EZpError(QStringLiteral("Cannot open \"%1\": no desktop session.")
                           .arg(QDir::toNativeSeparators(fileName)));
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath())))
        throw EZpError(QStringLiteral("Cannot open \"%1\" with its associated program.")
                           .arg(QDir::toNativeSeparators(fileName)));
}

QColor InverseColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return QColor(255 - rgb.red(), 255 - rgb.green(), 255 - rgb.blue());
}

QColor HalfColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return QColor(rgb.red() >> 1, rgb.green() >> 1, rgb.blue() >> 1);
}

QString FormatThousands(qint64 value) {
    QString text = QString::number(value);
    const qsizetype firstDigit = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    for (qsizetype i = text.size() - 3; i > firstDigit; i -= 3)
        text.insert(i, QLatin1Char(' '));
    return text;
}

int PercentHalfEven(qint64 part, qint64 whole) {
    if (whole <= 0)
        return 0;
    if (part < 0)
        return -PercentHalfEven(-part, whole);
    const qint64 scaled = part * 100;
    qint64 q = scaled / whole;
    const qint64 twiceRest = (scaled % whole) * 2;
    if (twiceRest > whole || (twiceRest == whole && (q & 1) != 0))
        ++q;
    return static_cast<int>(q);
}

void ShowProgress(const QString& title) {
    UserInterface().ShowProgress(title.isEmpty() ? QStringLiteral("Please Wait ...") : title);
}

void UpdateProgress(const QString& text, int position) {
    UserInterface().UpdateProgress(text, position);
}

void CloseProgress() {
    UserInterface().CloseProgress();
}
