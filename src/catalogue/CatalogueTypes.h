// Small value types and enumerations of the catalogue model.
#pragma once

#include "util/RotateAngle.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// Joins several keywords in one text: one ExifTool value, read or written, and the list an edit leaves.
inline constexpr char KeywordSeparator[] = "*!separator!*";

// Which files GetKeywordsList gathers keywords from.
enum class TKeywordSelection : int { ksAll = 0, ksSelectedOnly = 1 };

// The change ChangeKeywordsInSelectedFiles applies to each selected file.
enum class TKeywordOperation : int {
    koAddAppend = 0,
    koAddOverride = 1,
    koDeleteSome = 2,
    koDeleteAll = 3,
    koReplace = 4,
};

// What the photos are shown in order of. A photo's date taken is its EXIF DateTimeOriginal, else its EXIF
// CreateDate, else the file's modification time on the local clock.
enum class TSortKey : int { skName = 0, skDateTaken = 1, skModified = 2, skSize = 3 };
enum class TSortOrder : int { soAscending = 0, soDescending = 1 };

// A date and time on a clock whose time zone is not known (a camera's), as seconds from
// 1970-01-01 00:00:00 on that clock. Read from the EXIF form "YYYY:MM:DD HH:MM:SS" ("-" between the
// parts of the date and a missing time or seconds are taken too; what follows the seconds, a fraction or
// a zone, is left out); nothing for text that is no real date and time ("0000:00:00 00:00:00", blanks,
// a 31 April).
std::optional<std::int64_t> ParseExifDateTime(QStringView text);
// "YYYY-MM-DD HH:MM:SS".
QString ClockDateTimeText(std::int64_t seconds);
// The clock time of a moment (seconds since the epoch, UTC) on this computer's local clock, in the
// same seconds.
std::int64_t LocalClockSeconds(std::int64_t utcSeconds);

// A boxed integer, kept beside a list entry (the recent-keywords list keeps a score per keyword).
struct TInt {
    explicit TInt(std::int32_t aInt) : i(aInt) {}
    std::int32_t i;
};

// One choice of thumbnail size, shown in lists by its description ("160 x 120").
class TThumbSize {
public:
    TThumbSize(std::int32_t aWidth, std::int32_t aHeight) : fWidth(aWidth), fHeight(aHeight) {}
    std::int32_t Width() const { return fWidth; }
    std::int32_t Height() const { return fHeight; }
    QString Description() const;

private:
    std::int32_t fWidth;
    std::int32_t fHeight;
};
