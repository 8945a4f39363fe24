/*
 * Tests TFileSet. It holds records in load order in an all list and keeps a separate filtered view
 * of the shown ones, numbered from 1, which ArrangeFilter, ClearFilter and Sort rebuild. The tests
 * cover selection counts that see only shown records, lookup of a record by path, the union of
 * keywords, the deletion question asked through a recording UI, sorting, and the parsing of EXIF
 * date text. Fill builds a set from two masks, one for shown records and one for selected ones.
 * initTestCase opens settings in a scratch folder first, because ConfirmDeletion without arguments
 * reads a setting.
 */
#include "catalogue/FileSet.h"
#include "settings/Settings.h"
#include "support/RecordingUI.h"
#include "support/ScratchFolder.h"

#include <QDateTime>
#include <QTest>

#include <ctime>
#include <stdexcept>

namespace {

// A file set of names "f0".."fN-1"; "1" in inFilter shows the record, "1" in selected selects it.
void Fill(TFileSet& set, const QString& inFilter, const QString& selected) {
    // inFilter sets the number of records, so selected must be at least as long. The view is
    // rebuilt at the end so it matches the flags just set.
    for (int i = 0; i < inFilter.size(); ++i) {
        TFileInfo* FI = set.Add(QString("f%1").arg(i));
        FI->InFilter = inFilter[i] == '1';
        FI->Selected = selected[i] == '1';
    }
    set.ArrangeFilter();
}

// Covers the all list, hidden records included, in load order; for example, "01010" means f1 and
// f3 are selected.
QString SelectedMask(const TFileSet& set) {
    QString mask;
    for (TFileInfo* FI : set.FilesAll())
        mask += FI->Selected ? '1' : '0';
    return mask;
}

} // namespace

class TestFileSet : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The settings file goes to a folder of the test's own, never the user's.
        QVERIFY(fScratch.IsValid());
        OpenSettings(fScratch.SettingsFolder());
    }
    // count is SelectedCount, which counts only shown selected records. single is what
    // GetIfSingleSelected returns. For example, with inFilter 11100 and selected 01010, only f1
    // counts, so the count is 1 and f1 is the single one. SelectAll selects the shown records and
    // leaves hidden ones as they were (00001 to 11101). SelectSingle and ClearSelection also clear
    // hidden selections (10011 to 01000 and 00000).
    void selectionCountsShownFilesOnly_data() {
        QTest::addColumn<QString>("inFilter");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("selectedAfter");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("single"); // index in the all list, or -1
        QTest::newRow("hidden selection not counted") << "11100"
                                                      << "00011"
                                                      << ""
                                                      << "00011" << 0 << -1;
        QTest::newRow("one shown, one hidden") << "11100"
                                               << "01010"
                                               << ""
                                               << "01010" << 1 << 1;
        QTest::newRow("two shown") << "11100"
                                   << "11000"
                                   << ""
                                   << "11000" << 2 << -1;
        QTest::newRow("SelectAll keeps hidden") << "11100"
                                                << "00001"
                                                << "all"
                                                << "11101" << 3 << -1;
        QTest::newRow("SelectSingle") << "11100"
                                      << "10011"
                                      << "single1"
                                      << "01000" << 1 << 1;
        QTest::newRow("SelectSingle null") << "11100"
                                           << "10011"
                                           << "single-"
                                           << "00000" << 0 << -1;
        QTest::newRow("ClearSelection") << "11100"
                                        << "10011"
                                        << "clear"
                                        << "00000" << 0 << -1;
    }
    void selectionCountsShownFilesOnly() {
        QFETCH(QString, inFilter);
        QFETCH(QString, selected);
        QFETCH(QString, operation);
        QFETCH(QString, selectedAfter);
        QFETCH(int, count);
        QFETCH(int, single);
        TFileSet set;
        Fill(set, inFilter, selected);
        if (operation == "all")
            set.SelectAll();
        else if (operation == "single1")
            set.SelectSingle(set.GetFilesAll(1));
        else if (operation == "single-")
            set.SelectSingle(nullptr);
        else if (operation == "clear")
            set.ClearSelection();
        QCOMPARE(SelectedMask(set), selectedAfter);
        QCOMPARE(set.SelectedCount(), count);
        QCOMPARE(set.GetIfSingleSelected(), single < 0 ? nullptr : set.GetFilesAll(single));
    }
    // With mask 10110, f0, f2 and f3 are shown and numbered 1 to 3, so filtered index 1 is all
    // index 2. The view changes only when rebuilt, and a new record joins it on the next
    // ArrangeFilter. Indexes outside either list, negative ones included, throw std::out_of_range.
    void viewAndNumbers() {
        TFileSet set;
        Fill(set, "10110", "00000");
        QCOMPARE(set.CountFiltered(), 3);
        QCOMPARE(set.GetFilesFiltered(1), set.GetFilesAll(2));
        for (int i = 0; i < set.CountFiltered(); ++i)
            QCOMPARE(set.GetFilesFiltered(i)->Number, i + 1);
        QCOMPARE(set.GetFilesAll(1)->Number, 0); // never shown, never numbered
        set.GetFilesAll(0)->InFilter = false;
        set.Add("f5"); // the view is stale until rebuilt
        QCOMPARE(set.CountFiltered(), 3);
        set.ArrangeFilter();
        QCOMPARE(set.CountFiltered(), 3);        // f2, f3 and the new f5
        QCOMPARE(set.GetFilesAll(0)->Number, 1); // hidden now: keeps its last number
        QCOMPARE(set.GetFilesAll(5)->Number, 3);
        set.ClearFilter();
        QCOMPARE(set.CountFiltered(), 6);
        QCOMPARE(set.GetFilesAll(5)->Number, 6);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, set.GetFilesAll(6));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, set.GetFilesFiltered(-1));
        set.Clear();
        QCOMPARE(set.CountAll(), 0);
        QCOMPARE(set.CountFiltered(), 0);
    }
    // The record of a path is the first in load order, whatever was added, inserted or removed since.
    void recordOfPath() {
        // Add accepts a second record for a path that already has one, and RecordOf returns the
        // earlier one.
        TFileSet set;
        TFileInfo* a = set.Add("/p/a.jpg");
        TFileInfo* again = set.Add("/p/a.jpg"); // a second record of the same path
        TFileInfo* c = set.Add("/p/c.jpg");
        QCOMPARE(set.RecordOf("/p/a.jpg"), a);
        QCOMPARE(set.RecordOf("/p/x.jpg"), nullptr);
        const std::vector<TFileInfo*> inserted = set.Insert({"/p/c.jpg", "/p/b.jpg"});
        QCOMPARE(set.RecordOf("/p/b.jpg"), inserted[1]);
        QCOMPARE(set.GetFilesAll(4), inserted[0]); // after the loaded one of its path
        QCOMPARE(set.RecordOf("/p/c.jpg"), c);
        // After a and c are removed, lookup falls to the next record of each path, including one
        // made by Insert.
        set.Remove({a, c});
        QCOMPARE(set.RecordOf("/p/a.jpg"), again);
        QCOMPARE(set.RecordOf("/p/c.jpg"), inserted[0]);
        set.Remove({inserted[1]});
        QCOMPARE(set.RecordOf("/p/b.jpg"), nullptr);
        set.Clear();
        QCOMPARE(set.RecordOf("/p/a.jpg"), nullptr);
    }
    // With masks 1101 and 0111, f2 is selected but hidden. ksAll still includes its "Oslo", while
    // ksSelectedOnly uses only f1 and f3. Names are merged without regard to case, keeping the
    // spelling met first in load order ("Paris" from f0 in one list, "paris" from f1 in the
    // other), and are sorted without regard to case.
    void keywordsUnion() {
        TFileSet set;
        Fill(set, "1101", "0111");
        set.GetFilesAll(0)->KeywordList = {"Paris"};
        set.GetFilesAll(1)->KeywordList = {"paris", "Rome"};
        set.GetFilesAll(2)->KeywordList = {"Oslo"}; // selected but hidden
        set.GetFilesAll(3)->KeywordList = {"Bonn", "ROME"};
        QCOMPARE(set.GetKeywordsList(TKeywordSelection::ksAll).ToStringList(),
                 (QStringList{"Bonn", "Oslo", "Paris", "Rome"}));
        QCOMPARE(set.GetKeywordsList(TKeywordSelection::ksSelectedOnly).ToStringList(),
                 (QStringList{"Bonn", "paris", "Rome"}));
    }
    // The question names the keywords and the photos; the policy decides whether it is asked.
    void confirmDeletion_data() {
        // Policy 1 always asks, 2 never asks, and 3 asks only when more than one shown photo is
        // selected; the row with 7 shows that other values act like 3. When the question is asked,
        // the result is the answer; otherwise it is true. At most ten keywords are quoted and the
        // rest are given as a count, for example twelve gives "and 2 more". One photo is "the
        // selected photo", more are "the N selected photos".
        QTest::addColumn<int>("policy");
        QTest::addColumn<QString>("inFilter");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("keywords");
        QTest::addColumn<int>("operation");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("result");
        const int del = int(TKeywordOperation::koDeleteSome);
        const int all = int(TKeywordOperation::koDeleteAll);
        const int rep = int(TKeywordOperation::koReplace);
        QTest::newRow("always, none selected")
            << 1 << "111"
            << "000" << QStringList{} << del << true << "Delete keywords from the selected photos?" << true;
        QTest::newRow("always, one, No") << 1 << "111"
                                         << "010" << QStringList{"sea"} << del << false
                                         << "Delete \"sea\" from the selected photo?" << false;
        QTest::newRow("always, three")
            << 1 << "111"
            << "111" << QStringList{"sea", "sky", "surf"} << del << true
            << "Delete \"sea\", \"sky\" and \"surf\" from the 3 selected photos?" << true;
        QTest::newRow("always, a long list ends with a count")
            << 1 << "1"
            << "1" << QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"} << del << true
            << "Delete \"a\", \"b\", \"c\", \"d\", \"e\", \"f\", \"g\", \"h\", \"i\", \"j\" and 2 more from "
               "the selected photo?"
            << true;
        QTest::newRow("never") << 2 << "111"
                               << "111" << QStringList{"sea"} << del << false << "" << true;
        QTest::newRow("if many, one") << 3 << "111"
                                      << "100" << QStringList{"sea"} << del << false << "" << true;
        QTest::newRow("if many, two, No") << 3 << "111"
                                          << "110" << QStringList{"sea"} << del << false
                                          << "Delete \"sea\" from the 2 selected photos?" << false;
        // The selection 110 over shown 101 leaves only f0 shown and selected, so policy 3 does not
        // ask.
        QTest::newRow("if many, second hidden") << 3 << "101"
                                                << "110" << QStringList{"sea"} << del << false << "" << true;
        QTest::newRow("other value as if many") << 7 << "111"
                                                << "011" << QStringList{"sea"} << del << true
                                                << "Delete \"sea\" from the 2 selected photos?" << true;
        QTest::newRow("replace, if many, two")
            << 3 << "111"
            << "011" << QStringList{"sea", "Sea"} << rep << false
            << "Replace \"sea\" by \"Sea\" in the 2 selected photos?" << false;
        QTest::newRow("replace, if many, one")
            << 3 << "111"
            << "010" << QStringList{"sea", "Sea"} << rep << false << "" << true;
        // All keywords: those the selected shown photos carry, not those of the others.
        QTest::newRow("delete all names the photos' own")
            << 1 << "1101"
            << "1011" << QStringList{} << all << true
            << "Delete all keywords (\"k0\" and \"k3\") from the 2 selected photos?" << true;
    }
    void confirmDeletion() {
        QFETCH(int, policy);
        QFETCH(QString, inFilter);
        QFETCH(QString, selected);
        QFETCH(QStringList, keywords);
        QFETCH(int, operation);
        QFETCH(bool, answer);
        QFETCH(QString, asked);
        QFETCH(bool, result);
        TRecordingUI ui;
        ui.Answer = answer;
        TFileSet set;
        Fill(set, inFilter, selected);
        // Record i gets the single keyword "k" followed by i; the delete-all question names these.
        for (int i = 0; i < set.CountAll(); ++i)
            set.FilesAll()[std::size_t(i)]->KeywordList = TZpStringList{QStringLiteral("k%1").arg(i)};
        QCOMPARE(set.ConfirmDeletion(policy, keywords, TKeywordOperation(operation)), result);
        // A question appears in ui.Calls as "ask " plus its text; an empty asked column means no
        // call was made.
        QCOMPARE(ui.Calls, asked.isEmpty() ? QStringList{} : QStringList{"ask " + asked});
    }
    void confirmDeletionReadsTheSetting() {
        TRecordingUI ui;
        TFileSet set;
        Fill(set, "11", "11");
        // The scratch settings start fresh, so the default is 3, and two shown selected photos
        // make it ask; the answer false gives false. After the policy is set to 2, the result is
        // true without a second question, so Calls holds only one.
        QCOMPARE(Settings().ConfirmKeywordDel(), 3); // the default: asks for two files
        ui.Answer = false;
        QCOMPARE(set.ConfirmDeletion(), false);
        Settings().SetConfirmKeywordDel(2);
        QCOMPARE(set.ConfirmDeletion(), true);
        QCOMPARE(ui.Calls, QStringList{"ask Delete keywords from the 2 selected photos?"});
    }
    // Every key in both orders over photos of two cameras, one without a date taken (it stands at its
    // file's time on the local clock, two hours ahead of UTC here) and one whose file was not read (last,
    // whatever the order). Ties keep the name order. A hidden photo stays hidden, the selection stays,
    // and clearing the filter afterwards shows every photo in the sorted order.
    void sortKeysAndOrders_data() {
        // In date-taken order, b has no date and stands at 08:30 UTC plus two hours, which is
        // 10:30, between a and d at 10:00 and c at 11:00. e is last in both directions. Ties keep
        // name order even when descending: a before d in "cbadfe" and "adcbfe".
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QString>("order"); // of every photo, by its letter
        const auto row = [](const char* name, TSortKey key, bool descending, const char* order) {
            QTest::newRow(name) << int(key) << descending << QString(order);
        };
        row("name", TSortKey::skName, false, "abcdef");
        row("name, descending", TSortKey::skName, true, "fedcba");
        row("date taken", TSortKey::skDateTaken, false, "fadbce");
        row("date taken, descending", TSortKey::skDateTaken, true, "cbadfe");
        row("modification time", TSortKey::skModified, false, "cdbafe");
        row("modification time, descending", TSortKey::skModified, true, "fabdce");
        row("file size", TSortKey::skSize, false, "fbcade");
        row("file size, descending", TSortKey::skSize, true, "adcbfe");
    }
    void sortKeysAndOrders() {
        QFETCH(int, key);
        QFETCH(bool, descending);
        QFETCH(QString, order);
        // The old TZ is kept so it can be restored, and a null value means it was unset. "<+02>-2"
        // is a POSIX zone named +02 that is two hours east of UTC.
        const QByteArray zone = qEnvironmentVariableIsSet("TZ") ? qgetenv("TZ") : QByteArray();
        qputenv("TZ", "<+02>-2");
        ::tzset();
        struct TPhoto {
            const char* Taken;    // camera clock, empty for none
            const char* Modified; // UTC, empty when the file was not read
            qint64 Size;
        };
        const TPhoto photos[] = {
            {"2024:06:01 10:00:00", "2024-06-02T00:00:00", 300}, // a
            {"", "2024-06-01T08:30:00", 100},                    // b: 10:30 on the local clock
            {"2024:06:01 11:00:00", "2024-06-01T06:00:00", 200}, // c
            {"2024:06:01 10:00:00", "2024-06-01T07:00:00", 300}, // d: a's date and size
            {"", "", -1},                                        // e: not read
            {"2024:05:31 23:00:00", "2024-06-03T00:00:00", 50},  // f
        };
        TFileSet set;
        for (int i = 0; i < 6; ++i) {
            const TPhoto& p = photos[i];
            TFileInfo* FI = set.Add(QStringLiteral("/photos/%1.jpg").arg(QChar('a' + i)));
            FI->DateTaken = ParseExifDateTime(QString::fromLatin1(p.Taken));
            if (p.Size >= 0) {
                const qint64 utc = QDateTime::fromString(QString::fromLatin1(p.Modified) + u'Z', Qt::ISODate)
                                       .toSecsSinceEpoch();
                // The UTC seconds are scaled by 1'000'000'000 with 400 added, so they sit below a
                // whole second in that field.
                FI->Version = {1, std::uint64_t(i + 1), p.Size, utc * 1'000'000'000 + 400, 0, 1};
            } else {
                // e has no Version and is marked as not read, which sends it to the end in every
                // order.
                FI->KeywordsRead = false;
            }
            FI->InFilter = i != 2;           // c hidden
            FI->Selected = i == 1 || i == 4; // b and e
        }
        set.ArrangeFilter();
        set.Sort(TSortKey(key), descending ? TSortOrder::soDescending : TSortOrder::soAscending);
        // TZ is restored straight after Sort and before any QCOMPARE, because a failing QCOMPARE
        // returns from the function and would leave the zone changed.
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        ::tzset();
        QCOMPARE(set.SortKey(), TSortKey(key));
        const auto letters = [&set] {
            QString out;
            for (const TFileInfo* FI : set.FilesFiltered())
                out += FI->JpgFullName.at(8);
            return out;
        };
        // c is hidden, so the view holds the sorted order without it; after ClearFilter all six
        // appear in that same order.
        QCOMPARE(letters(), QString(order).remove(QLatin1Char('c')));
        for (int i = 0; i < set.CountFiltered(); ++i)
            QCOMPARE(set.GetFilesFiltered(i)->Number, i + 1);
        // The mask follows the all list, which sorting leaves in load order, so b and e stay
        // selected.
        QCOMPARE(SelectedMask(set), QStringLiteral("010010"));
        QCOMPARE(set.SelectedCount(), 2);
        set.ClearFilter();
        QCOMPARE(letters(), order);
        // The records themselves stay in load order.
        QCOMPARE(set.GetFilesAll(2)->JpgFullName, QStringLiteral("/photos/c.jpg"));
    }
    // What the camera wrote is taken as it is, on its own clock; what is no real date is none.
    void exifDateTimes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown"); // empty: none
        // The time is kept as the camera wrote it: a fraction and a zone are dropped without
        // shifting the hour, and missing seconds or a missing time count as zero.
        QTest::newRow("EXIF form") << "2024:06:01 10:02:03"
                                   << "2024-06-01 10:02:03";
        QTest::newRow("with a fraction and a zone") << "2024:06:01 10:02:03.25+02:00"
                                                    << "2024-06-01 10:02:03";
        QTest::newRow("dashes, no seconds") << "2024-06-01 10:02"
                                            << "2024-06-01 10:02:00";
        QTest::newRow("date alone") << "2024:06:01"
                                    << "2024-06-01 00:00:00";
        QTest::newRow("before 1970") << "1969:12:31 23:59:59"
                                     << "1969-12-31 23:59:59";
        QTest::newRow("leap day") << "2024:02:29 12:00:00"
                                  << "2024-02-29 12:00:00";
        // A zero date, blanks, empty text, a date the calendar lacks, hour 24 or free text each
        // give no value.
        QTest::newRow("clock never set") << "0000:00:00 00:00:00"
                                         << "";
        QTest::newRow("blanks") << "    :  :     :  :  "
                                << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("no such day") << "2023:02:29 12:00:00"
                                     << "";
        QTest::newRow("hour 24") << "2024:06:01 24:00:00"
                                 << "";
        QTest::newRow("text") << "June 1, 2024"
                              << "";
    }
    void exifDateTimes() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const std::optional<std::int64_t> date = ParseExifDateTime(text);
        QCOMPARE(date.has_value(), !shown.isEmpty());
        if (date)
            QCOMPARE(ClockDateTimeText(*date), shown);
    }

private:
    // Lives as long as the test object, so the settings folder opened in initTestCase stays in
    // place for every test.
    TScratchFolder fScratch;
};

QTEST_GUILESS_MAIN(TestFileSet)
#include "tst_fileset.moc"
