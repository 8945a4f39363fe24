#include "catalogue/FileSet.h"
#include "imaging/ZpBitmap.h"
#include "imaging/ZpBmpFile.h"
#include "service/FileSetService.h"
#include "settings/Settings.h"
#include "support/JobWait.h"
#include "support/RecordingUI.h"
#include "support/ScratchFolder.h"
#include "thumbs/ThumbCache.h"
#include "thumbs/ThumbFile.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <set>

#include <sys/stat.h>

namespace {

ino_t Inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QSize BmpSize(const QString& path) {
    TZpBitmap b;
    if (!LoadThumbFile(QFile::encodeName(path).toStdString(), b))
        return {};
    return {b.Width, b.Height};
}

QByteArray FileContent(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The thumbnail phase of a folder load, through the file set and the settings, as the program runs it.
class TestThumbLoad : public QObject {
    Q_OBJECT
    TScratchFolder fHome;
    QString fPhotos;
    TRecordingUI fUI;

private slots:
    void initTestCase() {
        fPhotos = fHome.FilePath("photos") + "/";
        QDir().mkpath(fPhotos + "sub");
        const QString data = QStringLiteral(ZEPHLO_TEST_DATA "/jpeg/");
        QVERIFY(QFile::copy(data + "s420.jpg", fPhotos + "a.jpg"));
        QVERIFY(QFile::copy(data + "s444.jpg", fPhotos + "B.JPG"));
        QVERIFY(QFile::copy(data + "grey.jpg", fPhotos + "sub/a.jpg"));
        QVERIFY(QFile::copy(data + "arithmetic.jpg", fPhotos + "c.jpg")); // not accepted by the decoder
    }

    void loadMakesThenReusesThumbnails() {
        QVERIFY(Settings().FolderThumbs().startsWith(fHome.CacheHome() + "/ZP_CACHE/T200_200/"));
        TFileSetService service{QString()};
        service.SetOwnReader(
            false); // no keyword read comes between the thumbnails // no ExifTool: keywords are not read here
        TFileSet& set = service.FileSet();
        fUI.Calls.clear();
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(fPhotos, true, false)));
        QCOMPARE(set.CountAll(), 4);
        // A short load shows no progress window; the grid shows what it does.
        QVERIFY2(!fUI.Calls.contains("show Creating thumbs..."), qPrintable(fUI.Calls.join('\n')));

        QStringList bitmaps;
        std::vector<ino_t> inodes;
        for (TFileInfo* FI : set.FilesAll()) {
            QVERIFY(FI->BmpThumbFullName.startsWith(Settings().FolderThumbs()));
            const bool decodable = !FI->JpgFullName.endsWith("c.jpg");
            QCOMPARE(QFile::exists(FI->BmpThumbFullName), decodable);
            QCOMPARE(FI->ThumbFault, decodable ? QString() : QString("arithmetic coding"));
            if (decodable)
                QCOMPARE(BmpSize(FI->BmpThumbFullName), QSize(200, 150)); // 100 x 75 enlarged
            bitmaps << FI->BmpThumbFullName;
            inodes.push_back(Inode(FI->BmpThumbFullName));
        }
        // One index per folder of photos (the folder and its subfolder), none per photo.
        const QDir sizeFolder(Settings().FolderThumbs());
        QCOMPARE(sizeFolder.entryList({"*.tix"}, QDir::Files).size(), 2);
        QCOMPARE(sizeFolder.entryList(QDir::Files).size(), 2 + 3);

        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(fPhotos, true, false)));
        for (int i = 0; i < 4; ++i) {
            if (i == 2) // c.jpg has no bitmap, so it is looked for and tried again under a new name
                continue;
            QCOMPARE(set.GetFilesAll(i)->BmpThumbFullName, bitmaps[i]);
            QCOMPARE(Inode(bitmaps[i]), inodes[static_cast<std::size_t>(i)]); // reused, not made again
        }
        // Refresh by the method now chosen: the same names, made anew with other pixels (a new settings
        // file starts with method 3). The file that has no bitmap gets a new name, as every time it is
        // opened.
        const QByteArray byMethod3 = FileContent(bitmaps[0]);
        Settings().SetCreateThumbsMethod(1);
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(fPhotos, true, true)));
        Settings().SetCreateThumbsMethod(3);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(set.GetFilesAll(i)->BmpThumbFullName == bitmaps[i], i != 2); // c.jpg is third
        QCOMPARE(BmpSize(set.GetFilesAll(0)->BmpThumbFullName), QSize(200, 150));
        QVERIFY(FileContent(bitmaps[0]) != byMethod3);
    }

    // The grid gets every photo before any thumbnail is made; the workers take the photos on screen first
    // (again when the user scrolls) and hand each one back as it is done; the load's job tells how far the
    // thumbnails are, and the service shows no window of its own.
    void visibleFirstThenTheRest() {
        const QString folder = fHome.FilePath("eight") + "/";
        QDir().mkpath(folder);
        for (int i = 0; i < 8; ++i)
            QVERIFY(QFile::copy(fPhotos + "a.jpg", folder + QString("p%1.jpg").arg(i)));
        TFileSetService service{QString()};
        service.SetOwnReader(false); // no keyword read comes between the thumbnails
        TFileSet& set = service.FileSet();
        service.SetThumbPause(std::chrono::milliseconds(500));
        int listed = -1;
        std::vector<TFileInfo*> order;
        std::pair<int, int> screen{6, 6};
        service.LoadObserver.OnListed = [&] {
            listed = set.CountFiltered();
            for (TFileInfo* FI : set.FilesAll())
                QVERIFY(!FI->ThumbReady.load());
        };
        service.LoadObserver.VisibleRange = [&] { return screen; };
        fUI.Calls.clear();
        TServiceJob* job = service.LoadJpgFilesFromFolder(folder, false, true);
        QCOMPARE(listed, -1);    // listed off this thread...
        QTRY_COMPARE(listed, 8); // ...and shown before any thumbnail is made
        QStringList steps;
        QObject::connect(job, &TServiceJob::ProgressChanged, [&] { steps << job->Step(); });
        QObject::connect(job, &TServiceJob::RecordsChanged, [&](const std::vector<TFileInfo*>& ready) {
            for (TFileInfo* FI : ready) {
                QVERIFY(FI->ThumbReady.load());
                order.push_back(FI);
            }
            screen = {7, 7}; // scrolled to the end
        });
        QVERIFY(AwaitJob(job));
        QVERIFY(!job->WasCancelled());
        QCOMPARE(order.size(), std::size_t(8));
        QCOMPARE(std::set<TFileInfo*>(order.begin(), order.end()).size(), std::size_t(8));
        const auto at = [&](int position) {
            return std::find(order.begin(), order.end(), set.GetFilesFiltered(position)) - order.begin();
        };
        // With one or two workers: position 6 in the first round, 7 (scrolled to) in the second, before
        // the positions between that the grid's order would give first.
        QVERIFY2(at(6) <= 1, qPrintable(QString::number(at(6))));
        QVERIFY2(at(7) <= 3, qPrintable(QString::number(at(7))));
        QVERIFY(steps.filter(QStringLiteral("Making thumbnails: ")).size() >= 2);
        QVERIFY(fUI.Calls.isEmpty());
    }

    // Cancelling stops the workers: the photos already handed out are finished, the others keep no
    // thumbnail and no fault, and every photo stays shown.
    void cancelStopsTheWorkers() {
        TFileSetService service{QString()};
        service.SetOwnReader(false); // no keyword read comes between the thumbnails
        TFileSet& set = service.FileSet();
        service.SetThumbPause(std::chrono::milliseconds(600));
        int reported = 0;
        TServiceJob* job = service.LoadJpgFilesFromFolder(fPhotos, true, true);
        QObject::connect(job, &TServiceJob::RecordsChanged, [&](const std::vector<TFileInfo*>& ready) {
            for (const TFileInfo* FI : ready)
                reported += FI->ThumbReady.load() ? 1 : 0;
            job->Cancel(); // at the first photo done
        });
        QVERIFY(AwaitJob(job));
        QVERIFY(service.LastLoadCancelled());
        QVERIFY(job->WasCancelled());
        int ready = 0;
        for (TFileInfo* FI : set.FilesAll()) {
            if (FI->ThumbReady.load()) {
                ++ready;
                continue;
            }
            QCOMPARE(FI->BmpThumbFullName, QString());
            QCOMPARE(FI->ThumbFault, QString());
        }
        QVERIFY2(ready >= 1 && ready < 4, qPrintable(QString::number(ready)));
        QCOMPARE(reported, ready);
        QCOMPARE(set.CountFiltered(), 4); // every photo stays shown
    }

    // A size outside the standard ones (typed into the settings file by hand) has no folder among those
    // CreateThumbFolders makes; the load makes it, and the thumbnails fit the box.
    void standardFoldersAndOtherSizes() {
        QVERIFY(CreateThumbFolders());
        const QString root = Settings().FolderThumbsRoot();
        for (const QSize& s : StandardThumbSizes) {
            const QString folder = root + QString("T%1_%2").arg(s.width()).arg(s.height());
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
        }
        QCOMPARE(QFileInfo(root).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QVERIFY(!QFileInfo(root + "T123_77").exists());

        Settings().SetBMP_WIDTH(123);
        Settings().SetBMP_HEIGHT(77);
        TFileSetService service{QString()};
        service.SetOwnReader(
            false); // no keyword read comes between the thumbnails // no ExifTool: keywords are not read here
        TFileSet& set = service.FileSet();
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(fPhotos, false, false)));
        Settings().SetBMP_WIDTH(200);
        Settings().SetBMP_HEIGHT(200);
        const QString bmp = set.GetFilesAll(0)->BmpThumbFullName;
        QVERIFY(bmp.startsWith(root + "T123_77/"));
        QCOMPARE(BmpSize(bmp), QSize(103, 77));
    }
};

QTEST_GUILESS_MAIN(TestThumbLoad)
#include "tst_thumbload.moc"
