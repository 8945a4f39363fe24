// Checking a finished keyword write: which files did not get what was asked, and what they hold now.
//
// ExifTool names every file it fails on in an "Error: ... - FILE" line on standard error, and every
// file it changed other than asked (a keyword longer than IPTC's 64 bytes is cut) in a "Warning: ... -
// FILE" line. Those files, and all files of a run that ended without explaining itself, are read back
// with one more ExifTool run; a file whose keywords differ from what was asked did not get them.
// Successful files cost nothing beyond scanning the messages.
#pragma once

#include "exiftool/ExifToolCommand.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// A file's keywords (in any order) and whether it lacks a coded-character-set record.
struct TKeywordState {
    QStringList Keywords;
    bool EncodeFlagMissing = false;
};

// One file of a write run.
struct TWriteItem {
    QString Path;         // the record's path
    QString WritePath;    // the path the argument block names (a link's target)
    TKeywordState Asked;  // what the file is to hold
    TKeywordState Before; // what the record held before the change
};

struct TWriteFailure {
    QString Path;
    QString Reason;
    std::optional<TKeywordState> Holds; // what the file holds now, when it could be read
};

using TWriteRun = std::pair<const TExifToolCommand*, const std::vector<TWriteItem>*>;

// The files of the finished runs that did not get what was asked, in run and item order. Reads files
// back on the calling thread with the program of the runs, the argument file going into folder.
std::vector<TWriteFailure> CheckWriteRuns(const std::vector<TWriteRun>& runs, const QString& folder);

// The same keywords, ignoring order (letter case counts).
bool SameKeywords(const QStringList& a, const QStringList& b);
