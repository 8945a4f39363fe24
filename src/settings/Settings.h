// TSettings: every user setting of the program, mirrored in an INI file in the data folder.
//
// Reading a setting reads a field. Every setter clamps the value, stores it and saves the whole
// file at once, so the file is current even if the program ends abnormally; a setter that leaves
// the file's content as it was does not touch the file. Keys, defaults and ranges are those of the
// table in SettingsTable.h. The object is reached through Settings(), which creates it on first
// use from the data folder that the start-up gave OpenSettings.
//
// Thread use: created, changed and destroyed on the user-interface thread. Thumbnail workers read
// BMP_WIDTH, BMP_HEIGHT, CreateThumbsMethod and the cache folders while nothing changes them.
#pragma once

#include "settings/CellLayout.h"
#include "settings/MemIniFile.h"
#include "settings/SettingsTable.h"

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

// The thumbnail sizes offered and cached: entry k is 50·(k+1) square; entry 3 (200×200) is the default.
inline constexpr std::array<QSize, 16> StandardThumbSizes = {
    QSize(50, 50),   QSize(100, 100), QSize(150, 150), QSize(200, 200), QSize(250, 250), QSize(300, 300),
    QSize(350, 350), QSize(400, 400), QSize(450, 450), QSize(500, 500), QSize(550, 550), QSize(600, 600),
    QSize(650, 650), QSize(700, 700), QSize(750, 750), QSize(800, 800),
};

// The deletion confirmation policies of ConfirmKeywordDel.
enum TConfirmKeywordDel : int {
    cdAlways = 1,     // always ask
    cdNever = 2,      // never ask
    cdOnlyIfMany = 3, // ask only when more than one file is involved
};

// The scaling methods of CreateThumbsMethod, by the Options dialog's names for them.
enum TCreateThumbsMethod : int {
    tmSpeedHigh = 1,   // speed high, quality low
    tmBalanced = 2,    // speed medium, quality medium
    tmQualityHigh = 3, // speed low, quality high
};

// The default of COLOR: silver, red, green and blue 192 (12632256).
inline constexpr int DefaultColor = 0xC0C0C0;

// The colour value of COLOR: red in the lowest byte, then green, then blue.
QColor ColorFromValue(int value);
int ColorToValue(const QColor& color);

// A font as it is stored: the upper-case hexadecimal text of the UTF-8 bytes of QFont::toString().
QString FontToHex(const QFont& font);
// False (font untouched) for text that is not such a value.
bool FontFromHex(const QString& hex, QFont& font);

class TSettings {
public:
    // The settings file lies in dataFolder; with no folder the settings live in memory only and
    // no file is read or written.
    explicit TSettings(const QString& dataFolder);
    // A last flush of the file.
    ~TSettings();
    TSettings(const TSettings&) = delete;
    TSettings& operator=(const TSettings&) = delete;

    // The folder of the settings file, with a trailing "/"; empty for settings in memory only.
    const QString& DataFolder() const { return fDataFolder; }
    const QString& IniFileName() const { return fIniFileName; }
    const QString& IniFileNameBackup() const { return fIniFileNameBackup; }

    int GAP() const { return fGAP; }
    void SetGAP(int value);
    int BMP_WIDTH() const { return fBMP_WIDTH; }
    void SetBMP_WIDTH(int value);
    int BMP_HEIGHT() const { return fBMP_HEIGHT; }
    void SetBMP_HEIGHT(int value);
    int TEXT_COL_WIDTH() const { return fTEXT_COL_WIDTH; }
    void SetTEXT_COL_WIDTH(int value);
    int TEXT_COL_COUNT() const { return fTEXT_COL_COUNT; }
    void SetTEXT_COL_COUNT(int value);
    const QFont& TEXT_FONT() const { return fTEXT_FONT; }
    void SetTEXT_FONT(const QFont& font);
    int COLOR() const { return fCOLOR; }
    void SetCOLOR(int value);
    // Height in pixels of a line of text in TEXT_FONT.
    int TEXT_HEIGHT() const { return fTEXT_HEIGHT; }
    int GridColWidth() const { return fGridColWidth; }
    int GridRowHeight() const { return fGridRowHeight; }

    // A TConfirmKeywordDel policy.
    int ConfirmKeywordDel() const { return fConfirmKeywordDel; }
    void SetConfirmKeywordDel(int value);
    // The thumbnail cache lies in the per-user cache folder rather than FolderThumbsRootPlace.
    bool UseSystemCacheFolder() const { return fUseSystemCacheFolder; }
    void SetUseSystemCacheFolder(bool value);
    bool ShowKeywordsOnPreview() const { return fShowKeywordsOnPreview; }
    void SetShowKeywordsOnPreview(bool value);
    bool Transparent() const { return fTransparent; }
    void SetTransparent(bool value);
    bool PreserveFileDateTime() const { return fPreserveFileDateTime; }
    void SetPreserveFileDateTime(bool value);
    // Keyword writes give files without XMP the keywords as XMP dc:subject too (files with XMP always
    // get both).
    bool WriteXmp() const { return fWriteXmp; }
    void SetWriteXmp(bool value);
    // A keyword of the vocabulary's tree is written with its parents that are not groupings only, and
    // with its synonyms.
    bool WriteParentKeywords() const { return fWriteParentKeywords; }
    void SetWriteParentKeywords(bool value);
    bool WriteSynonyms() const { return fWriteSynonyms; }
    void SetWriteSynonyms(bool value);
    // A TCreateThumbsMethod.
    int CreateThumbsMethod() const { return fCreateThumbsMethod; }
    void SetCreateThumbsMethod(int value);
    bool ShowSimilarKeywordsOnAdd() const { return fShowSimilarKeywordsOnAdd; }
    void SetShowSimilarKeywordsOnAdd(bool value);
    const QFont& KeywordListFont() const { return fKeywordListFont; }
    void SetKeywordListFont(const QFont& font);
    const QString& StyleName() const { return fStyleName; }
    void SetStyleName(const QString& value);
    const QString& LastKeywordsFileFolder() const { return fLastKeywordsFileFolder; }
    void SetLastKeywordsFileFolder(const QString& value);
    int RecentCount() const { return fRecentCount; }
    void SetRecentCount(int value);
    int CascadeCount() const { return fCascadeCount; }
    void SetCascadeCount(int value);
    bool ShowThumbnailNumber() const { return fShowThumbnailNumber; }
    void SetShowThumbnailNumber(bool value);
    bool RotateImage() const { return fRotateImage; }
    void SetRotateImage(bool value);
    bool AutoFocusNextCascade() const { return fAutoFocusNextCascade; }
    void SetAutoFocusNextCascade(bool value);
    bool ShowKeywordTree() const { return fShowKeywordTree; }
    void SetShowKeywordTree(bool value);
    // The grid's cells show the date the photo was taken under its name.
    bool ShowDateTaken() const { return fShowDateTaken; }
    void SetShowDateTaken(bool value);
    // The grid's order: a TSortKey value (0 name, 1 date taken, 2 modification time, 3 file size), and
    // whether it runs from the largest value down.
    int SortKey() const { return fSortKey; }
    void SetSortKey(int value);
    bool SortDescending() const { return fSortDescending; }
    void SetSortDescending(bool value);

    // The cache folders, each with a trailing "/". The place is the per-user cache folder
    // ($XDG_CACHE_HOME, default ~/.cache) while UseSystemCacheFolder is on, else the chosen folder.
    QString FolderThumbsRootPlace() const;
    // Stores the folder with a trailing "/" and creates it with its missing parents.
    void SetFolderThumbsRootPlace(const QString& folder);
    // FolderThumbsRootPlace + "ZP_CACHE/".
    QString FolderThumbsRoot() const;
    // FolderThumbsRoot + "T<width>_<height>/" for the current thumbnail size.
    QString FolderThumbs() const;

    // The program's homepage, shown and opened by the About box: "HOMEPAGE" in [MISC] when the file
    // has one, else DefaultHomePage. Read only; it is never written.
    QString HomePage() const;

    // Recent folders, newest first, at most nine (keys MRU1 to MRU9).
    // The folder stored under "MRU<index>", empty when absent.
    QString GetMRU(int index) const;
    // The non-empty entries MRU1 to MRU9 in key order.
    QStringList GetMRUList() const;
    // Puts folder at the head of the list, dropping an equal entry and the tenth. Folder names are
    // compared exactly, since two names differing only in letter case are two folders here.
    void AddToMRU(const QString& folder);

    // The undo transaction of the Options dialog: BackupSettings when it opens, AbandonBackup on OK,
    // RestoreBackup on any other close, which brings back the settings file byte for byte and every
    // setting with it. Both return false when a copy or deletion failed; the object stays usable.
    bool BackupSettings();
    void AbandonBackup();
    bool RestoreBackup();

    // Restore defaults of the Options dialog: every setting the table marks so takes its default,
    // TEXT_FONT the application's font; one save.
    void RestoreDefaults();

    // What a cell layout follows (ComputeCellLayout in CellLayout.h): the settings, with the keyword
    // columns at least as wide as NoKeywordsText in TEXT_FONT, and the date line when it is shown.
    TCellMetrics CellMetrics() const;

private:
    friend std::span<const TSettingDescriptor> SettingDescriptors();

    // The integer setters: the value brought into the table's range, then a save.
    void SetInteger(TSettingId id, int value);
    void LoadSetting(const TSettingDescriptor& setting);
    void SaveSetting(const TSettingDescriptor& setting);
    void SetToDefault(const TSettingDescriptor& setting);
    void OpenIniFile();
    void CloseIniFile();
    void LoadSettings();
    void SaveSettings();
    // Writes the file when it changed; tells the user once when saving starts failing.
    void Flush();
    void ComputeGridSize();
    void MeasureTextHeight();

    QString fDataFolder;
    QString fSystemCacheFolder; // the per-user cache folder, see FolderThumbsRootPlace
    std::unique_ptr<TMemIniFile> fIniFile;
    QString fIniFileName;
    QString fIniFileNameBackup;
    std::optional<TMemIniFile> fMemoryBackup; // the backup when there is no file
    bool fSaveFailureShown = false;

    // The fields of the table's settings take their defaults from the table as the file is loaded.
    int fGAP = 0;
    int fBMP_WIDTH = 0;
    int fBMP_HEIGHT = 0;
    int fTEXT_COL_WIDTH = 0;
    int fTEXT_COL_COUNT = 0;
    QFont fTEXT_FONT;
    int fCOLOR = 0;
    int fTEXT_HEIGHT = 13;
    int fTextColMinWidth = 0; // NoKeywordsText in TEXT_FONT
    int fGridColWidth = 0;
    int fGridRowHeight = 0;
    int fConfirmKeywordDel = 0;
    bool fUseSystemCacheFolder = false;
    bool fShowKeywordsOnPreview = false;
    bool fTransparent = false;
    bool fPreserveFileDateTime = false;
    bool fWriteXmp = false;
    bool fWriteParentKeywords = false;
    bool fWriteSynonyms = false;
    QString fFolderThumbsRootPlace;
    int fCreateThumbsMethod = 0;
    bool fShowSimilarKeywordsOnAdd = false;
    QFont fKeywordListFont;
    QString fStyleName;
    QString fLastKeywordsFileFolder;
    int fRecentCount = 0;
    int fCascadeCount = 0;
    bool fShowThumbnailNumber = false;
    bool fRotateImage = false;
    bool fAutoFocusNextCascade = false;
    bool fShowKeywordTree = false;
    bool fShowDateTaken = false;
    int fSortKey = 0;
    bool fSortDescending = false;
};

inline constexpr const char* DefaultHomePage = "https://www.brenmoor.com/zephlo/";

// The settings of the program are those in dataFolder (with or without its trailing "/"; empty:
// in memory only). Destroys the settings object opened before, if any; the next Settings() call
// creates the object from dataFolder.
void OpenSettings(const QString& dataFolder);
// The single settings object, created on first use; in memory only when OpenSettings was never called.
TSettings& Settings();
// Destroys it (a last flush of the file); the next Settings() creates it anew from the folder of the
// last OpenSettings.
void FreeSettings();
