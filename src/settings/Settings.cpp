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

QString DataFolder;

namespace {

TSettings* gSettings = nullptr;

const QString kThumbnail = QStringLiteral("THUMBNAIL");
const QString kKeywordList = QStringLiteral("KEYWORD_LIST");
const QString kOptions = QStringLiteral("OPTIONS");
const QString kMisc = QStringLiteral("MISC");
const QString kMru = QStringLiteral("MRU");
constexpr int kMruSize = 9;

QString WithTrailingSlash(QString folder) {
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// The per-user cache folder: $XDG_CACHE_HOME when it is an absolute path, else ~/.cache.
QString UserCacheFolder() {
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    const QString folder = QDir::isAbsolutePath(xdg) ? xdg : QDir::homePath() + QStringLiteral("/.cache");
    return WithTrailingSlash(QDir::cleanPath(folder));
}

// The settings file is named after the program file, its extension replaced.
QString ProgramBaseName() {
    if (QCoreApplication::instance()) {
        const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("zephlo");
}

bool IsAsciiHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

QString MruKey(int index) {
    return QStringLiteral("MRU%1").arg(index);
}

} // namespace

QColor ColorFromValue(int value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int ColorToValue(const QColor& color) {
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

QString FontToHex(const QFont& font) {
    return QString::fromLatin1(font.toString().toUtf8().toHex().toUpper());
}

bool FontFromHex(const QString& hex, QFont& font) {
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

TSettings::TSettings() {
    fWindowsTempFolder = UserCacheFolder();
    if (!DataFolder.isEmpty()) {
        const QString folder = WithTrailingSlash(DataFolder);
        fIniFileName = folder + ProgramBaseName() + QStringLiteral(".ini");
        fIniFileNameBackup = folder + ProgramBaseName() + QStringLiteral("_tmp.ini");
    } else {
        qWarning("Settings: DataFolder is not set; the settings are kept in memory only.");
    }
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
    Flush();
    fIniFile->SetAutoSave(false);
    fIniFile.reset();
}

void TSettings::Flush() {
    if (fIniFile->UpdateFile()) {
        fSaveFailureShown = false;
        return;
    }
    if (!fSaveFailureShown) {
        fSaveFailureShown = true;
        UserInterface().ShowMessage(QStringLiteral("Error. Can't save settings to file %1\n%2")
                                        .arg(QDir::toNativeSeparators(fIniFileName), fIniFile->ErrorString()),
                                    TMessageKind::Error);
    }
}

void TSettings::LoadSettings() {
    const TMemIniFile& ini = *fIniFile;
    fGAP = ini.ReadInteger(kThumbnail, QStringLiteral("GAP"), 5);
    fBMP_WIDTH = ini.ReadInteger(kThumbnail, QStringLiteral("BMP_WIDTH"), StandardThumbSizes[3].width());
    fBMP_HEIGHT = ini.ReadInteger(kThumbnail, QStringLiteral("BMP_HEIGHT"), StandardThumbSizes[3].height());
    fTEXT_COL_WIDTH = ini.ReadInteger(kThumbnail, QStringLiteral("TEXT_COL_WIDTH"), 100);
    fTEXT_COL_COUNT = ini.ReadInteger(kThumbnail, QStringLiteral("TEXT_COL_COUNT"), 1);
    fCOLOR = ini.ReadInteger(kThumbnail, QStringLiteral("COLOR"), 12632256);
    fCreateThumbsMethod = ini.ReadInteger(kThumbnail, QStringLiteral("THUMBS_METHOD"), 1);

    // A stored font that cannot be read leaves the font as it is.
    FontFromHex(ini.ReadString(kThumbnail, QStringLiteral("FONT"), QString()), fTEXT_FONT);
    MeasureTextHeight();
    FontFromHex(ini.ReadString(kKeywordList, QStringLiteral("FONT_KEYWORDS"), QString()), fKeywordListFont);

    fGAP = std::clamp(fGAP, 3, 100);
    fBMP_WIDTH = std::clamp(fBMP_WIDTH, 1, 800);
    fBMP_HEIGHT = std::clamp(fBMP_HEIGHT, 1, 800);
    fTEXT_COL_COUNT = std::clamp(fTEXT_COL_COUNT, 1, 9);
    fTEXT_COL_WIDTH = std::clamp(fTEXT_COL_WIDTH, 10, 4000);
    ComputeGridSize();
    fCreateThumbsMethod = std::clamp(fCreateThumbsMethod, 1, 3);

    fConfirmKeywordDel = ini.ReadInteger(kOptions, QStringLiteral("DEL_CONFIRM"), 3);
    if (fConfirmKeywordDel < 1 || fConfirmKeywordDel > 3)
        fConfirmKeywordDel = 3;
    fUseWinTmpFolder = ini.ReadBool(kOptions, QStringLiteral("USE_WIN_TEMP"), true);
    fFolderThumbsRootPlace = ini.ReadString(kOptions, QStringLiteral("FOLDER_ROOT_PLACE"), QString());
    // A hand-edited folder without its trailing "/" would put the cache beside the folder
    // ("/dataZP_CACHE/") instead of in it.
    if (!fFolderThumbsRootPlace.isEmpty())
        fFolderThumbsRootPlace = WithTrailingSlash(fFolderThumbsRootPlace);
    // A chosen cache folder that is gone (an unplugged disk) sends the cache to the user's cache
    // folder; the file learns of it at the next save.
    if (fFolderThumbsRootPlace.isEmpty() || !QFileInfo(fFolderThumbsRootPlace).isDir())
        fUseWinTmpFolder = true;

    fShowKeywordsOnPreview = ini.ReadBool(kMisc, QStringLiteral("SHOW_KEYWORDS"), true);
    fTransparent = ini.ReadBool(kMisc, QStringLiteral("TRANSPARENT"), true);
    fShowThumbnailNumber = ini.ReadBool(kMisc, QStringLiteral("SHOW_THUMBNAIL_NUMBER"), true);
    fRotateImage = ini.ReadBool(kMisc, QStringLiteral("ROTATE_IMAGE"), true);
    fPreserveFileDateTime = ini.ReadBool(kOptions, QStringLiteral("PRESERVE_FILE_DATETIME"), true);
    fShowSimilarKeywordsOnAdd = ini.ReadBool(kMisc, QStringLiteral("SHOW_SIMILAR_KEYWORDS_ON_ADD"), true);
    fAutoFocusNextCascade = ini.ReadBool(kMisc, QStringLiteral("AUTO_FOCUS_NEXT_CASCADE"), true);
    fStyleName = ini.ReadString(kMisc, QStringLiteral("STYLE"), QStringLiteral("Iceberg Classico"));
    fLastKeywordsFileFolder = ini.ReadString(kMisc, QStringLiteral("LAST_KEYWORDS_FILE_FOLDER"), QString());
    fRecentCount = std::clamp(ini.ReadInteger(kMisc, QStringLiteral("RECENT_COUNT"), 15), 0, 1000);
    fCascadeCount = std::clamp(ini.ReadInteger(kMisc, QStringLiteral("CASCADE_COUNT"), 4), 2, 10);
}

// Writes every value; the order is the order of the keys in a new file. The recent folders are
// not touched.
void TSettings::SaveSettings() {
    TMemIniFile& ini = *fIniFile;
    ini.WriteInteger(kThumbnail, QStringLiteral("GAP"), fGAP);
    ini.WriteInteger(kThumbnail, QStringLiteral("BMP_WIDTH"), fBMP_WIDTH);
    ini.WriteInteger(kThumbnail, QStringLiteral("BMP_HEIGHT"), fBMP_HEIGHT);
    ini.WriteInteger(kThumbnail, QStringLiteral("TEXT_COL_WIDTH"), fTEXT_COL_WIDTH);
    ini.WriteInteger(kThumbnail, QStringLiteral("TEXT_COL_COUNT"), fTEXT_COL_COUNT);
    ini.WriteInteger(kThumbnail, QStringLiteral("COLOR"), fCOLOR);
    ini.WriteInteger(kThumbnail, QStringLiteral("THUMBS_METHOD"), fCreateThumbsMethod);
    ini.WriteString(kThumbnail, QStringLiteral("FONT"), FontToHex(fTEXT_FONT));
    ini.WriteString(kKeywordList, QStringLiteral("FONT_KEYWORDS"), FontToHex(fKeywordListFont));
    ComputeGridSize();
    ini.WriteInteger(kOptions, QStringLiteral("DEL_CONFIRM"), fConfirmKeywordDel);
    ini.WriteBool(kOptions, QStringLiteral("USE_WIN_TEMP"), fUseWinTmpFolder);
    ini.WriteString(kOptions, QStringLiteral("FOLDER_ROOT_PLACE"), fFolderThumbsRootPlace);
    ini.WriteBool(kMisc, QStringLiteral("SHOW_KEYWORDS"), fShowKeywordsOnPreview);
    ini.WriteBool(kMisc, QStringLiteral("TRANSPARENT"), fTransparent);
    ini.WriteBool(kMisc, QStringLiteral("SHOW_THUMBNAIL_NUMBER"), fShowThumbnailNumber);
    ini.WriteBool(kMisc, QStringLiteral("ROTATE_IMAGE"), fRotateImage);
    ini.WriteBool(kOptions, QStringLiteral("PRESERVE_FILE_DATETIME"), fPreserveFileDateTime);
    ini.WriteBool(kMisc, QStringLiteral("SHOW_SIMILAR_KEYWORDS_ON_ADD"), fShowSimilarKeywordsOnAdd);
    ini.WriteBool(kMisc, QStringLiteral("AUTO_FOCUS_NEXT_CASCADE"), fAutoFocusNextCascade);
    ini.WriteString(kMisc, QStringLiteral("STYLE"), fStyleName);
    ini.WriteString(kMisc, QStringLiteral("LAST_KEYWORDS_FILE_FOLDER"), fLastKeywordsFileFolder);
    ini.WriteInteger(kMisc, QStringLiteral("RECENT_COUNT"), fRecentCount);
    ini.WriteInteger(kMisc, QStringLiteral("CASCADE_COUNT"), fCascadeCount);
    Flush();
}

TCellMetrics TSettings::Metrics() const {
    return TCellMetrics{fGAP, fBMP_WIDTH, fBMP_HEIGHT, fTEXT_COL_WIDTH, fTEXT_COL_COUNT, fTEXT_HEIGHT};
}

void TSettings::ComputeGridSize() {
    fGridColWidth = CellWidth(Metrics());
    fGridRowHeight = CellHeight(Metrics());
}

void TSettings::MeasureTextHeight() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        fTEXT_HEIGHT = QFontMetrics(fTEXT_FONT).height();
    } else {
        // Font metrics need a GUI application; a program without one (a command-line tool, a
        // test of the core) gets an estimate of the line height at 96 dots per inch, taking a
        // font of unknown size as the usual 9 points.
        const qreal points = fTEXT_FONT.pointSizeF() > 0 ? fTEXT_FONT.pointSizeF() : 9;
        const qreal pixels = fTEXT_FONT.pixelSize() > 0 ? fTEXT_FONT.pixelSize() : points * 96 / 72;
        fTEXT_HEIGHT = qRound(pixels * 1.2);
    }
    fTEXT_HEIGHT = std::max(fTEXT_HEIGHT, 1);
}

void TSettings::InitCellData(const QRect& cell) {
    const TCellLayout layout = ComputeCellLayout(Metrics(), cell);
    BmpRect = layout.BmpRect;
    TextRect = layout.TextRect;
    LabelRect = layout.LabelRect;
    RowCount = layout.RowCount;
}

void TSettings::SetGAP(int value) {
    fGAP = std::clamp(value, 3, 100);
    SaveSettings();
}

void TSettings::SetBMP_WIDTH(int value) {
    fBMP_WIDTH = std::clamp(value, 1, 800);
    SaveSettings();
}

void TSettings::SetBMP_HEIGHT(int value) {
    fBMP_HEIGHT = std::clamp(value, 1, 800);
    SaveSettings();
}

void TSettings::SetTEXT_COL_WIDTH(int value) {
    fTEXT_COL_WIDTH = std::clamp(value, 10, 4000);
    SaveSettings();
}

void TSettings::SetTEXT_COL_COUNT(int value) {
    fTEXT_COL_COUNT = std::clamp(value, 1, 9);
    SaveSettings();
}

void TSettings::SetTEXT_FONT(const QFont& font) {
    fTEXT_FONT = font;
    MeasureTextHeight();
    SaveSettings();
}

void TSettings::SetCOLOR(int value) {
    fCOLOR = value;
    SaveSettings();
}

void TSettings::SetConfirmKeywordDel(int value) {
    // The same rule as loading, so that memory never holds what the file cannot give back.
    fConfirmKeywordDel = (value >= 1 && value <= 3) ? value : 3;
    SaveSettings();
}

void TSettings::SetUseWinTmpFolder(bool value) {
    fUseWinTmpFolder = value;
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

void TSettings::SetCreateThumbsMethod(int value) {
    fCreateThumbsMethod = std::clamp(value, 1, 3);
    SaveSettings();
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
    fRecentCount = std::clamp(value, 0, 1000);
    SaveSettings();
}

void TSettings::SetCascadeCount(int value) {
    fCascadeCount = std::clamp(value, 2, 10);
    SaveSettings();
}

void TSettings::SetShowThumbnailNumber(bool value) {
    fShowThumbnailNumber = value;
    SaveSettings();
}

void TSettings::SetRotateImage(bool value) {
    fRotateImage = value;
    SaveSettings();
}

void TSettings::SetAutoFocusNextCascade(bool value) {
    fAutoFocusNextCascade = value;
    SaveSettings();
}

QString TSettings::FolderThumbsRootPlace() const {
    return fUseWinTmpFolder ? fWindowsTempFolder : fFolderThumbsRootPlace;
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
    return FolderThumbsRoot() + QStringLiteral("T%1_%2/").arg(fBMP_WIDTH).arg(fBMP_HEIGHT);
}

QString TSettings::HomePage() const {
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
        if (!folder.trimmed().isEmpty())
            list << folder;
    }
    return list;
}

void TSettings::AddToMRU(const QString& folder) {
    if (folder.trimmed().isEmpty())
        return;
    QStringList list = GetMRUList();
    list.removeAll(folder);
    list.prepend(folder);
    fIniFile->EraseSection(kMru);
    for (int i = 0; i < std::min<int>(list.size(), kMruSize); ++i)
        fIniFile->WriteString(kMru, MruKey(i + 1), list[i]);
    Flush();
}

bool TSettings::BackupSettings() {
    if (fIniFileName.isEmpty()) {
        fMemoryBackup = *fIniFile;
        fMemoryBackup->SetAutoSave(false);
        return true;
    }
    Flush();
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
    const bool removed = QFile::remove(fIniFileNameBackup);
    OpenIniFile();
    LoadSettings();
    return removed;
}

TSettings& Settings() {
    if (!gSettings)
        gSettings = new TSettings;
    return *gSettings;
}

void FreeSettings() {
    TSettings* settings = gSettings;
    gSettings = nullptr;
    delete settings;
}
