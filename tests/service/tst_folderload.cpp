// Folder loads without ExifTool: which files become records, in which order, and a load starting over.
#include "catalogue/FileSet.h"
#include "service/FileSetService.h"
#include "settings/Settings.h"
#include "support/FileBytes.h"
#include "support/JobWait.h"
#include "support/RecordingUI.h"
#include "support/ScratchFolder.h"

#include <QTemporaryDir>
#include <QTest>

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

private:
    TScratchFolder fScratch;
};

QTEST_GUILESS_MAIN(TestFolderLoad)
#include "tst_folderload.moc"
