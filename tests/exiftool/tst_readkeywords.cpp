#include "ExifToolTestEnv.h"
#include "exiftool/ReadKeywords.h"
#include "support/RecordingUI.h"

#include <QTest>

#include <thread>

namespace {

struct TRow {
    bool Flag = false;
    int Orientation = -1;
    QStringList Keywords;
};

QHash<QString, TRow> ParseRows(const QStringList& rows) {
    QHash<QString, TRow> parsed;
    for (const QString& row : rows) {
        TRow r;
        const QString name = ParseCsvLine(row, r.Flag, r.Orientation, r.Keywords);
        parsed.insert(name, r);
    }
    return parsed;
}

const QByteArray kBom("\xEF\xBB\xBF");

} // namespace

class TestReadKeywords : public QObject {
    Q_OBJECT
private slots:
    void splitCsvCells_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("empty line") << "" << QStringList{};
        QTest::newRow("plain, blanks kept") << "a, b ,c" << QStringList{"a", " b ", "c"};
        QTest::newRow("quoted comma and doubled quote")
            << "\"Smith, John\",\"say \"\"hi\"\"\",x" << QStringList{"Smith, John", "say \"hi\"", "x"};
        QTest::newRow("empty cells") << "a,,b" << QStringList{"a", "", "b"};
        QTest::newRow("comma at the end") << "a,b," << QStringList{"a", "b", ""};
        QTest::newRow("text after closing quote begins a cell")
            << "\"ab\"cd,e" << QStringList{"ab", "cd", "e"};
        QTest::newRow("unclosed quote runs to the end") << "a,\"b,c" << QStringList{"a", "b,c"};
        QTest::newRow("quote inside a plain cell") << "a\"b,c" << QStringList{"a\"b", "c"};
    }
    void splitCsvCells() {
        QFETCH(QString, line);
        QFETCH(QStringList, cells);
        QCOMPARE(SplitCsvCells(line), cells);
    }

    void parseCsvLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QStringList>("keywords");
        QTest::newRow("full row") << "/p/a.jpg,UTF8,6,a*!separator!*b"
                                  << "/p/a.jpg" << false << 6 << QStringList{"a", "b"};
        QTest::newRow("separator in any case") << "/p/a.jpg,-,1,a*!SEPARATOR!*b*!separator!*c"
                                               << "/p/a.jpg" << true << 1 << QStringList{"a", "b", "c"};
        QTest::newRow("keyword with comma") << "/p/a.jpg,-,-,\"Smith, John\""
                                            << "/p/a.jpg" << true << -1 << QStringList{"Smith, John"};
        QTest::newRow("quotes and separator") << "/p/a.jpg,-,-,\"say \"\"hi\"\"*!separator!*x\""
                                              << "/p/a.jpg" << true << -1 << QStringList{"say \"hi\"", "x"};
        QTest::newRow("blank piece dropped, leading blank kept")
            << "/p/a.jpg,-,-,a*!separator!* *!separator!* b"
            << "/p/a.jpg" << true << -1 << QStringList{"a", " b"};
        QTest::newRow("no keywords") << "/p/a.jpg,UTF8,3,-"
                                     << "/p/a.jpg" << false << 3 << QStringList{};
        QTest::newRow("orientation letters") << "/p/a.jpg,UTF8,x6,k"
                                             << "/p/a.jpg" << false << -1 << QStringList{"k"};
        QTest::newRow("fewer cells") << "/p/a.jpg"
                                     << "/p/a.jpg" << false << -1 << QStringList{};
        QTest::newRow("empty line") << ""
                                    << "" << false << -1 << QStringList{};
        QTest::newRow("cells beyond the fourth ignored") << "/p/a.jpg,-,8,k,extra"
                                                         << "/p/a.jpg" << true << 8 << QStringList{"k"};
    }
    void parseCsvLine() {
        QFETCH(QString, line);
        QFETCH(QString, name);
        QFETCH(bool, flag);
        QFETCH(int, orientation);
        QFETCH(QStringList, keywords);
        bool gotFlag = !flag;
        int gotOrientation = 99;
        QStringList gotKeywords{"left over"};
        QCOMPARE(ParseCsvLine(line, gotFlag, gotOrientation, gotKeywords), name);
        QCOMPARE(gotFlag, flag);
        QCOMPARE(gotOrientation, orientation);
        QCOMPARE(gotKeywords, keywords);
    }

    void splitCsvRows_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("LF and CR LF") << QByteArray("h\na,1\r\nb,2") << QStringList{"h", "a,1", "b,2"};
        QTest::newRow("line break in a quoted cell")
            << QByteArray("\xEF\xBB\xBFh\n/a.jpg,-,-,\"x\ny*!separator!*z\"\n/b.jpg,-,-,-\n")
            << QStringList{"h", "/a.jpg,-,-,\"x\ny*!separator!*z\"", "/b.jpg,-,-,-"};
        QTest::newRow("doubled quote does not close")
            << QByteArray("\"a\"\"\nb\",c\nd") << QStringList{"\"a\"\"\nb\",c", "d"};
        QTest::newRow("quote inside a plain cell opens nothing")
            << QByteArray("a\"b\nc") << QStringList{"a\"b", "c"};
    }
    void splitCsvRows() {
        QFETCH(QByteArray, output);
        QFETCH(QStringList, rows);
        QCOMPARE(SplitCsvRows(output), rows);
    }

    void readCommandLine() {
        QCOMPARE(ReadCommandLine(QStringLiteral("/c/{G}.txt"), QStringLiteral("/opt/et/exiftool")),
                 (QStringList{"/opt/et/exiftool", "-n", "-f", "-progress", "-charset", "filename=utf8",
                              "-charset", "IPTC=utf8", "-sep", "*!separator!*", "-csv", "-CodedCharacterSet",
                              "-Orientation", "-keywords", "-@", "/c/{G}.txt"}));
    }

    // One run reads orientation, flag and keywords of real files, odd names included; the argument file
    // holds the paths as UTF-8 with a byte-order mark and CR LF, and is gone afterwards.
    void readRealFiles() {
        TExifToolTestEnv env;
        QVERIFY(env.HasExifTool());
        TRecordingUI ui;
        const QStringList paths{
            env.Copy("orient1.jpg", "o1.jpg"),          env.Copy("orient3.jpg", "o3.jpg"),
            env.Copy("orient6.jpg", "o6.jpg"),          env.Copy("orient8.jpg", "o8.jpg"),
            env.Copy("charset.jpg", "Café 日本.jpg"),   env.Copy("nocharset.jpg", "we,ird \"name\".jpg"),
            env.Copy("linebreak-keyword.jpg", "lb.jpg")};
        const QHash<QString, TRow> rows = ParseRows(ReadKeywordsCsv(env.Program(), paths));
        QCOMPARE(rows.size(), paths.size());
        QCOMPARE(rows[paths[0]].Orientation, 1);
        QCOMPARE(rows[paths[1]].Orientation, 3);
        QCOMPARE(rows[paths[2]].Orientation, 6);
        QCOMPARE(rows[paths[3]].Orientation, 8);
        QVERIFY(rows[paths[0]].Flag && rows[paths[0]].Keywords.isEmpty());
        QCOMPARE(rows[paths[4]].Keywords, (QStringList{"Paris", QStringLiteral("été")}));
        QCOMPARE(rows[paths[4]].Flag, false);
        QCOMPARE(rows[paths[4]].Orientation, -1);
        QCOMPARE(rows[paths[5]].Keywords, (QStringList{"Alpha", "Beta"}));
        QCOMPARE(rows[paths[5]].Flag, true);
        QCOMPARE(rows[paths[6]].Keywords, (QStringList{"first line\nsecond line", "Other"}));

        QCOMPARE(env.Runs().size(), 1);
        QByteArray expected = kBom;
        for (const QString& p : paths)
            expected += p.toUtf8() + "\r\n";
        QCOMPARE(env.ArgumentFiles(), QList<QByteArray>{expected});
        QVERIFY(env.LeftInArgs().isEmpty());
        QVERIFY(ui.Messages.isEmpty());
    }

    // A name with a line break would turn into further ExifTool arguments: it is left out and named.
    void nameWithLineBreakLeftOut() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString good = env.Copy("nocharset.jpg", "good.jpg");
        const QString evil = env.Copy("nocharset.jpg", "x\n-all=\n.jpg");
        const QHash<QString, TRow> rows = ParseRows(ReadKeywordsCsv(env.Program(), {evil, good}));
        QCOMPARE(rows.keys(), QStringList{good});
        QCOMPARE(env.ArgumentFiles(), QList<QByteArray>{kBom + good.toUtf8() + "\r\n"});
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(ui.Messages[0].contains(evil));
        QCOMPARE(env.KeywordsOf(evil), (QStringList{"Alpha", "Beta"}));
    }

    // Up to 16 files go to one run; more to one run per logical processor, dealt round-robin, and the
    // rows come back batch after batch.
    void batches_data() {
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
        const QStringList rows = ReadKeywordsCsv(env.Program(), paths);

        const int batches =
            files <= 16 ? 1 : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        QCOMPARE(env.Runs().size(), batches);
        QStringList expectedOrder;
        for (int b = 0; b < batches; ++b)
            for (int k = b; k < files; k += batches)
                expectedOrder << paths[k];
        QStringList order;
        for (const QString& row : rows)
            order << SplitCsvCells(row).value(0);
        QCOMPARE(order, expectedOrder);
        QVERIFY(env.LeftInArgs().isEmpty());
    }

    void emptyListStillRunsOnce() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        QVERIFY(ReadKeywordsCsv(env.Program(), {}).isEmpty());
        QCOMPARE(env.Runs().size(), 1);
        QCOMPARE(env.ArgumentFiles(), QList<QByteArray>{kBom});
    }

    void exifToolMissing() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        QVERIFY(ReadKeywordsCsv(env.Missing(), {env.Copy("charset.jpg", "a.jpg")}).isEmpty());
        QCOMPARE(ui.Messages, QStringList{QStringLiteral("Execute ExifTool failed.")});
        QVERIFY(env.LeftInArgs().isEmpty());
    }

    void getKeywordsFromFiles() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        const TZpStringList all = GetKeywordsFromFiles(env.Program(), {env.Copy("charset.jpg", "a.jpg"),
                                                                       env.Copy("nocharset.jpg", "b.jpg"),
                                                                       env.Copy("plain.jpg", "c.jpg")});
        QCOMPARE(all.ToStringList(), (QStringList{"Alpha", "Beta", QStringLiteral("été"), "Paris"}));
    }
};

QTEST_GUILESS_MAIN(TestReadKeywords)
#include "tst_readkeywords.moc"
