/*
 * Tests the keyword tree and its text form. In that form, tab depth gives a keyword's level,
 * braces hold a synonym of the keyword above, and brackets mark a grouping that is not written as
 * a keyword. Decoding and then encoding must give back unchanged input byte for byte, including
 * the mark, line breaks and file order. A bad line must fail with its line number and leave the
 * tree empty. Other slots cover merging imports ignoring case, edits that keep sibling names
 * unique and the tree free of cycles, branch keywords fed to the keyword filter, and the time
 * taken by a large list.
 */
#include "catalogue/KeywordFilter.h"
#include "catalogue/KeywordTree.h"
#include "support/FileBytes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A list of 5 x 10 x 10 x 9 keywords in four levels (5,055 in all), with synonyms and groupings here
// and there, as Lightroom writes it (CR LF).
QByteArray FourLevelList() {
    QByteArray bytes;
    int n = 0;
    for (int a = 0; a < 5; ++a) {
        bytes += "[Group " + QByteArray::number(a) + "]\r\n";
        for (int b = 0; b < 10; ++b) {
            bytes += "\tRégion " + QByteArray::number(a) + "-" + QByteArray::number(b) + "\r\n";
            for (int c = 0; c < 10; ++c) {
                bytes += "\t\tPlace " + QByteArray::number(a * 100 + b * 10 + c) + "\r\n";
                // Places with c equal to 0, 3, 6 or 9 get a synonym, so 4 of every 10 places carry
                // one.
                if (c % 3 == 0)
                    bytes += "\t\t\t{Alias " + QByteArray::number(c) + "}\r\n";
                // n runs from 1 to 4,500, so every spot name is unique and nothing merges.
                for (int d = 0; d < 9; ++d)
                    bytes += "\t\t\tSpot " + QByteArray::number(++n) + " 東京\r\n";
            }
        }
    }
    return bytes;
}

} // namespace

class TestKeywordTree : public QObject {
    Q_OBJECT
private slots:
    void unchangedListsComeBackByteForByte_data() {
        QTest::addColumn<QByteArray>("bytes");
        // One synonym on a third-level keyword, then a second top-level keyword after the branch.
        QTest::newRow("LF") << QByteArray("Animals\n\tBirds\n\t\tEagle\n\t\t\t{Aquila}\n\tDogs\nPlaces\n");
        // Mark, CR LF, a grouping and two synonyms on one keyword; the unsorted "zebra", "Apple"
        // order must also survive.
        QTest::newRow("CR LF, mark") << QByteArray("\xEF\xBB\xBF[People]\r\n\tAnna\r\n\t\t{Annie}\r\n"
                                                   "\t\t{Ann}\r\nzebra\r\nApple\r\n");
        QTest::newRow("no final break") << QByteArray("Places\n\tFrance\n\t\tParis");
        // Entries keep their file order rather than being sorted: "b" before "a" and "z" before
        // "y".
        QTest::newRow("file order kept") << QByteArray("b\na\n\tz\n\ty\nC\n");
        QTest::newRow("empty") << QByteArray();
    }
    void unchangedListsComeBackByteForByte() {
        QFETCH(QByteArray, bytes);
        TKeywordTree tree;
        QString error;
        QVERIFY2(DecodeLightroomKeywords(bytes, tree, &error), qPrintable(error));
        QCOMPARE(EncodeLightroomKeywords(tree), bytes);
    }

    void aFourLevelListOfFiveThousandKeywordsRoundTripsThroughFiles() {
        QTemporaryDir dir;
        const QByteArray original = FourLevelList();
        const QString in = dir.filePath(QStringLiteral("in.txt")),
                      out = dir.filePath(QStringLiteral("out.txt"));
        QFile file(in);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(original);
        file.close();

        TKeywordTree tree;
        QString error;
        QVERIFY2(LoadLightroomKeywordFile(in, tree, &error), qPrintable(error));
        // Count covers 5 groupings, 50 regions, 500 places and 4,500 spots; synonyms are not nodes
        // and are not counted.
        QCOMPARE(tree.Count(), 5 + 50 + 500 + 4500);
        // Groupings are no keywords to write; their children are.
        QCOMPARE(tree.WrittenKeywords().Count(), 50 + 500 + 4500);
        // "place 123" is found ignoring case. 123 = 1 * 100 + 2 * 10 + 3 puts it under Group 1 and
        // Région 1-2, and c = 3 gives it Alias 3.
        const int paris = tree.FindAll(QStringLiteral("place 123")).at(0);
        QCOMPARE(tree.PathText(paris), QStringLiteral("Group 1 > Région 1-2 > Place 123"));
        QCOMPARE(tree.Node(paris).Synonyms, QStringList{QStringLiteral("Alias 3")});
        QVERIFY(SaveLightroomKeywordFile(out, tree, &error));
        // The save must reproduce the loaded file exactly, CR LF breaks included.
        QCOMPARE(ReadAll(out), original);
    }

    void malformedLinesAreRefusedWithTheirNumber_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("start");
        QTest::newRow("two tabs deeper") << QByteArray("a\n\tb\n\t\t\tc\n") << QStringLiteral("Line 3:");
        QTest::newRow("first line indented") << QByteArray("\tb\n") << QStringLiteral("Line 1:");
        // A synonym needs a keyword above it, so a synonym at the top level is refused.
        QTest::newRow("synonym on top") << QByteArray("a\n{b}\n") << QStringLiteral("Line 2:");
        QTest::newRow("synonym unclosed") << QByteArray("a\n\t{b\n") << QStringLiteral("Line 2:");
        QTest::newRow("grouping unclosed") << QByteArray("a\r\n\r\n[b\r\n") << QStringLiteral("Line 3:");
        QTest::newRow("empty grouping") << QByteArray("[]\n") << QStringLiteral("Line 1:");
        // "|" separates levels in hierarchical entries, so no name may contain it.
        QTest::newRow("path separator") << QByteArray("a\n\tb|c\n") << QStringLiteral("Line 2:");
        // Invalid UTF-8 is refused with its line number rather than decoded another way.
        QTest::newRow("not UTF-8") << QByteArray("a\nb\n\tc\xE9t\xE9\n") << QStringLiteral("Line 3:");
    }
    void malformedLinesAreRefusedWithTheirNumber() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, start);
        TKeywordTree tree;
        QString error;
        QVERIFY(!DecodeLightroomKeywords(bytes, tree, &error));
        QVERIFY2(error.startsWith(start), qPrintable(error));
        // A refused list leaves nothing partly decoded in the tree.
        QVERIFY(tree.IsEmpty());
    }

    void importMergesSameKeywordsIgnoringCase() {
        TKeywordTree tree;
        QVERIFY(DecodeLightroomKeywords("Places\n\tFrance\n\t\tLyon\n[Animals]\n", tree));
        TKeywordTree imported;
        QVERIFY(DecodeLightroomKeywords("PLACES\n\tfrance\n\t\tParis\n\t\t\t{Ville Lumière}\n"
                                        "\t\tLYON\n\t\t\t{Lugdunum}\nanimals\n\tBirds\nToys\n",
                                        imported));
        // Nodes match ignoring case and keep their present spelling. "PLACES" and "france" land on
        // Places and France, "LYON" brings its synonym to Lyon, and "animals" lands on [Animals],
        // which stays a grouping. New children follow the present ones, so Paris comes after Lyon
        // though it came first in the import.
        tree.Merge(imported);
        QCOMPARE(EncodeLightroomKeywords(tree),
                 QByteArray("Places\n\tFrance\n\t\tLyon\n\t\t\t{Lugdunum}\n\t\tParis\n\t\t\t{Ville Lumière}\n"
                            "[Animals]\n\tBirds\nToys\n"));
        // Merging the same list again changes nothing.
        tree.Merge(imported);
        // Places, France, Lyon, Paris, Animals, Birds and Toys make seven nodes, none added twice.
        QCOMPARE(tree.Count(), 7);
    }

    void editsKeepTheTreeWhole() {
        TKeywordTree tree;
        QVERIFY(DecodeLightroomKeywords("Places\n\tFrance\n\t\tParis\nTexas\n\tParis\nTrips\n", tree));
        // -1 stands for the top level, and names are looked up ignoring case.
        const int places = tree.FindChild(-1, QStringLiteral("places"));
        const int france = tree.FindChild(places, QStringLiteral("FRANCE"));
        const int texas = tree.FindChild(-1, QStringLiteral("Texas"));
        QCOMPARE(tree.FindAll(QStringLiteral("paris")).size(), std::size_t(2));

        // A photo's hierarchical entry lands on the nodes already there.
        QCOMPARE(tree.AddHierarchical(QStringLiteral("places|france|Paris")),
                 tree.FindChild(france, QStringLiteral("Paris")));
        const int nice = tree.AddHierarchical(QStringLiteral("Places|France|Nice"));
        QCOMPARE(tree.PathText(nice), QStringLiteral("Places > France > Nice"));
        // A path with an empty segment is refused with -1.
        QCOMPARE(tree.AddHierarchical(QStringLiteral("Places||Nice")), -1);

        // No node goes under itself, nor beside a sibling of the same name.
        QVERIFY(!tree.Move(places, france));
        // France already has a Paris child, so the Paris under Texas may not join it.
        QVERIFY(!tree.Move(tree.FindChild(texas, QStringLiteral("Paris")), france));
        QVERIFY(tree.Move(texas, places));
        QCOMPARE(tree.PathText(tree.FindChild(texas, QStringLiteral("paris"))),
                 QStringLiteral("Places > Texas > Paris"));
        // "PARIS" equals the sibling "Paris" ignoring case, so the rename is refused, while
        // "Nizza" is free.
        QVERIFY(!tree.Rename(nice, QStringLiteral("PARIS")));
        QVERIFY(tree.Rename(nice, QStringLiteral("Nizza")));

        // A branch's keywords: every written keyword under it, wherever the name stands.
        tree.SetWritten(france, false);
        QCOMPARE(tree.BranchKeywords(QStringLiteral("France")).ToStringList(),
                 (QStringList{"Nizza", "Paris"}));
        // The two Paris nodes, now under Places > France and Places > Texas, give a single entry.
        QCOMPARE(tree.BranchKeywords(QStringLiteral("Places")).ToStringList(),
                 (QStringList{"Nizza", "Paris", "Places", "Texas"}));

        // Removing Places takes its whole subtree, so only Trips is left.
        tree.Remove(places);
        QCOMPARE(tree.Count(), 1);
        QCOMPARE(tree.FindChild(-1, QStringLiteral("Places")), -1);
        QVERIFY(tree.BranchKeywords(QStringLiteral("Paris")).IsEmpty());
        // The tree is written with LF, the break style of the input it was decoded from.
        QCOMPARE(EncodeLightroomKeywords(tree), QByteArray("Trips\n"));
    }

    void aFilterBranchPassesFilesWithAnyKeywordUnderIt_data() {
        QTest::addColumn<QStringList>("keywords");
        QTest::addColumn<bool>("passes");
        // "paris" passes although the tree spells it "Paris".
        QTest::newRow("leaf") << QStringList{"sea", "paris"} << true;
        QTest::newRow("branch itself") << QStringList{"France"} << true;
        // Texas lies under Places but not under France, so it does not count.
        QTest::newRow("other branch") << QStringList{"Texas", "sea"} << false;
        QTest::newRow("no keywords") << QStringList{} << false;
    }
    void aFilterBranchPassesFilesWithAnyKeywordUnderIt() {
        QFETCH(QStringList, keywords);
        QFETCH(bool, passes);
        TKeywordTree tree;
        QVERIFY(DecodeLightroomKeywords("Places\n\tFrance\n\t\tParis\n\t\tNice\n\tTexas\n", tree));
        TKeywordFilter filter;
        // The branch holds France, Paris and Nice, the written keywords of France's subtree.
        filter.ContainBranches.push_back({QStringLiteral("Places > France"), tree.BranchKeywords("France")});
        QVERIFY(!filter.IsFilterEmpty());
        QCOMPARE(TKeywordFilterMatcher(filter).Passes(TZpStringList(keywords)), passes);
        filter.ClearFilter();
        QVERIFY(filter.IsFilterEmpty());
    }

    void aHundredThousandKeywordsImportQuickly() {
        QByteArray bytes;
        // 100 top keywords with 999 children each give 100 * (1 + 999) = 100,000 nodes, all
        // distinct and none a grouping, so all of them are written.
        for (int a = 0; a < 100; ++a) {
            bytes += "Top " + QByteArray::number(a) + "\r\n";
            for (int b = 0; b < 999; ++b)
                bytes += "\tKeyword " + QByteArray::number(a * 1000 + b) + "\r\n";
        }
        // The timed span covers decoding, merging into an empty tree, listing the written keywords
        // and encoding.
        QElapsedTimer timer;
        timer.start();
        TKeywordTree imported, tree;
        QVERIFY(DecodeLightroomKeywords(bytes, imported));
        tree.Merge(imported);
        const TZpStringList written = tree.WrittenKeywords();
        const QByteArray back = EncodeLightroomKeywords(tree);
        const qint64 ms = timer.elapsed();
        QCOMPARE(tree.Count(), 100 * 1000);
        QCOMPARE(written.Count(), 100 * 1000);
        QCOMPARE(back, bytes);
        // Well under the time a user waits for a menu command, even on a busy machine.
        QVERIFY2(ms < 4000, qPrintable(QString::number(ms)));
    }
};

QTEST_GUILESS_MAIN(TestKeywordTree)
#include "tst_keywordtree.moc"
