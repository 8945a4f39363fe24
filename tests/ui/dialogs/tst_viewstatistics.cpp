/*
 * Qt Test checks of the TfmViewStatistics dialog: the totals list, the keyword ranking, the list
 * of keywords per file, the copied text, number grouping, double-click filtering, closing and
 * column widths. Files named "/photos/f<i>.jpg" are put in a TFileSet by Fill, the dialog is built
 * over the set and a TKeywordFilter, and Rows flattens each tree view into "a|b|c" strings for
 * comparison. init makes a fresh TUiTestEnvironment per test and sets US English as the default
 * locale, so decimal points are predictable unless a test sets another locale. cleanup destroys
 * the environment.
 */
#include "ui/UiTestSupport.h"

#include "catalogue/FileSet.h"
#include "catalogue/KeywordFilter.h"
#include "ui/dialogs/ViewStatistics.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

// Rows of a list view, cells joined by "|".
QStringList Rows(const QTreeWidget* view) {
    // Only top-level items are read, one string per row with every column included.
    QStringList rows;
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < view->columnCount(); ++c)
            cells << view->topLevelItem(i)->text(c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// File i gets the keyword list files[i], so an empty list gives an untagged file.
void Fill(TFileSet& set, const QList<QStringList>& files) {
    for (int i = 0; i < files.size(); ++i)
        set.Add(QStringLiteral("/photos/f%1.jpg").arg(i))->KeywordList = TZpStringList(files[i]);
    // ClearFilter runs after all files are added, before any dialog or test reads the set.
    set.ClearFilter();
}

QStringList ShownFiles(const TFileSet& set) {
    QStringList shown;
    // Paths come in FilesFiltered order, which the "shown" columns compare against directly.
    for (const TFileInfo* FI : set.FilesFiltered())
        shown << FI->JpgFullName;
    return shown;
}

} // namespace

class TestViewStatistics : public QObject {
    Q_OBJECT
private slots:
    void init() {
        fEnv = std::make_unique<TUiTestEnvironment>();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void cleanup() { fEnv.reset(); }

    // Example: {sea, boat}, {Sea}, {} give 3 files and 3 keywords. "sea" and "Sea" count as one
    // keyword, listed as "sea", so there are 2 unique keywords and 3 / 3 = 1.0 keywords per file.
    // The second list counts one file each with 2, 1 and 0 keywords.
    void threeFilesAndTheirCopiedText() {
        TFileSet set;
        Fill(set, {{"sea", "boat"}, {"Sea"}, {}});
        TKeywordFilter filter;
        TfmViewStatistics window(set, QStringLiteral("/photos/"), filter);
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("Statistics /photos/"));
        QCOMPARE(Rows(window.LVHead),
                 (QStringList{"Files|3", "Keywords|3", "Unique keywords|2", "Keywords per file|1.0"}));
        QCOMPARE(Rows(window.LV), (QStringList{"1|sea|2", "2|boat|1"}));
        QCOMPARE(Rows(window.LV2), (QStringList{"1|2|1", "2|1|1", "3|0|1"}));
        QCOMPARE(window.PageControl->currentWidget(), window.TabSheet1);

        // The clipboard is cleared first so the comparison sees only what btCopy wrote: CRLF
        // lines, comma-separated cells, the title, then Totals and Details sections.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(window.btCopy, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Statistics /photos/\r\n\r\n"
                                                                      "Totals\r\n\r\n"
                                                                      "Files,3\r\n"
                                                                      "Keywords,3\r\n"
                                                                      "Unique keywords,2\r\n"
                                                                      "Keywords per file,1.0\r\n"
                                                                      "\r\nDetails\r\n\r\n"
                                                                      "Keywords\r\n"
                                                                      "#,Keyword,Used Count\r\n"
                                                                      "1,sea,2\r\n"
                                                                      "2,boat,1\r\n"
                                                                      "\r\nFiles\r\n"
                                                                      "#,Keywords in file,File Count\r\n"
                                                                      "1,2,1\r\n"
                                                                      "2,1,1\r\n"
                                                                      "3,0,1\r\n"));
        // Copying leaves the dialog open and the filter unmarked.
        QVERIFY(window.isVisible());
        QVERIFY(!window.FilterChanged);
    }

    void emptyFolder_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("average");
        QTest::newRow("decimal point") << QLocale(QLocale::English, QLocale::UnitedStates) << "0.0";
        // With no files the average is 0 / 0, yet it is shown as zero with one decimal in the
        // locale's separator.
        QTest::newRow("decimal comma") << QLocale(QLocale::German, QLocale::Germany) << "0,0";
    }
    void emptyFolder() {
        QFETCH(QLocale, locale);
        QFETCH(QString, average);
        QLocale::setDefault(locale);
        TFileSet set;
        TKeywordFilter filter;
        TfmViewStatistics window(set, QString(), filter);
        QCOMPARE(Rows(window.LVHead),
                 (QStringList{"Files|0", "Keywords|0", "Unique keywords|0", "Keywords per file|" + average}));
        QVERIFY(Rows(window.LV).isEmpty());
        QVERIFY(Rows(window.LV2).isEmpty());
        QVERIFY(window.StatisticsText().contains("Keywords per file," + average + "\r\n"));
    }

    void numbersAreGroupedWithBlanks() {
        // 12,345 files: 1,234 carry sea, the first 1,000 of them one more keyword of their own.
        TFileSet set;
        // Totals: 1,234 + 1,000 = 2,234 keywords, 1,001 unique, and 2,234 / 12,345 ≈ 0.18, shown
        // as 0.2.
        for (int i = 0; i < 12345; ++i) {
            TFileInfo* FI = set.Add(QStringLiteral("/photos/f%1.jpg").arg(i));
            if (i < 1234)
                FI->KeywordList.Add(QStringLiteral("sea"));
            if (i < 1000)
                FI->KeywordList.Add(QStringLiteral("k%1").arg(i, 4, 10, QLatin1Char('0')));
        }
        TKeywordFilter filter;
        TfmViewStatistics window(set, QStringLiteral("/big/"), filter);
        // Thousands are grouped with a blank even under the US English default, both in the lists
        // and in StatisticsText.
        QCOMPARE(Rows(window.LVHead), (QStringList{"Files|12 345", "Keywords|2 234", "Unique keywords|1 001",
                                                   "Keywords per file|0.2"}));
        const QStringList keywordRows = Rows(window.LV);
        QCOMPARE(keywordRows.size(), 1001);
        QCOMPARE(keywordRows.first(), QStringLiteral("1|sea|1 234"));
        // The 1,000 keywords used once each follow "sea", so the last rank is 1,001 and the last
        // keyword is k0999.
        QCOMPARE(keywordRows.last(), QStringLiteral("1 001|k0999|1"));
        // 1,000 files have two keywords, 1,234 − 1,000 = 234 have one, and 12,345 − 1,234 = 11,111
        // have none.
        QCOMPARE(Rows(window.LV2), (QStringList{"1|2|1 000", "2|1|234", "3|0|11 111"}));
        const QString text = window.StatisticsText();
        QVERIFY(text.contains("\r\nFiles,12 345\r\n"));
        QVERIFY(text.contains("\r\n1 001,k0999,1\r\n"));
    }

    void doubleClickSetsTheFilter_data() {
        QTest::addColumn<bool>("filesTab");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("all");
        QTest::addColumn<bool>("useCount");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("shown");
        // "boat" and "sea" are both used twice here, and row 0 is "boat", so ties are ordered by
        // name. Choosing it yields ContainAll {boat} with no count, matching f0 and f3.
        QTest::newRow("keyword row") << false << 0 << QStringList{"boat"} << false << -1
                                     << QStringList{"/photos/f0.jpg", "/photos/f3.jpg"};
        // The second list runs from most keywords to none: row 0 is 2 keywords (f0, f3), row 2 is
        // 0 keywords (f2 only).
        QTest::newRow("files row with 0 keywords: untagged files")
            << true << 2 << QStringList{} << true << 0 << QStringList{"/photos/f2.jpg"};
        QTest::newRow("files row with 2 keywords")
            << true << 0 << QStringList{} << true << 2 << QStringList{"/photos/f0.jpg", "/photos/f3.jpg"};
    }
    void doubleClickSetsTheFilter() {
        QFETCH(bool, filesTab);
        QFETCH(int, row);
        QFETCH(int, count);
        TFileSet set;
        Fill(set, {{"sea", "boat"}, {"Sea"}, {}, {"boat", "sky"}});
        TKeywordFilter filter;
        // These preset parts must all be cleared by the double-click, so the new filter alone
        // decides what is shown.
        filter.ContainNone = {"sea"};
        filter.ContainPart = {"x"};
        filter.ContainCascade = {"sky"};
        TfmViewStatistics window(set, QStringLiteral("/photos/"), filter);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTreeWidget* view = filesTab ? window.LV2 : window.LV;
        window.PageControl->setCurrentWidget(filesTab ? window.TabSheet2 : window.TabSheet1);
        const QRect rect = view->visualItemRect(view->topLevelItem(row));
        // What a double-click delivers: press, release, double-click, release.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, rect.center());

        // A double-click on a row marks the filter changed and hides the dialog.
        QVERIFY(window.FilterChanged);
        QVERIFY(!window.isVisible());
        QTEST(filter.ContainAll.ToStringList(), "all");
        QTEST(filter.UseCount, "useCount");
        QCOMPARE(filter.CountFrom, count);
        QCOMPARE(filter.CountTo, count);
        QVERIFY(filter.ContainNone.IsEmpty() && filter.ContainPart.IsEmpty() &&
                filter.ContainCascade.isEmpty());
        // The filter is applied to the set to check which files it actually selects.
        set.ApplyFilter(filter);
        QTEST(ShownFiles(set), "shown");
    }

    void closingLeavesTheFilter_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }
    void closingLeavesTheFilter() {
        QFETCH(int, key);
        TFileSet set;
        Fill(set, {{"sea"}});
        TKeywordFilter filter;
        filter.ContainSome = {"sky"};
        // The zero-delay timer runs inside the modal loop that ExecuteViewStatistics starts, which
        // is why the dialog is found as the active modal widget.
        QTimer::singleShot(0, [key] {
            auto* window = qobject_cast<TfmViewStatistics*>(QApplication::activeModalWidget());
            QVERIFY(window);
            // A double-click with no row selected does nothing.
            window->LV->clearSelection();
            window->LVDblClick();
            window->LV2DblClick();
            QVERIFY(window->isVisible());
            QTest::keyClick(window->LV, Qt::Key(key));
            QVERIFY(!window->isVisible());
        });
        // Closing by Enter or Esc returns false and leaves every filter field as it was; CountFrom
        // stays -1, the value it has when no count is chosen.
        QVERIFY(!ExecuteViewStatistics(set, QStringLiteral("/photos/"), filter));
        QCOMPARE(filter.ContainSome.ToStringList(), QStringList{"sky"});
        QCOMPARE(filter.CountFrom, -1);
    }

    void columnWidthsFollowTheWindow() {
        TFileSet set;
        Fill(set, {{"sea"}});
        TKeywordFilter filter;
        TfmViewStatistics window(set, QString(), filter);
        window.show();
        window.resize(700, 600);
        // At a width of 700 the keyword columns of both lists and the name column of the totals
        // take half, 350 px.
        QCOMPARE(window.LV->columnWidth(1), 350);
        QCOMPARE(window.LV2->columnWidth(1), 350);
        QCOMPARE(window.LVHead->columnWidth(0), 350);
        const int count = window.LV->columnWidth(2);
        QVERIFY(count > window.LV->columnWidth(0));
        // The count column is wider than the rank column and fits a ten-digit count with grouping.
        QVERIFY(count >= window.LV->fontMetrics().horizontalAdvance(QStringLiteral("9,999,999,999")));
    }

private:
    // Created in init and destroyed in cleanup, so each test function gets its own environment.
    std::unique_ptr<TUiTestEnvironment> fEnv;
};

QTEST_MAIN(TestViewStatistics)
#include "tst_viewstatistics.moc"
