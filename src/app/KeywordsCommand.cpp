/*
 * Gathers the files the paths name, reads them all in one ReadKeywordsBothWays call, then prints
 * one compact JSON line per file in the gathered order. Files that could not be read are named on
 * err instead. A do-nothing message handler is installed for the whole run and the previous one is
 * restored at the end, so err carries only the "cannot read" lines.
 */
#include "app/KeywordsCommand.h"

#include "exiftool/ExifToolPath.h"
#include "service/KeywordReaders.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonArray Array(const QStringList& list) {
    return QJsonArray::fromStringList(list);
}

void Say(FILE* err, const QString& text) {
    std::fputs(QStringLiteral("zephlo: %1\n").arg(text).toLocal8Bit().constData(), err);
}

// Settings and the ExifTool runner speak to the log; a script reads standard error for the files that
// could not be read, and nothing else.
void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

int AnswerKeywords(const QStringList& paths, FILE* out, FILE* err) {
    // The previous handler is kept so it can be put back once the output is flushed.
    const QtMessageHandler previous = qInstallMessageHandler(Quiet);
    int status = 0;
    QStringList files;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            QDir dir(path);
            // Hidden files are listed too; subfolders are never entered.
            const QStringList names = dir.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")},
                                                    QDir::Files | QDir::Hidden, QDir::Name);
            for (const QString& name : names)
                files << dir.filePath(name);
        } else if (info.exists()) {
            files << path;
        } else {
            // A missing path does not stop the others; only the status records it.
            Say(err, QStringLiteral("cannot read %1: no such file or folder").arg(path));
            status = 1;
        }
    }
    const std::vector<TReadResult> results = ReadKeywordsBothWays(FindExifTool(), files);
    // The pointers stay valid because results is not changed afterwards. A file gathered twice
    // maps to the last result with that path, and both lines print it.
    QHash<QString, const TReadResult*> byPath;
    for (const TReadResult& r : results)
        byPath.insert(r.Keywords.Path, &r);
    for (const QString& file : std::as_const(files)) {
        // Gives nullptr when no result carries this exact path, for instance when ExifTool could
        // not be run for it.
        const TReadResult* r = byPath.value(file);
        const TFileKeywords* k = r ? &r->Keywords : nullptr;
        // Neither reader found a JPEG: ExifTool names the file but reads nothing from it.
        const bool empty = k && k->Sides.Iptc.isEmpty() && k->Sides.Xmp.isEmpty() &&
                           k->Sides.Hierarchical.isEmpty() && !k->Sides.HasXmp && k->Orientation < 0 &&
                           !k->DateTaken;
        // A file fails when it has no result, or when our own reader gave a reason and nothing at
        // all was read. That reason is printed after ": ".
        if (!r || (!r->OwnUnreadable.isEmpty() && empty)) {
            Say(err, QStringLiteral("cannot read %1%2")
                         .arg(file, r ? QStringLiteral(": ") + r->OwnUnreadable : QString()));
            status = 1;
            continue;
        }
        QJsonObject o;
        o.insert(QStringLiteral("path"), k->Path);
        o.insert(QStringLiteral("keywords"), Array(k->Keywords));
        o.insert(QStringLiteral("iptc"), Array(k->Sides.Iptc));
        o.insert(QStringLiteral("xmp"), Array(k->Sides.Xmp));
        o.insert(QStringLiteral("hierarchical"), Array(k->Sides.Hierarchical));
        o.insert(QStringLiteral("orientation"),
                 k->Orientation >= 0 ? QJsonValue(k->Orientation) : QJsonValue());
        o.insert(QStringLiteral("charset"),
                 k->IptcText == TIptcText::Latin1 ? QStringLiteral("latin1") : QStringLiteral("utf8"));
        o.insert(QStringLiteral("reader"), r->Own ? QStringLiteral("own") : QStringLiteral("exiftool"));
        std::fputs(QJsonDocument(o).toJson(QJsonDocument::Compact).append('\n').constData(), out);
    }
    // Output is flushed before the previous message handler returns.
    std::fflush(out);
    qInstallMessageHandler(previous);
    return status;
}
