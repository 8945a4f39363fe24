/*
 * Locates the ExifTool executable, preferring the copy beside the running program over one found
 * on PATH.
 */
#include "exiftool/ExifToolPath.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

QString ExifToolProgramFolderPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/exiftool");
}

QString FindExifTool() {
    const QFileInfo beside(ExifToolProgramFolderPath());
    if (beside.isFile() && beside.isExecutable())
        return beside.absoluteFilePath();
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    // findExecutable gives an empty string when nothing is found; otherwise the result is made
    // absolute.
    return onPath.isEmpty() ? QString() : QFileInfo(onPath).absoluteFilePath();
}
