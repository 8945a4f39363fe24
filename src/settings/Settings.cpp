/*
 * Holds every program setting as a field of TSettings and keeps the INI file in step with them. A
 * table of descriptors (SettingDescriptors) gives each setting's section, key, default and field,
 * and LoadSetting, SaveSetting and SetToDefault visit that field by its type, so loading, saving
 * and restoring defaults all walk the same table. Each setter stores its value and then saves the
 * whole table, which recomputes the cell size and writes the file when its bytes changed.
 * Settings() creates the one object on first use from the folder OpenSettings gave; FreeSettings
 * deletes it, writing pending changes.
 */
#include "settings/Settings.h"

#include "settings/TextFile.h"
#include "util/ZpUserInterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>
#include <variant>

namespace {

// Owned here; null until the first Settings() call, and again after FreeSettings.
TSettings* gSettings = nullptr;
// The folder of the last OpenSettings, from which Settings() creates the object after FreeSettings.
QString gDataFolder;

const QString kMisc = QStringLiteral("MISC");
const QString kMru = QStringLiteral("MRU");
// The recent folders are stored as MRU1 to MRU9 in section MRU.
constexpr int kMruSize = 9;

QString WithTrailingSlash(QString folder) {
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// The per-user cache folder: $XDG_CACHE_HOME when it is an absolute path, else ~/.cache.
QString UserCacheFolder() {
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    // An empty or relative XDG_CACHE_HOME is ignored; cleanPath drops doubled and trailing slashes
    // before one trailing slash is added.
    const QString folder = QDir::isAbsolutePath(xdg) ? xdg : QDir::homePath() + QStringLiteral("/.cache");
    return WithTrailingSlash(QDir::cleanPath(folder));
}

// The settings file is named after the program file, its extension replaced.
QString ProgramBaseName() {
    if (QCoreApplication::instance()) {
        // completeBaseName drops only the last suffix: a program file a.b.exe gives a.b, and so
        // a.b.ini.
        const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("zephlo");
}

bool IsAsciiHexDigit(char16_t c) {
    // Only ASCII digits and the letters A to F pass, since QByteArray::fromHex skips other
    // characters and would decode a shorter text.
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

QString MruKey(int index) {
    return QStringLiteral("MRU%1").arg(index);
}

// The font that Restore defaults gives the thumbnails: the one the program's windows are given.
QFont ApplicationFont() {
    // Without a QGuiApplication there is no application font, so a default-constructed QFont is
    // used.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::font() : QFont();
}

// Joins the lambdas given to std::visit into one visitor; each lambda takes one of the
// member-pointer types a setting's Field may hold.
template <typename... F> struct TOverload : F... { using F::operator()...; };

} // namespace

QColor ColorFromValue(int value) {
    // Red is the low byte and blue the third: 0x123456 gives red 0x56, green 0x34, blue 0x12; the
    // top byte is ignored.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int ColorToValue(const QColor& color) {
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

QString FontToHex(const QFont& font) {
    // The font's text description as UTF-8 in upper-case hex, so the stored value holds no blank,
    // line break or quote.
    return QString::fromLatin1(font.toString().toUtf8().toHex().toUpper());
}

bool FontFromHex(const QString& hex, QFont& font) {
    // Each hex pair is one byte, so an odd length cannot be decoded; on any failure font keeps its
    // value.
    if (hex.isEmpty() || hex.size() % 2 != 0)
        return false;
    for (QChar c : hex)
        if (!IsAsciiHexDigit(c.unicode()))
            return false;
    QString description;
    if (!DecodeUtf8Strict(QByteArray::fromHex(hex.toLatin1()), description))
        return false;
    QFont decoded;
    if (!decoded.fromString(description))
        return false;
    font = decoded;
    return true;
}

TSettings::TSettings(const QString& dataFolder) {
    fSystemCacheFolder = UserCacheFolder();
    if (!dataFolder.isEmpty()) {
        fDataFolder = WithTrailingSlash(dataFolder);
        fIniFileName = fDataFolder + ProgramBaseName() + QStringLiteral(".ini");
        fIniFileNameBackup = fDataFolder + ProgramBaseName() + QStringLiteral("_tmp.ini");
    } else {
        // With no file name, every flush writes nothing and counts as saved.
        qWarning("Settings: DataFolder is not set; the settings are kept in memory only.");
    }
    // Checked before OpenIniFile, which may delete an unreadable file; a file missing before or
    // after it is then written in full from the loaded values.
    const bool existed = !fIniFileName.isEmpty() && QFileInfo::exists(fIniFileName);
    OpenIniFile();
    LoadSettings();
    if (!existed || !QFileInfo::exists(fIniFileName))
        SaveSettings();
}

TSettings::~TSettings() {
    CloseIniFile();
}

void TSettings::OpenIniFile() {
    // The old object's auto-save is turned off first, so that destroying it writes nothing over
    // the file about to be read.
    if (fIniFile)
        fIniFile->SetAutoSave(false);
    fIniFile = std::make_unique<TMemIniFile>();
    if (!fIniFileName.isEmpty()) {
        TMemIniFile::TOpenResult result = fIniFile->Open(fIniFileName);
        if (result == TMemIniFile::TOpenResult::NotUtf8) {
            // Written by an older program in a legacy code page (or another Unicode encoding).
            ConvertFileToUtf8(fIniFileName);
            result = fIniFile->Open(fIniFileName);
        }
        if (result == TMemIniFile::TOpenResult::NotUtf8) {
            // Not text in any encoding we know: start again from the defaults.
            QFile::remove(fIniFileName);
            // With the file removed, Open finds no file and gives an empty object, so every
            // setting takes its default.
            result = fIniFile->Open(fIniFileName);
        }
        if (result == TMemIniFile::TOpenResult::ReadFailed)
            qWarning("Settings: cannot read %s: %s", qUtf8Printable(fIniFileName),
                     qUtf8Printable(fIniFile->ErrorString()));
    }
    fIniFile->SetAutoSave(true);
}

void TSettings::CloseIniFile() {
    if (!fIniFile)
        return;
    // Flushed here, where a failure can be shown to the user, before auto-save is turned off so
    // the destructor does not write a second time.
    Flush();
    fIniFile->SetAutoSave(false);
    fIniFile.reset();
}

void TSettings::Flush() {
    if (fIniFile->UpdateFile()) {
        fSaveFailureShown = false;
        return;
    }
    // The message appears once per run of failures; a successful write allows it again.
    if (!fSaveFailureShown) {
        fSaveFailureShown = true;
        UserInterface().ShowMessage(QStringLiteral("Error. Can't save settings to file %1\n%2")
                                        .arg(QDir::toNativeSeparators(fIniFileName), fIniFile->ErrorString()),
                                    TMessageKind::Error);
    }
}

void TSettings::LoadSetting(const TSettingDescriptor& setting) {
    const TMemIniFile& ini = *fIniFile;
    const QString section = QString::fromLatin1(setting.Section);
    const QString key = QString::fromLatin1(setting.Key);
    std::visit(
        TOverload{
            [&](int TSettings::*field) {
                // Integers pass through the descriptor's Bounded, as in SetInteger.
                this->*field = setting.Bounded(ini.ReadInteger(section, key, setting.Default));
            },
            [&](bool TSettings::*field) { this->*field = ini.ReadBool(section, key, setting.Default != 0); },
            [&](QString TSettings::*field) {
                this->*field = ini.ReadString(section, key, QString::fromUtf8(setting.TextDefault));
            },
            // A stored font that cannot be read leaves the font as it is.
            [&](QFont TSettings::*field) {
                // An absent key reads as empty text, which FontFromHex rejects, so the font keeps
                // the value it had.
                FontFromHex(ini.ReadString(section, key, QString()), this->*field);
            },
        },
        setting.Field);
}

void TSettings::SaveSetting(const TSettingDescriptor& setting) {
    TMemIniFile& ini = *fIniFile;
    const QString section = QString::fromLatin1(setting.Section);
    const QString key = QString::fromLatin1(setting.Key);
    std::visit(TOverload{
                   [&](int TSettings::*field) { ini.WriteInteger(section, key, this->*field); },
                   [&](bool TSettings::*field) { ini.WriteBool(section, key, this->*field); },
                   [&](QString TSettings::*field) { ini.WriteString(section, key, this->*field); },
                   [&](QFont TSettings::*field) { ini.WriteString(section, key, FontToHex(this->*field)); },
               },
               setting.Field);
}

void TSettings::SetToDefault(const TSettingDescriptor& setting) {
    std::visit(TOverload{
                   [&](int TSettings::*field) { this->*field = setting.Default; },
                   [&](bool TSettings::*field) { this->*field = setting.Default != 0; },
                   [&](QString TSettings::*field) { this->*field = QString::fromUtf8(setting.TextDefault); },
                   [&](QFont TSettings::*field) { this->*field = ApplicationFont(); },
               },
               setting.Field);
}

void TSettings::LoadSettings() {
    for (const TSettingDescriptor& setting : SettingDescriptors())
        LoadSetting(setting);
    // The line height depends on the loaded font and the cell size on the line height, so this
    // order is needed.
    MeasureTextHeight();
    ComputeGridSize();

    // A hand-edited folder without its trailing "/" would put the cache beside the folder
    // ("/dataZP_CACHE/") instead of in it.
    if (!fFolderThumbsRootPlace.isEmpty())
        fFolderThumbsRootPlace = WithTrailingSlash(fFolderThumbsRootPlace);
    // A chosen cache folder that is gone (an unplugged disk) sends the cache to the user's cache
    // folder; the file learns of it at the next save.
    if (fFolderThumbsRootPlace.isEmpty() || !QFileInfo(fFolderThumbsRootPlace).isDir())
        fUseSystemCacheFolder = true;
}

// Writes every value in the order of the table, which is the order of the keys in a new file. The
// recent folders are not touched.
void TSettings::SaveSettings() {
    for (const TSettingDescriptor& setting : SettingDescriptors())
        SaveSetting(setting);
    // The cell size is recomputed because a setter may have changed the metrics it follows; Flush
    // writes only when the bytes differ from the file's.
    ComputeGridSize();
    Flush();
}

TCellMetrics TSettings::CellMetrics() const {
    // The keyword column widens to fTextColMinWidth when narrower: a setting of 40 with a minimum
    // of 90 gives 90, while the stored setting stays 40.
    return TCellMetrics{fGAP,
                        fBMP_WIDTH,
                        fBMP_HEIGHT,
                        std::max(fTEXT_COL_WIDTH, fTextColMinWidth),
                        fTEXT_COL_COUNT,
                        fTEXT_HEIGHT,
                        fShowDateTaken ? 1 : 0};
}

void TSettings::ComputeGridSize() {
    fGridColWidth = CellWidth(CellMetrics());
    fGridRowHeight = CellHeight(CellMetrics());
}

void TSettings::MeasureTextHeight() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QFontMetrics metrics(fTEXT_FONT);
        fTEXT_HEIGHT = metrics.height();
        // The widest text a cell shows whatever its photo: elided, it would look like a keyword.
        fTextColMinWidth = metrics.horizontalAdvance(QString::fromLatin1(NoKeywordsText)) + 1;
    } else {
        // Font metrics need a GUI application; a program without one (a command-line tool, a
        // test of the core) gets an estimate of the line height at 96 dots per inch, taking a
        // font of unknown size as the usual 9 points.
        const qreal points = fTEXT_FONT.pointSizeF() > 0 ? fTEXT_FONT.pointSizeF() : 9;
        // Example: a 9-point font gives 9 * 96 / 72 = 12 pixels and a line height of qRound(14.4)
        // = 14; fTextColMinWidth keeps its earlier value in this branch.
        const qreal pixels = fTEXT_FONT.pixelSize() > 0 ? fTEXT_FONT.pixelSize() : points * 96 / 72;
        fTEXT_HEIGHT = qRound(pixels * 1.2);
    }
    fTEXT_HEIGHT = std::max(fTEXT_HEIGHT, 1);
}

void TSettings::RestoreDefaults() {
    // Only settings marked Restorable are reset; the others, and the recent folders, keep their
    // values.
    for (const TSettingDescriptor& setting : SettingDescriptors())
        if (setting.Restorable)
            SetToDefault(setting);
    // The font may have changed, so the line height is measured again before the save recomputes
    // the cell size.
    MeasureTextHeight();
    SaveSettings();
}

// The same rule as loading, so that memory never holds what the file cannot give back.
void TSettings::SetInteger(TSettingId id, int value) {
    // id must name an int setting: std::get throws std::bad_variant_access for any other Field
    // type.
    const TSettingDescriptor& setting = SettingDescriptor(id);
    this->*std::get<int TSettings::*>(setting.Field) = setting.Bounded(value);
    SaveSettings();
}

void TSettings::SetGAP(int value) {
    SetInteger(TSettingId::GAP, value);
}

void TSettings::SetBMP_WIDTH(int value) {
    SetInteger(TSettingId::BMP_WIDTH, value);
}

void TSettings::SetBMP_HEIGHT(int value) {
    SetInteger(TSettingId::BMP_HEIGHT, value);
}

void TSettings::SetTEXT_COL_WIDTH(int value) {
    SetInteger(TSettingId::TEXT_COL_WIDTH, value);
}

void TSettings::SetTEXT_COL_COUNT(int value) {
    SetInteger(TSettingId::TEXT_COL_COUNT, value);
}

void TSettings::SetTEXT_FONT(const QFont& font) {
    // Measured before saving, so the saved cell size uses the new line height.
    fTEXT_FONT = font;
    MeasureTextHeight();
    SaveSettings();
}

void TSettings::SetCOLOR(int value) {
    SetInteger(TSettingId::COLOR, value);
}

void TSettings::SetConfirmKeywordDel(int value) {
    SetInteger(TSettingId::ConfirmKeywordDel, value);
}

void TSettings::SetUseSystemCacheFolder(bool value) {
    // Bool, text and font setters store the value as given and save the whole table; only integers
    // are bounded.
    fUseSystemCacheFolder = value;
    SaveSettings();
}

void TSettings::SetShowKeywordsOnPreview(bool value) {
    fShowKeywordsOnPreview = value;
    SaveSettings();
}

void TSettings::SetTransparent(bool value) {
    fTransparent = value;
    SaveSettings();
}

void TSettings::SetPreserveFileDateTime(bool value) {
    fPreserveFileDateTime = value;
    SaveSettings();
}

void TSettings::SetWriteXmp(bool value) {
    fWriteXmp = value;
    SaveSettings();
}

void TSettings::SetWriteParentKeywords(bool value) {
    fWriteParentKeywords = value;
    SaveSettings();
}

void TSettings::SetWriteSynonyms(bool value) {
    fWriteSynonyms = value;
    SaveSettings();
}

void TSettings::SetCreateThumbsMethod(int value) {
    SetInteger(TSettingId::CreateThumbsMethod, value);
}

void TSettings::SetShowSimilarKeywordsOnAdd(bool value) {
    fShowSimilarKeywordsOnAdd = value;
    SaveSettings();
}

void TSettings::SetKeywordListFont(const QFont& font) {
    fKeywordListFont = font;
    SaveSettings();
}

void TSettings::SetStyleName(const QString& value) {
    fStyleName = value;
    SaveSettings();
}

void TSettings::SetLastKeywordsFileFolder(const QString& value) {
    fLastKeywordsFileFolder = value;
    SaveSettings();
}

void TSettings::SetRecentCount(int value) {
    SetInteger(TSettingId::RecentCount, value);
}

void TSettings::SetCascadeCount(int value) {
    SetInteger(TSettingId::CascadeCount, value);
}

void TSettings::SetShowThumbnailNumber(bool value) {
    fShowThumbnailNumber = value;
    SaveSettings();
}

void TSettings::SetRotateImage(bool value) {
    fRotateImage = value;
    SaveSettings();
}

void TSettings::SetShowKeywordTree(bool value) {
    fShowKeywordTree = value;
    SaveSettings();
}

void TSettings::SetAutoFocusNextCascade(bool value) {
    fAutoFocusNextCascade = value;
    SaveSettings();
}

void TSettings::SetShowDateTaken(bool value) {
    fShowDateTaken = value;
    SaveSettings();
}

void TSettings::SetSortKey(int value) {
    SetInteger(TSettingId::SortKey, value);
}

void TSettings::SetSortDescending(bool value) {
    fSortDescending = value;
    SaveSettings();
}

QString TSettings::FolderThumbsRootPlace() const {
    return fUseSystemCacheFolder ? fSystemCacheFolder : fFolderThumbsRootPlace;
}

void TSettings::SetFolderThumbsRootPlace(const QString& folder) {
    fFolderThumbsRootPlace = folder.isEmpty() ? QString() : WithTrailingSlash(folder);
    if (!fFolderThumbsRootPlace.isEmpty())
        QDir().mkpath(fFolderThumbsRootPlace);
    SaveSettings();
}

QString TSettings::FolderThumbsRoot() const {
    return FolderThumbsRootPlace() + QStringLiteral("ZP_CACHE/");
}

QString TSettings::FolderThumbs() const {
    // Example: thumbnails of 160 by 120 go to the root's ZP_CACHE/T160_120/, one folder per
    // thumbnail size.
    return FolderThumbsRoot() + QStringLiteral("T%1_%2/").arg(fBMP_WIDTH).arg(fBMP_HEIGHT);
}

QString TSettings::HomePage() const {
    // Read straight from the file, not from the table; a value of blanks only gives
    // DefaultHomePage.
    const QString page = fIniFile->ReadString(kMisc, QStringLiteral("HOMEPAGE"), QString()).trimmed();
    return page.isEmpty() ? QString::fromLatin1(DefaultHomePage) : page;
}

QString TSettings::GetMRU(int index) const {
    // Blanks around a value in the file are dropped on reading; a name that really begins or ends
    // with one was written quoted and comes back whole.
    return fIniFile->ReadString(kMru, MruKey(index), QString());
}

QStringList TSettings::GetMRUList() const {
    QStringList list;
    for (int i = 1; i <= kMruSize; ++i) {
        const QString folder = GetMRU(i);
        // An entry of blanks only is skipped, so the list closes up over gaps left by hand
        // editing.
        if (!folder.trimmed().isEmpty())
            list << folder;
    }
    return list;
}

void TSettings::AddToMRU(const QString& folder) {
    if (folder.trimmed().isEmpty())
        return;
    QStringList list = GetMRUList();
    // removeAll matches exactly, case included. Example: with A, B, C listed, adding B gives B, A,
    // C; with nine listed, a new folder pushes the ninth out.
    list.removeAll(folder);
    list.prepend(folder);
    // The section is erased and rewritten, so keys are renumbered from MRU1 and no stale entry
    // stays after the new last one.
    fIniFile->EraseSection(kMru);
    for (int i = 0; i < std::min<int>(list.size(), kMruSize); ++i)
        fIniFile->WriteString(kMru, MruKey(i + 1), list[i]);
    // Flush rather than SaveSettings, so the other settings are not written again from their
    // fields.
    Flush();
}

bool TSettings::BackupSettings() {
    if (fIniFileName.isEmpty()) {
        // With no file behind the settings, a copy of the INI object is the backup.
        fMemoryBackup = *fIniFile;
        fMemoryBackup->SetAutoSave(false);
        return true;
    }
    // Flushed first, so the backup holds every change made so far.
    Flush();
    // With no file yet there is nothing to copy, and that counts as success.
    if (!QFileInfo::exists(fIniFileName))
        return true;
    QByteArray bytes;
    return ReadWholeFile(fIniFileName, bytes) && WriteWholeFile(fIniFileNameBackup, bytes);
}

void TSettings::AbandonBackup() {
    fMemoryBackup.reset();
    if (!fIniFileNameBackup.isEmpty() && QFileInfo::exists(fIniFileNameBackup))
        QFile::remove(fIniFileNameBackup);
}

bool TSettings::RestoreBackup() {
    if (fIniFileName.isEmpty()) {
        if (!fMemoryBackup)
            return false;
        *fIniFile = *fMemoryBackup;
        fIniFile->SetAutoSave(true);
        fMemoryBackup.reset();
        LoadSettings();
        return true;
    }
    // Every edit is already in the file, so a failure here leaves the edited settings in force.
    QByteArray bytes;
    if (!ReadWholeFile(fIniFileNameBackup, bytes) || !WriteWholeFile(fIniFileName, bytes))
        return false;
    // The result says whether the backup file was removed; the restored settings are in force
    // either way.
    const bool removed = QFile::remove(fIniFileNameBackup);
    OpenIniFile();
    LoadSettings();
    return removed;
}

void OpenSettings(const QString& dataFolder) {
    // The old object is deleted, writing its changes, before the new folder is taken; the next
    // Settings() builds from that folder.
    FreeSettings();
    gDataFolder = dataFolder;
}

TSettings& Settings() {
    if (!gSettings)
        gSettings = new TSettings(gDataFolder);
    return *gSettings;
}

void FreeSettings() {
    TSettings* settings = gSettings;
    // gSettings is cleared before the delete, so a call of Settings() during destruction does not
    // reach the object being destroyed.
    gSettings = nullptr;
    delete settings;
}
