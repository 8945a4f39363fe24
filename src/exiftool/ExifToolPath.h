// Where ExifTool lives, and the texts every ExifTool command line shares.
#pragma once

#include <QString>

// Joins several keywords in one ExifTool value, in both directions.
inline constexpr char KeywordSeparator[] = "*!separator!*";

// The path of "exiftool" beside the running program.
QString ExifToolProgramFolderPath();

// "exiftool" beside the program when it is there and executable, else the one found on PATH (an
// absolute path); empty when neither exists. Found once at start-up and handed to whatever runs it.
QString FindExifTool();
