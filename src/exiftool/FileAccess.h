// What a keyword write may do to a file, decided before ExifTool sees it.
#pragma once

#include "catalogue/FileInfo.h"

#include <QString>

// Whether the user may change the file, decided by its permission bits as they apply to the user (owner,
// group, others) and by access(). The bits decide even for root: a file someone made read-only stays
// untouched. A missing file gives true: ExifTool reports it.
bool UserMayWrite(const QString& path);

// The path ExifTool is to write. ExifTool replaces a symbolic link by a regular file and leaves the
// link's target as it was, so a link is written through its target (all links resolved) and stays a
// link. Anything else, a dangling link included, keeps its own path.
QString WritePathOf(const QString& path);

// The file's version now, links followed; unknown when the file cannot be looked at.
TFileVersion FileVersionOf(const QString& path);

// The temporary file ExifTool writes beside a photo before it replaces the photo. A run that was killed
// leaves it behind, and ExifTool then refuses to write the photo again while it exists.
QString ExifToolTempFileOf(const QString& writePath);
