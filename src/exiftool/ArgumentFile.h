// ExifTool argument files: one argument per line, read by ExifTool's -@ option.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A name for a new argument file: folder (ending with "/") + a new GUID's braced text + ".txt".
QString NewArgumentFileName(const QString& folder);

// Creates the file new (readable by the user only) and writes the lines as UTF-8 with a byte-order
// mark and CR LF after every line, the last included. Creates a missing folder. False on any failure,
// a line holding a line break included, and then no file is left behind.
bool WriteArgumentFile(const QString& path, const QStringList& lines);

// The same in two steps, for a file of many lines made a part at a time: the bytes of lines (the first
// call given an empty bytes starts them with the byte-order mark), false for a line holding a line break;
// then the file made new from them, false on any failure (no file is left behind).
bool AppendArgumentLines(QByteArray& bytes, const QStringList& lines, qsizetype from, qsizetype to);
bool WriteArgumentBytes(const QString& path, const QByteArray& bytes);

// A line break inside an argument would make ExifTool read the rest as further arguments (an option
// that strips metadata, say), so no argument holding CR or LF may go into an argument file.
bool HasLineBreak(const QString& s);

// A path ExifTool would take for something else: one holding a line break, or one that starts (after
// the blanks ExifTool strips) with "-", which it would read as an option.
bool IsUnsafeArgumentPath(const QString& path);

// The folder the argument files go to (ending with "/"): the thumbnail cache root of the settings, made
// when missing. When that folder takes no files (read-only, full), the program's private temporary folder
// instead, so that keywords can still be read and written; the user is told once per run of the program
// that thumbnails cannot be stored.
QString ArgumentFileFolder();

// The program's private temporary folder (ending with "/"): made on first use under the system's
// temporary folder ($TMPDIR, else /tmp) with mode 0700, made again when it has gone, removed when the
// program ends. Empty when it cannot be made.
QString PrivateArgumentFolder();

// Writes the lines into a new argument file in folder, or, when that fails, in the private temporary
// folder; returns the file's path, or empty when neither could take it.
QString WriteNewArgumentFile(const QString& folder, const QStringList& lines);
