// A scratch world for the ExifTool tests: a photo folder with copies of the fixtures, a private
// argument-file folder, and the real ExifTool behind a small wrapper that logs every run (its arguments
// and a copy of its argument file) before it hands over.
#pragma once

#include "exiftool/ArgumentFile.h"
#include "exiftool/ExifToolPath.h"
#include "settings/Settings.h"
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/ScratchFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// The keywords sorted, to compare lists whatever their order.
inline QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

// A value of ExifTool's JSON as a list of texts: a list's items, or the one value.
inline QStringList ListOf(const QJsonValue& value) {
    QStringList list;
    if (value.isArray())
        for (const QJsonValue v : value.toArray())
            list << v.toVariant().toString();
    else if (!value.isUndefined())
        list << value.toVariant().toString();
    return list;
}

struct TFileTags {
    QStringList Keywords;
    QString CodedCharacterSet;
};

class TExifToolTestEnv {
public:
    TExifToolTestEnv() {
        QDir root(fDir.Path());
        root.mkpath(QStringLiteral("photos"));
        root.mkpath(QStringLiteral("log"));
        fReal = FindExifTool();
        const QString wrapper = root.filePath(QStringLiteral("exiftool"));
        QFile w(wrapper);
        if (w.open(QIODevice::WriteOnly)) {
            w.write(QStringLiteral(
                        "#!/bin/sh\n"
                        "log='%1'\n"
                        "if [ -e \"$log/slow\" ]; then s=$(cat \"$log/slow\"); rm -f \"$log/slow\"; sleep "
                        "${s:-0.6}; fi\n"
                        "f=$(mktemp \"$log/run.XXXXXX\")\n"
                        "printf '%s\\n' \"$@\" > \"$f\"\n"
                        "prev=\n"
                        "for a in \"$@\"; do [ \"$prev\" = -@ ] && cp \"$a\" \"$f.args\"; prev=$a; done\n"
                        // Cut: the run carries out its first command only and is then killed.
                        "if [ -e \"$log/cut\" ] && [ \"$1\" = -@ ]; then rm -f \"$log/cut\";\n"
                        "  awk '{print} /^-execute\\r?$/{exit}' \"$2\" > \"$f.cut\"; '%2' -@ \"$f.cut\";\n"
                        "  kill -9 $$; fi\n"
                        "exec '%2' \"$@\"\n")
                        .arg(Log(), fReal)
                        .toUtf8());
            w.close();
            w.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        fWrapper = wrapper;
        Settings().SetUseSystemCacheFolder(false);
        Settings().SetFolderThumbsRootPlace(fDir.Path());
    }
    // The logging wrapper around the real ExifTool: the program the tests run.
    const QString& Program() const { return fWrapper; }
    // A program path where nothing is.
    QString Missing() const { return Photos() + QStringLiteral("no-exiftool"); }

    bool HasExifTool() const { return !fReal.isEmpty(); }
    QString Photos() const { return fDir.Path() + QStringLiteral("/photos/"); }
    // The argument files' folder: the thumbnail cache root.
    QString Args() const { return fDir.Path() + QStringLiteral("/ZP_CACHE/"); }
    QString Log() const { return fDir.Path() + QStringLiteral("/log"); }

    // Copies a fixture into the photo folder under name; returns its path.
    QString Copy(const QString& fixture, const QString& name) const {
        const QString to = Photos() + name;
        QFile::copy(QStringLiteral(ZEPHLO_TEST_DATA "/exiftool/") + fixture, to);
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        return to;
    }

    // The next writing run carries out the first command of its argument file and is killed.
    void CutNextRun() const {
        QFile f(Log() + QStringLiteral("/cut"));
        f.open(QIODevice::WriteOnly);
    }

    // The next ExifTool run sleeps a moment (0.6 s unless told) before it starts.
    void SlowDownNextRun(double seconds = 0.6) const {
        QFile f(Log() + QStringLiteral("/slow"));
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray::number(seconds));
    }

    struct TRun {
        QStringList Arguments;   // the argument vector, program left out
        QByteArray ArgumentFile; // the argument file, byte for byte
    };
    // The logged runs, oldest first.
    QList<TRun> Runs() const {
        QList<TRun> runs;
        QDir log(Log());
        const QFileInfoList files =
            log.entryInfoList({QStringLiteral("run.??????")}, QDir::Files, QDir::Time | QDir::Reversed);
        for (const QFileInfo& fi : files) {
            TRun run;
            run.Arguments =
                QString::fromUtf8(ReadAll(fi.filePath())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            run.ArgumentFile = ReadAll(fi.filePath() + QStringLiteral(".args"));
            runs << run;
        }
        return runs;
    }
    QList<QByteArray> ArgumentFiles() const {
        QList<QByteArray> files;
        for (const TRun& r : Runs())
            files << r.ArgumentFile;
        return files;
    }
    void ClearLog() const {
        QDir log(Log());
        for (const QString& name : log.entryList(QDir::Files))
            log.remove(name);
    }
    QStringList LeftInArgs() const { return QDir(Args()).entryList(QDir::Files); }

    // The IPTC keywords and coded character set of the files, read by ExifTool itself as JSON.
    QHash<QString, TFileTags> Tags(const QStringList& paths) const {
        TChildProcess p;
        p.start(fReal, QStringList{"-j", "-charset", "IPTC=utf8", "-charset", "filename=utf8",
                                   "-IPTC:Keywords", "-IPTC:CodedCharacterSet", "-sep", "\x1F"} +
                           paths);
        p.waitForFinished(30000);
        QHash<QString, TFileTags> tags;
        for (const QJsonValue v : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
            const QJsonObject o = v.toObject();
            TFileTags t;
            const QString k = o.value(QStringLiteral("Keywords")).toVariant().toString();
            if (!k.isEmpty())
                t.Keywords = k.split(QChar(0x1F));
            t.CodedCharacterSet = o.value(QStringLiteral("CodedCharacterSet")).toString();
            tags.insert(o.value(QStringLiteral("SourceFile")).toString(), t);
        }
        return tags;
    }
    QStringList KeywordsOf(const QString& path) const { return Tags({path}).value(path).Keywords; }

private:
    QString fWrapper;
    TScratchFolder fDir;
    QString fReal;
};
