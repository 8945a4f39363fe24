// The table of the settings kept under a key of their own in the settings file: where each one is
// stored, its type, default and range, and the field of TSettings that holds it. Loading, saving,
// the setters, Restore defaults and the ranges of the Options dialog's spin boxes all read this one
// table, so that none of these facts is written twice.
#pragma once

#include <QFont>
#include <QString>

#include <climits>
#include <span>
#include <variant>

class TSettings;

// One per row of the table, in the order of the rows.
enum class TSettingId {
    GAP,
    BMP_WIDTH,
    BMP_HEIGHT,
    TEXT_COL_WIDTH,
    TEXT_COL_COUNT,
    COLOR,
    CreateThumbsMethod,
    TEXT_FONT,
    KeywordListFont,
    ConfirmKeywordDel,
    UseSystemCacheFolder,
    FolderThumbsRootPlace,
    ShowKeywordsOnPreview,
    Transparent,
    ShowThumbnailNumber,
    RotateImage,
    PreserveFileDateTime,
    WriteXmp,
    WriteParentKeywords,
    WriteSynonyms,
    ShowSimilarKeywordsOnAdd,
    AutoFocusNextCascade,
    ShowKeywordTree,
    StyleName,
    LastKeywordsFileFolder,
    RecentCount,
    CascadeCount,
    ShowDateTaken,
    SortKey,
    SortDescending,
};

// The field that holds a setting; its type is the setting's type.
using TSettingField =
    std::variant<int TSettings::*, bool TSettings::*, QString TSettings::*, QFont TSettings::*>;

// What an integer outside Minimum…Maximum becomes, in the file and in a setter alike.
enum class TOutOfRange {
    Clamp,     // the nearer bound
    ToDefault, // the default
};

struct TSettingDescriptor {
    TSettingId Id;
    const char* Section;
    const char* Key;
    TSettingField Field;
    // Integers: the default and the range. Booleans: the default as 1 or 0.
    int Default = 0;
    int Minimum = INT_MIN;
    int Maximum = INT_MAX;
    TOutOfRange OutOfRange = TOutOfRange::Clamp;
    // Text: the default, UTF-8. Fonts have none of their own: a stored font that cannot be read
    // leaves the font as it is, and Restore defaults takes the application's font.
    const char* TextDefault = "";
    // Restore defaults of the Options dialog brings the setting back to its default.
    bool Restorable = false;

    // An integer brought into range.
    constexpr int Bounded(int value) const {
        if (value >= Minimum && value <= Maximum)
            return value;
        if (OutOfRange == TOutOfRange::ToDefault)
            return Default;
        return value < Minimum ? Minimum : Maximum;
    }
};

// Every row, in the order in which the keys stand in a new settings file.
std::span<const TSettingDescriptor> SettingDescriptors();
const TSettingDescriptor& SettingDescriptor(TSettingId id);
