// Making one thumbnail file: read the JPEG, decode it, scale it into the box, store it (ThumbFile.h).
#pragma once

#include "imaging/jpeg/JpegDecoder.h"

#include <QString>

// Makes the thumbnail of JpgFile inside MaxWidth x MaxHeight by scaling method Method (1, 2 or 3) and
// writes it to BmpFile (replacing it; a JPEG file, or a bitmap when the name ends with ".bmp"). False, and no
// file, for a file that cannot be read or decoded or a thumbnail that cannot be written; nothing is thrown.
// Refusal, when given, gets the decoder's reason when the JPEG data was refused, and None otherwise (also
// when the file could not be read or written). Fault, when given, gets a short text for the user that says
// why no thumbnail was made (the decoder's reason, "cannot read the file", "cannot save the thumbnail", ...),
// and an empty text when one was.
//
// Method 1 on a sequential file decodes only the pixels it reads (the thumbnail equals method 1 on the
// whole image). Otherwise the image is decoded at the smallest reduced size (1/2, 1/4, 1/8) that is still
// at least twice the thumbnail in both directions, and scaled from there by the method.
bool CreateThumbnail(const QString& JpgFile, const QString& BmpFile, int MaxWidth, int MaxHeight, int Method,
                     TJpegRefusal* Refusal = nullptr, QString* Fault = nullptr);
// The same by the scaling method chosen in the settings (CreateThumbsMethod).
bool CreateThumbnail(const QString& JpgFile, const QString& BmpFile, int MaxWidth, int MaxHeight);
