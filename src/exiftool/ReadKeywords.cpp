#include "exiftool/ReadKeywords.h"

#include "exiftool/ArgumentFile.h"
#include "exiftool/ExifToolPath.h"
#include "exiftool/ExifToolReport.h"
#include "exiftool/ExifToolRunner.h"
#include "util/ZpUserInterface.h"

#include <QFile>

#include <memory>
#include <thread>
#include <vector>

namespace {

const QChar kQuote = QLatin1Char('"');
const QChar kComma = QLatin1Char(',');

// A piece that holds nothing but blanks and control characters is no keyword.
bool IsBlank(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() > 0x20)
            return false;
    return true;
}

// The batch count for n files: one up to 16 files, else one per logical processor.
int BatchCount(qsizetype n) {
    if (n <= 16)
        return 1;
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

QStringList SplitCsvCells(const QString& line) {
    QStringList cells;
    const qsizetype size = line.size();
    qsizetype pos = 0;
    if (size == 0)
        return cells;
    for (;;) {
        QString cell;
        if (line[pos] == kQuote) {
            ++pos;
            while (pos < size) {
                if (line[pos] == kQuote) {
                    if (pos + 1 < size && line[pos + 1] == kQuote) {
                        cell += kQuote;
                        pos += 2;
                        continue;
                    }
                    ++pos; // the closing quote
                    break;
                }
                cell += line[pos++];
            }
            cells << cell;
            if (pos >= size)
                return cells;
            if (line[pos] != kComma)
                continue; // text after the closing quote begins a further cell
        } else {
            const qsizetype comma = line.indexOf(kComma, pos);
            const qsizetype end = comma < 0 ? size : comma;
            cells << line.mid(pos, end - pos);
            pos = end;
            if (pos >= size)
                return cells;
        }
        ++pos; // the comma
        if (pos >= size) {
            cells << QString(); // a comma at the very end gives one more, empty, cell
            return cells;
        }
    }
}

QStringList SplitCsvRows(const QByteArray& output) {
    QByteArrayView view(output);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    // Rows are cut at line ends outside quoted cells, following the cell rules of SplitCsvCells: a quote
    // opens a quoted cell only at the start of a cell.
    QStringList rows;
    qsizetype start = 0;
    bool cellStart = true;
    bool quoted = false;
    const qsizetype size = view.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = view[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < size && view[i + 1] == '"')
                    ++i;
                else
                    quoted = false;
            }
            continue;
        }
        if (c == '\n' || c == '\r') {
            rows << QString::fromUtf8(view.sliced(start, i - start));
            if (c == '\r' && i + 1 < size && view[i + 1] == '\n')
                ++i;
            start = i + 1;
            cellStart = true;
            continue;
        }
        if (c == '"' && cellStart)
            quoted = true;
        cellStart = c == ',';
    }
    if (start < size)
        rows << QString::fromUtf8(view.sliced(start));
    return rows;
}

QString ParseCsvLine(const QString& Line, bool& EncodeFlagMissing, int& Orientation, QStringList& Keywords) {
    QString fileName;
    EncodeFlagMissing = false;
    Orientation = -1;
    Keywords.clear();

    const QStringList cells = SplitCsvCells(Line);
    if (cells.size() >= 1)
        fileName = cells[0]; // ExifTool separates the parts of the path with "/", as Linux does
    if (cells.size() >= 2)
        EncodeFlagMissing = cells[1] == QStringLiteral("-");
    if (cells.size() >= 3) {
        bool ok = false;
        const int value = cells[2].toInt(&ok, 10);
        Orientation = ok ? value : -1;
    }
    Keywords = SplitKeywordCell(cells.size() >= 4 ? cells[3] : QString());
    return fileName;
}

QStringList SplitKeywordCell(const QString& cell) {
    if (cell == QStringLiteral("-"))
        return {};
    // The cell becomes a quoted cell whose separators are turned into cell boundaries, so that a
    // keyword may hold commas and quotes.
    QString quoted = cell;
    quoted.replace(kQuote, QStringLiteral("\"\""));
    quoted = kQuote + quoted + kQuote;
    quoted.replace(QLatin1String(KeywordSeparator), QStringLiteral("\",\""), Qt::CaseInsensitive);
    QStringList keywords;
    for (const QString& piece : SplitCsvCells(quoted))
        if (!IsBlank(piece))
            keywords << piece;
    return keywords;
}

QStringList ReadCommandLine(const QString& argumentFile, const QString& program) {
    return {program,
            QStringLiteral("-n"),
            QStringLiteral("-f"),
            QStringLiteral("-progress"),
            QStringLiteral("-charset"),
            QStringLiteral("filename=utf8"),
            QStringLiteral("-charset"),
            QStringLiteral("IPTC=utf8"),
            QStringLiteral("-sep"),
            QString::fromLatin1(KeywordSeparator),
            QStringLiteral("-csv"),
            QStringLiteral("-CodedCharacterSet"),
            QStringLiteral("-Orientation"),
            QStringLiteral("-keywords"),
            QStringLiteral("-@"),
            argumentFile};
}

QStringList ReadKeywordsCsv(const QString& program, const QStringList& paths) {
    QStringList unsafe;
    QStringList safe;
    safe.reserve(paths.size());
    for (const QString& p : paths)
        (IsUnsafeArgumentPath(p) ? unsafe : safe) << p;

    const int batches = BatchCount(safe.size());
    std::vector<QStringList> lists(static_cast<std::size_t>(batches));
    for (qsizetype k = 0; k < safe.size(); ++k)
        lists[static_cast<std::size_t>(k % batches)] << safe[k];

    const QString folder = ArgumentFileFolder();
    std::vector<std::unique_ptr<TExifToolCommand>> commands;
    QStringList argumentFiles;
    bool allWritten = true;
    for (const QStringList& list : lists) {
        const QString file = NewArgumentFileName(folder);
        if (!WriteArgumentFile(file, list)) {
            allWritten = false;
            continue;
        }
        argumentFiles << file;
        commands.push_back(std::make_unique<TExifToolCommand>(ReadCommandLine(file, program), file));
    }

    std::vector<TExifToolCommand*> group;
    for (auto& c : commands)
        group.push_back(c.get());
    const bool started = RunExifToolCommands(group, static_cast<int>(safe.size()),
                                             QStringLiteral("Load keywords from files..."));

    QStringList result;
    result.reserve(paths.size());
    for (const TExifToolCommand* c : group) {
        const QStringList rows = SplitCsvRows(c->OutputBytes);
        for (qsizetype i = 1; i < rows.size(); ++i)
            result << rows[i];
    }
    for (const QString& file : argumentFiles)
        QFile::remove(file);

    if (!started)
        UserInterface().ShowMessage(ExecuteExifToolFailedText(), TMessageKind::Error);
    if (!allWritten)
        UserInterface().ShowMessage(ArgumentFileFailedText(folder), TMessageKind::Error);
    if (!unsafe.isEmpty())
        UserInterface().ShowMessage(
            FileListMessage(
                QStringLiteral("These files were not read, because their names hold a line break:"), unsafe),
            TMessageKind::Warning);
    return result;
}

TZpStringList GetKeywordsFromFiles(const QString& program, const QStringList& paths) {
    TZpStringList result;
    bool flag = false;
    int orientation = -1;
    QStringList keywords;
    for (const QString& row : ReadKeywordsCsv(program, paths)) {
        ParseCsvLine(row, flag, orientation, keywords);
        result.AddStrings(keywords);
    }
    return result;
}
