// Keywords of the vocabulary's tree written with their parents, synonyms and hierarchical entries: the
// change each operation makes to a file, then a photo tagged for real and read back by ExifTool and by
// exiv2 as other programs read it.
#include "catalogue/FileSet.h"
#include "catalogue/KeywordEdit.h"
#include "catalogue/KeywordTree.h"
#include "exiftool/ExifToolRunner.h"
#include "exiftool/ExifToolTestEnv.h"
#include "exiftool/WriteCheck.h"
#include "exiftool/WriteKeywords.h"
#include "service/FileSetService.h"
#include "support/ChildProcess.h"
#include "support/JobWait.h"
#include "support/RecordingUI.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

namespace {

// Places > France > Paris {Paname}, Lyon; Places > Italy > Rome; Paris under Texas too; Sea outside it.
TKeywordTree PlacesTree(const QStringList& groupings) {
    TKeywordTree tree;
    // AddPath gives back a node, used here as Paris's so the synonym Paname hangs on the French
    // Paris alone.
    const int paris = tree.AddPath({"Places", "France", "Paris"});
    tree.AddSynonym(paris, QStringLiteral("Paname"));
    tree.AddPath({"Places", "France", "Lyon"});
    tree.AddPath({"Places", "Italy", "Rome"});
    // A second Paris, under Texas, makes the name alone name two nodes; only a picked node (see
    // FrenchParis) tells them apart.
    tree.AddPath({"Places", "USA", "Texas", "Paris"});
    // Every node bearing a grouping's name is marked not written: with "Places" it drops out of
    // the keywords, yet stays the first level of "Places|France|Paris".
    for (const QString& name : groupings)
        for (int node : tree.FindAll(name))
            tree.SetWritten(node, false);
    return tree;
}

// The France Paris node, as the tree panel gives it when it is picked there.
int FrenchParis(const TKeywordTree& tree) {
    // Of the Paris nodes, the one whose path holds France wins; the Texas one has the path Places,
    // USA, Texas, Paris and is passed over. With no match the result is -1.
    for (int node : tree.FindAll(QStringLiteral("Paris")))
        if (tree.Path(node).contains(QStringLiteral("France")))
            return node;
    return -1;
}

TKeywordHierarchy HierarchyFor(const TKeywordTree& tree, const QStringList& change, bool parents,
                               bool synonyms) {
    // The French Paris goes in as the picked node, so "Paris" in the change resolves to one
    // branch.
    return tree.HierarchyOf(change, parents, synonyms, {FrenchParis(tree)});
}

} // namespace

class TestHierarchyWrites : public QObject {
    Q_OBJECT
private slots:
    // Each row gives what the file holds (keywords and hierarchical entries), the operation and
    // its keywords, the options and groupings, and the four lists the change must add and delete.
    void keywordChange_data() {
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("operation");
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<bool>("parents");
        QTest::addColumn<bool>("synonyms");
        QTest::addColumn<QStringList>("groupings");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("deleted");
        QTest::addColumn<QStringList>("entriesAdded");
        QTest::addColumn<QStringList>("entriesDeleted");
        // The operations travel as ints in an int column and are cast back in keywordChange.
        const int add = static_cast<int>(TKeywordOperation::koAddAppend);
        const int del = static_cast<int>(TKeywordOperation::koDeleteSome);
        const int replace = static_cast<int>(TKeywordOperation::koReplace);
        const QStringList none;
        const QStringList parisEntry{"Places|France|Paris"};

        // Sea is held and left alone; Paris brings its parents in the order child, France, Places,
        // and its full path as the entry.
        QTest::newRow("a child brings its parents and its entry")
            << QStringList{"Sea"} << none << add << QStringList{"Paris"} << true << false << none
            << QStringList{"Paris", "France", "Places"} << none << parisEntry << none;
        QTest::newRow("a parent that is a grouping only is left out, not its level of the entry")
            << none << none << add << QStringList{"Paris"} << true << false << QStringList{"Places"}
            << QStringList{"Paris", "France"} << none << parisEntry << none;
        QTest::newRow("parents off: the keyword and its entry")
            << none << none << add << QStringList{"Paris"} << false << false << none << QStringList{"Paris"}
            << none << parisEntry << none;
        QTest::newRow("synonyms on") << none << none << add << QStringList{"Paris"} << true << true << none
                                     << QStringList{"Paris", "France", "Places", "Paname"} << none
                                     << parisEntry << none;
        QTest::newRow("synonyms on, parents off")
            << none << none << add << QStringList{"Paris"} << false << true << none
            << QStringList{"Paris", "Paname"} << none << parisEntry << none;
        // "paris" counts as Paris held, and Places is held, so France alone is added; the entry is
        // still added, as the file has none.
        QTest::newRow("the keyword held already: what it lacks is completed")
            << QStringList{"paris", "Places"} << none << add << QStringList{"Paris"} << true << false << none
            << QStringList{"France"} << none << parisEntry << none;
        // Keywords and entry match only when case is ignored, and that match is enough: every list
        // is empty.
        QTest::newRow("all held, the entry in another case: nothing to write")
            << QStringList{"Paris", "France", "Places"} << QStringList{"places|france|paris"} << add
            << QStringList{"Paris"} << true << false << none << none << none << none << none;
        QTest::newRow("a keyword outside the tree is written alone")
            << none << none << add << QStringList{"Sea"} << true << true << none << QStringList{"Sea"} << none
            << none << none;
        // The tag text "neither picked" is what keywordChange tests to leave the picked node out,
        // so the tag must keep these words.
        QTest::newRow("a name in two branches, neither picked, is written alone")
            << none << none << add << QStringList{"Paris"} << true << false << none << QStringList{"Paris"}
            << none << none << none;
        // Only Paris and its entry go; France and Places stay though Paris was the child that
        // brought them, and Lyon's entry is untouched.
        QTest::newRow("deleting a child keeps its parents and drops its entry")
            << QStringList{"Places", "France", "Paris", "Lyon"}
            << QStringList{"Places|France|Paris", "Places|France|Lyon"} << del << QStringList{"Paris"} << true
            << false << none << none << QStringList{"Paris"} << none << parisEntry;
        QTest::newRow("deleting the last child still keeps its parents")
            << QStringList{"Places", "France", "Paris"} << parisEntry << del << QStringList{"Paris"} << true
            << false << none << none << QStringList{"Paris"} << none << parisEntry;
        // For a replacement the change lists the old keyword, then the new. Places is held
        // already, so Rome brings only Italy, and the entry moves to Rome's branch.
        QTest::newRow("replaced by a keyword of another branch: its parents and its own entry")
            << QStringList{"Places", "France", "Paris"} << parisEntry << replace
            << QStringList{"Paris", "Rome"} << true << false << none << QStringList{"Rome", "Italy"}
            << QStringList{"Paris"} << QStringList{"Places|Italy|Rome"} << parisEntry;
        QTest::newRow("replaced by a sibling")
            << QStringList{"Places", "France", "Paris"} << parisEntry << replace
            << QStringList{"Paris", "Lyon"} << true << false << none << QStringList{"Lyon"}
            << QStringList{"Paris"} << QStringList{"Places|France|Lyon"} << parisEntry;
        // A new keyword outside the tree takes the old one's place in the entry: its last level is
        // renamed.
        QTest::newRow("replaced by a keyword outside the tree: renamed in place")
            << QStringList{"Places", "France", "Paris"} << parisEntry << replace
            << QStringList{"Paris", "Montmartre"} << true << false << none << QStringList{"Montmartre"}
            << QStringList{"Paris"} << QStringList{"Places|France|Montmartre"} << parisEntry;
        // The file holds no Lyon, so there is nothing to replace and nothing is written.
        QTest::newRow("a replacement of a keyword the file lacks brings nothing")
            << QStringList{"Sea"} << none << replace << QStringList{"Lyon", "Rome"} << true << false << none
            << none << none << none << none;
    }
    void keywordChange() {
        QFETCH(QStringList, held);
        QFETCH(QStringList, entries);
        QFETCH(int, operation);
        QFETCH(QStringList, change);
        QFETCH(bool, parents);
        QFETCH(bool, synonyms);
        QFETCH(QStringList, groupings);
        QFETCH(QStringList, added);
        QFETCH(QStringList, deleted);
        QFETCH(QStringList, entriesAdded);
        QFETCH(QStringList, entriesDeleted);
        TKeywordTree tree = PlacesTree(groupings);
        // The row is told by its tag; only that row asks for the hierarchy with no node picked.
        const bool twoParis = QString::fromUtf8(QTest::currentDataTag()).contains("neither picked");
        const TKeywordHierarchy links = twoParis ? tree.HierarchyOf(change, parents, synonyms)
                                                 : HierarchyFor(tree, change, parents, synonyms);
        // KeywordChangeOf updates held in place, so a copy keeps the list from before for the
        // check below.
        const QStringList before = held;
        const TFileKeywordChange made =
            KeywordChangeOf(held, entries, change, static_cast<TKeywordOperation>(operation), links);
        QCOMPARE(made.Keywords.Add, added);
        QCOMPARE(made.Keywords.Delete, deleted);
        QCOMPARE(made.Hierarchical.Add, entriesAdded);
        QCOMPARE(made.Hierarchical.Delete, entriesDeleted);
        // What the file will hold is what it held with the change made.
        QCOMPARE(Sorted(held), Sorted(AppliedEdit(before, made.Keywords)));
    }

    // A set list (override) holds the parents too.
    void overrideHoldsParents() {
        // No groupings: Places is written as a keyword.
        const TKeywordTree tree = PlacesTree({});
        QStringList held{"Waves"};
        // An override sets the whole list: Waves goes, and the set holds Paris with both parents;
        // the held entry Sea|Waves is deleted as the Paris one is added.
        const TFileKeywordChange made =
            KeywordChangeOf(held, {"Sea|Waves"}, {"Paris"}, TKeywordOperation::koAddOverride,
                            HierarchyFor(tree, {"Paris"}, true, false));
        QVERIFY(made.Keywords.Absolute);
        QCOMPARE(Sorted(made.Keywords.Set), (QStringList{"France", "Paris", "Places"}));
        QCOMPARE(made.Hierarchical.Add, QStringList{"Places|France|Paris"});
        QCOMPARE(made.Hierarchical.Delete, QStringList{"Sea|Waves"});
    }

    // A photo tagged "Paris" read back by ExifTool and by exiv2: the parents in IPTC and dc:subject, the
    // path in lr:hierarchicalSubject. Deleting it keeps the parents; undo brings it all back.
    void taggedPhotoReadsBack() {
        // ExifTool is required, while a missing exiv2 only skips the test.
        TExifToolTestEnv env;
        QVERIFY(env.HasExifTool());
        const QString exiv2 = QStandardPaths::findExecutable(QStringLiteral("exiv2"));
        if (exiv2.isEmpty())
            QSKIP("exiv2 is not installed");
        TRecordingUI ui;
        // The one photo in the folder, so selecting all selects it alone.
        const QString path = env.Copy("plain.jpg", "paris.jpg");
        TFileSetService service(env.Program());
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        service.FileSet().SelectAll();
        const TKeywordTree tree = PlacesTree({});
        TKeywordWriteSettings settings{false, 2, env.Args(), true};
        // Parents on and synonyms off, so Paname is never written.
        settings.Hierarchy = HierarchyFor(tree, {"Paris"}, true, false);

        // Each check first waits for ExifTool to finish and lets its queued results reach the
        // service before the fixes are applied; any message shown means a write failed.
        const auto readBack = [&](const QStringList& keywords, const QStringList& entries) {
            QVERIFY(AwaitExifToolIdle());
            QCoreApplication::processEvents();
            service.ApplyWriteFixes();
            QVERIFY2(ui.Messages.isEmpty(), qPrintable(ui.Messages.join('\n')));
            TChildProcess exiftool;
            // With -G1 each key bears its group ("IPTC:Keywords"); -charset IPTC=utf8 reads the
            // IPTC keywords as UTF-8, as they are written.
            exiftool.start(FindExifTool(), {"-j", "-G1", "-charset", "IPTC=utf8", "-IPTC:Keywords",
                                            "-XMP-dc:Subject", "-XMP-lr:HierarchicalSubject", path});
            QVERIFY(exiftool.waitForFinished(30000));
            const QJsonObject tags =
                QJsonDocument::fromJson(exiftool.readAllStandardOutput()).array().at(0).toObject();
            QCOMPARE(Sorted(ListOf(tags.value("IPTC:Keywords"))), Sorted(keywords));
            QCOMPARE(Sorted(ListOf(tags.value("XMP-dc:Subject"))), Sorted(keywords));
            QCOMPARE(Sorted(ListOf(tags.value("XMP-lr:HierarchicalSubject"))), Sorted(entries));

            // exiv2 prints one line a value: "Iptc.Application2.Keywords  Paris", XMP lists joined by ", ".
            TChildProcess reader;
            // -PIXkv prints key and value of the IPTC and XMP tags only.
            reader.start(exiv2, {"-PIXkv", path});
            QVERIFY(reader.waitForFinished(30000));
            QStringList iptc, subject, hierarchical;
            for (const QString& line : QString::fromUtf8(reader.readAllStandardOutput()).split('\n')) {
                // The key ends at the first space; the value is the rest, trimmed of the padding
                // between them. Each IPTC keyword is a line of its own, while an XMP list is one
                // line, split on ", ".
                const QString key = line.section(' ', 0, 0);
                const QString value = line.section(' ', 1).trimmed();
                if (key == "Iptc.Application2.Keywords")
                    iptc << value;
                else if (key == "Xmp.dc.subject")
                    subject = value.split(", ", Qt::SkipEmptyParts);
                else if (key == "Xmp.lr.hierarchicalSubject")
                    hierarchical = value.split(", ", Qt::SkipEmptyParts);
            }
            QCOMPARE(Sorted(iptc), Sorted(keywords));
            QCOMPARE(Sorted(subject), Sorted(keywords));
            QCOMPARE(Sorted(hierarchical), Sorted(entries));
        };

        // Appending Paris writes it with both parents to IPTC and dc:subject, and its path to the
        // hierarchical subject.
        QVERIFY(AwaitJob(service.ChangeKeywordsInFiles({"Paris"}, TKeywordOperation::koAddAppend, settings)));
        readBack({"Paris", "France", "Places"}, {"Places|France|Paris"});
        QVERIFY(
            AwaitJob(service.ChangeKeywordsInFiles({"Paris"}, TKeywordOperation::koDeleteSome, settings)));
        // Deleting leaves the parents but takes the entry with it.
        readBack({"France", "Places"}, {});
        // Undo brings back the state before the delete.
        QVERIFY(Ran(service.UndoKeywordChange(settings)));
        readBack({"Paris", "France", "Places"}, {"Places|France|Paris"});
    }
};

// Runs on a QCoreApplication: no widget is needed.
QTEST_GUILESS_MAIN(TestHierarchyWrites)
#include "tst_hierarchywrites.moc"
