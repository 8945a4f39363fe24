// Reading keywords, orientation and the coded-character-set flag of JPEG files through ExifTool's CSV
// output.
#pragma once

#include "catalogue/ZpStringList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Splits one CSV line into cells at commas, the double quote quoting: a cell that starts with a quote
// runs to the next single quote (a doubled one stands for one; an unclosed quote runs to the end), any
// text after the closing quote and before the next comma begins a further cell, a comma at the very end
// gives one more empty cell, an empty line gives none. Blanks belong to the cells.
QStringList SplitCsvCells(const QString& line);

// The rows of ExifTool's CSV output: lines (ended by CR LF, CR or LF) except that a line break inside a
// quoted cell belongs to the cell, so the row of a value holding a line break stays whole. A leading
// byte-order mark is skipped.
QStringList SplitCsvRows(const QByteArray& output);

// Parses one data row: cell 1 the file name, cell 2 "-" when the file has no coded-character-set record,
// cell 3 the orientation (-1 when absent or not a decimal number), cell 4 the keywords joined by the
// separator (matched without regard to case; "-" for none). Missing cells take those defaults. Keywords
// receives, emptied first, every piece that is not blank; pieces are kept as they are.
QString ParseCsvLine(const QString& Line, bool& EncodeFlagMissing, int& Orientation, QStringList& Keywords);

// The keywords of a keyword cell: the value split at the separator (matched without regard to case),
// blank pieces dropped, the others kept as they are; "-" gives none. ExifTool splits a written value
// the same way.
QStringList SplitKeywordCell(const QString& cell);

// The read command line for an argument file of paths: program and tokens.
QStringList ReadCommandLine(const QString& argumentFile, const QString& program);

// Runs ExifTool over the paths (one batch up to 16 files, else one per logical processor, dealt
// round-robin) and returns the CSV data rows of all batches in batch order, headers dropped. Waits,
// keeping events running, with a progress window after 1500 ms. Paths ExifTool would misread (a line
// break in the name) are left out and the user is told. When ExifTool cannot be started the user is
// told "Execute ExifTool failed." and the rows of the batches that did run are returned.
QStringList ReadKeywordsCsv(const QString& program, const QStringList& paths);

// The union of the keywords of all these files.
TZpStringList GetKeywordsFromFiles(const QString& program, const QStringList& paths);
