// Folder loads without ExifTool: which files become records, in which order, and a load starting over.
#include "catalogue/FileSet.h"
#include "service/FileSetService.h"
#include "settings/Settings.h"
#include "support/FileBytes.h"
#include "support/JobWait.h"
#include "support/RecordingUI.h"
#include "support/ScratchFolder.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QStringList NamesIn(const TFileSet& set, const QString& root) {
    QStringList names;
    for (const TFileInfo* FI : set.FilesAll())
        names << FI->JpgFullName.mid(root.size());
    return names;
}

// Enough photos that their listing is still on its way when the call that starts it returns.
void WriteManyPhotos(const QString& root, int count) {
    for (int i = 0; i < count; ++i)
        WriteAll(root + QStringLiteral("p%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
}

} // namespace

class TestFolderLoad : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The settings file and the loads' thumbnails go to folders of the test's own, never the user's.
        QVERIFY(fScratch.IsValid());
        OpenSettings(fScratch.SettingsFolder());
    }
    void loadSortsRecords() {
        QTemporaryDir tmp;
        const QString root = tmp.path() + "/";
        // Sorted by the collation of the whole path: letter case ignored, é beside e, a subfolder's
        // files among the others; names equal but for case in code-point order.
        const QStringList expected{"A.jpg", "a.JPG",     "A/c.jpg", "b.jpg", "é.jpg",
                                   "f.jpg", "sub/x.jpg", "x.jpeg",  "Z.jpg"};
        for (const QString& name : expected + QStringList{"note.txt", ".hidden/y.jpg", "x.jpeg.txt"})
            WriteAll(root + name);

        TRecordingUI ui;
        TFileSetService service{QString()}; // no ExifTool: keywords are not read here
        TFileSet& set = service.FileSet();
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(root, true, false)));
        QStringList got;
        for (TFileInfo* FI : set.FilesAll())
            got << FI->JpgFullName.mid(root.size());
        QCOMPARE(got, expected);
        QCOMPARE(set.CountFiltered(), expected.size());
        QCOMPARE(set.GetFilesFiltered(7)->Number, 8);

        // The service shows no window of its own: the window shows the job's progress.
        QCOMPARE(ui.Calls, QStringList{});

        // Loading again starts every record over.
        set.SelectAll();
        set.GetFilesAll(0)->InFilter = false;
        set.ArrangeFilter();
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(root, false, false)));
        QCOMPARE(set.CountAll(), 7);
        QCOMPARE(set.CountFiltered(), 7);
        QCOMPARE(set.SelectedCount(), 0);
    }
    void loadEmptyFolder() {
        QTemporaryDir tmp;
        TRecordingUI ui;
        TFileSetService service{QString()}; // no ExifTool: keywords are not read here
        TFileSet& set = service.FileSet();
        set.Add("stale");
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(tmp.path(), true, true)));
        QCOMPARE(set.CountAll(), 0);
        QCOMPARE(set.CountFiltered(), 0);
        QCOMPARE(ui.Calls, QStringList{});
    }

    // The folder is listed off the caller's thread: the call returns with the set empty and the job telling
    // that it lists. A folder opened meanwhile (another one, or the same again) ends the first load as
    // cancelled, and only its own listing reaches the set, shown once.
    void folderOpenedWhileAnotherLists_data() {
        QTest::addColumn<bool>("sameFolder");
        QTest::newRow("another folder") << false;
        QTest::newRow("the same folder") << true;
    }
    void folderOpenedWhileAnotherLists() {
        QFETCH(bool, sameFolder);
        QTemporaryDir firstDir, secondDir;
        const QString first = firstDir.path() + "/";
        const QString second = sameFolder ? first : secondDir.path() + "/";
        WriteManyPhotos(first, 3000);
        if (!sameFolder)
            for (const char* name : {"b.jpg", "a.jpg"})
                WriteAll(second + name);
        const int expected = sameFolder ? 3000 : 2;

        TRecordingUI ui;
        TFileSetService service{QString()}; // no ExifTool: keywords are not read here
        TFileSet& set = service.FileSet();
        int shownTimes = 0;
        int shownCount = -1;
        service.LoadObserver.OnListed = [&] {
            ++shownTimes;
            shownCount = set.CountAll();
        };
        QPointer<TServiceJob> firstLoad = service.LoadJpgFilesFromFolder(first, false, false);
        QCOMPARE(set.CountAll(), 0);
        QVERIFY(service.Listing());
        QCOMPARE(firstLoad->Step(), QStringLiteral("Listing the folder"));
        QCOMPARE(shownTimes, 0);

        QPointer<TServiceJob> secondLoad = service.LoadJpgFilesFromFolder(second, false, false);
        QVERIFY(firstLoad && firstLoad->IsFinished() && firstLoad->WasCancelled());
        QVERIFY(AwaitJob(secondLoad));
        // The first listing's end has come back too, and was dropped.
        QTRY_COMPARE(service.ListingsUnended(), 0);
        QVERIFY(!secondLoad->WasCancelled());
        QCOMPARE(shownTimes, 1);
        QCOMPARE(shownCount, expected);
        QCOMPARE(set.CountAll(), expected);
        QCOMPARE(set.CountFiltered(), expected);
        if (!sameFolder)
            QCOMPARE(NamesIn(set, second), (QStringList{"a.jpg", "b.jpg"}));
        // Opened again: the records shown go (thousands are freed off this thread) and come anew.
        set.GetFilesAll(0)->Selected = true;
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(second, false, false)));
        QCOMPARE(set.CountAll(), expected);
        QCOMPARE(set.SelectedCount(), 0);
        QCOMPARE(ui.Calls, QStringList{});
    }

    // A Cancel while the folder is listed, or as its photos are shown: the photos are shown all the same,
    // and the part cancelled is not started (the thumbnails first, then the keyword read); the load ends
    // as cancelled.
    void cancelWhileListing_data() {
        QTest::addColumn<int>("cancels");
        QTest::addColumn<bool>("whenShown");
        QTest::newRow("none") << 0 << false;
        QTest::newRow("thumbnails") << 1 << false;
        QTest::newRow("thumbnails and keywords") << 2 << false;
        QTest::newRow("thumbnails, as the photos are shown") << 1 << true;
        QTest::newRow("thumbnails and keywords, as the photos are shown") << 2 << true;
    }
    void cancelWhileListing() {
        QFETCH(int, cancels);
        QFETCH(bool, whenShown);
        QTemporaryDir tmp;
        const QString root = tmp.path() + "/";
        const QByteArray photo = FixtureBytes(QStringLiteral("exiftool/charset.jpg")); // Paris, été
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            WriteAll(root + name, photo);

        TRecordingUI ui;
        TFileSetService service{QString()}; // our own reader reads these without ExifTool
        TFileSet& set = service.FileSet();
        QPointer<TServiceJob> load;
        const auto cancel = [&] {
            for (int i = 0; i < cancels; ++i)
                load->Cancel();
        };
        if (whenShown)
            service.LoadObserver.OnListed = cancel;
        load = service.LoadJpgFilesFromFolder(root, false, false);
        QVERIFY(service.Listing());
        if (!whenShown)
            cancel();
        QVERIFY(AwaitJob(load));
        QCOMPARE(load->WasCancelled(), cancels > 0);
        QCOMPARE(service.LastLoadCancelled(), cancels > 0);
        QVERIFY(service.LoadKeywordsDone() && service.LoadThumbsDone());
        QCOMPARE(NamesIn(set, root), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
        QCOMPARE(set.CountFiltered(), 3);
        for (const TFileInfo* FI : set.FilesAll()) {
            QCOMPARE(FI->ThumbReady.load(), cancels == 0);
            QCOMPARE(FI->BmpThumbFullName.isEmpty(), cancels > 0);
            QCOMPARE(FI->ThumbFault, QString());
            QCOMPARE(FI->KeywordsRead, cancels < 2);
            QCOMPARE(FI->FileKeywords, cancels < 2 ? (QStringList{"Paris", "été"}) : QStringList());
        }
    }

    // The service ends while its listing still runs (or its records are still being added): the
    // listing's thread is stopped and joined, and its end never reaches the freed service.
    void serviceGoneWhileListing_data() {
        QTest::addColumn<bool>("whileAdding");
        QTest::newRow("listing") << false;
        QTest::newRow("adding the records") << true;
    }
    void serviceGoneWhileListing() {
        QFETCH(bool, whileAdding);
        QTemporaryDir tmp;
        const QString root = tmp.path() + "/";
        // Twenty thousand records take more than one slice to add.
        WriteManyPhotos(root, whileAdding ? 20000 : 3000);
        TRecordingUI ui;
        auto service = std::make_unique<TFileSetService>(QString());
        bool shown = false;
        service->LoadObserver.OnListed = [&] { shown = true; };
        QPointer<TServiceJob> load = service->LoadJpgFilesFromFolder(root, true, false);
        if (whileAdding) {
            // Turn by turn until the listing's first slice of records is in.
            while (service->FileSet().CountAll() == 0 && !shown)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QVERIFY2(service->Listing() && !shown, "the records were all added in one turn");
        }
        service.reset();
        QVERIFY(!load); // the job went with the service
        QCoreApplication::processEvents();
        QVERIFY(!shown);
    }

private:
    TScratchFolder fScratch;
};

QTEST_GUILESS_MAIN(TestFolderLoad)
#include "tst_folderload.moc"
