/*
 * Tests the global settings object. Settings() loads the INI file named after the executable in
 * the folder given to OpenSettings, and writes it from defaults on the first start. FreeSettings
 * drops the object, so the next Settings() reads the file again, and setters write changes to the
 * file. Local tables map keys to getters and setters so data rows can drive any integer setting,
 * and the descriptor table from SettingDescriptors drives the checks of bounds and of restored
 * defaults. The cases cover the default file, clamping, round trips, cache folders, recent
 * folders, legacy encodings, backup and restore, failed saves, fonts stored as hex and the cell
 * layout arithmetic.
 */
#include "settings/Settings.h"
#include "support/FileBytes.h"
#include "support/RecordingUI.h"
#include "support/ScratchFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QTest>

#include <climits>
#include <csignal>
#include <sys/resource.h>
#include <type_traits>
#include <variant>

namespace {
// Prefix every settings file starts with, compared ahead of the expected text.
const QByteArray kBom("\xEF\xBB\xBF");

// The integer settings with their keys, getters and setters.
struct TIntegerKey {
    const char* Key;
    int (TSettings::*Get)() const;
    void (TSettings::*Set)(int);
};
const TIntegerKey kIntegerKeys[] = {
    {"GAP", &TSettings::GAP, &TSettings::SetGAP},
    {"BMP_WIDTH", &TSettings::BMP_WIDTH, &TSettings::SetBMP_WIDTH},
    {"BMP_HEIGHT", &TSettings::BMP_HEIGHT, &TSettings::SetBMP_HEIGHT},
    {"TEXT_COL_WIDTH", &TSettings::TEXT_COL_WIDTH, &TSettings::SetTEXT_COL_WIDTH},
    {"TEXT_COL_COUNT", &TSettings::TEXT_COL_COUNT, &TSettings::SetTEXT_COL_COUNT},
    {"COLOR", &TSettings::COLOR, &TSettings::SetCOLOR},
    {"THUMBS_METHOD", &TSettings::CreateThumbsMethod, &TSettings::SetCreateThumbsMethod},
    {"DEL_CONFIRM", &TSettings::ConfirmKeywordDel, &TSettings::SetConfirmKeywordDel},
    {"RECENT_COUNT", &TSettings::RecentCount, &TSettings::SetRecentCount},
    {"CASCADE_COUNT", &TSettings::CascadeCount, &TSettings::SetCascadeCount},
    {"SORT_BY", &TSettings::SortKey, &TSettings::SetSortKey},
};

// Matches keys in any case, as a hand-edited file may spell them; gives null for keys that are not
// integer settings, which callers use to skip the setter checks.
const TIntegerKey* IntegerKey(const QString& key) {
    for (const TIntegerKey& k : kIntegerKeys)
        if (key.compare(k.Key, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

// Current value of a setting by key, for comparing with a QVariant row; integer keys go through
// the table, a few booleans and the style by name, and anything else gives an invalid QVariant.
QVariant ValueOf(const TSettings& s, const QString& key) {
    if (const TIntegerKey* k = IntegerKey(key))
        return (s.*k->Get)();
    const QString name = key.toUpper();
    if (name == "USE_WIN_TEMP")
        return s.UseSystemCacheFolder();
    if (name == "PRESERVE_FILE_DATETIME")
        return s.PreserveFileDateTime();
    if (name == "WRITE_XMP")
        return s.WriteXmp();
    if (name == "WRITE_PARENT_KEYWORDS")
        return s.WriteParentKeywords();
    if (name == "WRITE_SYNONYMS")
        return s.WriteSynonyms();
    if (name == "ROTATE_IMAGE")
        return s.RotateImage();
    if (name == "STYLE")
        return s.StyleName();
    return QVariant();
}

// A font's form in the file: its description string as UTF-8 bytes, written as upper-case hex.
QString HexOf(const QFont& font) {
    return QString::fromLatin1(font.toString().toUtf8().toHex().toUpper());
}

// The value of a setting of the table, fonts by their description.
QVariant FieldValue(const TSettings& s, const TSettingDescriptor& setting) {
    return std::visit(
        [&](auto field) -> QVariant {
            // field is a pointer to member of whichever type the variant holds, so s.*field reads
            // the member itself.
            const auto& value = s.*field;
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, QFont>)
                return value.toString();
            else
                return value;
        },
        setting.Field);
}

// The default a descriptor declares, in the same form FieldValue gives: ints from Default,
// booleans as Default being nonzero, strings from TextDefault, and fonts as the application font's
// description.
QVariant DefaultValue(const TSettingDescriptor& setting) {
    return std::visit(
        [&](auto field) -> QVariant {
            using T = std::decay_t<decltype(std::declval<TSettings>().*field)>;
            if constexpr (std::is_same_v<T, int>)
                return setting.Default;
            else if constexpr (std::is_same_v<T, bool>)
                return setting.Default != 0;
            else if constexpr (std::is_same_v<T, QString>)
                return QString::fromUtf8(setting.TextDefault);
            else
                return QGuiApplication::font().toString();
        },
        setting.Field);
}

// A whole one-entry INI text for a descriptor: its section header, then key=value, each ending in
// a line break.
QByteArray IniLine(const TSettingDescriptor& setting, const QString& value) {
    return "[" + QByteArray(setting.Section) + "]\n" + setting.Key + "=" + value.toUtf8() + "\n";
}
} // namespace

class TestSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<TScratchFolder> fDir; // the settings folder, with the cache folder inside
    // Expected file path: the settings folder plus the executable's base name and .ini.
    QString fIni;

    // Frees the global object and builds a new one, so every value read after this comes back from
    // the file.
    void Reload() {
        FreeSettings();
        Settings();
    }

private slots:
    void init() {
        fDir = std::make_unique<TScratchFolder>();
        // Each test gets a fresh folder with no settings file, so the first Settings() call starts
        // from defaults.
        OpenSettings(fDir->Root());
        fIni = fDir->Root() + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".ini";
    }
    void cleanup() {
        // Frees before clearing the folder setting, so the next test cannot pick up this test's
        // object or folder.
        FreeSettings();
        OpenSettings(QString());
        fDir.reset();
    }

    void firstStartWritesCompleteFileOfDefaults() {
        // The first Settings() call creates the file as well as the object.
        QCOMPARE(Settings().IniFileName(), fIni);
        // All keys in a fixed order, empty folder strings included, and no MRU section while no
        // folder has been added.
        const QString expected =
            "[THUMBNAIL]\nGAP=5\nBMP_WIDTH=200\nBMP_HEIGHT=200\nTEXT_COL_WIDTH=100\n"
            "TEXT_COL_COUNT=1\nCOLOR=12632256\nTHUMBS_METHOD=3\nFONT=" +
            HexOf(QFont()) + "\n\n[KEYWORD_LIST]\nFONT_KEYWORDS=" + HexOf(QFont()) +
            "\n\n[OPTIONS]\nDEL_CONFIRM=3\nUSE_WIN_TEMP=1\nFOLDER_ROOT_PLACE=\n"
            "PRESERVE_FILE_DATETIME=1\nWRITE_XMP=1\nWRITE_PARENT_KEYWORDS=1\nWRITE_SYNONYMS=0\n\n[MISC]"
            "\nSHOW_KEYWORDS=1\nTRANSPARENT=1\n"
            "SHOW_THUMBNAIL_NUMBER=1\nROTATE_IMAGE=1\nSHOW_SIMILAR_KEYWORDS_ON_ADD=1\n"
            "AUTO_FOCUS_NEXT_CASCADE=1\nSHOW_KEYWORD_TREE=0\nSTYLE=Iceberg Classico\n"
            "LAST_KEYWORDS_FILE_FOLDER=\nRECENT_COUNT=15\nCASCADE_COUNT=4\nSHOW_DATE_TAKEN=0\nSORT_BY=0\n"
            "SORT_DESCENDING=0\n\n";
        QCOMPARE(ReadAll(fIni), kBom + expected.toUtf8());
        QVERIFY(Settings().GetMRUList().isEmpty());
    }

    // A one-key file; every other key takes its default. Integer rows also go through the setter.
    void loadsWithDefaultsAndClamps_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored"); // null: key absent
        QTest::addColumn<QVariant>("expected");
        auto row = [](const char* name, const char* sec, const char* key, const char* stored, QVariant v) {
            QTest::newRow(name) << QString(sec) << QString(key) << (stored ? QString(stored) : QString())
                                << v;
        };
        // GAP below its lower bound is clamped up to 3; 101 is clamped down to 100.
        row("GAP 1", "THUMBNAIL", "GAP", "1", 3);
        row("GAP 101", "THUMBNAIL", "GAP", "101", 100);
        // Text that is not a number, or empty text, gives the default 5 rather than a clamped
        // value.
        row("GAP not a number", "THUMBNAIL", "GAP", "abc", 5);
        row("GAP empty", "THUMBNAIL", "GAP", "", 5);
        // Section and key names match in any case.
        row("names ignore case", "thumbnail", "gap", "42", 42);
        row("BMP_WIDTH 0", "THUMBNAIL", "BMP_WIDTH", "0", 1);
        row("BMP_WIDTH absent", "THUMBNAIL", "BMP_WIDTH", nullptr, 200);
        row("BMP_HEIGHT 5000", "THUMBNAIL", "BMP_HEIGHT", "5000", 800);
        row("TEXT_COL_WIDTH 9", "THUMBNAIL", "TEXT_COL_WIDTH", "9", 10);
        row("TEXT_COL_WIDTH 4001", "THUMBNAIL", "TEXT_COL_WIDTH", "4001", 4000);
        row("TEXT_COL_COUNT 12", "THUMBNAIL", "TEXT_COL_COUNT", "12", 9);
        row("TEXT_COL_COUNT 0", "THUMBNAIL", "TEXT_COL_COUNT", "0", 1);
        // COLOR keeps even a value close to INT_MIN as read.
        row("COLOR as read", "THUMBNAIL", "COLOR", "-2147483643", -2147483643);
        row("THUMBS_METHOD 7", "THUMBNAIL", "THUMBS_METHOD", "7", 3);
        row("THUMBS_METHOD 0", "THUMBNAIL", "THUMBS_METHOD", "0", 1);
        row("THUMBS_METHOD 1 kept", "THUMBNAIL", "THUMBS_METHOD", "1", 1);
        row("THUMBS_METHOD absent", "THUMBNAIL", "THUMBS_METHOD", nullptr, 3);
        // DEL_CONFIRM 0 gives 3, the default, so values out of its range take the default instead
        // of being clamped.
        row("DEL_CONFIRM 0", "OPTIONS", "DEL_CONFIRM", "0", 3);
        row("DEL_CONFIRM 2", "OPTIONS", "DEL_CONFIRM", "2", 2);
        row("DEL_CONFIRM 4", "OPTIONS", "DEL_CONFIRM", "4", 3);
        row("RECENT_COUNT -4", "MISC", "RECENT_COUNT", "-4", 0);
        row("RECENT_COUNT 1001", "MISC", "RECENT_COUNT", "1001", 1000);
        row("CASCADE_COUNT 1", "MISC", "CASCADE_COUNT", "1", 2);
        row("CASCADE_COUNT 11", "MISC", "CASCADE_COUNT", "11", 10);
        // A boolean is true only for the stored text 1, so yes reads false.
        row("ROTATE_IMAGE yes", "MISC", "ROTATE_IMAGE", "yes", false);
        row("ROTATE_IMAGE absent", "MISC", "ROTATE_IMAGE", nullptr, true);
        row("PRESERVE_FILE_DATETIME 0", "OPTIONS", "PRESERVE_FILE_DATETIME", "0", false);
        row("WRITE_XMP 0", "OPTIONS", "WRITE_XMP", "0", false);
        row("WRITE_XMP absent", "OPTIONS", "WRITE_XMP", nullptr, true);
        row("WRITE_PARENT_KEYWORDS absent", "OPTIONS", "WRITE_PARENT_KEYWORDS", nullptr, true);
        row("WRITE_SYNONYMS absent", "OPTIONS", "WRITE_SYNONYMS", nullptr, false);
        row("STYLE absent", "MISC", "STYLE", nullptr, "Iceberg Classico");
        // An empty STYLE stays empty instead of taking the default.
        row("STYLE empty", "MISC", "STYLE", "", "");
        // USE_WIN_TEMP=0 is refused while no FOLDER_ROOT_PLACE is stored, so the user cache folder
        // stays in use.
        row("USE_WIN_TEMP 0 without folder", "OPTIONS", "USE_WIN_TEMP", "0", true);
    }
    void loadsWithDefaultsAndClamps() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QVariant, expected);
        // A null stored value leaves only the section header, so the key is absent.
        WriteAll(fIni, "[" + section.toUtf8() + "]\n" +
                           (stored.isNull() ? "" : key.toUtf8() + "=" + stored.toUtf8()));
        QCOMPARE(ValueOf(Settings(), key), expected);

        // Integer rows are replayed through the setter from a fresh default file and reloaded, so
        // setter and loader must give the same result.
        bool isInteger = false;
        const int value = stored.toInt(&isInteger);
        if (const TIntegerKey* k = IntegerKey(key); k && isInteger) {
            // Deleting the file first means the setter alone puts the value in.
            QFile::remove(fIni);
            Reload();
            (Settings().*k->Set)(value);
            QCOMPARE(ValueOf(Settings(), key), expected);
            Reload();
            QCOMPARE(ValueOf(Settings(), key), expected);
        }
    }

    void everySettingRoundTrips() {
        // A folder inside the scratch folder, which the setter creates.
        const QString cacheRoot = fDir->FilePath("mycache");
        QFont text("DejaVu Sans", 17);
        text.setBold(true);
        QFont list("DejaVu Serif", 9);
        list.setItalic(true);
        {
            TSettings& s = Settings();
            s.SetGAP(7);
            s.SetBMP_WIDTH(300);
            s.SetBMP_HEIGHT(250);
            s.SetTEXT_COL_WIDTH(260); // wider than "< No Keywords >" in the font below
            s.SetTEXT_COL_COUNT(3);
            s.SetTEXT_FONT(text);
            s.SetCOLOR(0x123456);
            s.SetCreateThumbsMethod(2);
            s.SetKeywordListFont(list);
            s.SetConfirmKeywordDel(1);
            s.SetFolderThumbsRootPlace(cacheRoot);
            s.SetUseSystemCacheFolder(false);
            s.SetPreserveFileDateTime(false);
            s.SetWriteXmp(false);
            s.SetWriteParentKeywords(false);
            s.SetWriteSynonyms(true);
            s.SetShowKeywordsOnPreview(false);
            s.SetTransparent(false);
            s.SetShowThumbnailNumber(false);
            s.SetRotateImage(false);
            s.SetShowSimilarKeywordsOnAdd(false);
            s.SetAutoFocusNextCascade(false);
            s.SetStyleName("Glow");
            s.SetLastKeywordsFileFolder("/home/ann/lists/");
            s.SetRecentCount(30);
            s.SetCascadeCount(6);
            s.SetShowDateTaken(true);
            s.SetSortKey(2);
            s.SetSortDescending(true);
            s.AddToMRU("/home/ann/Photos/");
        }
        // Reload, so everything checked below has gone through the file.
        Reload();
        const TSettings& s = Settings();
        QCOMPARE(s.GAP(), 7);
        QCOMPARE(s.BMP_WIDTH(), 300);
        QCOMPARE(s.BMP_HEIGHT(), 250);
        QCOMPARE(s.TEXT_COL_WIDTH(), 260);
        QCOMPARE(s.TEXT_COL_COUNT(), 3);
        QCOMPARE(s.TEXT_FONT().toString(), text.toString());
        // TEXT_HEIGHT is derived from the loaded font, not stored.
        QCOMPARE(s.TEXT_HEIGHT(), QFontMetrics(text).height());
        QCOMPARE(s.COLOR(), 0x123456);
        QCOMPARE(s.CreateThumbsMethod(), 2);
        QCOMPARE(s.KeywordListFont().toString(), list.toString());
        QCOMPARE(s.ConfirmKeywordDel(), 1);
        QCOMPARE(s.UseSystemCacheFolder(), false);
        // Thumbnail folder: the chosen root, the cache subfolder, then T and the thumbnail width
        // and height, 300 and 250.
        QCOMPARE(s.FolderThumbs(), cacheRoot + "/ZP_CACHE/T300_250/");
        QCOMPARE(s.PreserveFileDateTime(), false);
        QCOMPARE(s.WriteXmp(), false);
        QCOMPARE(s.WriteParentKeywords(), false);
        QCOMPARE(s.WriteSynonyms(), true);
        QCOMPARE(s.ShowKeywordsOnPreview(), false);
        QCOMPARE(s.Transparent(), false);
        QCOMPARE(s.ShowThumbnailNumber(), false);
        QCOMPARE(s.RotateImage(), false);
        QCOMPARE(s.ShowSimilarKeywordsOnAdd(), false);
        QCOMPARE(s.AutoFocusNextCascade(), false);
        QCOMPARE(s.StyleName(), QString("Glow"));
        QCOMPARE(s.LastKeywordsFileFolder(), QString("/home/ann/lists/"));
        QCOMPARE(s.RecentCount(), 30);
        QCOMPARE(s.CascadeCount(), 6);
        QCOMPARE(s.ShowDateTaken(), true);
        QCOMPARE(s.SortKey(), 2);
        QCOMPARE(s.SortDescending(), true);
        QCOMPARE(s.GetMRUList(), QStringList{"/home/ann/Photos/"});
        // Thumbnail width plus three keyword columns each with its gap, plus two outer gaps: 300 +
        // 267 * 3 + 14 = 1115.
        QCOMPARE(s.GridColWidth(), 300 + (260 + 7) * 3 + 2 * 7);
        // The date line under the name.
        QCOMPARE(s.GridRowHeight(), 250 + 2 * s.TEXT_HEIGHT() + 3 * 7);
    }

    void cacheFolders() {
        const QString cache = fDir->CacheHome() + "/";
        // The default root is the user cache folder plus the cache subfolder; the thumbnail folder
        // adds T200_200/ for the default 200 by 200 size.
        QCOMPARE(Settings().FolderThumbsRoot(), cache + "ZP_CACHE/");
        QCOMPARE(Settings().FolderThumbs(), cache + "ZP_CACHE/T200_200/");

        // A chosen folder gets its trailing "/" and is created with its parents.
        const QString chosen = fDir->FilePath("a/b");
        Settings().SetFolderThumbsRootPlace(chosen);
        QVERIFY(QFileInfo(chosen).isDir());
        QCOMPARE(Settings().FolderThumbsRootPlace(), cache); // still the user cache folder
        Settings().SetUseSystemCacheFolder(false);
        // Turning the system cache off only after a folder is chosen moves the root into that
        // folder.
        QCOMPARE(Settings().FolderThumbsRoot(), chosen + "/ZP_CACHE/");

        // A hand-edited folder without its trailing "/" still holds the cache inside it.
        FreeSettings();
        // The settings were freed before this write, so the next Settings() loads the hand-written
        // file.
        WriteAll(fIni, ("[OPTIONS]\nUSE_WIN_TEMP=0\nFOLDER_ROOT_PLACE=" + chosen).toUtf8());
        QCOMPARE(Settings().FolderThumbsRoot(), chosen + "/ZP_CACHE/");

        // The chosen folder is gone at the next start: back to the user cache folder.
        QVERIFY(QDir(fDir->FilePath("a")).removeRecursively());
        // Loading checks that the chosen folder exists and falls back to the user cache folder
        // when it does not.
        Reload();
        QVERIFY(Settings().UseSystemCacheFolder());
        QCOMPARE(Settings().FolderThumbsRoot(), cache + "ZP_CACHE/");

        // An empty or relative XDG_CACHE_HOME is not used, since the XDG base directory rules
        // accept only absolute paths; the root falls back to .cache in the home folder.
        for (const QByteArray& xdg : {QByteArray(), QByteArray("relative/cache")}) {
            qputenv("XDG_CACHE_HOME", xdg);
            Reload();
            QCOMPARE(Settings().FolderThumbsRoot(), QDir::homePath() + "/.cache/ZP_CACHE/");
        }
    }

    void recentFolders_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QStringList>("after");
        // Nine entries fill the list; the tenth row shows that no more are kept.
        const QStringList nine{"/1/", "/2/", "/3/", "/4/", "/5/", "/6/", "/7/", "/8/", "/9/"};
        QTest::newRow("first") << QStringList{} << "/a/" << QStringList{"/a/"};
        // An entry already present moves to the front instead of being added twice.
        QTest::newRow("present moves to the head")
            << QStringList{"/a/", "/b/", "/c/"} << "/c/" << QStringList{"/c/", "/a/", "/b/"};
        // Names are compared with their letter case.
        QTest::newRow("other letter case is another folder")
            << QStringList{"/p/Photos/"} << "/p/photos/" << QStringList{"/p/photos/", "/p/Photos/"};
        // Adding to a full list drops the oldest entry, /9/.
        QTest::newRow("tenth dropped") << nine << "/new/" << QStringList{"/new/"} + nine.mid(0, 8);
        QTest::newRow("empty ignored") << QStringList{"/a/"} << "" << QStringList{"/a/"};
        // Names of blanks only are ignored like empty ones, but blanks inside a real name are
        // kept.
        QTest::newRow("blank ignored") << QStringList{"/a/"} << "  " << QStringList{"/a/"};
        QTest::newRow("blanks in a name kept")
            << QStringList{"/a/"} << "/p/summer " << QStringList{"/p/summer ", "/a/"};
        QTest::newRow("line break in a name")
            << QStringList{"/a/", "/b/"} << "/p/x\ny/" << QStringList{"/p/x\ny/", "/a/", "/b/"};
    }
    void recentFolders() {
        QFETCH(QStringList, before);
        QFETCH(QString, added);
        QFETCH(QStringList, after);
        // Adding in reverse order rebuilds before, since each added folder goes to the head.
        for (auto it = before.crbegin(); it != before.crend(); ++it)
            Settings().AddToMRU(*it);
        QCOMPARE(Settings().GetMRUList(), before);
        Settings().AddToMRU(added);
        QCOMPARE(Settings().GetMRUList(), after);
        Reload();
        QCOMPARE(Settings().GetMRUList(), after);
        for (int i = 0; i < after.size(); ++i)
            QCOMPARE(Settings().GetMRU(i + 1), after[i]);
        // GetMRU counts from 1, and a position past the end gives an empty string.
        QCOMPARE(Settings().GetMRU(after.size() + 1), QString());
    }

    void handEditedRecentFoldersAreTrimmedAndSkipGaps() {
        // MRU1 is padded, MRU2 is empty, MRU3 is missing and MRU10 lies past the nine slots.
        WriteAll(fIni, "[MRU]\nMRU1=  /a/  \nMRU2=\nMRU4=/b/\nMRU10=/c/\n");
        // Values are trimmed, and empty or missing slots are skipped when the list is built; MRU10
        // is not read.
        QCOMPARE(Settings().GetMRUList(), (QStringList{"/a/", "/b/"}));
        // GetMRU(2) is empty although the list's second entry is /b/, since gaps are skipped only
        // in GetMRUList.
        QCOMPARE(Settings().GetMRU(2), QString());
    }

    void lineBreaksInFolderNamesSurviveReload() {
        const QString place = fDir->FilePath("line\nbreak");
        // CR LF and LF in values must be escaped when written, so each entry stays on one line of
        // the file.
        Settings().SetLastKeywordsFileFolder("/k/x\r\ny/");
        Settings().SetFolderThumbsRootPlace(place);
        Settings().SetUseSystemCacheFolder(false);
        Settings().AddToMRU("/p/one\n");
        Settings().AddToMRU("/p/plain/");
        // A later setter saves the file again, so the odd values pass through more than one write.
        Settings().SetGAP(9);
        Reload();
        QCOMPARE(Settings().LastKeywordsFileFolder(), QString("/k/x\r\ny/"));
        QCOMPARE(Settings().FolderThumbsRoot(), place + "/ZP_CACHE/");
        QCOMPARE(Settings().GetMRUList(), (QStringList{"/p/plain/", "/p/one\n"}));
        QCOMPARE(Settings().GAP(), 9);
        // STYLE comes after the escaped values in the file and still reads its default, so no
        // later line was taken into a value.
        QCOMPARE(Settings().StyleName(), QString("Iceberg Classico"));
        // Every line of the file is still a section, an entry or the empty line after a section.
        const QList<QByteArray> lines = ReadAll(fIni).mid(3).split('\n');
        for (const QByteArray& line : lines)
            QVERIFY2(line.isEmpty() || (line.startsWith('[') && line.endsWith(']')) || line.contains('='),
                     line);
        // The folder added last is stored as MRU1.
        QVERIFY(lines.contains("MRU1=/p/plain/"));
    }

    // Files written by older versions in a legacy code page or in UTF-16 keep their values.
    void legacyEncodingsAreConverted_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QString text =
            "[MISC]\nSTYLE=Glow\nLAST_KEYWORDS_FILE_FOLDER=/Fotos/Café/\n[MRU]\nMRU1=/Fotos/Été €/\n";
        QByteArray utf16le, utf16be;
        for (QChar c : text) {
            // Low byte of each code unit first, for the little-endian row.
            utf16le += char(c.unicode() & 0xFF), utf16le += char(c.unicode() >> 8);
            utf16be += char(c.unicode() >> 8), utf16be += char(c.unicode() & 0xFF);
        }
        // Single-byte legacy code page with CR LF line ends; it must read as the same text as the
        // UTF-16 rows.
        QTest::newRow("Windows-1252")
            << QByteArray("[MISC]\r\nSTYLE=Glow\r\nLAST_KEYWORDS_FILE_FOLDER=/Fotos/Caf\xE9/\r\n"
                          "[MRU]\r\nMRU1=/Fotos/\xC9t\xE9 \x80/\r\n");
        QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE") + utf16le;
        QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF") + utf16be;
    }
    void legacyEncodingsAreConverted() {
        QFETCH(QByteArray, bytes);
        // Written before the first Settings() call, so loading converts it.
        WriteAll(fIni, bytes);
        QCOMPARE(Settings().StyleName(), QString("Glow"));
        QCOMPARE(Settings().LastKeywordsFileFolder(), QString("/Fotos/Café/"));
        QCOMPARE(Settings().GetMRUList(), QStringList{"/Fotos/Été €/"});
        const QByteArray now = ReadAll(fIni);
        // After loading, the file has been rewritten as UTF-8 with the mark.
        QVERIFY(now.startsWith(kBom));
        QVERIFY(now.contains(QString("MRU1=/Fotos/Été €/").toUtf8()));
    }

    void undecodableFileIsReplacedByDefaults_data() {
        QTest::addColumn<QByteArray>("bytes");
        // The readable GAP=50 is lost too: a file that fails to decode is replaced whole by the
        // default file.
        QTest::newRow("bad UTF-8 after its mark") << kBom + "[THUMBNAIL]\nGAP=50\nFONT=\xC3\x28\n";
        QTest::newRow("UTF-16 lone surrogate") << QByteArray("\xFF\xFE[\0\x00\xD8]\0", 8);
    }
    void undecodableFileIsReplacedByDefaults() {
        QFETCH(QByteArray, bytes);
        WriteAll(fIni, bytes);
        QCOMPARE(Settings().GAP(), 5);
        const QByteArray now = ReadAll(fIni);
        QVERIFY(now.startsWith(kBom + "[THUMBNAIL]\nGAP=5\n"));
        QVERIFY(now.contains("CASCADE_COUNT=4\n"));
    }

    void cancelledOptionsRestoreFileByteForByte() {
        TSettings& s = Settings();
        s.SetBMP_WIDTH(150);
        s.SetBMP_HEIGHT(150);
        s.SetTEXT_COL_WIDTH(150);
        s.AddToMRU("/p/a/");
        // Height of the font before the edits, to show that the restore brings the font back.
        const int textHeight = s.TEXT_HEIGHT();
        // BackupSettings copies the current file to IniFileNameBackup byte for byte.
        QVERIFY(s.BackupSettings());
        const QByteArray atBackup = ReadAll(fIni);
        QCOMPARE(ReadAll(s.IniFileNameBackup()), atBackup);

        QFont big("DejaVu Sans");
        // A 60-pixel font changes TEXT_HEIGHT, so the restore has a derived value to undo.
        big.setPixelSize(60);
        s.SetBMP_WIDTH(400);
        s.SetGAP(20);
        s.SetTEXT_FONT(big);
        s.SetStyleName("Glow");
        s.AddToMRU("/p/b/");
        QVERIFY(ReadAll(fIni) != atBackup);

        // RestoreBackup puts the copy back, deletes it and reloads the values in memory, derived
        // ones like TEXT_HEIGHT and the thumbnail folder included.
        QVERIFY(s.RestoreBackup());
        QCOMPARE(ReadAll(fIni), atBackup);
        QVERIFY(!QFile::exists(s.IniFileNameBackup()));
        QCOMPARE(s.BMP_WIDTH(), 150);
        QCOMPARE(s.GAP(), 5);
        QCOMPARE(s.TEXT_HEIGHT(), textHeight);
        QCOMPARE(s.StyleName(), QString("Iceberg Classico"));
        QCOMPARE(s.GetMRUList(), QStringList{"/p/a/"});
        QCOMPARE(s.FolderThumbs().right(9), QString("T150_150/"));
        // With the restored gap of 5 and one column: 150 + (150 + 5) + 2 * 5 = 315.
        QCOMPARE(s.GridColWidth(), 150 + 155 + 10);

        // OK keeps the edits and drops the backup; a restore without a backup fails harmlessly.
        QVERIFY(s.BackupSettings());
        s.SetGAP(9);
        // AbandonBackup deletes the copy and keeps the current values.
        s.AbandonBackup();
        QVERIFY(!QFile::exists(s.IniFileNameBackup()));
        // Without a backup RestoreBackup returns false and leaves the values as they are.
        QVERIFY(!s.RestoreBackup());
        QCOMPARE(s.GAP(), 9);
        s.SetGAP(11);
        Reload();
        QCOMPARE(Settings().GAP(), 11);
    }

    void settingsWithoutDataFolderStayInMemory() {
        // An empty folder keeps settings in memory only; the warning must be expected before the
        // Settings() call that logs it.
        OpenSettings(QString());
        QTest::ignoreMessage(QtWarningMsg,
                             "Settings: DataFolder is not set; the settings are kept in memory only.");
        TSettings& s = Settings();
        QVERIFY(s.IniFileName().isEmpty());
        s.SetGAP(8);
        // Backup and restore still work without a file, on a copy kept in memory.
        QVERIFY(s.BackupSettings());
        s.SetGAP(30);
        s.AddToMRU("/p/");
        QVERIFY(s.RestoreBackup());
        QCOMPARE(s.GAP(), 8);
        QVERIFY(s.GetMRUList().isEmpty());
        // Nothing was written to the scratch folder.
        QVERIFY(QDir(fDir->Path()).isEmpty());
    }

    void unchangedValuesDoNotRewriteTheFile() {
        Settings().AddToMRU("/p/a/");
        Settings().SetTEXT_FONT(QFont("DejaVu Sans", 12));
        FreeSettings();
        // A comment line is added by hand after the mark; it survives only as long as no save
        // happens.
        const QByteArray edited = kBom + "; kept until the next real change\n" + ReadAll(fIni).mid(3);
        WriteAll(fIni, edited);
        TSettings& s = Settings();
        // Each call below gives a value equal to the current one, so none of them saves.
        s.SetGAP(s.GAP());
        s.SetTEXT_FONT(QFont("DejaVu Sans", 12));
        s.SetStyleName("Iceberg Classico");
        s.AddToMRU("/p/a/");
        // A backup and restore with nothing changed also leave the hand-edited file as it was.
        QVERIFY(s.BackupSettings());
        QVERIFY(s.RestoreBackup());
        FreeSettings();
        QCOMPARE(ReadAll(fIni), edited);
        // A real change writes the file from memory, which drops the hand-added comment.
        Settings().SetGAP(6);
        QVERIFY(!ReadAll(fIni).contains("; kept"));
    }

    // A disk that fills up in the middle of a save must leave the old file whole. The file size
    // limit makes every write past 64 bytes fail, for root too.
    void failedSaveKeepsOldFile() {
        TRecordingUI ui;
        // Puts the file in a known state to compare against after the failed saves.
        Settings().AddToMRU("/p/a/");
        const QByteArray before = ReadAll(fIni);

        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Writing past the size limit raises SIGXFSZ, which ends the process by default; ignoring
        // it makes the write fail with an error instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // 64 bytes is far less than the settings file, so each save fails partway through.
        small.rlim_cur = 64;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        Settings().SetGAP(50);
        Settings().AddToMRU("/p/b/");
        // Limit and handler are restored before any check, so a failing QCOMPARE cannot leave them
        // in place.
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &old), 0);
        std::signal(SIGXFSZ, oldHandler);

        // The old file is whole and no other file is left in the folder.
        QCOMPARE(ReadAll(fIni), before);
        QCOMPARE(QDir(fDir->Path()).entryList(QDir::Files), QStringList{QFileInfo(fIni).fileName()});
        QCOMPARE(ui.Messages.size(), 1); // told once, not at every setter
        QVERIFY(ui.Messages[0].contains(fIni));

        Settings().SetCascadeCount(5); // the next save carries every change
        Reload();
        // Both edits made while saving failed are in the file after the later save.
        QCOMPARE(Settings().GAP(), 50);
        QCOMPARE(Settings().GetMRUList(), (QStringList{"/p/b/", "/p/a/"}));
        QCOMPARE(ui.Messages.size(), 1);
    }

    void fonts_data() {
        QTest::addColumn<QString>("stored"); // null: written by the setter
        QTest::addColumn<bool>("readable");
        QTest::newRow("set and reloaded") << QString() << true;
        // Hex digits in lower case are read as well.
        QTest::newRow("lower-case hex") << HexOf(QFont("DejaVu Serif", 21)).toLower() << true;
        // Each bad form falls back to the default QFont: an odd number of digits, digits that are
        // not hex, bytes that are not UTF-8, and a description QFont cannot parse.
        QTest::newRow("odd length") << "414" << false;
        QTest::newRow("not hexadecimal") << "ZZZZ" << false;
        QTest::newRow("not UTF-8") << "FFFE" << false;
        QTest::newRow("not a font") << QString::fromLatin1(QByteArray("a,b,c,d").toHex()) << false;
    }
    void fonts() {
        QFETCH(QString, stored);
        QFETCH(bool, readable);
        const QFont font("DejaVu Serif", 21);
        if (stored.isNull()) {
            Settings().SetTEXT_FONT(font);
            Settings().SetKeywordListFont(font);
            // Each font is stored as the hex form of its description.
            QVERIFY(ReadAll(fIni).contains(("FONT=" + HexOf(font) + "\n").toLatin1()));
        } else {
            WriteAll(
                fIni,
                ("[THUMBNAIL]\nFONT=" + stored + "\n[KEYWORD_LIST]\nFONT_KEYWORDS=" + stored).toLatin1());
        }
        Reload();
        const QFont expected = readable ? font : QFont();
        QCOMPARE(Settings().TEXT_FONT().toString(), expected.toString());
        QCOMPARE(Settings().KeywordListFont().toString(), expected.toString());
        // TEXT_HEIGHT follows whichever font was loaded.
        QCOMPARE(Settings().TEXT_HEIGHT(), QFontMetrics(expected).height());
    }

    void cellLayout_data() {
        QTest::addColumn<QList<int>>("metrics"); // G, W, H, C, N, T, date lines (0 when left out)
        QTest::addColumn<QRect>("cell");
        QTest::addColumn<QSize>("cellSize");
        QTest::addColumn<QRect>("bmp");
        QTest::addColumn<QRect>("label");
        QTest::addColumn<QList<QRect>>("columns"); // entries 1 to 9
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<QRect>("date");
        const QRect none(0, 0, 0, 0);
        // Builds a rectangle from its edges, as the expected layouts below are written.
        auto r = [](int l, int t, int right, int bottom) { return QRect(l, t, right - l, bottom - t); };
        // One keyword column right of the thumbnail, starting at 210 = gap 5 + width 200 + gap 5
        // and 100 wide; the other eight columns are empty.
        const QList<QRect> oneColumn{r(210, 5, 310, 205), none, none, none, none, none, none, none, none};
        // Size 315 = 200 + (100 + 5) + 2 * 5, and height 228 = 200 + 13 + 3 * 5; rowCount 15 is
        // how many whole 13-pixel lines fit in 200.
        QTest::newRow("defaults") << QList<int>{5, 200, 200, 100, 1, 13} << QRect(0, 0, 315, 228)
                                  << QSize(315, 228) << r(5, 5, 205, 205) << r(5, 210, 310, 223) << oneColumn
                                  << 15 << QRect();
        QList<QRect> shifted;
        for (const QRect& c : oneColumn)
            shifted << (c.isNull() ? c : c.translated(100, 50));
        // Cell size comes from the metrics, not from the rect passed in: a single point and a
        // full-size rect at 100,50 give the same layout.
        for (const QRect& cell : {QRect(QPoint(100, 50), QPoint(100, 50)), r(100, 50, 415, 278)})
            QTest::addRow("cell %dx%d at 100,50", cell.width(), cell.height())
                << QList<int>{5, 200, 200, 100, 1, 13} << cell << QSize(315, 228) << r(105, 55, 305, 255)
                << r(105, 260, 410, 273) << shifted << 15 << QRect();
        QList<QRect> nine;
        for (int i = 1; i <= 9; ++i)
            nine << r(5 + 200 + 4005 * (i - 1) + 5, 5, 5 + 200 + 4005 * (i - 1) + 5 + 4000, 205);
        QTest::newRow("nine widest columns")
            << QList<int>{5, 200, 200, 4000, 9, 13} << QRect() << QSize(36000 + 200 + 55, 228)
            << r(5, 5, 205, 205) << r(5, 210, 5 + 4005 * 9 + 200, 223) << nine << 15 << QRect();
        // A thumbnail 10 high is lower than a 13-pixel line: height 10 + 13 + 3 * 3 = 32, and
        // rowCount stays 1.
        QTest::newRow("box lower than a line")
            << QList<int>{3, 50, 10, 10, 2, 13} << QRect() << QSize(50 + 26 + 6, 10 + 13 + 9)
            << r(3, 3, 53, 13) << r(3, 16, 3 + 26 + 50, 29)
            << QList<QRect>{r(56, 3, 66, 13), r(69, 3, 79, 13), none, none, none, none, none, none, none} << 1
            << QRect();
        // A seventh metric of 1 adds a date line right under the label, from 223 to 236, and
        // raises the height by 13 to 241.
        QTest::newRow("date line under the name")
            << QList<int>{5, 200, 200, 100, 1, 13, 1} << QRect(0, 0, 315, 241) << QSize(315, 241)
            << r(5, 5, 205, 205) << r(5, 210, 310, 223) << oneColumn << 15 << r(5, 223, 310, 236);
    }

    void cellLayout() {
        QFETCH(QList<int>, metrics);
        QFETCH(QRect, cell);
        QFETCH(QSize, cellSize);
        QFETCH(QRect, bmp);
        QFETCH(QRect, label);
        QFETCH(QList<QRect>, columns);
        QFETCH(int, rowCount);
        QFETCH(QRect, date);
        // value(6) gives 0 when a row has no seventh entry, which means no date line.
        const TCellMetrics m{metrics[0], metrics[1], metrics[2],      metrics[3],
                             metrics[4], metrics[5], metrics.value(6)};
        QCOMPARE(QSize(CellWidth(m), CellHeight(m)), cellSize);
        const TCellLayout layout = ComputeCellLayout(m, cell);
        QCOMPARE(layout.BmpRect, bmp);
        QCOMPARE(layout.LabelRect, label);
        for (int i = 1; i <= 9; ++i)
            QCOMPARE(layout.TextRect[i], columns[i - 1]);
        QCOMPARE(layout.RowCount, rowCount);
        // Empty date rects compare as QRect(), so rows without a date line can expect QRect().
        QCOMPARE(layout.DateRect.isEmpty() ? QRect() : layout.DateRect, date);
    }

    // Every integer of the table, stored in the file or given to its setter, at its bounds and past
    // them: kept within the bounds, and past them clamped or set to the default as the table says.
    void integersFollowTheTable_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        const std::span<const TSettingDescriptor> table = SettingDescriptors();
        for (int row = 0; row < int(table.size()); ++row) {
            const TSettingDescriptor& s = table[row];
            // Only int fields have bounds to test.
            if (!std::holds_alternative<int TSettings::*>(s.Field))
                continue;
            const bool clamps = s.OutOfRange == TOutOfRange::Clamp;
            QTest::addRow("%s minimum", s.Key) << row << s.Minimum << s.Minimum;
            QTest::addRow("%s maximum", s.Key) << row << s.Maximum << s.Maximum;
            // Minimum - 1 and Maximum + 1 would overflow at the int limits, so a setting with a
            // full int range gets only its two bound rows.
            if (s.Minimum > INT_MIN)
                QTest::addRow("%s below", s.Key) << row << s.Minimum - 1 << (clamps ? s.Minimum : s.Default);
            if (s.Maximum < INT_MAX)
                QTest::addRow("%s above", s.Key) << row << s.Maximum + 1 << (clamps ? s.Maximum : s.Default);
        }
    }
    void integersFollowTheTable() {
        QFETCH(int, row);
        QFETCH(int, value);
        QFETCH(int, expected);
        const TSettingDescriptor& setting = SettingDescriptors()[row];
        // Descriptors are matched to the local table by key name.
        const TIntegerKey* k = IntegerKey(setting.Key);
        QVERIFY2(k, setting.Key); // every integer setting has its getter and setter in kIntegerKeys
        // First loaded from a file holding only this key.
        WriteAll(fIni, IniLine(setting, QString::number(value)));
        QCOMPARE((Settings().*k->Get)(), expected);

        // Then set through the setter from defaults, and checked again after a reload from the
        // file.
        QFile::remove(fIni);
        Reload();
        (Settings().*k->Set)(value);
        QCOMPARE((Settings().*k->Get)(), expected);
        Reload();
        QCOMPARE((Settings().*k->Get)(), expected);
    }

    // Restore defaults gives every setting the table marks so its default and leaves the others.
    void restoreDefaultsGivesEveryDefault() {
        const QFont font("DejaVu Serif", 21);
        QByteArray file;
        QList<QVariant> edited;
        for (const TSettingDescriptor& setting : SettingDescriptors()) {
            std::visit(
                [&](auto field) {
                    using T = std::decay_t<decltype(std::declval<TSettings>().*field)>;
                    if constexpr (std::is_same_v<T, int>) {
                        // A value unlike the default: Maximum, or Minimum when the default is the
                        // maximum.
                        const int value =
                            setting.Default == setting.Maximum ? setting.Minimum : setting.Maximum;
                        file += IniLine(setting, QString::number(value));
                        edited << value;
                    } else if constexpr (std::is_same_v<T, bool>) {
                        // The opposite of the default.
                        file += IniLine(setting, setting.Default ? "0" : "1");
                        edited << (setting.Default == 0);
                    } else if constexpr (std::is_same_v<T, QString>) {
                        // A folder that exists, as the cache folder must be to stay chosen.
                        file += IniLine(setting, fDir->Path() + "/");
                        edited << fDir->Path() + "/";
                    } else {
                        // A font unlike the default one, stored as hex.
                        file += IniLine(setting, HexOf(font));
                        edited << font.toString();
                    }
                },
                setting.Field);
        }
        WriteAll(fIni, file);
        const std::span<const TSettingDescriptor> table = SettingDescriptors();
        for (std::size_t i = 0; i < table.size(); ++i) {
            // edited was filled in table order, so index i pairs each value with its descriptor.
            QCOMPARE(FieldValue(Settings(), table[i]), edited[i]);
            // Each edited value differs from its default, so a value left unrestored cannot pass
            // by chance.
            QVERIFY2(edited[i] != DefaultValue(table[i]), table[i].Key);
        }

        Settings().RestoreDefaults();
        // Checked in memory right after the restore, then once more after a reload from the file.
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t i = 0; i < table.size(); ++i)
                QCOMPARE(FieldValue(Settings(), table[i]),
                         table[i].Restorable ? DefaultValue(table[i]) : edited[i]);
            // TEXT_HEIGHT follows the restored default font.
            QCOMPARE(Settings().TEXT_HEIGHT(), QFontMetrics(QGuiApplication::font()).height());
            Reload(); // the file holds them too
        }
    }

    // The settings object lays out with its own values, and forgets columns it no longer has.
    void settingsLayOutCells() {
        TSettings& s = Settings();
        s.SetTEXT_COL_COUNT(9);
        // With nine columns the ninth has a rect; after going down to two it must be empty again.
        QVERIFY(!ComputeCellLayout(s.CellMetrics(), QRect(0, 0, 1, 1)).TextRect[9].isEmpty());
        s.SetTEXT_COL_COUNT(2);
        s.SetTEXT_COL_WIDTH(150);
        s.SetBMP_HEIGHT(10);
        // 200 + 2 * (150 + 5) + 2 * 5 = 520.
        QCOMPARE(s.GridColWidth(), 200 + 2 * 155 + 10);
        // A 10-pixel thumbnail is shorter than a text line: 10 + one line + 3 * 5.
        QCOMPARE(s.GridRowHeight(), 10 + s.TEXT_HEIGHT() + 15);
        const TCellLayout layout = ComputeCellLayout(s.CellMetrics(), QRect(10, 20, 1, 1));
        // In a cell at 10,20 the thumbnail starts one gap in, at 15,25.
        QCOMPARE(layout.BmpRect, QRect(15, 25, 200, 10));
        // Second column: 15 + 200 + first column 150 + two gaps of 5 = 375; its height follows the
        // thumbnail's.
        QCOMPARE(layout.TextRect[2], QRect(15 + 200 + 155 + 5, 25, 150, 10));
        for (int i = 3; i <= 9; ++i)
            QCOMPARE(layout.TextRect[i], QRect(0, 0, 0, 0));
        // Label under the thumbnail at 25 + 10 + 5 = 40, as wide as the cell minus two gaps, 520 -
        // 10 = 510.
        QCOMPARE(layout.LabelRect, QRect(15, 40, 510, s.TEXT_HEIGHT()));
        QVERIFY(layout.DateRect.isEmpty());
        // At least one line, even when a text line is taller than the column.
        QCOMPARE(layout.RowCount, s.TEXT_HEIGHT() > 10 ? 1 : 10 / s.TEXT_HEIGHT());
        s.SetShowDateTaken(true);
        // The date line adds one more text height.
        QCOMPARE(s.GridRowHeight(), 10 + 2 * s.TEXT_HEIGHT() + 15);
        QCOMPARE(ComputeCellLayout(s.CellMetrics(), QRect(10, 20, 1, 1)).DateRect,
                 QRect(15, 40 + s.TEXT_HEIGHT(), 510, s.TEXT_HEIGHT()));
    }

    // A keyword column narrower than what a photo without keywords says would cut it to "< No Keyword…",
    // which reads like a keyword: the columns are laid out at least that wide, in any cell font; a wider
    // setting is kept.
    void keywordColumnsHoldTheNoKeywordsText_data() {
        QTest::addColumn<int>("pixelSize"); // of the cell font
        QTest::addColumn<int>("setting");
        QTest::newRow("default width, small font") << 12 << 100;
        QTest::newRow("default width, large font") << 30 << 100;
        // 10 is the narrowest TEXT_COL_WIDTH, as the clamping rows show.
        QTest::newRow("narrowest setting") << 12 << 10;
        QTest::newRow("wide setting") << 12 << 400;
    }
    void keywordColumnsHoldTheNoKeywordsText() {
        QFETCH(int, pixelSize);
        QFETCH(int, setting);
        TSettings& s = Settings();
        QFont font("DejaVu Sans");
        font.setPixelSize(pixelSize);
        s.SetTEXT_FONT(font);
        s.SetTEXT_COL_WIDTH(setting);
        QCOMPARE(s.TEXT_COL_WIDTH(), setting); // the setting itself stays as chosen
        const QFontMetrics metrics(font);
        const QString text = QString::fromLatin1(NoKeywordsText);
        const int column = ComputeCellLayout(s.CellMetrics(), QRect(0, 0, 1, 1)).TextRect[1].width();
        // The full text fits the laid-out column without being cut.
        QCOMPARE(metrics.elidedText(text, Qt::ElideRight, column), text);
        // The column is the wider of the setting and the text's width plus 1.
        QCOMPARE(column, std::max(setting, metrics.horizontalAdvance(text) + 1));
        // GridColWidth uses the laid-out column, not the setting: thumbnail width, the column and
        // three gaps.
        QCOMPARE(s.GridColWidth(), s.BMP_WIDTH() + column + 3 * s.GAP());
    }
};

// A GUI application object is created, as QFont metrics and QGuiApplication::font need one.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
