#include "catalogue/ZpStringList.h"

#include <QTest>

class TestZpStringList : public QObject {
    Q_OBJECT
private slots:
    void firstSpellingWinsAndLookupIgnoresCase_data() {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Paris then paris") << QStringList{"Paris", "paris"} << QStringList{"Paris"};
        QTest::newRow("accent beside e") << QStringList{"z", "é", "e", "f"} << QStringList{"e", "é", "f", "z"};
        QTest::newRow("many with repeats")
            << QStringList{"b", "A", "c", "a", "B", "d", "e", "f", "g", "h", "C", "i"}
            << QStringList{"A", "b", "c", "d", "e", "f", "g", "h", "i"};
    }
    void firstSpellingWinsAndLookupIgnoresCase() {
        QFETCH(QStringList, added);
        QFETCH(QStringList, expected);
        TZpStringList list(added);
        QCOMPARE(list.ToStringList(), expected);
        for (const QString& s : added)
            QVERIFY(list.IndexOf(s.toUpper()) >= 0);
        // One at a time, reading between adds, gives the same list.
        TZpStringList single;
        for (const QString& s : added) {
            single.Add(s);
            QVERIFY(single.ContainsString(s));
        }
        QCOMPARE(single.ToStringList(), expected);
    }
    void setHelpers() {
        TZpStringList list{"sea", "boat", "sky"};
        QVERIFY(!list.ContainsStrings(TZpStringList{}));
        QVERIFY(list.ContainsStrings(TZpStringList{"SEA", "Sky"}));
        QVERIFY(!list.ContainsStrings(TZpStringList{"sea", "car"}));
        QVERIFY(!list.DeleteString("car"));
        list.DeleteStrings(TZpStringList{"BOAT", "car"});
        QCOMPARE(list.ToStringList(), (QStringList{"sea", "sky"}));
    }
};

QTEST_GUILESS_MAIN(TestZpStringList)
#include "tst_zpstringlist.moc"
