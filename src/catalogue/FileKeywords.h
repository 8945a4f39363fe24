// What a keyword read finds in one JPEG file, and the rules every reader of the file's IPTC and XMP applies
// the same way: which list is shown, how legacy IPTC text is decoded, and when IPTC text counts as Latin-1.
#pragma once

#include "catalogue/FileInfo.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>

// What one read found in one file.
struct TFileKeywords {
    QString Path;         // the path as it was passed in
    QStringList Keywords; // the keywords shown, in the file's order, each as the file holds it (none empty)
    int Orientation = -1; // the EXIF orientation number, -1 when absent or not a number
    bool EncodeFlagMissing = false;       // the IPTC data has no coded-character-set record
    TIptcText IptcText = TIptcText::Utf8; // how the IPTC text is encoded
    TKeywordSides Sides{};                // the IPTC and XMP lists apart
    // EXIF DateTimeOriginal, else EXIF CreateDate, on the camera's clock (ParseExifDateTime); none when
    // the file holds neither as a real date. The XMP and QuickTime dates of the same names are not read:
    // other programs write them when they export, not the camera when it takes the photo.
    std::optional<std::int64_t> DateTaken;

    bool operator==(const TFileKeywords&) const = default;
};

// The keywords shown of these lists. A stored IPTC digest (null when none) equal to the current one (null
// when the file has no standard IPTC): XMP. One that differs: IPTC, a keyword cut at IPTC's 64 bytes
// taken whole from the XMP keyword at the same place that starts with it. No digest to compare: XMP's
// keywords in XMP's order, then the IPTC keywords XMP lacks (ignoring letter case; a cut keyword is the
// XMP keyword it starts). When one list is empty, the other.
QStringList ReconciledKeywords(const QStringList& iptc, const QStringList& xmp, const QString& currentDigest,
                               const QString& storedDigest);

// Decodes Windows Latin-1 (code page 1252) bytes as ExifTool does: the five bytes the code page leaves
// undefined stand for the code points of the same value.
QString DecodeWindowsLatin1(QByteArrayView bytes);
// Whether every character of the text has a byte in Windows Latin-1, so that a file whose IPTC text is
// Latin-1 can hold it; ExifTool writes "?" for any other.
bool FitsWindowsLatin1(const QString& text);

// Whether one IPTC record's text is legacy Latin-1. With a coded-character-set record, shown as ExifTool
// shows it ("UTF8" for the UTF-8 designation, "ESC X Y" for others; setShownAsText false when that form is
// not valid UTF-8): Latin-1 when it names a set other than UTF-8 that ExifTool has no decoder for. ExifTool
// decodes the sets invoked by "ESC %" only when they are UTF-8 and reads every other designation with its
// Latin fallback, the one a write with "-charset IPTC=latin1" uses. Without the record: Latin-1 when any
// IPTC value of the record is not valid UTF-8.
bool IptcRecordIsLatin(bool hasSet, bool setShownAsText, QStringView shownSet, bool anyValueNotUtf8);
