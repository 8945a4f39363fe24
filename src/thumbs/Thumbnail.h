// Making one thumbnail file: read the JPEG, decode it, scale it into the box, store it as a BMP file.
#pragma once

#include <QString>

// Makes the thumbnail of JpgFile inside MaxWidth x MaxHeight by scaling method Method (1, 2 or 3) and
// writes it to BmpFile (replacing it). False, and no file, for a file that cannot be read or decoded or
// a thumbnail that cannot be written; nothing is thrown.
bool CreateThumbnail(const QString& JpgFile, const QString& BmpFile, int MaxWidth, int MaxHeight, int Method);
// The same by the scaling method chosen in the settings (CreateThumbsMethod).
bool CreateThumbnail(const QString& JpgFile, const QString& BmpFile, int MaxWidth, int MaxHeight);
