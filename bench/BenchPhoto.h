// The photograph the keyword benchmarks write to: the program's sample picture enlarged to 1600 x 1200,
// saved at quality 90, with the IPTC keywords "Alpha" and "Beta".
#pragma once

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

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
