#include "settings/SettingsTable.h"

#include "settings/Settings.h"

namespace {

constexpr const char* kThumbnail = "THUMBNAIL";
constexpr const char* kKeywordList = "KEYWORD_LIST";
constexpr const char* kOptions = "OPTIONS";
constexpr const char* kMisc = "MISC";

constexpr bool kRestorable = true;

constexpr TSettingDescriptor Integer(TSettingId id, const char* section, const char* key,
                                     int TSettings::*field, int value, int minimum, int maximum,
                                     bool restorable = false, TOutOfRange outOfRange = TOutOfRange::Clamp) {
    return {.Id = id,
            .Section = section,
            .Key = key,
            .Field = field,
            .Default = value,
            .Minimum = minimum,
            .Maximum = maximum,
            .OutOfRange = outOfRange,
            .Restorable = restorable};
}

constexpr TSettingDescriptor Boolean(TSettingId id, const char* section, const char* key,
                                     bool TSettings::*field, bool value, bool restorable = false) {
    return {.Id = id,
            .Section = section,
            .Key = key,
            .Field = field,
            .Default = value ? 1 : 0,
            .Restorable = restorable};
}

constexpr TSettingDescriptor Text(TSettingId id, const char* section, const char* key,
                                  QString TSettings::*field, const char* value = "") {
    return {.Id = id, .Section = section, .Key = key, .Field = field, .TextDefault = value};
}

constexpr TSettingDescriptor Font(TSettingId id, const char* section, const char* key,
                                  QFont TSettings::*field, bool restorable = false) {
    return {.Id = id, .Section = section, .Key = key, .Field = field, .Restorable = restorable};
}

constexpr bool RowsFollowIds(std::span<const TSettingDescriptor> rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (static_cast<std::size_t>(rows[i].Id) != i)
            return false;
    return true;
}

constexpr bool DefaultsInRange(std::span<const TSettingDescriptor> rows) {
    for (const TSettingDescriptor& row : rows)
        if (row.Minimum > row.Maximum || row.Bounded(row.Default) != row.Default)
            return false;
    return true;
}

} // namespace

// A friend of TSettings, for the fields.
std::span<const TSettingDescriptor> SettingDescriptors() {
    using Id = TSettingId;
    using S = TSettings;
    static constexpr TSettingDescriptor kTable[] = {
        Integer(Id::GAP, kThumbnail, "GAP", &S::fGAP, 5, 3, 100, kRestorable),
        Integer(Id::BMP_WIDTH, kThumbnail, "BMP_WIDTH", &S::fBMP_WIDTH, StandardThumbSizes[3].width(), 1, 800,
                kRestorable),
        Integer(Id::BMP_HEIGHT, kThumbnail, "BMP_HEIGHT", &S::fBMP_HEIGHT, StandardThumbSizes[3].height(), 1,
                800, kRestorable),
        Integer(Id::TEXT_COL_WIDTH, kThumbnail, "TEXT_COL_WIDTH", &S::fTEXT_COL_WIDTH, 100, 10, 4000,
                kRestorable),
        Integer(Id::TEXT_COL_COUNT, kThumbnail, "TEXT_COL_COUNT", &S::fTEXT_COL_COUNT, 1, 1, 9, kRestorable),
        // Any value is a colour: RGB in the low three bytes, or a code of the older program's.
        Integer(Id::COLOR, kThumbnail, "COLOR", &S::fCOLOR, DefaultColor, INT_MIN, INT_MAX, kRestorable),
        // The sharp method, fast enough since the decoder reduces in the transform domain. It is a default
        // only: every settings file holds the method, so an older file keeps the one it had. Restore
        // defaults leaves it alone, as the cache folder.
        Integer(Id::CreateThumbsMethod, kThumbnail, "THUMBS_METHOD", &S::fCreateThumbsMethod, tmQualityHigh,
                tmSpeedHigh, tmQualityHigh),
        Font(Id::TEXT_FONT, kThumbnail, "FONT", &S::fTEXT_FONT, kRestorable),
        Font(Id::KeywordListFont, kKeywordList, "FONT_KEYWORDS", &S::fKeywordListFont),
        Integer(Id::ConfirmKeywordDel, kOptions, "DEL_CONFIRM", &S::fConfirmKeywordDel, cdOnlyIfMany,
                cdAlways, cdOnlyIfMany, kRestorable, TOutOfRange::ToDefault),
        Boolean(Id::UseSystemCacheFolder, kOptions, "USE_WIN_TEMP", &S::fUseSystemCacheFolder, true),
        Text(Id::FolderThumbsRootPlace, kOptions, "FOLDER_ROOT_PLACE", &S::fFolderThumbsRootPlace),
        Boolean(Id::ShowKeywordsOnPreview, kMisc, "SHOW_KEYWORDS", &S::fShowKeywordsOnPreview, true),
        Boolean(Id::Transparent, kMisc, "TRANSPARENT", &S::fTransparent, true),
        Boolean(Id::ShowThumbnailNumber, kMisc, "SHOW_THUMBNAIL_NUMBER", &S::fShowThumbnailNumber, true,
                kRestorable),
        Boolean(Id::RotateImage, kMisc, "ROTATE_IMAGE", &S::fRotateImage, true, kRestorable),
        // In the section written before it: a new file has it last in [OPTIONS].
        Boolean(Id::PreserveFileDateTime, kOptions, "PRESERVE_FILE_DATETIME", &S::fPreserveFileDateTime, true,
                kRestorable),
        // Keywords go into XMP dc:subject as well as IPTC, so that programs that read XMP first see them.
        Boolean(Id::WriteXmp, kOptions, "WRITE_XMP", &S::fWriteXmp, true, kRestorable),
        // A keyword of the tree brings its parents (Places and France with Paris), and its synonyms.
        Boolean(Id::WriteParentKeywords, kOptions, "WRITE_PARENT_KEYWORDS", &S::fWriteParentKeywords, true,
                kRestorable),
        Boolean(Id::WriteSynonyms, kOptions, "WRITE_SYNONYMS", &S::fWriteSynonyms, false, kRestorable),
        Boolean(Id::ShowSimilarKeywordsOnAdd, kMisc, "SHOW_SIMILAR_KEYWORDS_ON_ADD",
                &S::fShowSimilarKeywordsOnAdd, true),
        Boolean(Id::AutoFocusNextCascade, kMisc, "AUTO_FOCUS_NEXT_CASCADE", &S::fAutoFocusNextCascade, true),
        // The keyword panel shows the tree rather than the flat list.
        Boolean(Id::ShowKeywordTree, kMisc, "SHOW_KEYWORD_TREE", &S::fShowKeywordTree, false),
        Text(Id::StyleName, kMisc, "STYLE", &S::fStyleName, "Iceberg Classico"),
        Text(Id::LastKeywordsFileFolder, kMisc, "LAST_KEYWORDS_FILE_FOLDER", &S::fLastKeywordsFileFolder),
        Integer(Id::RecentCount, kMisc, "RECENT_COUNT", &S::fRecentCount, 15, 0, 1000, kRestorable),
        Integer(Id::CascadeCount, kMisc, "CASCADE_COUNT", &S::fCascadeCount, 4, 2, 10),
        Boolean(Id::ShowDateTaken, kMisc, "SHOW_DATE_TAKEN", &S::fShowDateTaken, false, kRestorable),
        // How the grid is sorted: a view of the photos, which Restore defaults leaves as it is. A key the
        // program does not know (a newer one's) sorts by name.
        Integer(Id::SortKey, kMisc, "SORT_BY", &S::fSortKey, 0, 0, 3, false, TOutOfRange::ToDefault),
        Boolean(Id::SortDescending, kMisc, "SORT_DESCENDING", &S::fSortDescending, false),
    };
    static_assert(RowsFollowIds(kTable), "one row per TSettingId, in the order of the ids");
    static_assert(DefaultsInRange(kTable));
    return kTable;
}

const TSettingDescriptor& SettingDescriptor(TSettingId id) {
    return SettingDescriptors()[static_cast<std::size_t>(id)];
}
