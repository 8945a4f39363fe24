// ExifTool's CSV output as the keyword reader takes it apart: rows, cells and keyword cells. The output
// carries whatever other programs wrote into the files, so any bytes must be safe, and the documented
// promises must hold: no keyword is blank or still holds the separator.
#include "exiftool/ReadKeywords.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QString kSeparator = QStringLiteral("*!separator!*");

void CheckKeywords(const QStringList& keywords) {
    for (const QString& keyword : keywords)
        if (keyword.trimmed().isEmpty() || keyword.contains(kSeparator, Qt::CaseInsensitive))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray output(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList rows = SplitCsvRows(output);
    for (const QString& row : rows) {
        bool encodeFlagMissing = false;
        int orientation = 0;
        QStringList keywords;
        ParseCsvLine(row, encodeFlagMissing, orientation, keywords);
        CheckKeywords(keywords);
        for (const QString& cell : SplitCsvCells(row))
            CheckKeywords(SplitKeywordCell(cell));
    }
    return 0;
}
