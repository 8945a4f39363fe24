/*
 * Tests an in-memory INI store: writes go into a table of sections and keys, UpdateFile and
 * ToBytes render that table to bytes, and Open and SetText parse text back into it. The cases pin
 * the exact written form: a leading mark, sections in first-added order each followed by an empty
 * line, and key spelling kept from the first write. They also cover the quoting and escaping that
 * let any value read back unchanged, how hand-edited text is parsed, and the integer and boolean
 * readers. The last case covers ConvertFileToUtf8, which rewrites older encodings in place and
 * leaves undecodable files untouched.
 */
#include "settings/MemIniFile.h"
#include "settings/TextFile.h"
#include "support/FileBytes.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Prefix every file written by the store starts with; expected bytes below are always built on top
// of it.
const QByteArray kBom("\xEF\xBB\xBF");
} // namespace

class TestMemIniFile : public QObject {
    Q_OBJECT
private slots:
    void writesExactFormatInFirstAddedOrder() {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.ini");
        TMemIniFile ini;
        // Open succeeds on a path that does not exist yet, so a store can start empty and create
        // its file on the first UpdateFile.
        QCOMPARE(ini.Open(path), TMemIniFile::TOpenResult::Ok);
        ini.WriteString("Beta", "b", "2");
        ini.WriteInteger("alpha", "A", -7);
        // The value x=y is written bare and reads back whole, so a line is split at its first '='
        // only.
        ini.WriteString("BETA", "Key", "x=y");
        ini.WriteString("beta", "B", "3"); // same key: keeps its place and first spelling
        ini.WriteBool("Gamma", "on", true);
        ini.WriteBool("Gamma", "off", false);
        ini.WriteString("Gamma", "empty", "");
        ini.WriteString("Delta", "gone", "1");
        // Erasing under another letter case removes Delta with its key, so it shows up neither in
        // the file nor to SectionExists.
        ini.EraseSection("DELTA");
        QVERIFY(ini.Modified());
        // UpdateFile writes the table and clears the modified flag checked on either side of it.
        QVERIFY(ini.UpdateFile());
        QVERIFY(!ini.Modified());
        // Beta keeps its first spelling and first place though later written as BETA and beta;
        // booleans are stored as 1 and 0, and an empty value leaves nothing after '='.
        QCOMPARE(ReadAll(path), kBom + "[Beta]\nb=3\nKey=x=y\n\n[alpha]\nA=-7\n\n"
                                       "[Gamma]\non=1\noff=0\nempty=\n\n");

        TMemIniFile again;
        QCOMPARE(again.Open(path), TMemIniFile::TOpenResult::Ok);
        // Lookups ignore the case of both section and key.
        QCOMPARE(again.ReadString("BETA", "KEY", "?"), QString("x=y"));
        QCOMPARE(again.ReadInteger("Alpha", "a", 0), -7);
        // A stored empty value comes back empty, not as the default.
        QCOMPARE(again.ReadString("gamma", "EMPTY", "default"), QString(""));
        QVERIFY(!again.SectionExists("Delta"));
        // ReadSection lists keys in the order written, with their stored spelling.
        QCOMPARE(again.ReadSection("Gamma"), (QStringList{"on", "off", "empty"}));
    }

    // Every value comes back from the file exactly; ordinary values are written as they are.
    void valuesRoundTrip_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("plain folder") << "/home/ann/Photos/" << QByteArray("V=/home/ann/Photos/");
        // Unquoted values keep backslashes raw; escapes are read only inside quotes.
        QTest::newRow("backslashes stay") << "C:\\new\\raw\\" << QByteArray("V=C:\\new\\raw\\");
        QTest::newRow("inner quote and blank") << "a \"b\" c" << QByteArray("V=a \"b\" c");
        QTest::newRow("unicode") << "/Fotos/Café ü/" << QString("V=/Fotos/Café ü/").toUtf8();
        // A line break forces double quotes around the whole value, with the break written as
        // backslash and n.
        QTest::newRow("line feed") << "/p/a\nb/" << QByteArray("V=\"/p/a\\nb/\"");
        // Inside quotes a real backslash is doubled, so the backslash-n text in the value is not
        // read back as a line break.
        QTest::newRow("CR LF and backslash") << "/p/a\r\n\\n/" << QByteArray("V=\"/p/a\\r\\n\\\\n/\"");
        // Blanks or tabs at either end would be trimmed on reading, so such values are quoted; a
        // tab inside quotes stays unescaped.
        QTest::newRow("trailing blank") << "/p/summer " << QByteArray("V=\"/p/summer \"");
        QTest::newRow("leading tab") << "\tx" << QByteArray("V=\"\tx\"");
        // A value that already starts and ends with quotes gets one more pair, so the reader
        // strips only the outer pair.
        QTest::newRow("looks quoted") << "\"q\"" << QByteArray("V=\"\"q\"\"");
        QTest::newRow("empty") << "" << QByteArray("V=");
    }
    void valuesRoundTrip() {
        QFETCH(QString, value);
        QFETCH(QByteArray, line);
        QTemporaryDir dir;
        const QString path = dir.filePath("v.ini");
        {
            TMemIniFile ini;
            ini.Open(path);
            ini.WriteString("S", "V", value);
            // The entries after the value, and the second section, show that a quoted value does
            // not take in the lines that follow it.
            ini.WriteString("S", "After", "ok");
            ini.WriteString("T", "Other", "fine");
            QVERIFY(ini.UpdateFile());
        }
        QCOMPARE(ReadAll(path), kBom + "[S]\n" + line + "\nAfter=ok\n\n[T]\nOther=fine\n\n");
        TMemIniFile ini;
        ini.Open(path);
        QCOMPARE(ini.ReadString("S", "V", "?"), value);
        QCOMPARE(ini.ReadString("S", "After", "?"), QString("ok"));
        QCOMPARE(ini.ReadString("T", "Other", "?"), QString("fine"));
    }

    // Short values over the characters that matter to the format, each written and read back.
    void randomValuesRoundTrip() {
        // Characters that matter to the format: backslash, quote, the letters n and r that form
        // escapes, blank, tab, line breaks, '=', brackets, ';' and one non-ASCII letter.
        const QString alphabet = QStringLiteral("a\\\"nr \t\n\r=[];\u00e9");
        // A fixed seed makes every run produce the same values.
        QRandomGenerator random(20240611);
        TMemIniFile ini;
        QStringList values;
        for (int i = 0; i < 3000; ++i) {
            QString value;
            // Lengths run from 0 to 8, so empty values are included.
            for (int n = random.bounded(9); n > 0; --n)
                value += alphabet[random.bounded(int(alphabet.size()))];
            values << value;
            // Keys alternate between two sections, so each section is built from interleaved
            // writes.
            ini.WriteString(i % 2 ? "Odd" : "Even", QString::number(i), value);
        }
        QString text;
        // ToBytes renders without touching the disk; strict decoding fails the test if the output
        // is not valid UTF-8.
        QVERIFY(DecodeUtf8Strict(ini.ToBytes(), text));
        TMemIniFile read;
        read.SetText(text);
        for (int i = 0; i < values.size(); ++i)
            QCOMPARE(read.ReadString(i % 2 ? "Odd" : "Even", QString::number(i), "<absent>"), values[i]);
        // Rendering the parsed text again must give identical bytes, so reading followed by
        // writing is stable.
        QCOMPARE(read.ToBytes(), ini.ToBytes());
    }

    // Files edited by hand.
    void readsHandEditedText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected"); // "<absent>" when the default comes back
        const QString absent = "<absent>";
        // Blanks around brackets, names, '=' and the value are trimmed, while the blank inside the
        // value stays.
        QTest::newRow("blanks and CR LF") << "  [ S ]  \r\n  k  =  v w  \r\n"
                                          << "K"
                                          << "v w";
        // A lone CR also ends a line, and the last line needs no line break.
        QTest::newRow("CR alone ends a line") << "[S]\rk=1\rj=2"
                                              << "j"
                                              << "2";
        QTest::newRow("comment skipped") << "[S]\n;k=1\n"
                                         << "k" << absent;
        // An entry before any section header does not belong to S.
        QTest::newRow("before first section") << "k=1\n[S]\n"
                                              << "k" << absent;
        // A section named again, in any case, adds its entries to the first one.
        QTest::newRow("repeated section continues") << "[S]\na=1\n[T]\n[s]\nk=2\n"
                                                    << "k"
                                                    << "2";
        // A duplicate key under another case does not replace the first entry.
        QTest::newRow("repeated key, first wins") << "[S]\nk=1\nK=2\n"
                                                  << "k"
                                                  << "1";
        QTest::newRow("empty value is not absent") << "[S]\nk=\n"
                                                   << "k"
                                                   << "";
        QTest::newRow("no equals sign") << "[S]\nk\n"
                                        << "k" << absent;
        // Inside quotes an unknown escape keeps its backslash.
        QTest::newRow("unknown escape kept") << "[S]\nk=\"a\\tb\"\n"
                                             << "k"
                                             << "a\\tb";
        // Without a closing quote the value is taken as it is, opening quote included.
        QTest::newRow("half quoted") << "[S]\nk=\"abc\n"
                                     << "k"
                                     << "\"abc";
    }
    void readsHandEditedText() {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        TMemIniFile ini;
        ini.SetText(text);
        QCOMPARE(ini.ReadString("S", key, "<absent>"), expected);
    }

    void integersAndBooleans_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("integer");
        QTest::addColumn<bool>("boolean");
        // Only the exact text 1 reads as true; any other stored text, yes included, gives false
        // and not the default true.
        QTest::newRow("one") << "1" << 1 << true;
        QTest::newRow("negative") << "-12" << -12 << false;
        QTest::newRow("two is not true") << "2" << 2 << false;
        QTest::newRow("yes") << "yes" << 99 << false;
        // Integers must parse as whole text within int range; trailing letters, eleven digits or
        // empty text give the default 99.
        QTest::newRow("trailing letters") << "12abc" << 99 << false;
        QTest::newRow("too large") << "99999999999" << 99 << false;
        QTest::newRow("empty") << "" << 99 << false;
    }
    void integersAndBooleans() {
        QFETCH(QString, stored);
        QFETCH(int, integer);
        QFETCH(bool, boolean);
        TMemIniFile ini;
        ini.SetText("[S]\nk=" + stored + "\n");
        QCOMPARE(ini.ReadInteger("S", "k", 99), integer);
        QCOMPARE(ini.ReadBool("S", "k", true), boolean);
        // An absent key gives the default to both readers.
        QCOMPARE(ini.ReadInteger("S", "absent", 99), 99);
        QCOMPARE(ini.ReadBool("S", "absent", true), true);
    }

    void convertsToUtf8_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("decodable");
        const QString text = "[MRU]\nMRU1=/Fotos/Café €/\n";
        // The UTF-16 code units of text, in the machine's byte order, prefixed with the
        // little-endian mark below.
        const QByteArray utf16le =
            QByteArray::fromRawData(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        QByteArray utf16be;
        // High byte of each code unit first, for the big-endian row.
        for (QChar c : text)
            utf16be += char(c.unicode() >> 8), utf16be += char(c.unicode() & 0xFF);
        // Bytes with no leading mark are read as a single-byte legacy code page and must give the
        // same text as the other rows.
        QTest::newRow("Windows-1252") << QByteArray("[MRU]\nMRU1=/Fotos/Caf\xE9 \x80/\n") << true;
        QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE") + utf16le << true;
        QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF") + utf16be << true;
        QTest::newRow("UTF-8 with mark") << kBom + text.toUtf8() << true;
        // Each undecodable input makes conversion report false and leaves the file byte for byte
        // as it was.
        QTest::newRow("bad UTF-8 after its mark") << kBom + "[MRU]\nMRU1=\xFF\xFE\n" << false;
        QTest::newRow("lone surrogate") << QByteArray("\xFF\xFE[\0\x00\xD8]\0", 8) << false;
        QTest::newRow("odd UTF-16 length") << QByteArray("\xFF\xFE[\0]", 5) << false;
    }
    void convertsToUtf8() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, decodable);
        QTemporaryDir dir;
        const QString path = dir.filePath("c.ini");
        WriteAll(path, bytes);
        // Success rewrites the file as UTF-8 with the leading mark.
        QCOMPARE(ConvertFileToUtf8(path), decodable);
        if (decodable)
            QCOMPARE(ReadAll(path), kBom + QString("[MRU]\nMRU1=/Fotos/Café €/\n").toUtf8());
        else
            QCOMPARE(ReadAll(path), bytes);
        // A missing file also reports false.
        QVERIFY(!ConvertFileToUtf8(dir.filePath("missing.ini")));
    }
};

// No GUI application is created: the INI store works on text only.
QTEST_GUILESS_MAIN(TestMemIniFile)
#include "tst_memini.moc"
