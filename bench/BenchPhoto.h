// The photograph the keyword benchmarks write to: the program's sample picture enlarged to 1600 x 1200,
// saved at quality 90, with the IPTC keywords "Alpha" and "Beta".
#pragma once

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>

// sample: the sample picture; extraTags: more ExifTool assignments written with the keywords.
inline bool MakeBenchPhoto(const QString& sample, const QString& exifTool, const QString& path,
                           const QStringList& extraTags = {}) {
    QImage image(sample);
    if (image.isNull())
        return false;
    if (!image.scaled(1600, 1200, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(path, "JPEG", 90))
        return false;
    QProcess p;
    p.start(exifTool, QStringList{"-q", "-overwrite_original"} + extraTags +
                          QStringList{"-keywords=Alpha", "-keywords=Beta", path});
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

// Makes the photographs once in folder: one bench photo copied to every path (owner read and write). marker
// (a file in folder) says they are all made; a folder without it is made anew.
inline bool EnsureBenchPhotos(const QString& sample, const QString& exifTool, const QString& folder,
                              const QStringList& paths, const QString& marker) {
    if (QFile::exists(marker))
        return true;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString master = folder + QStringLiteral(".master.jpg");
    if (!MakeBenchPhoto(sample, exifTool, master))
        return false;
    std::printf("making %d photographs in %s (once)...\n", static_cast<int>(paths.size()),
                qPrintable(folder));
    std::fflush(stdout);
    for (const QString& path : paths) {
        if (!QFile::copy(master, path))
            return false;
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    QFile::remove(master);
    QFile f(marker);
    return f.open(QIODevice::WriteOnly);
}
