/*
 * Tests the keyword list file reader and writer against exact bytes on disk. Saving writes the
 * UTF-8 byte order mark and then the entries in the list's case-insensitive order, each followed
 * by CR LF. Loading accepts UTF-8 with or without the mark, marked UTF-16 in either byte order,
 * and unmarked bytes that are not valid UTF-8. It splits lines on CR, LF or CR LF and merges
 * repeats that differ only in case. Each data-driven slot writes its bytes into a fresh temporary
 * folder, and failures must return false, name the file and leave nothing behind.
 */
#include "catalogue/KeywordListFile.h"
#include "support/FileBytes.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The byte order mark is written first, so the loader can tell the byte order from the file alone.
QByteArray Utf16(const QString& text, bool bigEndian) {
    QStringEncoder encoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                           QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

} // namespace

class TestKeywordListFile : public QObject {
    Q_OBJECT
private slots:
    void savedFileHasMarkAndCrLfAfterEveryLine() {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("words.txt"));
        QVERIFY(SaveKeywordListFile(name, TZpStringList{"sky", "Sea", "beach"}));
        const QByteArray bytes = ReadAll(name);
        // The 3 mark bytes plus "beach\r\n" (7), "Sea\r\n" (5) and "sky\r\n" (5) make 20; entries
        // come out sorted ignoring case, not in the order given.
        QCOMPARE(bytes.size(), 20);
        QCOMPARE(bytes, QByteArray("\xEF\xBB\xBF"
                                   "beach\r\nSea\r\nsky\r\n"));

        // Saving again replaces the file; reading it back gives the list.
        const TZpStringList saved{"Zürich", "  blank  ", "", "東京", "rock & roll"};
        QVERIFY(SaveKeywordListFile(name, saved));
        // The list starts non-empty, so the comparison proves that loading replaces the list
        // instead of adding to it.
        TZpStringList loaded{"stale"};
        QVERIFY(LoadKeywordListFile(name, loaded));
        // The empty entry, the blanks around "blank" and the non-Latin entries must all survive
        // the round trip.
        QCOMPARE(loaded.ToStringList(), saved.ToStringList());
    }

    void readingDecodesAndSplitsLines_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");
        // Only "sky" is kept, spelled as on its first line; the result is still sorted, so "beach"
        // leads.
        QTest::newRow("repeats ignoring case: the first spelling wins")
            << QByteArray("sky\r\nSky\r\nbeach\r\n") << QStringList{"beach", "sky"};
        QTest::newRow("an empty line is an empty entry, listed first") << QByteArray("\xEF\xBB\xBF"
                                                                                     "sea\r\n\r\nboat\r\n")
                                                                       << QStringList{"", "boat", "sea"};
        // Each of CR, LF and CR LF ends a line, and the last "b" counts as a line though no break
        // follows it.
        QTest::newRow("CR, LF and CR LF; no break at the end")
            << QByteArray("d\ra\nc\r\nb") << QStringList{"a", "b", "c", "d"};
        QTest::newRow("a final break adds no line") << QByteArray("a\n") << QStringList{"a"};
        QTest::newRow("a lone break is one empty line") << QByteArray("\r\n") << QStringList{""};
        // LF followed by CR is not one break: the CR ends a second, empty line between "a" and
        // "b".
        QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QStringList{"", "a", "b"};
        QTest::newRow("blanks stay") << QByteArray(" sea \r\nsea") << QStringList{" sea ", "sea"};
        // "\xE9" and "\x80" are not valid UTF-8 and there is no mark, so each byte is decoded
        // singly, giving the é and € the expected strings show.
        QTest::newRow("no mark, legacy bytes")
            << QByteArray("caf\xE9\r\n\x80uro") << QStringList{"€uro", "café"};
        QTest::newRow("no mark, valid UTF-8") << QByteArray("caf\xC3\xA9") << QStringList{"café"};
        // An empty file and a mark-only file both give no entries, unlike a lone break, which
        // gives one empty entry.
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        QTest::newRow("mark only") << QByteArray("\xEF\xBB\xBF") << QStringList{};
    }
    void readingDecodesAndSplitsLines() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("in.txt"));
        WriteAll(name, bytes);
        TZpStringList loaded;
        QString error;
        QVERIFY2(LoadKeywordListFile(name, loaded, &error), qPrintable(error));
        QCOMPARE(loaded.ToStringList(), expected);
    }

    void utf16FilesEqualTheirUtf8Form() {
        // Six lines, one of them empty and "SEA" a case repeat of "sea", leave five entries; the
        // clef lies outside the Basic Multilingual Plane, so in UTF-16 it becomes a surrogate
        // pair.
        const QString text = QStringLiteral("Zürich\r\nsea\r\n日本\r\n\r\nSEA\r\n𝄞 clef\r\n");
        QTemporaryDir dir;
        QList<QStringList> results;
        const QList<QByteArray> forms{QByteArray("\xEF\xBB\xBF") + text.toUtf8(), Utf16(text, false),
                                      Utf16(text, true)};
        for (const QByteArray& bytes : forms) {
            const QString name = dir.filePath(QStringLiteral("f%1.txt").arg(results.size()));
            WriteAll(name, bytes);
            TZpStringList loaded;
            QVERIFY(LoadKeywordListFile(name, loaded));
            results << loaded.ToStringList();
        }
        QCOMPARE(results[0], (QStringList{"", "𝄞 clef", "sea", "Zürich", "日本"}));
        QCOMPARE(results[1], results[0]);
        QCOMPARE(results[2], results[0]);
    }

    void failuresAreReportedAndLeaveNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // With a mark present, a malformed sequence is an error rather than a reason to fall back
        // to single-byte decoding.
        QTest::newRow("malformed UTF-8 after a mark") << QByteArray("\xEF\xBB\xBF"
                                                                    "sea\r\n\xC3(\r\n")
                                                      << QStringLiteral("not valid UTF-8");
        // The length 7 is passed explicitly because the literal holds NUL bytes, where the
        // pointer-only constructor would stop; 2 mark bytes plus 5 data bytes leave half a code
        // unit.
        QTest::newRow("odd UTF-16 length")
            << QByteArray("\xFF\xFEs\0e\0a", 7) << QStringLiteral("not valid UTF-16");
        // An empty byte array means no file is written at all, so the load meets a missing file.
        QTest::newRow("missing file") << QByteArray() << QStringLiteral("Cannot open file");
    }
    void failuresAreReportedAndLeaveNothing() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("in.txt"));
        if (!bytes.isEmpty())
            WriteAll(name, bytes);
        // The list starts with an entry, so the count of zero proves that a failed load empties
        // it.
        TZpStringList loaded{"old"};
        QString error;
        QVERIFY(!LoadKeywordListFile(name, loaded, &error));
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY(error.contains(name));
        QCOMPARE(loaded.Count(), 0);
    }

    void saveIntoMissingFolderFails() {
        QTemporaryDir dir;
        // The subfolders are never created, so creating the file must fail.
        const QString name = dir.filePath(QStringLiteral("no/such/words.txt"));
        QString error;
        QVERIFY(!SaveKeywordListFile(name, TZpStringList{"a"}, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Cannot create file \"") + name), qPrintable(error));
        // A failed save must not leave a partial file at the target path.
        QVERIFY(!QFile::exists(name));
    }
};

QTEST_GUILESS_MAIN(TestKeywordListFile)
#include "tst_keywordlistfile.moc"
