// Small value types and enumerations of the catalogue model.
#pragma once

#include "util/RotateAngle.h"

#include <QString>

#include <cstdint>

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
