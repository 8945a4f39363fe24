// Where ExifTool lives, and the texts every ExifTool command line shares.
#pragma once

#include <QString>

// The exiftool program found at start-up (an absolute path), or empty when there is none.
// Set once on the UI thread before any run; commands copy it when they are built.
extern QString ExifToolPath;

// Joins several keywords in one ExifTool value, in both directions.
inline constexpr char KeywordSeparator[] = "*!separator!*";

// The path of "exiftool" beside the running program.
QString ExifToolProgramFolderPath();

// "exiftool" beside the program when it is there and executable, else the one found on PATH;
// empty when neither exists.
QString FindExifTool();
