// IPTC Keywords and XMP dc:subject kept in step: files as other programs write them, changed by each of
// the five operations, then read by ExifTool itself the way those programs read them.
#include "catalogue/FileSet.h"
#include "catalogue/KeywordEdit.h"
#include "exiftool/ExifToolRunner.h"
#include "exiftool/ExifToolTestEnv.h"
#include "exiftool/ReadKeywords.h"
#include "exiftool/WriteCheck.h"
#include "exiftool/WriteKeywords.h"
#include "service/FileSetService.h"
#include "support/ChildProcess.h"
#include "support/JobWait.h"
#include "support/RecordingUI.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// The fixtures, each made from a bare JPEG by one block of one ExifTool run, as these programs leave files.
struct TFixture {
    const char* Name;
    QStringList Tags;
};

const QStringList kOtherTags{"-EXIF:Artist=Ann", "-EXIF:ImageDescription=At the sea"};
const QStringList kOtherIptc{"-IPTC:CodedCharacterSet=UTF8", "-IPTC:City=Oslo"};
const QStringList kOtherXmp{"-XMP-dc:Title=Sea", "-XMP-photoshop:City=Oslo"};

QStringList List(std::initializer_list<const char*> tag, const char* name) {
    QStringList lines;
    for (const char* k : tag)
        lines << QStringLiteral("-%1=%2").arg(QLatin1String(name), QString::fromUtf8(k));
    return lines;
}

const TFixture kFixtures[] = {
    // An older program: IPTC alone.
    {"iptc", kOtherTags + kOtherIptc + List({"alpha", "beta"}, "IPTC:Keywords")},
    // darktable and web tools: XMP alone.
    {"xmp", kOtherTags + kOtherXmp + List({"alpha", "beta"}, "XMP-dc:Subject")},
    // Bridge, Photo Mechanic: both, and the digest that says they agree.
    {"both", kOtherTags + kOtherIptc + kOtherXmp + List({"alpha", "beta"}, "IPTC:Keywords") +
                 List({"alpha", "beta"}, "XMP-dc:Subject") + QStringList{"-Photoshop:IPTCDigest=new"}},
    // A program that knows no XMP changed the IPTC after the digest was stored: IPTC is the truth.
    {"stale", kOtherTags + kOtherIptc + kOtherXmp + List({"alpha", "beta", "delta"}, "IPTC:Keywords") +
                  List({"alpha", "beta", "gamma"}, "XMP-dc:Subject") +
                  QStringList{"-Photoshop:IPTCDigest=0123456789abcdef0123456789abcdef"}},
    // Lightroom: the parents of a hierarchical keyword among the flat ones, the entries in
    // lr:hierarchicalSubject.
    {"lightroom", kOtherTags + kOtherIptc + kOtherXmp +
                      List({"Greek", "alpha", "beta", "first"}, "IPTC:Keywords") +
                      List({"Greek", "alpha", "beta", "first"}, "XMP-dc:Subject") +
                      List({"Greek|alpha", "Greek|beta", "alpha|first"}, "XMP-lr:HierarchicalSubject") +
                      QStringList{"-Photoshop:IPTCDigest=new"}},
};

struct TOperation {
    const char* Name;
    TKeywordOperation KO;
    QStringList Change;
};

const TOperation kOperations[] = {
    {"add", TKeywordOperation::koAddAppend, {"gamma"}},
    {"delete", TKeywordOperation::koDeleteSome, {"alpha"}},
    {"replace", TKeywordOperation::koReplace, {"alpha", "omega"}},
    {"override", TKeywordOperation::koAddOverride, {"beta", "zeta"}},
    {"delete-all", TKeywordOperation::koDeleteAll, {}},
};

// What every reader sees afterwards, and the hierarchical entries, by fixture and operation.
struct TExpected {
    const char* Fixture;
    const char* Operation;
    QStringList Keywords;
    QStringList Hierarchical;
};

const TExpected kExpected[] = {
    {"iptc", "add", {"alpha", "beta", "gamma"}, {}},
    {"iptc", "delete", {"beta"}, {}},
    {"iptc", "replace", {"beta", "omega"}, {}},
    {"iptc", "override", {"beta", "zeta"}, {}},
    {"iptc", "delete-all", {}, {}},
    {"xmp", "add", {"alpha", "beta", "gamma"}, {}},
    {"xmp", "delete", {"beta"}, {}},
    {"xmp", "replace", {"beta", "omega"}, {}},
    {"xmp", "override", {"beta", "zeta"}, {}},
    {"xmp", "delete-all", {}, {}},
    {"both", "add", {"alpha", "beta", "gamma"}, {}},
    {"both", "delete", {"beta"}, {}},
    {"both", "replace", {"beta", "omega"}, {}},
    {"both", "override", {"beta", "zeta"}, {}},
    {"both", "delete-all", {}, {}},
    // XMP's own "gamma" was never shown: it goes when both lists are written in step.
    {"stale", "add", {"alpha", "beta", "delta", "gamma"}, {}},
    {"stale", "delete", {"beta", "delta"}, {}},
    {"stale", "replace", {"beta", "delta", "omega"}, {}},
    {"stale", "override", {"beta", "zeta"}, {}},
    {"stale", "delete-all", {}, {}},
    // An entry goes with its last level; "alpha" as a parent level stays.
    {"lightroom",
     "add",
     {"Greek", "alpha", "beta", "first", "gamma"},
     {"Greek|alpha", "Greek|beta", "alpha|first"}},
    {"lightroom", "delete", {"Greek", "beta", "first"}, {"Greek|beta", "alpha|first"}},
    {"lightroom",
     "replace",
     {"Greek", "beta", "first", "omega"},
     {"Greek|beta", "alpha|first", "Greek|omega"}},
    {"lightroom", "override", {"beta", "zeta"}, {"Greek|beta"}},
    {"lightroom", "delete-all", {}, {}},
};

// Tags a keyword write may change or add: the lists, the digest, what ExifTool stamps on XMP it writes,
// the record it adds to IPTC it creates, and the file's own data.
bool IsKeywordOrFileTag(const QString& key) {
    static const QStringList keys{
        "SourceFile",   "IPTC:Keywords",        "XMP-dc:Subject",  "XMP-lr:HierarchicalSubject",
        "MWG:Keywords", "Photoshop:IPTCDigest", "XMP-x:XMPToolkit"};
    return keys.contains(key) || key.startsWith(QLatin1String("System:")) ||
           key.startsWith(QLatin1String("File:")) || key.startsWith(QLatin1String("ExifTool:"));
}
// Added to a file that had no IPTC before.
bool IsNewIptcRecord(const QString& key) {
    return key == QLatin1String("IPTC:CodedCharacterSet") ||
           key == QLatin1String("IPTC:EnvelopeRecordVersion") ||
           key == QLatin1String("IPTC:ApplicationRecordVersion");
}

// Every tag of the files, as ExifTool reads them for any other program (MWG composites included), by path.
QHash<QString, QJsonObject> AllTags(const QStringList& paths) {
    TChildProcess p;
    p.start(FindExifTool(),
            QStringList{"-j", "-a", "-G1", "-use", "MWG", "-charset", "filename=utf8"} + paths);
    p.waitForFinished(60000);
    QHash<QString, QJsonObject> tags;
    for (const QJsonValue v : QJsonDocument::fromJson(p.readAllStandardOutput()).array())
        tags.insert(v.toObject().value(QStringLiteral("SourceFile")).toString(), v.toObject());
    return tags;
}

bool RunExifTool(const QStringList& arguments) {
    TChildProcess p;
    p.start(FindExifTool(), arguments);
    const bool ok =
        p.waitForFinished(60000) && p.exitStatus() == TChildProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        qWarning("%s", p.readAllStandardError().constData());
    return ok;
}

} // namespace

class TestXmpKeywords : public QObject {
    Q_OBJECT
private slots:
    // The reconciliation an MWG reader makes, on lists alone.
    void reconciled_data() {
        QTest::addColumn<QStringList>("iptc");
        QTest::addColumn<QStringList>("xmp");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("shown");
        const QString d1 = QStringLiteral("11112222333344445555666677778888");
        const QString d2 = QStringLiteral("99990000aaaabbbbccccddddeeeeffff");
        const QStringList i{"a", "b"};
        const QStringList x{"a", "c"};
        QTest::newRow("IPTC alone") << i << QStringList{} << d1 << QString() << i;
        QTest::newRow("IPTC alone, stale digest") << i << QStringList{} << d1 << d2 << i;
        QTest::newRow("IPTC without a current digest") << i << QStringList{} << QString() << QString() << i;
        QTest::newRow("XMP alone") << QStringList{} << x << QString() << QString() << x;
        QTest::newRow("XMP alone, digest of IPTC long gone") << QStringList{} << x << QString() << d2 << x;
        // Nothing says which list is out of date: neither hides a keyword, XMP's order first.
        QTest::newRow("both, no digest: both") << i << x << d1 << QString() << QStringList{"a", "c", "b"};
        QTest::newRow("both, no current digest: both")
            << i << x << QString() << d1 << QStringList{"a", "c", "b"};
        QTest::newRow("no digest, letter case alone differs: XMP")
            << QStringList{"B", "a", "b", "Dd"} << QStringList{"A", "dd", "b"} << d1 << QString()
            << QStringList{"A", "dd", "b"};
        QTest::newRow("no digest, every IPTC spelling XMP lacks")
            << QStringList{"e", "E", "a"} << x << d1 << QString() << QStringList{"a", "c", "e", "E"};
        QTest::newRow("both, digest agrees: XMP") << i << x << d1 << d1 << x;
        QTest::newRow("both, digest stale: IPTC") << i << x << d1 << d2 << i;
        const QString whole = QString(70, QLatin1Char('k'));
        QTest::newRow("stale: a keyword cut at 64 bytes comes whole from XMP")
            << QStringList{whole.left(64), "b"} << QStringList{whole, "c"} << d1 << d2
            << QStringList{whole, "b"};
        QTest::newRow("no digest: a keyword cut at 64 bytes is the XMP keyword it starts")
            << QStringList{"b", whole.left(64)} << QStringList{"c", whole} << d1 << QString()
            << QStringList{"c", whole, "b"};
        QTest::newRow("no digest: 64 bytes that start no XMP keyword")
            << QStringList{whole.left(64)} << QStringList{whole.left(63)} << d1 << QString()
            << QStringList{whole.left(63), whole.left(64)};
        QTest::newRow("stale: no XMP keyword at that place")
            << QStringList{"b", whole.left(64)} << QStringList{"c"} << d1 << d2
            << QStringList{"b", whole.left(64)};
        QTest::newRow("nothing") << QStringList{} << QStringList{} << QString() << QString() << QStringList{};
    }
    void reconciled() {
        QFETCH(QStringList, iptc);
        QFETCH(QStringList, xmp);
        QFETCH(QString, current);
        QFETCH(QString, stored);
        QFETCH(QStringList, shown);
        QCOMPARE(ReconciledKeywords(iptc, xmp, current, stored), shown);
    }

    // The read keeps the lists apart and marks every value; a stray value of another kind breaks nothing.
    void parsesBothLists() {
        const QByteArray json =
            R"json([{"SourceFile":"/p/a.jpg","Keywords":["#a","!e9"],"CodedCharacterSet":"#UTF8",
            "Subject":["#a","#12","#"],"HierarchicalSubject":"#x|a","IPTCDigest":"#11","CurrentIPTCDigest":"#11",
            "XMP":"(Binary data 3 bytes, use -b option to extract)"},
            {"SourceFile":"/p/b.jpg","Keywords":"#k","IPTCDigest":7,"CurrentIPTCDigest":"#x","Subject":{"a":1}},
            {"SourceFile":"/p/c.jpg","Subject":"#s"}])json";
        const std::vector<TFileKeywords> files = ParseKeywordsJson(json);
        QCOMPARE(files.size(), 3u);
        QCOMPARE(files[0].Keywords, (QStringList{"a", "12"}));
        QCOMPARE(files[0].Sides.Iptc, (QStringList{"a", QStringLiteral("é")}));
        QCOMPARE(files[0].Sides.Xmp, (QStringList{"a", "12"}));
        QCOMPARE(files[0].Sides.Hierarchical, QStringList{"x|a"});
        QVERIFY(files[0].Sides.HasXmp && files[0].Sides.Known);
        QCOMPARE(files[0].IptcText, TIptcText::Utf8);  // the XMP values take no part in the IPTC text's set
        QCOMPARE(files[1].Keywords, QStringList{"k"}); // digests that disagree, however odd
        QVERIFY(!files[1].Sides.HasXmp || files[1].Sides.Xmp.isEmpty());
        QCOMPARE(files[2].Keywords, QStringList{"s"});
        QVERIFY(files[2].Sides.HasXmp);
        QVERIFY(files[2].Sides.Iptc.isEmpty());
    }

    // The hierarchical change on its own: last levels only, letter case ignored as the operations do.
    void hierarchicalEdit_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QStringList>("deleted");
        QTest::addColumn<QStringList>("added");
        const QStringList entries{"A|b|Paris", "Paris|Louvre", "x|paris", "Paris"};
        QTest::newRow("delete: every entry ending in the keyword, any case")
            << entries << QStringList{"Paris", "Louvre"} << QStringList{"Louvre"} << QString()
            << QStringList{"A|b|Paris", "x|paris", "Paris"} << QStringList{};
        QTest::newRow("replace: the last level renamed")
            << entries << QStringList{"Paris"} << QStringList{"Lyon"} << QStringLiteral("Lyon")
            << QStringList{"A|b|Paris", "x|paris", "Paris"} << QStringList{"A|b|Lyon", "x|Lyon", "Lyon"};
        QTest::newRow("replace onto an entry that exists: no twin")
            << QStringList{"a|old", "a|new"} << QStringList{"old", "new"} << QStringList{"new"}
            << QStringLiteral("new") << QStringList{"a|old"} << QStringList{};
        QTest::newRow("a keyword still shown in another spelling keeps its entries")
            << QStringList{"a|paris"} << QStringList{"paris"} << QStringList{"Paris"} << QString()
            << QStringList{} << QStringList{};
        QTest::newRow("nothing gone") << entries << QStringList{"Paris"} << QStringList{"Paris", "x"}
                                      << QString() << QStringList{} << QStringList{};
    }
    void hierarchicalEdit() {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QString, replacement);
        QFETCH(QStringList, deleted);
        QFETCH(QStringList, added);
        const TKeywordEdit edit = HierarchicalEditOf(entries, before, after, replacement);
        QCOMPARE(edit.Delete, deleted);
        QCOMPARE(edit.Add, added);
    }

    // Every fixture × every operation, with the XMP option on; then, with it off, a file without XMP gets
    // IPTC alone and one with XMP still gets both. ExifTool reads every file afterwards as other programs
    // do: MWG:Keywords, IPTC and XMP all hold what the record shows, and nothing else changed.
    void fixturesTimesOperations() {
        TExifToolTestEnv env;
        QVERIFY(env.HasExifTool());
        TRecordingUI ui;

        // The fixtures in one run, a copy of each per operation.
        const QString made = env.Log() + QStringLiteral("/fixtures/");
        QVERIFY(QDir().mkpath(made));
        const QString base = made + QStringLiteral("base.jpg");
        QVERIFY(QFile::copy(QStringLiteral(ZEPHLO_TEST_DATA "/exiftool/plain.jpg"), base));
        QStringList lines{"-q"};
        for (const TFixture& f : kFixtures)
            lines << f.Tags << "-o" << made + QLatin1String(f.Name) + ".jpg" << base << "-execute";
        const QString args = env.Log() + QStringLiteral("/fixtures.args");
        QVERIFY(WriteArgumentFile(args, lines));
        QVERIFY(RunExifTool({"-@", args}));
        QStringList fixturePaths;
        for (const TFixture& f : kFixtures)
            fixturePaths << made + QLatin1String(f.Name) + ".jpg";
        const QHash<QString, QJsonObject> original = AllTags(fixturePaths);
        QCOMPARE(original.size(), static_cast<qsizetype>(std::size(kFixtures)));

        auto photo = [&env](const QString& fixture, const QString& operation) {
            return env.Photos() + fixture + QLatin1Char('-') + operation + QStringLiteral(".jpg");
        };
        for (const TFixture& f : kFixtures)
            for (const TOperation& o : kOperations)
                QVERIFY(QFile::copy(made + QLatin1String(f.Name) + ".jpg", photo(f.Name, o.Name)));
        // With the option off: IPTC alone stays so, XMP and IPTC in step stay so; Latin-1 IPTC text gets
        // UTF-8 XMP when the option is on.
        QVERIFY(QFile::copy(made + "iptc.jpg", photo("iptc", "add-off")));
        QVERIFY(QFile::copy(made + "both.jpg", photo("both", "add-off")));
        QVERIFY(QFile::copy(made + "stale.jpg", photo("stale", "add-off")));
        env.Copy("latin1.jpg", "latin1-latin.jpg");

        TFileSetService service(env.Program());
        TFileSet& set = service.FileSet();
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        QCOMPARE(set.CountAll(), static_cast<int>(std::size(kFixtures) * std::size(kOperations)) + 4);
        // What the stale fixture shows is the IPTC, not the XMP.
        for (TFileInfo* FI : set.FilesAll())
            if (FI->JpgFullName == photo("stale", "add"))
                QCOMPARE(FI->FileKeywords, (QStringList{"alpha", "beta", "delta"}));

        auto change = [&](const QString& suffix, const QStringList& keywords, TKeywordOperation KO,
                          bool xmp) {
            for (TFileInfo* FI : set.FilesAll())
                FI->Selected = FI->JpgFullName.endsWith(QLatin1Char('-') + suffix + QStringLiteral(".jpg"));
            QVERIFY(AwaitJob(service.ChangeKeywordsInFiles(keywords, KO, {false, 2, env.Args(), xmp})));
        };
        for (const TOperation& o : kOperations)
            change(o.Name, o.Change, o.KO, true);
        change("add-off", {"gamma"}, TKeywordOperation::koAddAppend, false);
        change("latin", {QStringLiteral("Zoë")}, TKeywordOperation::koAddAppend, true);
        QVERIFY(AwaitExifToolIdle());
        QCoreApplication::processEvents();
        service.ApplyWriteFixes();
        QVERIFY2(ui.Messages.isEmpty(), qPrintable(ui.Messages.join('\n')));

        QHash<QString, const TFileInfo*> records;
        for (const TFileInfo* FI : set.FilesAll())
            records.insert(FI->JpgFullName, FI);
        QStringList written = records.keys();
        const QHash<QString, QJsonObject> after = AllTags(written);
        QCOMPARE(after.size(), written.size());

        auto check = [&](const QString& path, const QString& fixture, const QStringList& keywords,
                         const QStringList& hierarchical, bool xmp) {
            const QString row = QFileInfo(path).fileName();
            const QJsonObject tags = after.value(path);
            const TFileInfo* FI = records.value(path);
            QVERIFY2(FI, qPrintable(row));
            QCOMPARE(Sorted(FI->FileKeywords), Sorted(keywords));
            QCOMPARE(Sorted(FI->KeywordList.ToStringList()), Sorted(keywords));
            QCOMPARE(Sorted(ListOf(tags.value("MWG:Keywords"))), Sorted(keywords));
            QCOMPARE(Sorted(ListOf(tags.value("IPTC:Keywords"))), Sorted(keywords));
            QCOMPARE(Sorted(ListOf(tags.value("XMP-dc:Subject"))), xmp ? Sorted(keywords) : QStringList{});
            QCOMPARE(Sorted(ListOf(tags.value("XMP-lr:HierarchicalSubject"))), Sorted(hierarchical));
            // The digest says the lists agree wherever there is XMP and IPTC.
            if (xmp && !keywords.isEmpty())
                QCOMPARE(tags.value("Photoshop:IPTCDigest"), tags.value("File:CurrentIPTCDigest"));
            if (fixture.isEmpty())
                return;
            // Every other tag as before.
            const QJsonObject before = original.value(made + fixture + ".jpg");
            for (auto it = before.begin(); it != before.end(); ++it)
                if (!IsKeywordOrFileTag(it.key()))
                    QVERIFY2(tags.value(it.key()) == it.value(), qPrintable(row + ": " + it.key()));
            for (auto it = tags.begin(); it != tags.end(); ++it)
                if (!IsKeywordOrFileTag(it.key()) && !before.contains(it.key()))
                    QVERIFY2(IsNewIptcRecord(it.key()) && !before.contains("IPTC:Keywords") &&
                                 !keywords.isEmpty(),
                             qPrintable(row + ": new " + it.key()));
        };
        for (const TExpected& e : kExpected) {
            check(photo(e.Fixture, e.Operation), e.Fixture, e.Keywords, e.Hierarchical, true);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("%1 × %2").arg(e.Fixture, e.Operation)));
        }
        check(photo("iptc", "add-off"), "iptc", {"alpha", "beta", "gamma"}, {}, false);
        check(photo("both", "add-off"), "both", {"alpha", "beta", "gamma"}, {}, true);
        check(photo("stale", "add-off"), "stale", {"alpha", "beta", "delta", "gamma"}, {}, true);
        check(env.Photos() + "latin1-latin.jpg", QString(),
              {QStringLiteral("café"), "Paris", QStringLiteral("Zoë")}, {}, true);
        // The IPTC text stayed Latin-1, byte for byte.
        TChildProcess raw;
        raw.start(FindExifTool(),
                  {"-b", "-charset", "IPTC=utf8", "-IPTC:Keywords", env.Photos() + "latin1-latin.jpg"});
        QVERIFY(raw.waitForFinished(30000));
        QVERIFY(raw.readAllStandardOutput().contains("Zo\xeb"));

        // The records know the lists are in step: the next change writes only what changes, on both sides.
        env.ClearLog();
        for (TFileInfo* FI : set.FilesAll())
            FI->Selected = FI->JpgFullName == photo("stale", "add");
        QVERIFY(AwaitJob(service.ChangeKeywordsInFiles({"eta"}, TKeywordOperation::koAddAppend,
                                                       {false, 2, env.Args(), true})));
        QVERIFY(AwaitExifToolIdle());
        QCoreApplication::processEvents();
        QList<QByteArray> files = env.ArgumentFiles();
        QCOMPARE(files.size(), 1);
        files[0].replace("\r\n", "\n");
        QVERIFY2(files[0].contains("-keywords+=eta\n-XMP-dc:Subject+=eta\n-Photoshop:IPTCDigest=new\n"),
                 files[0].constData());
        QVERIFY(!files[0].contains("-XMP-dc:Subject=") && !files[0].contains("-keywords="));
        const QJsonObject stale = AllTags({photo("stale", "add")}).value(photo("stale", "add"));
        QCOMPARE(Sorted(ListOf(stale.value("MWG:Keywords"))),
                 (QStringList{"alpha", "beta", "delta", "eta", "gamma"}));
        QCOMPARE(Sorted(ListOf(stale.value("XMP-dc:Subject"))),
                 (QStringList{"alpha", "beta", "delta", "eta", "gamma"}));
    }

    // Undo puts back both lists and the hierarchical entries the change took away; redo takes them again.
    void undoAndRedoCoverXmp() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString path = env.Photos() + QStringLiteral("lightroom.jpg");
        QVERIFY(RunExifTool(QStringList{"-q"} + kFixtures[4].Tags +
                            QStringList{"-o", path, QStringLiteral(ZEPHLO_TEST_DATA "/exiftool/plain.jpg")}));
        TFileSetService service(env.Program());
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        service.FileSet().SelectAll();
        const TKeywordWriteSettings settings{false, 2, env.Args(), true};
        auto expect = [&](const QStringList& keywords, const QStringList& hierarchical) {
            QVERIFY(AwaitExifToolIdle());
            QCoreApplication::processEvents();
            service.ApplyWriteFixes();
            const QJsonObject tags = AllTags({path}).value(path);
            QCOMPARE(Sorted(ListOf(tags.value("MWG:Keywords"))), Sorted(keywords));
            QCOMPARE(Sorted(ListOf(tags.value("IPTC:Keywords"))), Sorted(keywords));
            QCOMPARE(Sorted(ListOf(tags.value("XMP-dc:Subject"))), Sorted(keywords));
            QCOMPARE(Sorted(ListOf(tags.value("XMP-lr:HierarchicalSubject"))), Sorted(hierarchical));
            QCOMPARE(tags.value("Photoshop:IPTCDigest"), tags.value("File:CurrentIPTCDigest"));
        };
        const QStringList all{"Greek", "alpha", "beta", "first"};
        const QStringList entries{"Greek|alpha", "Greek|beta", "alpha|first"};
        QVERIFY(
            AwaitJob(service.ChangeKeywordsInFiles({"alpha"}, TKeywordOperation::koDeleteSome, settings)));
        expect({"Greek", "beta", "first"}, {"Greek|beta", "alpha|first"});
        QVERIFY(Ran(service.UndoKeywordChange(settings)));
        expect(all, entries);
        QVERIFY(Ran(service.RedoKeywordChange(settings)));
        expect({"Greek", "beta", "first"}, {"Greek|beta", "alpha|first"});
        QVERIFY2(ui.Messages.isEmpty(), qPrintable(ui.Messages.join('\n')));
    }

    // The check after a write reads XMP too: a file whose XMP did not follow is named, though its IPTC did.
    void checkCoversXmp() {
        TWriteItem item;
        item.Path = QStringLiteral("/p/a.jpg");
        TWriteChange xmp;
        xmp.WriteXmp = true;
        item.Changes = std::make_shared<const TWriteChange>(xmp);
        item.Asked.Keywords = {"a", "b"};
        item.Asked.Sides.Known = true;
        item.Asked.Sides.Iptc = {"a", "b"};
        item.Asked.Sides.Xmp = {"a", "b"};
        TKeywordState holds = item.Asked;
        QVERIFY(HoldsAsked(holds, item));
        holds.Sides.Xmp = {"a"}; // IPTC changed, XMP did not: an MWG reader with a stale digest sees IPTC
        QVERIFY(!HoldsAsked(holds, item));
        item.Changes = std::make_shared<const TWriteChange>(); // not asked of XMP
        QVERIFY(HoldsAsked(holds, item));
        holds.Sides.Iptc = {"a"};
        QVERIFY(!HoldsAsked(holds, item));
    }
};

QTEST_GUILESS_MAIN(TestXmpKeywords)
#include "tst_xmpkeywords.moc"
