/*
 * Tests TKeywordFilter as applied by TFileSet::ApplyFilter to seven files with known keywords, and
 * filtering by selection and clearing the filter. A file is shown only if it meets every criterion
 * set. Case is ignored throughout, and ContainCascade alone changes nothing. Shown turns the
 * filtered view back into file indexes, so each row states its expected result as a list of
 * numbers.
 */
#include "catalogue/FileSet.h"
#include "catalogue/KeywordFilter.h"

#include <QTest>

namespace {

// f0 has no keyword; the others as listed.
const QList<QStringList> kKeywords{{},         {"Paris"},           {"CARL", "b"}, {"a"},
                                   {"a", "b"}, {"paris", "a", "x"}, {"Straße"}};

// ClearFilter shows every record and numbers them 1 to 7, the numbers hidden records keep after
// filtering.
void Fill(TFileSet& set) {
    for (int i = 0; i < kKeywords.size(); ++i)
        set.Add(QString("f%1").arg(i))->KeywordList = TZpStringList(kKeywords[i]);
    set.ClearFilter(); // numbers 1..7
}

// Names are "f" followed by the index, so mid(1) gives the index back.
QList<int> Shown(const TFileSet& set) {
    QList<int> shown;
    for (TFileInfo* FI : set.FilesFiltered())
        shown << FI->JpgFullName.mid(1).toInt();
    return shown;
}

} // namespace

class TestKeywordFilter : public QObject {
    Q_OBJECT
private slots:
    // Traces: "some a b, none B" keeps f3 and f5 and drops f2 and f4 for their "b". Part "ar"
    // matches Paris, CARL and paris. Part "SS" matches Straße because the comparison upper-cases
    // with the locale. An empty part matches nothing, but another part beside it still matches, so
    // {"", "X"} gives f5. A count of 2..3 keeps f2, f4 and f5, and a reversed range keeps none.
    void applyFilter_data() {
        QTest::addColumn<QStringList>("all");
        QTest::addColumn<QStringList>("some");
        QTest::addColumn<QStringList>("none");
        QTest::addColumn<QStringList>("part");
        QTest::addColumn<QList<int>>("count"); // {from, to} sets UseCount
        QTest::addColumn<QStringList>("cascade");
        QTest::addColumn<QList<int>>("shown");
        const QStringList n;
        const QList<int> everyone{0, 1, 2, 3, 4, 5, 6};
        QTest::newRow("empty") << n << n << n << n << QList<int>{} << n << everyone;
        QTest::newRow("cascade alone is no criterion")
            << n << n << n << n << QList<int>{} << QStringList{"a"} << everyone;
        QTest::newRow("all, case ignored")
            << QStringList{"paris"} << n << n << n << QList<int>{} << n << QList<int>{1, 5};
        QTest::newRow("all of two") << QStringList{"PARIS", "a"} << n << n << n << QList<int>{} << n
                                    << QList<int>{5};
        QTest::newRow("some a b, none b")
            << n << QStringList{"a", "b"} << QStringList{"B"} << n << QList<int>{} << n << QList<int>{3, 5};
        QTest::newRow("none") << n << n << QStringList{"b"} << n << QList<int>{} << n
                              << QList<int>{0, 1, 3, 5, 6};
        QTest::newRow("all and none the same")
            << QStringList{"a"} << n << QStringList{"a"} << n << QList<int>{} << n << QList<int>{};
        QTest::newRow("part ar") << n << n << n << QStringList{"ar"} << QList<int>{} << n
                                 << QList<int>{1, 2, 5};
        QTest::newRow("part upper-cased by locale")
            << n << n << n << QStringList{"SS"} << QList<int>{} << n << QList<int>{6};
        QTest::newRow("part empty text")
            << n << n << n << QStringList{""} << QList<int>{} << n << QList<int>{};
        QTest::newRow("part empty among others")
            << n << n << n << QStringList{"", "X"} << QList<int>{} << n << QList<int>{5};
        QTest::newRow("count 0..0") << n << n << n << n << QList<int>{0, 0} << n << QList<int>{0};
        QTest::newRow("count -1..-1") << n << n << n << n << QList<int>{-1, -1} << n << QList<int>{};
        QTest::newRow("count 2..3") << n << n << n << n << QList<int>{2, 3} << n << QList<int>{2, 4, 5};
        QTest::newRow("count reversed") << n << n << n << n << QList<int>{3, 2} << n << QList<int>{};
        QTest::newRow("some and count")
            << n << QStringList{"a"} << n << n << QList<int>{1, 2} << n << QList<int>{3, 4};
    }
    void applyFilter() {
        QFETCH(QStringList, all);
        QFETCH(QStringList, some);
        QFETCH(QStringList, none);
        QFETCH(QStringList, part);
        QFETCH(QList<int>, count);
        QFETCH(QStringList, cascade);
        QFETCH(QList<int>, shown);
        TKeywordFilter filter;
        filter.ContainAll.AddStrings(all);
        filter.ContainSome.AddStrings(some);
        filter.ContainNone.AddStrings(none);
        filter.ContainPart.AddStrings(part);
        filter.ContainCascade = cascade;
        filter.UseCount = !count.isEmpty();
        if (filter.UseCount) {
            filter.CountFrom = count[0];
            filter.CountTo = count[1];
        }
        // IsFilterEmpty ignores ContainCascade, as the "cascade alone" row shows.
        QCOMPARE(filter.IsFilterEmpty(),
                 all.isEmpty() && some.isEmpty() && none.isEmpty() && part.isEmpty() && count.isEmpty());

        TFileSet set;
        Fill(set);
        // f3 is selected before filtering so the loop can check that ApplyFilter leaves the
        // selection alone.
        set.SelectSingle(set.GetFilesAll(3));
        set.ApplyFilter(filter);
        QCOMPARE(Shown(set), shown);
        for (int i = 0; i < set.CountAll(); ++i) {
            TFileInfo* FI = set.GetFilesAll(i);
            QCOMPARE(FI->InFilter, shown.contains(i));
            // Shown files are renumbered from 1; hidden ones keep their last number.
            QCOMPARE(FI->Number, FI->InFilter ? int(shown.indexOf(i)) + 1 : i + 1);
            QCOMPARE(FI->Selected, i == 3); // filtering leaves the selection alone
        }
    }
    // After ContainNone "b", files 0, 1, 3, 5 and 6 are shown. ApplyFilterBySelected keeps only
    // those both shown and selected, so the hidden file 4 stays out, and file 3 becomes number 2.
    // With no selection it shows nothing.
    void filterBySelected() {
        TFileSet set;
        Fill(set);
        TKeywordFilter filter;
        filter.ContainNone.Add("b");
        set.ApplyFilter(filter); // shows 0, 1, 3, 5, 6
        for (int i : {1, 3, 4})  // 4 is hidden
            set.GetFilesAll(i)->Selected = true;
        set.ApplyFilterBySelected();
        QCOMPARE(Shown(set), (QList<int>{1, 3}));
        QCOMPARE(set.GetFilesAll(3)->Number, 2);

        set.ClearSelection();
        set.ApplyFilterBySelected();
        QCOMPARE(Shown(set), QList<int>{});
        set.SelectAll(); // nothing shown: selects nothing
        QCOMPARE(set.GetFilesAll(0)->Selected, false);

        // ApplyFilter works from the filter itself, not the current view, so the earlier view
        // comes back.
        set.ApplyFilter(filter); // the filter object was not changed: back to its view
        QCOMPARE(Shown(set), (QList<int>{0, 1, 3, 5, 6}));
    }
    void clearFilter() {
        TKeywordFilter filter;
        filter.UseCount = true;
        filter.CountFrom = 1;
        filter.CountTo = 2;
        filter.ContainCascade = {"a", "b"};
        filter.ContainAll.Add("a");
        filter.ContainSome.Add("b");
        filter.ContainNone.Add("c");
        filter.ContainPart.Add("d");
        // ClearFilter sets both count bounds to -1 and also empties ContainCascade.
        filter.ClearFilter();
        QVERIFY(filter.IsFilterEmpty());
        QCOMPARE(filter.CountFrom, -1);
        QCOMPARE(filter.CountTo, -1);
        QVERIFY(filter.ContainCascade.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestKeywordFilter)
#include "tst_keywordfilter.moc"
