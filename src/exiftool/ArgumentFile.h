// ExifTool argument files: one argument per line, read by ExifTool's -@ option.
#pragma once

#include <QString>
#include <QStringList>

// A name for a new argument file: folder (ending with "/") + a new GUID's braced text + ".txt".
QString NewArgumentFileName(const QString& folder);

// Creates the file new (readable by the user only) and writes the lines as UTF-8 with a byte-order
// mark and CR LF after every line, the last included. Creates a missing folder. False on any failure,
// a line holding a line break included, and then no file is left behind.
bool WriteArgumentFile(const QString& path, const QStringList& lines);

// A line break inside an argument would make ExifTool read the rest as further arguments (an option
// that strips metadata, say), so no argument holding CR or LF may go into an argument file.
bool HasLineBreak(const QString& s);

// A path ExifTool would take for something else: one holding a line break, or one that starts (after
// the blanks ExifTool strips) with "-", which it would read as an option.
bool IsUnsafeArgumentPath(const QString& path);

// The folder the argument files go to (ending with "/"): the thumbnail cache root of the settings.
QString ArgumentFileFolder();
