/*
 * Checks how keywords are read from photos: the JSON parser on hand-made ExifTool output, the
 * Windows Latin-1 decoder, reads of real fixtures through the logging wrapper of TExifToolTestEnv,
 * writes that must keep legacy IPTC bytes, the streaming parser fed in pieces, batching, and
 * missing, damaged, badly named or unwritable inputs. Most tests build a fresh TExifToolTestEnv
 * and a TRecordingUI, run a read or a file-set job, and then check the result together with the
 * logged runs and argument files, the Args folder left empty and the messages shown. RawIptc and
 * KeywordsOf call ExifTool directly, so their checks add no logged runs.
 */
#include "ExifToolTestEnv.h"
#include "catalogue/CatalogueTypes.h"
#include "exiftool/ArgumentFile.h"
#include "exiftool/ExifToolRunner.h"
#include "exiftool/ReadKeywords.h"
#include "exiftool/WriteKeywords.h"
#include "service/FileSetService.h"
#include "support/ChildProcess.h"
#include "support/EnvVar.h"
#include "support/JobWait.h"
#include "support/ReadOnlyFolder.h"
#include "support/RecordingUI.h"
#include "support/ScratchFolder.h"

#include <QCoreApplication>
#include <QTest>

#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keys the read by path, for tests that don't depend on the order; QHash::insert replaces, so a
// path read twice keeps its last entry.
QHash<QString, TFileKeywords> ByPath(const std::vector<TFileKeywords>& files) {
    QHash<QString, TFileKeywords> byPath;
    for (const TFileKeywords& f : files)
        byPath.insert(f.Path, f);
    return byPath;
}

// The UTF-8 byte order mark that opens every argument file: a read of one path logs this, the path
// in UTF-8 and CR LF, and a read of no paths logs these bytes alone.
const QByteArray kBom("\xEF\xBB\xBF");

// The bytes a file's IPTC field holds, untranslated, as ExifTool extracts them.
QByteArray RawIptc(const QString& path, const QString& tag) {
    // Runs the real ExifTool rather than the wrapper, so it never shows in env.Runs(); it waits up
    // to 30 s and returns whatever was printed, which is empty when the field is absent (the tests
    // expect an empty CodedCharacterSet for files without a record).
    TChildProcess p;
    p.start(FindExifTool(), {"-b", "-charset", "IPTC=utf8", "-IPTC:" + tag, path});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

// The IPTC text fields besides Keywords whose raw bytes a keyword write must leave exactly as they
// were.
const QStringList kTextFields{"By-line", "Caption-Abstract", "City"};

} // namespace

// Lets TIptcText serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(TIptcText)

class TestReadKeywords : public QObject {
    Q_OBJECT
private slots:
    // The parser on output as ExifTool prints it, and on output it never prints whole.
    void parseJson_data() {
        // Keywords, orientation, flag and text are checked for the first parsed file only;
        // orientation is -1 when there is none or it is not a whole number, and flag is
        // EncodeFlagMissing, which is false in every row that carries a CodedCharacterSet.
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("keywords"); // of the first file
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<TIptcText>("text");
        // A "#" before a value marks it as text, so "#2024" stays the text "2024" and "#-" stays
        // "-"; a "#UTF8" record gives Utf8 and a false flag.
        QTest::newRow("list and record")
            << QByteArray(
                   "[{\"SourceFile\": \"/p/a.jpg\", \"CodedCharacterSet\": \"#UTF8\", \"Orientation\": 6,"
                   " \"Keywords\": [\"#-\", \"#a*!separator!*b\", \"# lead\", \"#2024\"]}]")
            << QStringList{"/p/a.jpg"} << QStringList{"-", "a*!separator!*b", " lead", "2024"} << 6 << false
            << TIptcText::Utf8;
        // A lone keyword comes as a JSON string, not an array; "#True" still yields the text
        // "True".
        QTest::newRow("one keyword is no list")
            << QByteArray("[{\"SourceFile\": \"/p/a.jpg\", \"Keywords\": \"#True\"}]")
            << QStringList{"/p/a.jpg"} << QStringList{"True"} << -1 << true << TIptcText::Utf8;
        // A "!" value holds the hex of raw bytes that are not UTF-8. Once one field (here By-line)
        // needs this and there is no record, every text of the file is re-read as Latin-1, even
        // the "#" value that was valid UTF-8, which turns each accented letter into two
        // characters; "#c3a9" stays the literal text "c3a9".
        QTest::newRow("no record, a field not UTF-8: all text is Latin-1")
            << QByteArray("[{\"SourceFile\": \"/p/a.jpg\", \"Keywords\": [\"#c3a9\", \"#\\u00e9t\\u00e9\", "
                          "\"!80e9\"],"
                          " \"By-line\": \"!4a6f73e9\"}]")
            << QStringList{"/p/a.jpg"} << QStringList{"c3a9", QStringLiteral("Ã©tÃ©"), QStringLiteral("€é")}
            << -1 << true << TIptcText::Latin1;
        // Under a UTF-8 record only the stray "!e9" value is decoded as Latin-1; the other
        // keywords and the file's IptcText stay UTF-8.
        QTest::newRow("UTF-8 record, one stray value decoded alone")
            << QByteArray("[{\"SourceFile\": \"/p/a.jpg\", \"CodedCharacterSet\": \"#UTF8\","
                          " \"Keywords\": [\"#\\u00e9t\\u00e9\", \"!e9\"]}]")
            << QStringList{"/p/a.jpg"} << QStringList{QStringLiteral("été"), QStringLiteral("é")} << -1
            << false << TIptcText::Utf8;
        // A record ExifTool reports as a Latin set gives Latin1, with the flag false because a
        // record exists.
        QTest::newRow("record naming a Latin set")
            << QByteArray("[{\"SourceFile\": \"/p/a.jpg\", \"CodedCharacterSet\": \"#ESC - A\", "
                          "\"Keywords\": \"#x\"}]")
            << QStringList{"/p/a.jpg"} << QStringList{"x"} << -1 << false << TIptcText::Latin1;
        // A record ExifTool cannot decode leaves the text as it was read, so IptcText stays Utf8.
        QTest::newRow("record ExifTool cannot decode stays as it reads")
            << QByteArray("[{\"SourceFile\": \"/p/a.jpg\", \"CodedCharacterSet\": \"#ESC % / I\", "
                          "\"Keywords\": \"#x\"}]")
            << QStringList{"/p/a.jpg"} << QStringList{"x"} << -1 << false << TIptcText::Utf8;
        // A bare "#" is an empty keyword and is dropped; an unmarked string and the number 12 are
        // both kept as their text.
        QTest::newRow("empty keyword dropped, unmarked values taken as they are")
            << QByteArray("[{\"SourceFile\": \"/p/a.jpg\", \"Orientation\": 3, \"Keywords\": [\"#\", "
                          "\"plain\", 12]}]")
            << QStringList{"/p/a.jpg"} << QStringList{"plain", "12"} << 3 << true << TIptcText::Utf8;
        // An orientation of 2.5 gives -1, and a file without Keywords gets an empty list.
        QTest::newRow("orientation not a whole number")
            << QByteArray("[{\"SourceFile\": \"/p/a.jpg\", \"Orientation\": 2.5}]") << QStringList{"/p/a.jpg"}
            << QStringList{} << -1 << true << TIptcText::Utf8;
        // Braces, quotes and backslashes inside strings, and inside a path, must not end an object
        // early; both files come back in order.
        QTest::newRow("braces and quotes inside strings, two files")
            << QByteArray("[{\"SourceFile\": \"/p/{a}.jpg\", \"Keywords\": [\"#}{\\\"\", \"#\\\\\"]},"
                          "\n"
                          "{\"SourceFile\": \"/p/b.jpg\"}]")
            << QStringList{"/p/{a}.jpg", "/p/b.jpg"} << QStringList{"}{\"", "\\"} << -1 << true
            << TIptcText::Utf8;
        // The output breaks off inside b's keyword string; only a, whose object closed, is
        // returned.
        QTest::newRow("cut off: the complete files stay")
            << QByteArray("[{\"SourceFile\": \"/p/a.jpg\", \"Keywords\": \"#k\"},"
                          "\n"
                          "{\"SourceFile\": \"/p/b.jpg\", \"Keywords\": [\"#x")
            << QStringList{"/p/a.jpg"} << QStringList{"k"} << -1 << true << TIptcText::Utf8;
        // Leading junk, an object without SourceFile, a non-string SourceFile and an object with a
        // trailing comma are all dropped; d.jpg, printed after the array, is still taken.
        QTest::newRow("junk, an object without a path, a broken object")
            << QByteArray("Warning: x [{\"Keywords\": \"#k\"}, {\"SourceFile\": 5}, {\"SourceFile\": "
                          "\"/p/c.jpg\",}],"
                          "{\"SourceFile\": \"/p/d.jpg\", \"Keywords\": \"#d\"}")
            << QStringList{"/p/d.jpg"} << QStringList{"d"} << -1 << true << TIptcText::Utf8;
        QTest::newRow("nothing") << QByteArray() << QStringList{} << QStringList{} << -1 << false
                                 << TIptcText::Utf8;
    }
    // Compares the parsed paths in order first, then the fields of the first file.
    void parseJson() {
        QFETCH(QByteArray, output);
        QFETCH(QStringList, paths);
        QFETCH(QStringList, keywords);
        QFETCH(int, orientation);
        QFETCH(bool, flag);
        QFETCH(TIptcText, text);
        const std::vector<TFileKeywords> files = ParseKeywordsJson(output);
        QStringList gotPaths;
        for (const TFileKeywords& f : files)
            gotPaths << f.Path;
        QCOMPARE(gotPaths, paths);
        // Rows that expect no files have nothing more to check.
        if (files.empty())
            return;
        QCOMPARE(files[0].Keywords, keywords);
        QCOMPARE(files[0].Orientation, orientation);
        QCOMPARE(files[0].EncodeFlagMissing, flag);
        QCOMPARE(files[0].IptcText, text);
    }

    // Bytes 0x80 to 0x9F follow the Windows table where it has a character there, while 0x81,
    // which it leaves empty, comes back as U+0081. FitsWindowsLatin1 accepts text whose characters
    // all have a byte in that table and rejects the Japanese text and "Ā".
    void windowsLatin1() {
        QCOMPARE(DecodeWindowsLatin1(QByteArrayView("\x41\x80\x81\x9f\xa0\xe9\xff")),
                 QString::fromUtf16(u"A\u20ac\u0081\u0178\u00a0\u00e9\u00ff"));
        QVERIFY(FitsWindowsLatin1(QStringLiteral("Zoë € œ ÿ")));
        QVERIFY(!FitsWindowsLatin1(QStringLiteral("日本")));
        QVERIFY(!FitsWindowsLatin1(QStringLiteral("Ā")));
    }

    // Real files through the real ExifTool: every keyword exactly as the file holds it, one each, with
    // orientation, record flag and text encoding.
    void readRealFiles_data() {
        // Orientation is -1 and flag false for fixtures that the rows give no orientation and a
        // record.
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("keywords");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<TIptcText>("text");
        QTest::newRow("orientation 1") << "orient1.jpg" << QStringList{} << 1 << true << TIptcText::Utf8;
        QTest::newRow("orientation 3") << "orient3.jpg" << QStringList{} << 3 << true << TIptcText::Utf8;
        QTest::newRow("orientation 6") << "orient6.jpg" << QStringList{} << 6 << true << TIptcText::Utf8;
        QTest::newRow("orientation 8") << "orient8.jpg" << QStringList{} << 8 << true << TIptcText::Utf8;
        // The EXIF value 6 is reported, not the different one in XMP.
        QTest::newRow("EXIF orientation, another in XMP")
            << "orient6-xmp3.jpg" << QStringList{} << 6 << true << TIptcText::Utf8;
        QTest::newRow("UTF-8 record")
            << "charset.jpg" << QStringList{"Paris", QStringLiteral("été")} << -1 << false << TIptcText::Utf8;
        QTest::newRow("no record, plain text")
            << "nocharset.jpg" << QStringList{"Alpha", "Beta"} << -1 << true << TIptcText::Utf8;
        // A line break inside a keyword survives the read whole.
        QTest::newRow("line break") << "linebreak-keyword.jpg"
                                    << QStringList{"first line\nsecond line", "Other"} << -1 << false
                                    << TIptcText::Utf8;
        // Keywords that JSON would turn into numbers, Booleans or null, or that hold a comma, a
        // leading blank or the separator text, all come back as the exact text.
        QTest::newRow("hyphen, separator, comma, blanks, numbers, Booleans")
            << "odd-keywords.jpg"
            << QStringList{"-", "a*!separator!*b", "Smith, John", " lead", "2024", "1.50", "True", "null"}
            << -1 << false << TIptcText::Utf8;
        // A lone keyword that looks like a number keeps its leading zeros.
        QTest::newRow("a lone keyword that looks like a number")
            << "single-keyword.jpg" << QStringList{"007"} << -1 << false << TIptcText::Utf8;
        // The read keeps all eight near-pairs apart; pairsInRecords checks which of them a file
        // set keeps.
        QTest::newRow("case, kana, width and invisible pairs") << "keyword-pairs.jpg"
                                                               << QStringList{"Paris",
                                                                              "paris",
                                                                              QStringLiteral("ねこ"),
                                                                              QStringLiteral("ネコ"),
                                                                              "ABC",
                                                                              QStringLiteral("ＡＢＣ"),
                                                                              "ab",
                                                                              QStringLiteral("a\u200Bb")}
                                                               << -1 << false << TIptcText::Utf8;
        QTest::newRow("Latin-1 without a record")
            << "latin1.jpg" << QStringList{QStringLiteral("café"), "Paris"} << -1 << true
            << TIptcText::Latin1;
        QTest::newRow("Latin-1 under a record naming ISO 8859-1")
            << "latin1-declared.jpg" << QStringList{QStringLiteral("café"), QStringLiteral("ñandú")} << -1
            << false << TIptcText::Latin1;
    }
    // The copy's name mixes non-ASCII letters, a comma, a quote and brackets, and the test expects
    // exactly one logged run whose argument file holds that path byte for byte, with no argument
    // file left in Args and no message shown.
    void readRealFiles() {
        QFETCH(QString, fixture);
        QFETCH(QStringList, keywords);
        QFETCH(int, orientation);
        QFETCH(bool, flag);
        QFETCH(TIptcText, text);
        TExifToolTestEnv env;
        QVERIFY(env.HasExifTool());
        TRecordingUI ui;
        const QString path = env.Copy(fixture, QStringLiteral("Café 日本, \"x\" [1].jpg"));
        const std::vector<TFileKeywords> files = ReadFileKeywords(env.Program(), {path});
        QCOMPARE(files.size(), 1u);
        QCOMPARE(files[0].Path, path);
        QCOMPARE(files[0].Keywords, keywords);
        QCOMPARE(files[0].Orientation, orientation);
        QCOMPARE(files[0].EncodeFlagMissing, flag);
        QCOMPARE(files[0].IptcText, text);
        QCOMPARE(env.ArgumentFiles(), QList<QByteArray>{kBom + path.toUtf8() + "\r\n"});
        QVERIFY(env.LeftInArgs().isEmpty());
        QVERIFY(ui.Messages.isEmpty());
    }

    // What a file shows when its IPTC and XMP lists differ, and the IPTC keywords of every record.
    void keywordSides_data() {
        // "shown" is TFileKeywords::Keywords, while Sides holds each list apart; split is
        // IptcSplit, true in the rows whose IPTC comes from two segments or two resources.
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("iptc");
        QTest::addColumn<QStringList>("xmp");
        QTest::addColumn<bool>("split");
        QTest::addColumn<TIptcText>("text");
        const QStringList xmp{"Close-up", "Colors"};
        // With no digest both lists are shown, XMP's first.
        QTest::newRow("lists differ, no digest: both")
            << "differ-nodigest.jpg" << QStringList{"Close-up", "Colors", "cups"} << QStringList{"cups"}
            << xmp << false << TIptcText::Utf8;
        // A stale digest means the IPTC list is shown, and a current digest means the XMP list is.
        QTest::newRow("lists differ, stale digest: IPTC")
            << "differ-stale.jpg" << QStringList{"cups"} << QStringList{"cups"} << xmp << false
            << TIptcText::Utf8;
        QTest::newRow("lists differ, current digest: XMP")
            << "differ-current.jpg" << xmp << QStringList{"cups"} << xmp << false << TIptcText::Utf8;
        QTest::newRow("one IPTC record")
            << "charset.jpg" << QStringList{"Paris", QStringLiteral("été")}
            << QStringList{"Paris", QStringLiteral("été")} << QStringList{} << false << TIptcText::Utf8;
        // Latin-1 without a record in the first segment, UTF-8 under its record in the second.
        const QStringList segments{QStringLiteral("café"), "Paris", QStringLiteral("été")};
        // Each segment is decoded in its own set and the keywords are joined in file order; the
        // file's IptcText is Latin1 because one segment is.
        QTest::newRow("two APP13 segments, each in its own character set")
            << "iptc-two-segments.jpg" << segments << segments << QStringList{} << true << TIptcText::Latin1;
        const QStringList resources{"cups", "tea", "saucer", "Cups"};
        // "cups" and "Cups" both come back, since the read drops no case-only duplicate.
        QTest::newRow("two IPTC resources in one APP13 segment")
            << "iptc-two-resources.jpg" << resources << resources << QStringList{} << true << TIptcText::Utf8;
    }
    void keywordSides() {
        QFETCH(QString, fixture);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, iptc);
        QFETCH(QStringList, xmp);
        QFETCH(bool, split);
        QFETCH(TIptcText, text);
        TExifToolTestEnv env;
        QVERIFY(env.HasExifTool());
        TRecordingUI ui;
        const std::vector<TFileKeywords> files =
            ReadFileKeywords(env.Program(), {env.Copy(fixture, "a.jpg")});
        QCOMPARE(files.size(), 1u);
        QCOMPARE(files[0].Keywords, shown);
        QCOMPARE(files[0].Sides.Iptc, iptc);
        QCOMPARE(files[0].Sides.Xmp, xmp);
        QCOMPARE(files[0].Sides.IptcSplit, split);
        QCOMPARE(files[0].IptcText, text);
        QVERIFY2(ui.Messages.isEmpty(), qPrintable(ui.Messages.join('\n')));
    }

    // A file set holding the pairs keeps both of each pair that differs in more than letter case.
    void pairsInRecords() {
        // Eight keywords are read but seven held: "paris" folds into "Paris", which comes first in
        // the file, while the kana, full-width and zero-width pairs stay apart.
        TExifToolTestEnv env;
        TRecordingUI ui;
        TFileSetService service(env.Program());
        TFileInfo* FI = service.FileSet().Add(env.Copy("keyword-pairs.jpg", "a.jpg"));
        QVERIFY(AwaitJob(service.PopulateKeywords()));
        const QStringList held = FI->KeywordList.ToStringList();
        QCOMPARE(held.size(), 7);
        QVERIFY(held.contains("Paris") && !held.contains("paris"));
        for (const QString& k : {QStringLiteral("ねこ"), QStringLiteral("ネコ"), QStringLiteral("ABC"),
                                 QStringLiteral("ＡＢＣ"), QStringLiteral("ab"), QStringLiteral("a\u200Bb")})
            QVERIFY2(held.contains(k), qPrintable(k));
    }

    // A write to a file with legacy text keeps every IPTC field's bytes, and so its text: the keywords
    // it leaves, By-line, Caption-Abstract, City; an added keyword goes in as Latin-1 too. A file without a
    // record and plain text gets the UTF-8 record, as before.
    void legacyTextKeptByWrite_data() {
        // expectedRaw byte runs must each occur in the raw Keywords output; an empty record means
        // CodedCharacterSet is still absent after the write.
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<TKeywordOperation>("operation");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QList<QByteArray>>("expectedRaw"); // the keywords' bytes afterwards
        QTest::addColumn<QByteArray>("record");             // CodedCharacterSet afterwards
        // The added keyword goes in as a Latin-1 byte and no record is added.
        QTest::newRow("add to Latin-1 without a record")
            << "latin1.jpg" << QStringList{QStringLiteral("Zoë")} << TKeywordOperation::koAddAppend
            << QStringList{QStringLiteral("café"), "Paris", QStringLiteral("Zoë")}
            << QList<QByteArray>{"caf\xe9", "Paris", "Zo\xeb"} << QByteArray();
        QTest::newRow("delete from Latin-1 without a record")
            << "latin1.jpg" << QStringList{QStringLiteral("café")} << TKeywordOperation::koDeleteSome
            << QStringList{"Paris"} << QList<QByteArray>{"Paris"} << QByteArray();
        // The record is kept as it was, and the added keyword is written in Windows Latin-1.
        QTest::newRow("add to Latin-1 under an ISO 8859-1 record")
            << "latin1-declared.jpg" << QStringList{QStringLiteral("Œuvre")} << TKeywordOperation::koAddAppend
            << QStringList{QStringLiteral("café"), QStringLiteral("ñandú"), QStringLiteral("Œuvre")}
            << QList<QByteArray>{"caf\xe9",
                                 "\xf1"
                                 "and\xfa",
                                 "\x8cuvre"}
            << QByteArray("\x1b-A");
        // Only ASCII text and no record, so the write adds the UTF-8 record and writes the new
        // keyword in UTF-8.
        QTest::newRow("plain text without a record gets the UTF-8 record")
            << "nocharset.jpg" << QStringList{QStringLiteral("été")} << TKeywordOperation::koAddAppend
            << QStringList{"Alpha", "Beta", QStringLiteral("été")}
            << QList<QByteArray>{"Alpha", "Beta", "\xc3\xa9t\xc3\xa9"} << QByteArray("\x1b%G");
    }
    // Snapshots the raw text fields, loads the folder, selects all, changes keywords, then waits
    // for the ExifTool queue to go idle and processes events so that the job's end, told on this
    // thread, reaches the file set before the file and the set are checked.
    void legacyTextKeptByWrite() {
        QFETCH(QString, fixture);
        QFETCH(QStringList, change);
        QFETCH(TKeywordOperation, operation);
        QFETCH(QStringList, expected);
        QFETCH(QList<QByteArray>, expectedRaw);
        QFETCH(QByteArray, record);
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString path = env.Copy(fixture, "a.jpg");
        QHash<QString, QByteArray> before;
        for (const QString& field : kTextFields)
            before.insert(field, RawIptc(path, field));

        TFileSetService service(env.Program());
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        service.FileSet().SelectAll();
        QVERIFY(AwaitJob(service.ChangeKeywordsInFiles(change, operation, {false, 2, env.Args()})));
        QVERIFY(AwaitExifToolIdle());
        QCoreApplication::processEvents();
        QVERIFY2(ui.Messages.isEmpty(), qPrintable(ui.Messages.join('\n')));

        // Every other text field keeps its bytes unchanged through the write.
        for (const QString& field : kTextFields)
            QCOMPARE(RawIptc(path, field), before[field]);
        QCOMPARE(RawIptc(path, "CodedCharacterSet"), record);
        const std::vector<TFileKeywords> read = ReadFileKeywords(env.Program(), {path});
        QCOMPARE(read.size(), 1u);
        // Compared sorted, so only which keywords are there matters, not their order.
        QStringList sorted = read[0].Keywords;
        sorted.sort();
        QStringList expectedSorted = expected;
        expectedSorted.sort();
        QCOMPARE(sorted, expectedSorted);
        QByteArray raw = RawIptc(path, "Keywords");
        for (const QByteArray& k : expectedRaw)
            QVERIFY2(raw.contains(k), k.toHex().constData());
        // The file set's copy of the keywords has the same count as the file.
        QCOMPARE(service.FileSet().GetFilesAll(0)->KeywordList.Count(), expected.size());
    }

    // ExifTool would write a character Latin-1 text cannot hold as "?": such a file is left out of the
    // write and named, and it keeps what it held, as does its record.
    void latin1CannotHoldIsNotWritten() {
        // "Zoë" would fit Latin-1 but "日本" would not, and the whole file is left out, so neither
        // keyword is added; exactly one message names the path and the keyword that does not fit.
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString path = env.Copy("latin1.jpg", "a.jpg");
        TFileSetService service(env.Program());
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        service.FileSet().SelectAll();
        QVERIFY(
            AwaitJob(service.ChangeKeywordsInFiles({QStringLiteral("日本"), QStringLiteral("Zoë")},
                                                   TKeywordOperation::koAddAppend, {false, 2, env.Args()})));
        QVERIFY(AwaitExifToolIdle());
        QCoreApplication::processEvents();
        const std::vector<TFileKeywords> read = ReadFileKeywords(env.Program(), {path});
        QCOMPARE(read.size(), 1u);
        QCOMPARE(read[0].Keywords, (QStringList{QStringLiteral("café"), "Paris"}));
        QVERIFY(!RawIptc(path, "Keywords").contains('?'));
        QCOMPARE(service.FileSet().GetFilesAll(0)->KeywordList.ToStringList(),
                 (QStringList{QStringLiteral("café"), "Paris"}));
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY2(ui.Messages[0].contains(
                     path + QStringLiteral(": its IPTC text is Latin-1, which cannot hold \"日本\"")),
                 qPrintable(ui.Messages[0]));
    }

    // A name with a line break would turn into further ExifTool arguments: it is left out and named.
    void nameWithLineBreakLeftOut() {
        // The argument file holds one path per line, so this name would split into further lines;
        // the read skips it, logs only the good path, shows one message naming it, and KeywordsOf,
        // which runs ExifTool directly, shows the file still holds its keywords.
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString good = env.Copy("nocharset.jpg", "good.jpg");
        const QString evil = env.Copy("nocharset.jpg", "x\n-all=\n.jpg");
        const QHash<QString, TFileKeywords> files = ByPath(ReadFileKeywords(env.Program(), {evil, good}));
        QCOMPARE(files.keys(), QStringList{good});
        QCOMPARE(env.ArgumentFiles(), QList<QByteArray>{kBom + good.toUtf8() + "\r\n"});
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(ui.Messages[0].contains(evil));
        QCOMPARE(env.KeywordsOf(evil), (QStringList{"Alpha", "Beta"}));
    }

    // The read's output taken in pieces, as a load takes it while ExifTool prints: cut at every byte, or
    // fed a byte at a time, it gives exactly the files of the whole, each once. Keywords that hold the
    // characters the scan watches ("}" after a line break, a quote, a backslash, a brace) are printed
    // escaped or inside strings and end nothing.
    void parseInPieces() {
        // Tags the first file with keywords holding the characters the scan watches, then runs the
        // real ExifTool directly through an argument file and ReadCommandLine, to get output
        // exactly as a load gets it.
        TExifToolTestEnv env;
        QVERIFY(env.HasExifTool());
        const QStringList paths{env.Copy("plain.jpg", "a.jpg"), env.Copy("orient6.jpg", "b.jpg"),
                                env.Copy("latin1.jpg", "c.jpg")};
        TChildProcess tag;
        tag.start(FindExifTool(), {"-q", "-overwrite_original", "-charset", "IPTC=utf8",
                                   "-IPTC:CodedCharacterSet=UTF8", "-Keywords=x\n}", "-Keywords=q\"}",
                                   "-Keywords=back\\", "-Keywords={", "-XMP-dc:Subject=y\n}\n{", paths[0]});
        QVERIFY(tag.waitForFinished(30000));
        QCOMPARE(tag.exitCode(), 0);
        const QString argumentFile = WriteNewArgumentFile(env.Args(), paths);
        QVERIFY(!argumentFile.isEmpty());
        TExifToolCommand command(ReadCommandLine(argumentFile, FindExifTool()), argumentFile);
        command.Execute();
        const QByteArray output = command.OutputBytes;
        // Each file's object closes with a "}" at the start of a line, and nothing else does.
        QCOMPARE(output.count("\n}"), 3);

        // Renders every field of each file as one line, so comparing lists of lines checks the
        // whole parse; 0x1F joins the lists since no keyword here holds it.
        const auto text = [](const std::vector<TFileKeywords>& files) {
            QStringList rows;
            for (const TFileKeywords& f : files)
                rows << QStringLiteral("%1 [%2] %3 %4 %5 [%6] [%7] %8")
                            .arg(f.Path, f.Keywords.join(QChar(0x1F)))
                            .arg(f.Orientation)
                            .arg(f.EncodeFlagMissing)
                            .arg(int(f.IptcText))
                            .arg(f.Sides.Iptc.join(QChar(0x1F)), f.Sides.Xmp.join(QChar(0x1F)))
                            .arg(f.Sides.HasXmp);
            return rows;
        };
        const QStringList whole = text(ParseKeywordsJson(output));
        QCOMPARE(whole.size(), 3);
        // No digest: both lists shown, XMP's first.
        const QString iptc = QStringList{"x\n}", "q\"}", "back\\", "{"}.join(QChar(0x1F));
        // The XMP subject comes before the IPTC keywords in the shown list, and the IPTC side
        // holds them alone.
        QVERIFY2(whole[0].startsWith(paths[0] + " [y\n}\n{" + QChar(0x1F) + iptc + "]"),
                 qPrintable(whole[0]));
        QVERIFY2(whole[0].contains("[" + iptc + "]"), qPrintable(whole[0]));

        // For each cut from 0 to the whole length, the first feed must return just the objects
        // closed before the cut, and the second the rest, together equal to the whole parse.
        for (qsizetype cut = 0; cut <= output.size(); ++cut) {
            TKeywordsJsonStream stream;
            std::vector<TFileKeywords> files = stream.Feed(QByteArrayView(output).first(cut));
            const qsizetype early = static_cast<qsizetype>(files.size());
            // Only objects printed in full come before the cut.
            QCOMPARE(early, output.first(cut).count("\n}"));
            for (TFileKeywords& f : stream.Feed(QByteArrayView(output).sliced(cut)))
                files.push_back(std::move(f));
            QVERIFY2(text(files) == whole, qPrintable(QString::number(cut)));
        }
        // Fed a byte at a time, the stream still yields each file once and in order.
        TKeywordsJsonStream stream;
        std::vector<TFileKeywords> files;
        for (qsizetype i = 0; i < output.size(); ++i)
            for (TFileKeywords& f : stream.Feed(QByteArrayView(output).sliced(i, 1)))
                files.push_back(std::move(f));
        QCOMPARE(text(files), whole);
    }

    // Up to 16 files go to one run; more to one run per logical processor, dealt round-robin, and the
    // files come back batch after batch; the caller that asks gets each of them once as it is printed.
    void batches_data() {
        // 16 is the largest count one run takes, and 17 the smallest that splits.
        QTest::addColumn<int>("files");
        QTest::newRow("16") << 16;
        QTest::newRow("17") << 17;
    }
    void batches() {
        QFETCH(int, files);
        TExifToolTestEnv env;
        TRecordingUI ui;
        QStringList paths;
        for (int i = 0; i < files; ++i)
            paths << env.Copy("plain.jpg", QStringLiteral("f%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        const std::vector<TFileKeywords> read = ReadFileKeywords(env.Program(), paths);

        // hardware_concurrency may return 0, hence the floor of 1. For 17 files on 4 processors:
        // batch 0 holds f00, f04, f08, f12, f16, batch 1 holds f01, f05, f09, f13, and so on, and
        // the files come back in that order, batch after batch.
        const int batches =
            files <= 16 ? 1 : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        // Each batch is one run of the wrapper, so the logged runs count the batches.
        QCOMPARE(env.Runs().size(), batches);
        QStringList expectedOrder;
        for (int b = 0; b < batches; ++b)
            for (int k = b; k < files; k += batches)
                expectedOrder << paths[k];
        QStringList order;
        for (const TFileKeywords& f : read)
            order << f.Path;
        QCOMPARE(order, expectedOrder);
        QVERIFY(env.LeftInArgs().isEmpty());
    }

    // Even with no paths, ExifTool runs once on an argument file holding only the byte order mark,
    // and nothing comes back.
    void emptyListStillRunsOnce() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        QVERIFY(ReadFileKeywords(env.Program(), {}).empty());
        QCOMPARE(env.Runs().size(), 1);
        QCOMPARE(env.ArgumentFiles(), QList<QByteArray>{kBom});
    }

    // A damaged file and a missing one give nothing wrong for the others.
    void unreadableFiles() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString good = env.Copy("charset.jpg", "good.jpg");
        // The damaged and the missing files may or may not get entries; any they get must have no
        // keywords, and the good file is read in full.
        const QHash<QString, TFileKeywords> files = ByPath(ReadFileKeywords(
            env.Program(), {env.Copy("damaged.jpg", "damaged.jpg"), env.Photos() + "missing.jpg", good}));
        QCOMPARE(files.value(good).Keywords, (QStringList{"Paris", QStringLiteral("été")}));
        for (const TFileKeywords& f : files)
            if (f.Path != good)
                QVERIFY(f.Keywords.isEmpty());
    }

    // A cache folder that takes no files: the argument files go to a private temporary folder, keywords
    // are read and written, and the user hears once that thumbnails cannot be stored.
    void readOnlyCacheFolder() {
        // TMPDIR points at a scratch folder so the private argument folder is made where the test
        // can find it; Args is made read-only, and the test is skipped where that cannot be done.
        TScratchFolder temporary;
        TEnvVar tmpdir("TMPDIR", QFile::encodeName(temporary.Path()));
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString path = env.Copy("nocharset.jpg", "a.jpg");
        QVERIFY(QDir().mkpath(env.Args()));
        TReadOnlyFolder readOnly(env.Args());
        if (!readOnly.Ok())
            QSKIP("this file system cannot make a folder read-only for root");

        TFileSetService service(env.Program());
        // Ensures the load, the write and the populate each use an argument file, which the count
        // of at least three below relies on.
        service.SetOwnReader(false); // every read goes through an argument file
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        TFileInfo* FI = service.FileSet().GetFilesAll(0);
        QCOMPARE(FI->KeywordList.ToStringList(), (QStringList{"Alpha", "Beta"}));
        service.FileSet().SelectAll();
        QVERIFY(AwaitJob(service.ChangeKeywordsInSelectedFiles({QStringLiteral("Gamma")},
                                                               TKeywordOperation::koAddAppend)));
        QVERIFY(AwaitExifToolIdle());
        QCoreApplication::processEvents();
        QCOMPARE(env.KeywordsOf(path), (QStringList{"Alpha", "Beta", "Gamma"}));
        QVERIFY(AwaitJob(service.PopulateKeywords()));
        QCOMPARE(FI->KeywordList.ToStringList(), (QStringList{"Alpha", "Beta", "Gamma"}));

        // The only message is the one about thumbnails, shown once for the whole test.
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY2(ui.Messages[0].contains(QStringLiteral("Thumbnails cannot be stored")),
                 qPrintable(ui.Messages[0]));
        const QList<QByteArray> argumentFiles = env.ArgumentFiles();
        QVERIFY(argumentFiles.size() >= 3);
        const QString folder = PrivateArgumentFolder();
        QVERIFY2(folder.startsWith(temporary.Root()), qPrintable(folder));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
        // 07777 keeps the permission and special bits: the folder is the owner's alone, with
        // nothing else set.
        QCOMPARE(st.st_mode & 07777, 0700u);
        QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        QVERIFY(env.LeftInArgs().isEmpty());
    }

    // A program path with nothing there gives an empty read, the one failure message, and no
    // argument file left behind.
    void exifToolMissing() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        QVERIFY(ReadFileKeywords(env.Missing(), {env.Copy("charset.jpg", "a.jpg")}).empty());
        QCOMPARE(ui.Messages, QStringList{QStringLiteral("Execute ExifTool failed.")});
        QVERIFY(env.LeftInArgs().isEmpty());
    }

    // The keywords of all four files, each once: "Paris" is in two of them, and plain.jpg adds
    // none.
    void getKeywordsFromFiles() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        const TZpStringList all = GetKeywordsFromFiles(
            env.Program(), {env.Copy("charset.jpg", "a.jpg"), env.Copy("nocharset.jpg", "b.jpg"),
                            env.Copy("plain.jpg", "c.jpg"), env.Copy("latin1.jpg", "d.jpg")});
        QCOMPARE(all.ToStringList(),
                 (QStringList{"Alpha", "Beta", QStringLiteral("café"), QStringLiteral("été"), "Paris"}));
    }
};

QTEST_GUILESS_MAIN(TestReadKeywords)
#include "tst_readkeywords.moc"
