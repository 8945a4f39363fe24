#include "ui/dialogs/FolderMenuEntry.h"

#include "settings/TextFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

QString ApplicationsFolder() {
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    const QString data = QDir::isAbsolutePath(xdg) ? xdg : QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(data) + QStringLiteral("/applications/");
}

// File managers that look entries up through the MIME cache see a new or removed entry only after
// the cache is rebuilt. Best effort: the tool may be missing, and the entry file is what counts.
void RefreshDesktopDatabase() {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (!tool.isEmpty())
        QProcess::startDetached(tool, {ApplicationsFolder()});
}

} // namespace

QString FolderMenuEntryFile() {
    return ApplicationsFolder() + QStringLiteral("zephlo-open-folder.desktop");
}

QString QuoteExecArgument(const QString& Argument) {
    // Inside a quoted argument ", `, $ and \ are escaped with a backslash; then the value's own escape
    // rule doubles every backslash, and a literal % is written %% so it is no field code.
    QString quoted;
    for (QChar c : Argument) {
        if (c == u'"' || c == u'`' || c == u'$')
            quoted += QStringLiteral("\\\\");
        else if (c == u'\\')
            quoted += QStringLiteral("\\\\\\");
        else if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

QByteArray FolderMenuEntryText(const QString& ProgramPath) {
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Open with Zephlo\n"
                                        "Exec=%1 %f\n"
                                        "MimeType=inode/directory;\n"
                                        "NoDisplay=true\n"
                                        "Terminal=false\n")
                             .arg(QuoteExecArgument(ProgramPath));
    return text.toUtf8();
}

bool FolderMenuEntryExists() {
    return QFile::exists(FolderMenuEntryFile());
}

bool WriteFolderMenuEntry(const QString& ProgramPath) {
    if (ProgramPath.isEmpty() || ProgramPath.contains(u'\n') || ProgramPath.contains(u'\r'))
        return false;
    if (!QDir().mkpath(ApplicationsFolder()))
        return false;
    const QByteArray text = FolderMenuEntryText(ProgramPath);
    QByteArray old;
    if (ReadWholeFile(FolderMenuEntryFile(), old) && old == text)
        return true;
    if (!WriteWholeFile(FolderMenuEntryFile(), text))
        return false;
    RefreshDesktopDatabase();
    return true;
}

bool RemoveFolderMenuEntry() {
    if (!FolderMenuEntryExists())
        return true;
    if (!QFile::remove(FolderMenuEntryFile()))
        return false;
    RefreshDesktopDatabase();
    return true;
}
