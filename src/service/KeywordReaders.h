// Reading keywords both ways: our own reader first, on worker threads, and ExifTool, in one read, for the
// files ours declines or cannot read.
#pragma once

#include "catalogue/FileKeywords.h"

#include <QString>
#include <QStringList>

#include <vector>

struct TReadResult {
    TFileKeywords Keywords;
    bool Own = false; // read by our own reader; else by ExifTool
    // Why our own reader could not read the file at all (not opened, not a JPEG); empty otherwise.
    QString OwnUnreadable;
};

// One entry per file either reader could read, in the order of paths; a file ExifTool gave nothing for
// (missing, no permission) is left out. Synchronous; problems of the ExifTool read are told the user.
std::vector<TReadResult> ReadKeywordsBothWays(const QString& program, const QStringList& paths);
