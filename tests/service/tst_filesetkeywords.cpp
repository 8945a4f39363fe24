/*
 * Drives TFileSetService against copies of photos in a test folder set up with ExifTool, and
 * checks what lands in each TFileInfo record. It checks keywords, rotation angle and the
 * missing-encode flag, a folder load, thumbnails that survive the service's own keyword writes,
 * and how a missing ExifTool is reported. Each test builds its own TExifToolTestEnv, a
 * TRecordingUI that collects messages and a service. It then starts a job and blocks on it with
 * AwaitJob before reading the records back by index.
 */
#include "catalogue/FileSet.h"
#include "exiftool/ExifToolRunner.h"
#include "exiftool/ExifToolTestEnv.h"
#include "exiftool/WriteKeywords.h"
#include "service/FileSetService.h"
#include "support/ChildProcess.h"
#include "support/JobWait.h"
#include "support/RecordingUI.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTest>

// Reading the files' keywords, orientation and character-set flag into the records of a file set.
class TestFileSetKeywords : public QObject {
    Q_OBJECT
private slots:
    void populateKeywords() {
        TExifToolTestEnv env;
        QVERIFY(env.HasExifTool());
        TRecordingUI ui;
        TFileSetService service(env.Program());
        TFileSet& set = service.FileSet();
        // The fifth copy gets a name with accented and CJK characters, so paths must pass through
        // to ExifTool and back intact.
        const QStringList paths{env.Copy("orient1.jpg", "o1.jpg"),
                                env.Copy("orient3.jpg", "o3.jpg"),
                                env.Copy("orient6.jpg", "o6.jpg"),
                                env.Copy("orient8.jpg", "o8.jpg"),
                                env.Copy("charset.jpg", QStringLiteral("Café 日本.jpg")),
                                env.Copy("nocharset.jpg", "b.jpg")};
        for (const QString& p : paths)
            set.Add(p);
        TFileInfo* twin = set.Add(paths[5]); // a second record of the same path
        // The name differs from the copied b.jpg only by case, so it is taken as missing only
        // where file names are case-sensitive.
        TFileInfo* missing = set.Add(env.Photos() + QStringLiteral("B.jpg")); // no such file
        missing->KeywordList.Add(QStringLiteral("kept"));
        missing->RotateAngle = TRotateAngle::rotAngle90;
        QVERIFY(AwaitJob(service.PopulateKeywords()));

        // Expected angles in the order the files were added; charset.jpg and nocharset.jpg carry
        // none.
        const TRotateAngle expected[] = {TRotateAngle::rotNone,    TRotateAngle::rotAngle180,
                                         TRotateAngle::rotAngle90, TRotateAngle::rotAngle270,
                                         TRotateAngle::rotNone,    TRotateAngle::rotNone};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(set.GetFilesAll(i)->RotateAngle, expected[i]);
        QCOMPARE(set.GetFilesAll(4)->KeywordList.ToStringList(),
                 (QStringList{QStringLiteral("été"), "Paris"}));
        QVERIFY(!set.GetFilesAll(4)->IsEncodeFlagMissing);
        QCOMPARE(set.GetFilesAll(5)->KeywordList.ToStringList(), (QStringList{"Alpha", "Beta"}));
        // Only charset.jpg has its flag cleared; nocharset.jpg and orient1.jpg are marked as
        // missing it.
        QVERIFY(set.GetFilesAll(5)->IsEncodeFlagMissing && set.GetFilesAll(0)->IsEncodeFlagMissing);
        QVERIFY(twin->KeywordList.IsEmpty()); // the first record with the path takes the row
        // A record whose file cannot be read keeps the keywords and angle it already had rather
        // than being cleared.
        QCOMPARE(missing->KeywordList.ToStringList(), QStringList{"kept"});
        QCOMPARE(missing->RotateAngle, TRotateAngle::rotAngle90);
        // All eight records, twin and missing file included, are served by one ExifTool run.
        QCOMPARE(env.Runs().size(), 1);
    }

    void loadFolder() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString a = env.Copy("nocharset.jpg", "a.jpg");
        const QString b = env.Copy("orient6.jpg", "b.JPG");
        TFileSetService service(env.Program());
        TFileSet& set = service.FileSet();
        // The upper-case b.JPG is loaded too, and the records come back in name order, a.jpg
        // first.
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        QCOMPARE(set.CountFiltered(), 2);
        QCOMPARE(set.GetFilesAll(0)->JpgFullName, a);
        QCOMPARE(set.GetFilesAll(0)->KeywordList.ToStringList(), (QStringList{"Alpha", "Beta"}));
        QCOMPARE(set.GetFilesAll(1)->RotateAngle, TRotateAngle::rotAngle90);
    }

    // A photo we wrote keywords into keeps its thumbnail at the next load (its pixels are as they were);
    // one another program changed since gets a new one.
    void ownWritesKeepThumbnails() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString ours = env.Copy("nocharset.jpg", "a.jpg");
        const QString theirs = env.Copy("nocharset.jpg", "b.jpg");
        TFileSetService service(env.Program());
        TFileSet& set = service.FileSet();
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        QCOMPARE(set.CountAll(), 2);
        const QString bmpOurs = set.GetFilesAll(0)->BmpThumbFullName;
        const QString bmpTheirs = set.GetFilesAll(1)->BmpThumbFullName;
        QVERIFY(QFileInfo::exists(bmpOurs) && QFileInfo::exists(bmpTheirs));
        const QDateTime oursBefore = QFileInfo(bmpOurs).lastModified();
        const QDateTime theirsBefore = QFileInfo(bmpTheirs).lastModified();

        set.SelectSingle(set.GetFilesAll(0));
        QVERIFY(AwaitJob(
            service.ChangeKeywordsInFiles({"New"}, TKeywordOperation::koAddAppend, {false, 2, env.Args()})));
        // Waits for the write to finish, then lets queued events run before the file's keywords
        // are read back.
        QVERIFY(AwaitExifToolIdle());
        QCoreApplication::processEvents();
        QVERIFY(env.KeywordsOf(ours).contains("New"));
        // Puts time between the first load and the outside write, so a thumbnail remade for b.jpg
        // gets a later modification time than theirsBefore.
        QTest::qWait(20);
        TChildProcess other;
        other.start(FindExifTool(), {"-overwrite_original", "-keywords+=Other", theirs});
        QVERIFY(other.waitForFinished(30000) && other.exitCode() == 0);

        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        // The record keeps the same thumbnail file, untouched, after the service's own write.
        QCOMPARE(set.GetFilesAll(0)->BmpThumbFullName, bmpOurs);
        QCOMPARE(QFileInfo(bmpOurs).lastModified(), oursBefore);
        QVERIFY(QFileInfo(bmpTheirs).lastModified() > theirsBefore);
        QVERIFY2(ui.Messages.isEmpty(), qPrintable(ui.Messages.join('\n')));
    }

    void exifToolMissing() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        TFileSetService service(env.Missing());
        service.SetOwnReader(false); // a file our reader vouches for needs no ExifTool
        TFileInfo* FI = service.FileSet().Add(env.Copy("orient6.jpg", "a.jpg"));
        QVERIFY(AwaitJob(service.PopulateKeywords()));
        // With ExifTool absent, this one message is the only report, and the record below keeps
        // its empty keywords and unrotated angle.
        QCOMPARE(ui.Messages, QStringList{QStringLiteral("Execute ExifTool failed.")});
        QVERIFY(FI->KeywordList.IsEmpty());
        QCOMPARE(FI->RotateAngle, TRotateAngle::rotNone);
        // No argument file may be left behind by the failed run.
        QVERIFY(env.LeftInArgs().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFileSetKeywords)
#include "tst_filesetkeywords.moc"
