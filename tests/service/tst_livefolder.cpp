// The open folder follows the disk: photos another program copies in, removes, renames or changes reach
// the set without a reopen, and our own writes are not taken for another program's.
#include "catalogue/FileSet.h"
#include "exiftool/ExifToolTestEnv.h"
#include "exiftool/FileAccess.h"
#include "service/FileSetService.h"
#include "support/ChildProcess.h"
#include "support/JobWait.h"
#include "support/RecordingUI.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Changes are applied a quarter of a second after they are seen; a loaded machine running the tests side
// by side may take longer than the 2 s a user waits at most (the benchmark times it on a quiet one).
constexpr int kNoticeMs = 5000;
constexpr int kReadMs = 60'000;

TFileInfo* RecordOf(const TFileSet& set, const QString& path) {
    for (TFileInfo* FI : set.FilesAll())
        if (FI->JpgFullName == path)
            return FI;
    return nullptr;
}

QStringList Names(const TFileSet& set, const QString& root) {
    QStringList names;
    for (const TFileInfo* FI : set.FilesAll())
        names << FI->JpgFullName.mid(root.size());
    return names;
}

// Another program changes the keywords of a photo.
void SetKeywordsElsewhere(const QString& path, const QString& keyword) {
    TChildProcess p;
    p.start(FindExifTool(),
            {"-q", "-overwrite_original", "-IPTC:Keywords=" + keyword, "-XMP-dc:Subject=" + keyword, path});
    QVERIFY(p.waitForFinished(30000));
}

} // namespace

class TestLiveFolder : public QObject {
    Q_OBJECT
private slots:
    void photosComeGoAndMove() {
        TExifToolTestEnv env;
        QVERIFY(env.HasExifTool());
        TRecordingUI ui;
        const QString root = env.Photos();
        env.Copy("single-keyword.jpg", "b.jpg");
        TFileSetService service{env.Program()};
        TFileSet& set = service.FileSet();
        std::vector<TFolderUpdate> updates;
        service.LoadObserver.FolderChanged = [&](const TFolderUpdate& u) { updates.push_back(u); };
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(root, true, false)));
        QCOMPARE(Names(set, root), QStringList{"b.jpg"});
        const QStringList keywords = RecordOf(set, root + "b.jpg")->KeywordList.ToStringList();
        QVERIFY(!keywords.isEmpty());

        // A copy still being written is not listed until it is whole; then it is listed at its place in
        // the name order, read and pictured.
        const QByteArray photo = ReadAll(QStringLiteral(ZEPHLO_TEST_DATA "/exiftool/single-keyword.jpg"));
        {
            QFile copy(root + "a.jpg");
            QVERIFY(copy.open(QIODevice::WriteOnly));
            copy.write(photo.left(100));
            copy.flush();
            QTest::qWait(600);
            QCOMPARE(set.CountAll(), 1);
            copy.write(photo.mid(100));
        }
        QVERIFY(QTest::qWaitFor([&] { return set.CountAll() == 2; }, kNoticeMs));
        QCOMPARE(Names(set, root), (QStringList{"a.jpg", "b.jpg"}));
        QCOMPARE(set.CountFiltered(), 2);
        QCOMPARE(updates.size(), std::size_t(1));
        QVERIFY(AwaitJob(updates.back().Job, kReadMs));
        TFileInfo* a = RecordOf(set, root + "a.jpg");
        QVERIFY(a->KeywordsRead);
        QCOMPARE(a->KeywordList.ToStringList(), keywords);
        QVERIFY(a->ThumbReady.load());
        QVERIFY(!a->BmpThumbFullName.isEmpty() && QFile::exists(a->BmpThumbFullName));

        // A subfolder made and filled while the folder is open; a photo renamed; a photo removed.
        QVERIFY(QDir(root).mkdir("sub"));
        QVERIFY(QFile::copy(root + "b.jpg", root + "sub/c.jpg"));
        QVERIFY(QFile::rename(root + "a.jpg", root + "d.jpg"));
        QVERIFY(QFile::remove(root + "b.jpg"));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return Names(set, root) == QStringList{"d.jpg", "sub/c.jpg"};
            },
            kNoticeMs));
        QVERIFY(AwaitJob(updates.back().Job, kReadMs));
        QCOMPARE(RecordOf(set, root + "sub/c.jpg")->KeywordList.ToStringList(), keywords);
        QCOMPARE(RecordOf(set, root + "d.jpg")->KeywordList.ToStringList(), keywords);
        QCOMPARE(set.CountFiltered(), 2);
        QCOMPARE(ui.Calls, QStringList{});
    }

    void changedFilesReadAgainOursNot() {
        TExifToolTestEnv env;
        QVERIFY(env.HasExifTool());
        TRecordingUI ui;
        const QString root = env.Photos();
        const QString a = env.Copy("single-keyword.jpg", "a.jpg");
        const QString b = env.Copy("single-keyword.jpg", "b.jpg");
        TFileSetService service{env.Program()};
        TFileSet& set = service.FileSet();
        std::vector<TFolderUpdate> updates;
        service.LoadObserver.FolderChanged = [&](const TFolderUpdate& u) { updates.push_back(u); };
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(root, false, false)));

        // Another program's change is read again.
        SetKeywordsElsewhere(a, "Harbour");
        QVERIFY(QTest::qWaitFor([&] { return !updates.empty(); }, kNoticeMs));
        QCOMPARE(updates.back().Changed, std::vector<TFileInfo*>{RecordOf(set, a)});
        QVERIFY(AwaitJob(updates.back().Job, kReadMs));
        QCOMPARE(RecordOf(set, a)->KeywordList.ToStringList(), QStringList{"Harbour"});
        QVERIFY(RecordOf(set, a)->Version == FileVersionOf(a));

        // Our own write is not: the record knows what it wrote.
        updates.clear();
        set.SelectSingle(RecordOf(set, b));
        QVERIFY(Ran(service.ChangeKeywordsInSelectedFiles({"Quay"}, TKeywordOperation::koAddAppend)));
        QVERIFY(AwaitIdle(service));
        service.ApplyWriteFixes();
        QTest::qWait(1000);
        QVERIFY(!service.FolderChangesWaiting());
        QVERIFY(updates.empty());
        QVERIFY(RecordOf(set, b)->KeywordList.ToStringList().contains("Quay"));
        QCOMPARE(ui.Calls, QStringList{});
    }

    void photoRemovedWhileAChangeWaits() {
        // A change holds the records it was given for until it has been written: a photo removed
        // meanwhile leaves the set only after that, and stays removed.
        TExifToolTestEnv env;
        QVERIFY(env.HasExifTool());
        TRecordingUI ui;
        const QString root = env.Photos();
        const QString a = env.Copy("single-keyword.jpg", "a.jpg");
        const QString b = env.Copy("single-keyword.jpg", "b.jpg");
        TFileSetService service{env.Program()};
        TFileSet& set = service.FileSet();
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(root, false, false)));
        set.SelectAll();
        env.SlowDownNextRun(1.5);
        TServiceJob* write = service.ChangeKeywordsInSelectedFiles({"Quay"}, TKeywordOperation::koAddAppend);
        QVERIFY(write);
        // Removed once the run has taken its backups: the failed write does not bring it back.
        const auto backups = [&] {
            return QDir(root).entryList({".b.jpg.zephlo-backup-*"}, QDir::Files | QDir::Hidden);
        };
        QVERIFY(QTest::qWaitFor([&] { return !backups().isEmpty(); }, kReadMs));
        QVERIFY(QFile::remove(b));
        QTest::qWait(700);
        QCOMPARE(set.CountAll(), 2);
        QVERIFY(AwaitJob(write, kReadMs));
        QVERIFY(AwaitIdle(service));
        service.ApplyWriteFixes();
        QVERIFY(QTest::qWaitFor([&] { return set.CountAll() == 1; }, kReadMs));
        QCOMPARE(set.GetFilesAll(0)->JpgFullName, a);
        QVERIFY(env.KeywordsOf(a).contains("Quay"));
        QVERIFY(!QFile::exists(b));
        QCOMPARE(backups(), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestLiveFolder)
#include "tst_livefolder.moc"
