// Our own read of a JPEG file's keywords, orientation and date taken, from the segments before the image
// data: EXIF (APP1), XMP with its extension (APP1), and the IPTC record and digest of the Photoshop
// resources (APP13). It gives exactly the record ExifTool's read gives (ReadFileKeywords), and vouches for
// a file only when it is certain of that; any form it is not sure ExifTool reads the same way (a damaged
// or cut segment, IPTC in several places, more than one XMP packet, a character set it does not decode,
// XMP the parser rejects or of an unusual form) declines the file, which then goes to ExifTool.
#pragma once

#include "catalogue/FileKeywords.h"

#include <QByteArrayView>
#include <QString>

enum class TOwnReadVerdict { Vouched, Declined, Unreadable };

struct TOwnRead {
    TOwnReadVerdict Verdict = TOwnReadVerdict::Declined;
    TFileKeywords Keywords; // filled when Vouched (Path = the path given)
    QString Reason;         // why declined/unreadable, short, for the log and the test's report
};

// Reads the segments before the image data (stops at SOS; never reads the whole file). Reentrant: called
// from several threads at once. Unreadable: the file cannot be opened / is not a JPEG (SOI missing) -- the
// caller hands those to ExifTool too, which gives the user its own error.
TOwnRead ReadOwnKeywords(const QString& path);
// The same over bytes already in memory (tests, fuzzing); `path` only fills Keywords.Path.
TOwnRead ReadOwnKeywordsFromBytes(QByteArrayView jpegHead, const QString& path = {});
