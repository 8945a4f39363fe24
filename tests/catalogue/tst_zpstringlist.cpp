/*
 * Tests TZpStringList and the text comparison it rests on. The list keeps its entries sorted by a
 * collation that ignores letter case through full case folding but tells apart accents, character
 * width, kana kind and invisible characters, and it breaks collation ties by code units. An added
 * text that matches a present entry is dropped, so the first spelling stays. ZpCompareText,
 * ZpSortKey and ZpSameText must agree on every pair. Other slots cover batch adds with AddedNew,
 * set operations, range checks that throw, search in plain string lists and the thumbnail size
 * text.
 */
#include "catalogue/CatalogueTypes.h"
#include "catalogue/ZpStringList.h"

#include <QTest>

#include <stdexcept>

class TestZpStringList : public QObject {
    Q_OBJECT
private slots:
    void firstSpellingWinsAndLookupIgnoresCase_data() {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Paris then paris") << QStringList{"Paris", "paris"} << QStringList{"Paris"};
        // é sorts after e and before f, next to its base letter rather than after z.
        QTest::newRow("accent beside e")
            << QStringList{"z", "é", "e", "f"} << QStringList{"e", "é", "f", "z"};
        // "é" merges into the earlier "É", and "E" into "e": case is ignored, but accents are not.
        QTest::newRow("accent is not case") << QStringList{"É", "e", "é", "E"} << QStringList{"e", "É"};
        // Ten texts leave eight: "paris" joins "Paris", and the second "ＡＢＣ" joins the first.
        // Full-width letters, katakana against hiragana and the zero-width space each make
        // separate entries, and each tie is ordered after its plain form.
        QTest::newRow("width, kana kind and invisible characters count")
            << QStringList{"Paris", "ＡＢＣ",   "paris", "ねこ",   "ABC",
                           "ネコ",  "a\u200Bb", "ab",    "ＡＢＣ", "NEKO"}
            << QStringList{"ab", "a\u200Bb", "ABC", "ＡＢＣ", "NEKO", "Paris", "ねこ", "ネコ"};
        // "ß" folds to "ss", so all three spellings are one entry, and the Greek final sigma folds
        // like the other sigmas.
        QTest::newRow("full case folding")
            << QStringList{"Straße", "STRASSE", "strasse", "ΣΊΣΥΦΟΣ", "σίσυφος"}
            << QStringList{"Straße", "ΣΊΣΥΦΟΣ"};
        // Twelve texts leave nine, each keeping its first spelling, such as "A" and "b".
        QTest::newRow("many with repeats")
            << QStringList{"b", "A", "c", "a", "B", "d", "e", "f", "g", "h", "C", "i"}
            << QStringList{"A", "b", "c", "d", "e", "f", "g", "h", "i"};
    }
    void firstSpellingWinsAndLookupIgnoresCase() {
        QFETCH(QStringList, added);
        QFETCH(QStringList, expected);
        TZpStringList list(added);
        QCOMPARE(list.ToStringList(), expected);
        // Looking up each text's upper-case form finds it, whatever spelling was kept.
        for (const QString& s : added)
            QVERIFY(list.IndexOf(s.toUpper()) >= 0);
        // One at a time, reading between adds, gives the same list.
        TZpStringList single;
        // Adding one text at a time, with a read in between, must give the same entries as
        // building from the whole list.
        for (const QString& s : added) {
            single.Add(s);
            QVERIFY(single.ContainsString(s));
        }
        QCOMPARE(single.ToStringList(), expected);
    }
    void collationAndSortKeysAgree_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("case only") << "Paris"
                                   << "pARIS" << 0;
        QTest::newRow("accent after plain") << "e"
                                            << "é" << -1;
        QTest::newRow("accent before next letter") << "é"
                                                   << "f" << -1;
        QTest::newRow("z after accent") << "z"
                                        << "É" << 1;
        QTest::newRow("empty first") << ""
                                     << "a" << -1;
        QTest::newRow("dot before slash") << "A.jpg"
                                          << "a/c.jpg" << -1;
        // The texts agree, case aside, over a long start and differ only at the end, so the
        // comparison must reach the last characters.
        QTest::newRow("past the key prefix") << "kalomiter-ab-1"
                                             << "KALOMITER-AB-2" << -1;
        QTest::newRow("prefix of the other") << "kalomiter-ab"
                                             << "kalomiter-abc" << -1;
        // The precomposed é and e followed by a combining acute accent compare equal.
        QTest::newRow("composed and decomposed") << "\u00e9"
                                                 << "e\u0301" << 0;
        // Texts the collation cannot tell apart that are different keywords: ties in code-unit order.
        QTest::newRow("width") << "ABC"
                               << "ＡＢＣ" << -1;
        QTest::newRow("kana kind") << "ねこ"
                                   << "ネコ" << -1;
        QTest::newRow("zero width space") << "ab"
                                          << "a\u200Bb" << -1;
        // Case alone never breaks a tie, since "case only" gives 0; the full-width letters decide,
        // as their code units lie above plain "abc".
        QTest::newRow("case tie past the key prefix") << "kalomiter-AB-ＡＢＣ"
                                                      << "KALOMITER-ab-abc" << 1;
        QTest::newRow("sharp s folds to ss") << "Straße"
                                             << "STRASSE" << 0;
    }
    void collationAndSortKeysAgree() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        // Reduces any comparison result to -1, 0 or 1.
        auto sgn = [](int v) { return (v > 0) - (v < 0); };
        QCOMPARE(sgn(ZpCompareText(a, b)), sign);
        // The comparison must be antisymmetric, the sort keys must order as the comparison does,
        // and sameness must hold exactly when the comparison gives 0.
        QCOMPARE(sgn(ZpCompareText(b, a)), -sign);
        QCOMPARE(sgn(ZpSortKey(a).compare(ZpSortKey(b))), sign);
        QCOMPARE(ZpSameText(a, b), sign == 0);
    }
    void batchMergeKeepsPresentSpelling() {
        TZpStringList list{"Paris", "Rome"};
        QCOMPARE(list.Count(), 2);
        // Of eleven texts, two are present entries in another case: 2 + 9 = 11 entries, with the
        // present spellings kept.
        list.AddStrings(QStringList{"PARIS", "x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "rome", "Oslo"});
        QCOMPARE(list.Count(), 11);
        QCOMPARE(list[list.IndexOf("paris")], QString("Paris"));
        QCOMPARE(list[list.IndexOf("ROME")], QString("Rome"));
    }
    // Batches told apart without sorting them in: only a keyword the list lacks counts as new, whatever
    // its letter case; what is sorted in later keeps the first spelling and the order.
    void addedNewWithoutSorting() {
        TZpStringList list{"Paris", "Rome"};
        QCOMPARE(list.Count(), 2);
        list.AddStrings(QStringList{"PARIS", "rome"});
        // Both texts are present in another case, so nothing new is reported.
        QVERIFY(!list.AddedNew());
        list.AddStrings(QStringList{"oslo", "Paris"});
        QVERIFY(list.AddedNew());
        list.AddStrings(QStringList{"ROME"});
        QVERIFY(list.AddedNew()); // "oslo" is still waiting to be sorted in
        QCOMPARE(list.Count(), 3);
        // Reading sorts the waiting "oslo" in with its first spelling and clears the flag.
        QCOMPARE(list.ToStringList(), (QStringList{"oslo", "Paris", "Rome"}));
        QVERIFY(!list.AddedNew());
        list.AddStrings(QStringList{"Oslo", "Berlin"});
        // Clear also drops the unsorted batch, so nothing new remains.
        list.Clear();
        QVERIFY(!list.AddedNew());
        QCOMPARE(list.Count(), 0);
    }
    void setHelpers() {
        TZpStringList list{"sea", "boat", "sky"};
        // Containing an empty list counts as false.
        QVERIFY(!list.ContainsStrings(TZpStringList{}));
        QVERIFY(list.ContainsStrings(TZpStringList{"SEA", "Sky"}));
        QVERIFY(!list.ContainsStrings(TZpStringList{"sea", "car"}));
        QVERIFY(!list.DeleteString("car"));
        // Absent entries such as "car" are skipped, and removal ignores case.
        list.DeleteStrings(TZpStringList{"BOAT", "car"});
        QCOMPARE(list.ToStringList(), (QStringList{"sea", "sky"}));
        // Deleting the list from itself empties it.
        list.DeleteStrings(list);
        QCOMPARE(list.Count(), 0);
    }
    void indexOutsideListThrows() {
        TZpStringList list{"a"};
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Strings(1));
        // Delete with a bad index throws without removing anything, as the unchanged count shows.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Delete(-1));
        QCOMPARE(list.Count(), 1);
    }
    void indexOfTextInList_data() {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        // The plain list is not sorted, so the search runs in order and returns the first match,
        // "A" at 1.
        QTest::newRow("first match, unsorted") << QStringList{"b", "A", "a"} << "a" << 1;
        QTest::newRow("accent ignores case") << QStringList{"e", "É"} << "é" << 1;
        QTest::newRow("accent matters") << QStringList{"É"} << "e" << -1;
        // Full-width "ＡＢＣ" does not match "ABC"; the plain-width "abc" at 1 does.
        QTest::newRow("width matters") << QStringList{"ＡＢＣ", "abc"} << "ABC" << 1;
        QTest::newRow("kana kind matters") << QStringList{"ネコ"} << "ねこ" << -1;
        QTest::newRow("empty list") << QStringList{} << "a" << -1;
        QTest::newRow("plain text, other letter case") << QStringList{"Sea", "Boat"} << "BOAT" << 1;
        // The character 0x212A folds to the same form as "k", so a non-ASCII entry is found for
        // plain text.
        QTest::newRow("folds to plain text") << QStringList{"sea", QString(QChar(0x212A))} << "k" << 1;
        // A longer text does not match an entry that is its prefix.
        QTest::newRow("plain text, longer") << QStringList{"sea"} << "seas" << -1;
    }
    void indexOfTextInList() {
        QFETCH(QStringList, list);
        QFETCH(QString, text);
        QFETCH(int, index);
        QCOMPARE(IndexOfTextInList(list, text), index);
        QCOMPARE(IsTextInList(list, text), index >= 0);
    }
    void thumbSizeDescription() { QCOMPARE(TThumbSize(200, 150).Description(), QString("200 x 150")); }
};

QTEST_GUILESS_MAIN(TestZpStringList)
#include "tst_zpstringlist.moc"
