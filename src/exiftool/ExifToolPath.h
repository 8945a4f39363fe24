// Where ExifTool lives.
#pragma once

#include <QString>

// The path of "exiftool" beside the running program.
QString ExifToolProgramFolderPath();

// "exiftool" beside the program when it is there and executable, else the one found on PATH (an
// absolute path); empty when neither exists. Found once at start-up and handed to whatever runs it.
QString FindExifTool();
