#include "catalogue/FileInfo.h"
#include "catalogue/FileSet.h"
#include "imaging/ZpBitmap.h"
#include "imaging/ZpBmpFile.h"
#include "imaging/ZpStretch.h"
#include "imaging/jpeg/JpegDecoder.h"
#include "support/FileBytes.h"
#include "support/Ssim.h"
#include "thumbs/CreateThumbsThread.h"
#include "thumbs/PreviewImage.h"
#include "thumbs/ThumbCache.h"
#include "thumbs/ThumbFile.h"
#include "thumbs/ThumbLoadContext.h"
#include "thumbs/Thumbnail.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>

#include <sys/stat.h>

namespace {

const QString Fixture = QStringLiteral(ZEPHLO_TEST_DATA "/jpeg/s420.jpg"); // 100 x 75

void CopyFixture(const QString& path, const QString& fixture = Fixture) {
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    QVERIFY(QFile::copy(fixture, path));
}

// The inode of a file: a bitmap that was made anew is a new file (written beside, then renamed).
ino_t Inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// One load's thumbnail phase over the given paths: records dealt to the workers, run to the end.
struct TLoad {
    std::vector<std::unique_ptr<TFileInfo>> Records;
    std::atomic<int> Processed{0};

    TLoad(const QStringList& paths, const QString& folderThumbs, bool force, int method = 1,
          int workers = 2) {
        for (const QString& p : paths)
            Records.push_back(std::make_unique<TFileInfo>(p));
        std::vector<TFileInfo*> raw;
        for (auto& r : Records)
            raw.push_back(r.get());
        const auto context = TThumbLoadContext::Make(folderThumbs, 40, 40, method);
        TCreateThumbsArr threads;
        for (auto& share : DealRoundRobin(raw, workers)) {
            threads.push_back(std::make_unique<TCreateThumbsThread>());
            threads.back()->FileInfoList = std::move(share);
            threads.back()->ForceRecreateThumbs = force;
            threads.back()->Context = context;
            threads.back()->Processed = &Processed;
        }
        for (auto& t : threads)
            t->Start();
        for (auto& t : threads)
            t->WaitFor();
    }
    QString Bmp(int i) const { return Records[static_cast<std::size_t>(i)]->BmpThumbFullName; }
};

void SetModified(const QString& path, const QDateTime& time) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

QStringList IndexFiles(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names = names.filter(QRegularExpression("\\.\\d{4}$"));
    names.sort();
    return names;
}

// The folder indexes' files in a size folder.
QStringList FolderIndexFiles(const QString& folder) {
    QStringList names = QDir(folder).entryList({QStringLiteral("*.tix")}, QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

// What the folder indexes of a size folder hold: photo path -> entry.
std::map<QString, TThumbIndexEntry> IndexEntries(const QString& folder) {
    std::map<QString, TThumbIndexEntry> entries;
    for (const QString& name : FolderIndexFiles(folder)) {
        const auto index = ReadThumbFolderIndex(QFile::encodeName(folder + name).toStdString());
        if (!index)
            continue;
        for (const auto& [photo, entry] : index->Entries)
            entries[QFile::decodeName(QByteArray::fromStdString(index->Folder + photo))] = entry;
    }
    return entries;
}

QStringList IndexedPhotos(const QString& folder) {
    QStringList photos;
    for (const auto& entry : IndexEntries(folder))
        photos << entry.first;
    return photos;
}

// An index file of the older cache, one per photo.
void WriteOldIndex(const QString& path, const QString& jpg, const QString& picture,
                   const QByteArray& third = {}) {
    WriteAll(path,
             jpg.toUtf8() + "\r\n" + picture.toUtf8() + "\r\n" + (third.isEmpty() ? "" : third + "\r\n"));
}

} // namespace

class TestThumbCache : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> fDir;
    QString fPhotos, fCache;

private slots:
    // Every test starts with no photographs and an empty cache.
    void init() {
        fDir = std::make_unique<QTemporaryDir>();
        fPhotos = fDir->path() + "/photos/";
        fCache = fDir->path() + "/cache/ZP_CACHE/T40_40/";
    }

    void targetSize_data() {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("reduced, width fills") << QSize(4000, 3000) << QSize(200, 200) << QSize(200, 150);
        QTest::newRow("enlarged") << QSize(100, 50) << QSize(200, 200) << QSize(200, 100);
        QTest::newRow("height fills") << QSize(3000, 3000) << QSize(150, 100) << QSize(100, 100);
        QTest::newRow("half to even, down") << QSize(10, 5) << QSize(5, 5) << QSize(5, 2);
        QTest::newRow("half to even, up") << QSize(10, 3) << QSize(5, 5) << QSize(5, 2);
        QTest::newRow("side rounding to 0 becomes 1") << QSize(10000, 1) << QSize(200, 200) << QSize(200, 1);
        QTest::newRow("tall") << QSize(1, 10000) << QSize(200, 200) << QSize(1, 200);
    }
    void targetSize() {
        QFETCH(QSize, image);
        QFETCH(QSize, box);
        QFETCH(QSize, expected);
        const TZpSize s = ThumbTargetSize(image.width(), image.height(), box.width(), box.height());
        QCOMPARE(QSize(s.Width, s.Height), expected);
    }

    // The file holds the scaled image at the target size: 24 bits for method 1, 32 for methods 2 and 3.
    void createThumbnailPerMethod_data() {
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("bits");
        QTest::newRow("1") << 1 << 24;
        QTest::newRow("2") << 2 << 32;
        QTest::newRow("3") << 3 << 32;
    }
    void createThumbnailPerMethod() {
        QFETCH(int, method);
        QFETCH(int, bits);
        const QString bmp = fDir->filePath("t.bmp");
        QVERIFY(CreateThumbnail(Fixture, bmp, 60, 60, method));
        TZpBitmap b;
        QVERIFY(LoadBmpFile(QFile::encodeName(bmp).toStdString(), b));
        QCOMPARE(b.Width, 60);
        QCOMPARE(b.Height, 45);
        QCOMPARE(b.BitsPerPixel, bits);
        // Not a blank picture: the fixture is a colour photograph-like image.
        QVERIFY(std::count(b.Pixels.begin(), b.Pixels.end(), b.Pixels[0]) < int(b.Pixels.size()) / 2);
        if (method == 1) {
            // Made from the few pixels method 1 reads, yet the same as method 1 on the whole decoded image.
            const QByteArray data = ReadAll(Fixture);
            const std::unique_ptr<TZpBitmap> full =
                DecodeJpegToBitmap(data.constData(), static_cast<std::size_t>(data.size()));
            QVERIFY(full);
            StretchLowQuality(60, 45, *full);
            QVERIFY(full->Pixels == b.Pixels);
        }

        // Kinds without a thumbnail, with the decoder's reason; a missing file has none.
        const QString arithmetic = QStringLiteral(ZEPHLO_TEST_DATA "/jpeg/arithmetic.jpg");
        TJpegRefusal why = TJpegRefusal::None;
        QVERIFY(!CreateThumbnail(arithmetic, fDir->filePath("a.bmp"), 60, 60, method, &why));
        QCOMPARE(why, TJpegRefusal::Arithmetic);
        why = TJpegRefusal::Damaged;
        QVERIFY(
            !CreateThumbnail(fDir->filePath("missing.jpg"), fDir->filePath("m.bmp"), 60, 60, method, &why));
        QCOMPARE(why, TJpegRefusal::None);
        QVERIFY(!QFile::exists(fDir->filePath("a.bmp")));
        QVERIFY(!QFile::exists(fDir->filePath("m.bmp")));
    }

    // A progressive file holding the same coefficients as a sequential one gives the same thumbnail by every
    // method: at full size (100 x 75 into 60 x 60), and decoded at 1/4 (640 x 480 into 60 x 60, then the
    // sequential file is reduced too for methods 2 and 3). The reduced decoding stays close to the method on
    // the full-size image.
    void progressiveAndReducedThumbnails_data() {
        QTest::addColumn<int>("method");
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
        QTest::newRow("3") << 3;
    }
    void progressiveAndReducedThumbnails() {
        QFETCH(int, method);
        const QString data = QStringLiteral(ZEPHLO_TEST_DATA "/jpeg/");
        const QString sample = QStringLiteral(ZEPHLO_TEST_DATA "/../../data/Sample.jpg");
        auto make = [&](const QString& file) {
            TZpBitmap b;
            TJpegRefusal why = TJpegRefusal::Damaged;
            const QString bmp = fDir->filePath("k.bmp");
            if (!CreateThumbnail(file, bmp, 60, 60, method, &why) || why != TJpegRefusal::None ||
                !LoadBmpFile(QFile::encodeName(bmp).toStdString(), b))
                b = TZpBitmap();
            return b;
        };
        const TZpBitmap sequential = make(data + "s420.jpg"), progressive = make(data + "jpegtran-420.jpg");
        QCOMPARE(progressive.Width, 60);
        QVERIFY(progressive.Pixels == sequential.Pixels);
        const TZpBitmap reduced = make(data + "sample-progressive.jpg");
        QCOMPARE(reduced.Width, 60);
        QCOMPARE(reduced.Height, 45);
        if (method != 1)
            QVERIFY(reduced.Pixels == make(sample).Pixels);

        QFile file(sample);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        std::unique_ptr<TZpBitmap> full =
            DecodeJpegToBitmap(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        QVERIFY(full);
        TZpBitmap fromFull;
        TZpPixelView view;
        view.Pixels = full->Pixels.data();
        view.Width = full->Width;
        view.Height = full->Height;
        view.Stride = full->Stride();
        view.BytesPerPixel = 3;
        StretchByMethod(method, view, 60, 45, fromFull);
        const int step = reduced.BitsPerPixel / 8, fullStep = fromFull.BitsPerPixel / 8;
        double sum = 0;
        for (int y = 0; y < 45; ++y)
            for (int x = 0; x < 60; ++x)
                for (int i = 0; i < 3; ++i)
                    sum += std::abs(reduced.Row(y)[x * step + i] - fromFull.Row(y)[x * fullStep + i]);
        const double mean = sum / (60 * 45 * 3);
        qInfo("method %d: mean difference %.2f from the full-size decoding", method, mean);
        // Method 1 samples single pixels, which averaging at 1/4 changes the most.
        QVERIFY2(mean < (method == 1 ? 4 : 1), qPrintable(QString::number(mean)));
    }

    // New thumbnails are JPEG files a tenth of the bitmap's size that our decoder reads back as nearly the
    // same picture; a name ending ".bmp" still gives the older uncompressed kind, which is read too.
    void compressedThumbnailKeepsThePicture_data() {
        QTest::addColumn<int>("method");
        QTest::newRow("1") << 1;
        QTest::newRow("3") << 3;
    }
    void compressedThumbnailKeepsThePicture() {
        QFETCH(int, method);
        const QString sample = QStringLiteral(ZEPHLO_TEST_DATA "/../../data/Sample.jpg");
        const QString bmp = fDir->filePath("t.bmp"), jpg = fDir->filePath("t.jpg");
        QVERIFY(CreateThumbnail(sample, bmp, 200, 200, method));
        QVERIFY(CreateThumbnail(sample, jpg, 200, 200, method));
        QVERIFY(ReadAll(jpg).startsWith("\xFF\xD8"));
        QVERIFY(ReadAll(bmp).startsWith("BM"));
        TZpBitmap exact, stored;
        QVERIFY(LoadThumbFile(QFile::encodeName(bmp).toStdString(), exact));
        QVERIFY(LoadThumbFile(QFile::encodeName(jpg).toStdString(), stored));
        QCOMPARE(QSize(stored.Width, stored.Height), QSize(exact.Width, exact.Height));
        QCOMPARE(stored.BitsPerPixel, 32);
        const double ssim = Ssim(exact, stored);
        QVERIFY2(ssim >= 0.98, qPrintable(QString::number(ssim)));
        QVERIFY2(QFileInfo(jpg).size() <= 15 * 1024, qPrintable(QString::number(QFileInfo(jpg).size())));
        QVERIFY(QFileInfo(jpg).size() * 5 < QFileInfo(bmp).size());

        // Neither kind: refused, and the bitmap given is left as it was.
        QFile junk(fDir->filePath("junk.jpg"));
        QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("\xFF\xD8not a picture") > 0);
        junk.close();
        QVERIFY(!LoadThumbFile(QFile::encodeName(junk.fileName()).toStdString(), stored));
        QCOMPARE(stored.Width, exact.Width);
    }

    // Equal names in different folders get pictures of their own, each in its folder's index, which
    // records the photo's size and modification time; the next load finds all without making or writing
    // anything. Many workers recording at once lose no entry.
    void equalNamesInFoldersAndReuse() {
        QStringList paths;
        for (int i = 0; i < 8; ++i) {
            paths << fPhotos + QString("D%1/IMG_1.JPG").arg(i);
            CopyFixture(paths.last());
        }
        TLoad first(paths, fCache, false, 1, 4);
        QCOMPARE(first.Processed.load(), 8);
        QVERIFY(IndexFiles(fCache).isEmpty()); // no index file per photo
        const QStringList indexFiles = FolderIndexFiles(fCache);
        QCOMPARE(indexFiles.size(), 8);
        const auto entries = IndexEntries(fCache);
        QCOMPARE(entries.size(), std::size_t(8));
        QSet<QString> bitmaps;
        for (int i = 0; i < 8; ++i) {
            QVERIFY(QRegularExpression("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}\\.jpg$")
                        .match(QFileInfo(first.Bmp(i)).fileName())
                        .hasMatch());
            QVERIFY(QFile::exists(first.Bmp(i)));
            const auto at = entries.find(paths[i]);
            QVERIFY(at != entries.end());
            QCOMPARE(fCache + QString::fromStdString(at->second.Picture), first.Bmp(i));
            QVERIFY(at->second.Photo == PhotoStamp(paths[i]));
            bitmaps << first.Bmp(i);
        }
        QCOMPARE(bitmaps.size(), 8);
        std::vector<ino_t> indexInodes;
        for (const QString& name : indexFiles)
            indexInodes.push_back(Inode(fCache + name));

        TLoad second(paths, fCache, false);
        QCOMPARE(second.Processed.load(), 8);
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(second.Bmp(i), first.Bmp(i));
        }
        for (int i = 0; i < 8; ++i) // nothing written: an index rewritten is a new file
            QCOMPARE(Inode(fCache + indexFiles[i]), indexInodes[std::size_t(i)]);
    }

    // The key is the whole path: the same files under a renamed folder are made anew and the old entries
    // stay. "photo.jpg" beside "photo.jpeg.jpg": each finds its own entry, never the other's.
    void keyIsTheExactPath() {
        const QStringList paths{fPhotos + "A/photo.jpg", fPhotos + "A/photo.jpeg.jpg"};
        for (const QString& p : paths)
            CopyFixture(p);
        TLoad first(paths, fCache, false);
        QCOMPARE(IndexedPhotos(fCache), (QStringList{paths[1], paths[0]})); // sorted: "." before "j"
        QVERIFY(first.Bmp(0) != first.Bmp(1));
        TLoad again(paths, fCache, false);
        QCOMPARE(again.Bmp(0), first.Bmp(0));
        QCOMPARE(again.Bmp(1), first.Bmp(1));

        QVERIFY(QDir().rename(fPhotos + "A", fPhotos + "a"));
        const QStringList renamed{fPhotos + "a/photo.jpg", fPhotos + "a/photo.jpeg.jpg"};
        TLoad moved(renamed, fCache, false);
        QVERIFY(moved.Bmp(0) != first.Bmp(0) && moved.Bmp(1) != first.Bmp(1));
        QVERIFY(QFile::exists(moved.Bmp(0)) && QFile::exists(first.Bmp(0)));
        QCOMPARE(IndexedPhotos(fCache), (QStringList{paths[1], paths[0], renamed[1], renamed[0]}));
        QCOMPARE(FolderIndexFiles(fCache).size(), 2);
    }

    // A forced refresh makes every thumbnail again under its old picture name; each JPEG keeps one entry.
    void forcedRefreshKeepsBitmapNames() {
        const QStringList paths{fPhotos + "x/a.jpg", fPhotos + "y/a.jpg", fPhotos + "b.jpg"};
        for (const QString& p : paths)
            CopyFixture(p);
        TLoad first(paths, fCache, false);
        const auto index = IndexEntries(fCache);
        QCOMPARE(index.size(), std::size_t(3));
        std::vector<ino_t> inodes;
        for (int i = 0; i < 3; ++i)
            inodes.push_back(Inode(first.Bmp(i)));

        TLoad forced(paths, fCache, true);
        QCOMPARE(forced.Processed.load(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(forced.Bmp(i), first.Bmp(i));
            QVERIFY(Inode(forced.Bmp(i)) != 0);
            QVERIFY(Inode(forced.Bmp(i)) != inodes[static_cast<std::size_t>(i)]);
        }
        QVERIFY(IndexEntries(fCache) == index);
        QCOMPARE(QDir(fCache).entryList(QStringList{"*.jpg"}, QDir::Files).size(), 3); // no new pictures
    }

    // Another thumbnail size uses its own folder; coming back finds the old thumbnails untouched.
    void switchingSizeAwayAndBack() {
        const QStringList paths{fPhotos + "a.jpg"};
        CopyFixture(paths[0]);
        TLoad first(paths, fCache, false);
        const ino_t inode = Inode(first.Bmp(0));
        const QString other = fDir->path() + "/cache/ZP_CACHE/T250_250/";
        TLoad away(paths, other, false);
        QVERIFY(away.Bmp(0).startsWith(other));
        QVERIFY(QFile::exists(away.Bmp(0)));
        TLoad back(paths, fCache, false);
        QCOMPARE(back.Bmp(0), first.Bmp(0));
        QCOMPARE(Inode(back.Bmp(0)), inode);
    }

    // A file that cannot be decoded gets its path and entry but no picture; the others are made and
    // the count reaches the number of records. A deleted bitmap is made anew under a new name.
    void failuresAndDeletedBitmaps() {
        QStringList paths;
        for (int i = 0; i < 5; ++i) {
            paths << fPhotos + QString("f%1.jpg").arg(i);
            CopyFixture(paths.last());
        }
        WriteAll(paths[2], "not a JPEG at all");
        TLoad first(paths, fCache, false);
        QCOMPARE(first.Processed.load(), 5);
        for (int i = 0; i < 5; ++i) {
            QVERIFY(!first.Bmp(i).isEmpty());
            QCOMPARE(QFile::exists(first.Bmp(i)), i != 2);
            // The reason stays with the record for the grid and the preview.
            QCOMPARE(first.Records[std::size_t(i)]->ThumbFault,
                     i == 2 ? QString(JpegRefusalText(TJpegRefusal::NotJpeg)) : QString());
        }
        QCOMPARE(IndexedPhotos(fCache), paths);

        QVERIFY(QFile::remove(first.Bmp(4)));
        TLoad second(paths, fCache, false);
        QCOMPARE(second.Processed.load(), 5);
        QCOMPARE(second.Bmp(0), first.Bmp(0));
        QVERIFY(second.Bmp(4) != first.Bmp(4));
        QVERIFY(QFile::exists(second.Bmp(4)));
        QCOMPARE(fCache + QString::fromStdString(IndexEntries(fCache)[paths[4]].Picture), second.Bmp(4));
    }

    // The index file records the photo's size and modification time. A photo replaced by another of the same
    // name, even an older one, or changed in size or time alone, is made again under the same bitmap name;
    // an unchanged one is not. A photo that became undecodable loses its old picture and gets its reason.
    void changedPhotosAreMadeAgain_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("remade");
        QTest::newRow("unchanged") << "none" << false;
        QTest::newRow("another, older photo") << "replace" << true;
        QTest::newRow("same size, older time") << "time" << true;
        QTest::newRow("same time, other size") << "size" << true;
        QTest::newRow("damaged since") << "damage" << true;
    }
    void changedPhotosAreMadeAgain() {
        QFETCH(QString, change);
        QFETCH(bool, remade);
        const QString jpg = fPhotos + "p.jpg", other = fPhotos + "q.jpg";
        CopyFixture(jpg);
        CopyFixture(other);
        SetModified(jpg, QDateTime::currentDateTime().addDays(-1));
        TLoad first({jpg, other}, fCache, false);
        const ino_t inode = Inode(first.Bmp(0));
        const QByteArray before = ReadAll(first.Bmp(0));
        const QDateTime time = QFileInfo(jpg).lastModified();
        if (change == "replace") {
            CopyFixture(jpg, QStringLiteral(ZEPHLO_TEST_DATA "/jpeg/grey.jpg"));
            SetModified(jpg, time.addYears(-5));
        } else if (change == "time") {
            SetModified(jpg, time.addSecs(-3600));
        } else if (change == "size") {
            QFile f(jpg);
            QVERIFY(f.open(QIODevice::Append));
            f.write("trailing bytes after the end of the image");
            f.close();
            SetModified(jpg, time);
        } else if (change == "damage") {
            QByteArray bytes = ReadAll(jpg);
            WriteAll(jpg, bytes.left(bytes.size() / 2));
        }

        ino_t made = 0;
        for (int pass = 0; pass < 2; ++pass) {
            TLoad again({jpg, other}, fCache, false);
            if (pass == 0 || change != "damage") // a photo without a bitmap gets a new name every time
                QCOMPARE(again.Bmp(0), first.Bmp(0));
            QCOMPARE(again.Bmp(1), first.Bmp(1));
            QCOMPARE(Inode(again.Bmp(1)), Inode(first.Bmp(1))); // the other photo is left alone
            if (pass == 0) {
                made = Inode(again.Bmp(0));
                QCOMPARE(made != inode, remade);
            } else {
                QCOMPARE(Inode(again.Bmp(0)), made); // the new entry holds: not made a third time
            }
            if (change == "replace")
                QVERIFY(ReadAll(again.Bmp(0)) != before);
            if (change == "damage") {
                QVERIFY(!QFile::exists(again.Bmp(0)));
                QCOMPARE(again.Records[0]->ThumbFault, QString(JpegRefusalText(TJpegRefusal::DataEnded)));
            } else {
                QVERIFY(QFile::exists(again.Bmp(0)));
                QVERIFY(again.Records[0]->ThumbFault.isEmpty());
            }
        }
        // One entry per photo: the changed one gave way to the new one.
        QCOMPARE(IndexedPhotos(fCache), (QStringList{jpg, other}));
        QVERIFY(IndexEntries(fCache)[jpg].Photo == PhotoStamp(jpg));
    }

    // Index files of the older cache, one per photo, are read and replaced by the folder's index: those of
    // two lines, written before they recorded the photo, are taken as valid even for a photo that changed
    // meanwhile (an update of the program must not remake every thumbnail) and given the photo's present
    // values; those of three lines are checked. From then on a change is noticed, and a refresh still
    // makes everything again.
    void oldIndexFilesAreUpgraded() {
        const QStringList paths{fPhotos + "a.jpg", fPhotos + "b.jpg", fPhotos + "c.jpg"};
        for (const QString& p : paths)
            CopyFixture(p);
        TLoad first(paths, fCache, false);
        for (const QString& name : FolderIndexFiles(fCache))
            QVERIFY(QFile::remove(fCache + name));
        const QString picture0 = QFileInfo(first.Bmp(0)).fileName(),
                      picture1 = QFileInfo(first.Bmp(1)).fileName();
        WriteOldIndex(fCache + "a.0000", paths[0], picture0);                    // the two-line form
        WriteOldIndex(fCache + "b.0000", fPhotos + "elsewhere/b.jpg", picture0); // another photo's
        WriteOldIndex(fCache + "b.0001", paths[1], picture1);
        const TPhotoStamp stamp2 = PhotoStamp(paths[2]);
        WriteOldIndex(fCache + "c.0000", paths[2], QFileInfo(first.Bmp(2)).fileName(),
                      QString("%1 %2").arg(stamp2.Size).arg(stamp2.ModifiedNs - 1).toUtf8()); // changed since
        SetModified(paths[0], QDateTime::currentDateTime().addDays(-2));
        const ino_t inode0 = Inode(first.Bmp(0)), inode1 = Inode(first.Bmp(1)), inode2 = Inode(first.Bmp(2));

        TLoad upgraded(paths, fCache, false);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(upgraded.Bmp(i), first.Bmp(i));
        QCOMPARE(Inode(upgraded.Bmp(0)), inode0);
        QCOMPARE(Inode(upgraded.Bmp(1)), inode1);
        QVERIFY(Inode(upgraded.Bmp(2)) != inode2);
        // Replaced: only the file of the other photo is left.
        QCOMPARE(IndexFiles(fCache), QStringList{"b.0000"});
        QCOMPARE(IndexedPhotos(fCache), paths);
        for (const QString& p : paths)
            QVERIFY(IndexEntries(fCache)[p].Photo == PhotoStamp(p));

        SetModified(paths[1], QDateTime::currentDateTime().addDays(-3));
        TLoad changed(paths, fCache, false);
        QCOMPARE(Inode(changed.Bmp(0)), inode0);
        QVERIFY(Inode(changed.Bmp(1)) != inode1);

        TLoad refreshed(paths, fCache, true);
        QVERIFY(Inode(refreshed.Bmp(0)) != inode0);
        QCOMPARE(refreshed.Bmp(0), first.Bmp(0));
    }

    // A folder's index that is damaged, cut short, of another folder, or not ours at all is never trusted:
    // its photos are looked up in the old index files or made again, and the load writes a sound index,
    // which the next load uses. A temporary file left by a crash mid-write changes nothing.
    void damagedFolderIndex_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("cut short") << "cut";
        QTest::newRow("a byte changed") << "flip";
        QTest::newRow("another folder's") << "other";
        QTest::newRow("not an index") << "garbage";
        QTest::newRow("empty") << "empty";
        QTest::newRow("crash before the rename") << "crash";
    }
    void damagedFolderIndex() {
        QFETCH(QString, damage);
        const QStringList paths{fPhotos + "a.jpg", fPhotos + "b.jpg"};
        for (const QString& p : paths)
            CopyFixture(p);
        CopyFixture(fPhotos + "other/z.jpg");
        TLoad first(paths, fCache, false);
        TLoad elsewhere({fPhotos + "other/z.jpg"}, fCache, false);
        const std::string indexPath = ThumbFolderIndexPath(QFile::encodeName(fCache).toStdString(),
                                                           QFile::encodeName(fPhotos).toStdString());
        const QString index = QFile::decodeName(QByteArray::fromStdString(indexPath));
        QVERIFY(QFile::exists(index));
        // a.jpg is also known from an index file of the older cache, left over from before.
        WriteOldIndex(fCache + "a.0000", paths[0], QFileInfo(first.Bmp(0)).fileName());
        const QByteArray bytes = ReadAll(index);
        if (damage == "cut")
            WriteAll(index, bytes.left(bytes.size() - 3));
        else if (damage == "flip") {
            QByteArray changed = bytes;
            changed[changed.size() - 20] = char(changed[changed.size() - 20] ^ 0x01);
            WriteAll(index, changed);
        } else if (damage == "other") {
            const QStringList all = FolderIndexFiles(fCache);
            const QString theOther = all[0] == QFileInfo(index).fileName() ? all[1] : all[0];
            WriteAll(index, ReadAll(fCache + theOther));
        } else if (damage == "garbage")
            WriteAll(index, "ZPTIX garbage that is no index at all");
        else if (damage == "empty")
            WriteAll(index, "");
        else if (damage == "crash")
            WriteAll(index + ".Ab12Cd", bytes.left(bytes.size() / 2));

        TLoad again(paths, fCache, false);
        QCOMPARE(again.Processed.load(), 2);
        QCOMPARE(again.Bmp(0), first.Bmp(0)); // found again through the old index file
        QCOMPARE(again.Bmp(1) == first.Bmp(1), damage == "crash");
        QVERIFY(QFile::exists(again.Bmp(0)) && QFile::exists(again.Bmp(1)));
        const auto read = ReadThumbFolderIndex(indexPath);
        QVERIFY(read.has_value());
        QCOMPARE(read->Entries.size(), std::size_t(2));
        if (damage != "crash")
            QVERIFY(!QFile::exists(fCache + "a.0000")); // replaced by the sound index

        const ino_t inodes[2] = {Inode(again.Bmp(0)), Inode(again.Bmp(1))};
        TLoad third(paths, fCache, false);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(third.Bmp(i), again.Bmp(i));
            QCOMPARE(Inode(third.Bmp(i)), inodes[i]);
        }
    }

    // After our own keyword write, which changes the file but not its picture, the index files take the
    // photo's new values and the next load keeps the thumbnail.
    void ownWritesKeepTheThumbnail() {
        const QStringList paths{fPhotos + "a.jpg", fPhotos + "b.jpg", fPhotos + "c.jpg"};
        for (const QString& p : paths)
            CopyFixture(p);
        TLoad first(paths, fCache, false);
        const ino_t inodes[3] = {Inode(first.Bmp(0)), Inode(first.Bmp(1)), Inode(first.Bmp(2))};
        for (const QString& p : paths) { // as a keyword write does: more bytes, a new time
            QFile f(p);
            QVERIFY(f.open(QIODevice::Append));
            f.write("new metadata");
            f.close();
            SetModified(p, QDateTime::currentDateTime().addSecs(-60));
        }
        QCOMPARE(RestampThumbIndexes(fCache, {paths[0], paths[1], fPhotos + "uncached.jpg"}), 2);
        TLoad next(paths, fCache, false);
        QCOMPARE(Inode(next.Bmp(0)), inodes[0]);
        QCOMPARE(Inode(next.Bmp(1)), inodes[1]);
        QVERIFY(Inode(next.Bmp(2)) != inodes[2]); // not told: made again
    }

    // Index files that are half written, belong to another JPEG, or name a file outside the size folder
    // do not qualify: nothing outside the folder is read or overwritten, even by a forced refresh.
    void foreignAndPlantedIndexFiles() {
        const QString jpg = fPhotos + "x.jpg";
        CopyFixture(jpg);
        QVERIFY(QDir().mkpath(fCache));
        const QString outside = fDir->path() + "/cache/ZP_CACHE/precious.bmp";
        WriteAll(outside, "keep me");
        const QByteArray path = jpg.toUtf8();
        WriteAll(fCache + "x.0000", path);                                      // half written
        WriteAll(fCache + "x.0001", path + "\r\n../precious.bmp\r\n");          // leads outside
        WriteAll(fCache + "x.0002", fPhotos.toUtf8() + "X.jpg\r\n{A}.bmp\r\n"); // another file
        WriteAll(fCache + "{A}.bmp", "x");
        // A folder index, sound in its frame, whose entry leads outside.
        TThumbFolderIndex planted;
        planted.Folder = QFile::encodeName(fPhotos).toStdString();
        planted.Entries["x.jpg"] = TThumbIndexEntry{"../precious.bmp", PhotoStamp(jpg)};
        const std::string plantedPath =
            ThumbFolderIndexPath(QFile::encodeName(fCache).toStdString(), planted.Folder);
        QVERIFY(WriteThumbFolderIndex(plantedPath, planted));
        QVERIFY(!ReadThumbFolderIndex(plantedPath).has_value());
        for (bool force : {false, true}) {
            TLoad load({jpg}, fCache, force);
            QVERIFY(load.Bmp(0).startsWith(fCache));
            QVERIFY(QFile::exists(load.Bmp(0)));
            QVERIFY(!load.Bmp(0).endsWith("{A}.bmp"));
            QCOMPARE(ReadAll(outside), QByteArray("keep me"));
        }
        QVERIFY(QFile::exists(fCache + "x.0001"));
        const auto read = ReadThumbFolderIndex(plantedPath); // replaced by a sound one
        QVERIFY(read.has_value());
        const QString picture = QString::fromStdString(read->Entries.at("x.jpg").Picture);
        QVERIFY(picture.startsWith('{') && QFile::exists(fCache + picture));
    }

    // The preview shows a photograph much larger than its box first from the decoding that just fills the
    // box, and the sharp picture when the worker has made it; a photograph the box needs whole is made
    // sharp at once.
    void previewDraftThenSharp() {
        const QString progressive =
            QStringLiteral(ZEPHLO_TEST_DATA "/jpeg/sample-progressive.jpg"); // 640 x 480
        const auto fill = DecodeJpegFileToFill(progressive, 100, 100, TRotateAngle::rotNone);
        QVERIFY(fill);
        QCOMPARE(fill->Scale(), 4); // 160 x 120 covers 100 x 75; 1/8 (80 x 60) would not
        QVERIFY(FillDecodingIsSmaller(640, 480, 100, 100, TRotateAngle::rotNone));
        QVERIFY(!FillDecodingIsSmaller(640, 480, 600, 600, TRotateAngle::rotNone));

        TPreviewCache cache;
        std::atomic<int> ready{0};
        cache.SetOnReady([&](const TPreviewRequest&) { ready.fetch_add(1); });
        const TPreviewRequest request{progressive, QSize(100, 100), TRotateAngle::rotNone};
        bool draft = false;
        const QImage first = cache.Get(request, nullptr, &draft);
        QVERIFY(draft);
        QCOMPARE(first.size(), QSize(100, 75));
        QVERIFY(!cache.IsCached(request)); // the draft is no picture for the worker
        QVERIFY(cache.Get(request, nullptr, &draft) == first);
        QVERIFY(draft);
        cache.Prefetch({request});
        cache.WaitIdle();
        QCOMPARE(ready.load(), 1);
        const QImage sharp = cache.Get(request, nullptr, &draft);
        QVERIFY(!draft);
        QVERIFY(sharp ==
                BuildPreviewImage(*DecodeJpegFileForBox(progressive, 100, 100, TRotateAngle::rotNone), 100,
                                  100, TRotateAngle::rotNone));
        QVERIFY(sharp != first);

        QCOMPARE(
            cache.Get(TPreviewRequest{progressive, QSize(600, 600), TRotateAngle::rotNone}, nullptr, &draft)
                .size(),
            QSize(600, 450));
        QVERIFY(!draft);
    }

    // The preview decodes at the smallest reduced size still at least twice its picture, places the picture
    // by the full size, and decodes again when a larger box needs more; a refused file keeps its reason.
    void previewDecodesReduced() {
        const QString progressive =
            QStringLiteral(ZEPHLO_TEST_DATA "/jpeg/sample-progressive.jpg"); // 640 x 480
        const auto full = DecodeJpegFile(progressive);
        QVERIFY(full);
        QCOMPARE(full->Scale(), 1);
        // 640 x 480 into 100 x 100 is 100 x 75; 1/2 gives 320 x 240, 1/4 would give 160 x 120 (< 200 x 150).
        const auto reduced = DecodeJpegFileForBox(progressive, 100, 100, TRotateAngle::rotNone);
        QVERIFY(reduced);
        QCOMPARE(reduced->Scale(), 2);
        QCOMPARE(QSize(reduced->Width(), reduced->Height()), QSize(320, 240));
        QCOMPARE(QSize(reduced->FullWidth(), reduced->FullHeight()), QSize(640, 480));
        // Turned a quarter, the picture is 75 x 100 in the box, so 1/2 still.
        QCOMPARE(DecodeJpegFileForBox(progressive, 100, 100, TRotateAngle::rotAngle90)->Scale(), 2);
        QVERIFY(ServesBox(*reduced, 100, 100, TRotateAngle::rotNone));
        QVERIFY(ServesBox(*reduced, 50, 50, TRotateAngle::rotNone));
        QVERIFY(!ServesBox(*reduced, 400, 400, TRotateAngle::rotNone));

        const QImage fromReduced = BuildPreviewImage(*reduced, 100, 100, TRotateAngle::rotAngle90);
        const QImage fromFull = BuildPreviewImage(*full, 100, 100, TRotateAngle::rotAngle90);
        QCOMPARE(fromReduced.size(), QSize(75, 100));
        QCOMPARE(fromFull.size(), fromReduced.size());
        double sum = 0;
        for (int y = 0; y < fromFull.height(); ++y)
            for (int x = 0; x < fromFull.width(); ++x) {
                const QRgb a = fromFull.pixel(x, y), b = fromReduced.pixel(x, y);
                sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                       std::abs(qBlue(a) - qBlue(b));
            }
        QVERIFY2(sum / (75 * 100 * 3) < 1, qPrintable(QString::number(sum / (75 * 100 * 3))));

        TPreviewCache cache;
        TJpegRefusal why = TJpegRefusal::Damaged;
        QCOMPARE(cache.Get(TPreviewRequest{progressive, QSize(100, 100), TRotateAngle::rotNone}, &why).size(),
                 QSize(100, 75));
        QCOMPARE(why, TJpegRefusal::None);
        // A larger box than the reduced decoding serves: decoded again, at full size this time.
        QCOMPARE(cache.Get(TPreviewRequest{progressive, QSize(600, 600), TRotateAngle::rotNone}).size(),
                 QSize(600, 450));
        QCOMPARE(
            cache.Get(TPreviewRequest{progressive, QSize(600, 600), TRotateAngle::rotNone}).pixel(300, 225),
            BuildPreviewImage(*full, 600, 600, TRotateAngle::rotNone).pixel(300, 225));

        const QString arithmetic = QStringLiteral(ZEPHLO_TEST_DATA "/jpeg/arithmetic.jpg");
        QVERIFY(DecodeJpegFile(arithmetic, &why) == nullptr);
        QCOMPARE(why, TJpegRefusal::Arithmetic);
        for (int i = 0; i < 2; ++i) { // made, then from the cache
            why = TJpegRefusal::None;
            QVERIFY(cache.Get(TPreviewRequest{arithmetic, QSize(100, 100), TRotateAngle::rotNone}, &why)
                        .isNull());
            QCOMPARE(why, TJpegRefusal::Arithmetic);
        }
    }

    void dealRoundRobin_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("workers");
        QTest::addColumn<QList<QList<int>>>("shares");
        QTest::newRow("ten to four") << 10 << 4 << QList<QList<int>>{{0, 4, 8}, {1, 5, 9}, {2, 6}, {3, 7}};
        QTest::newRow("fewer than workers") << 2 << 3 << QList<QList<int>>{{0}, {1}, {}};
        QTest::newRow("none") << 0 << 2 << QList<QList<int>>{{}, {}};
    }
    void dealRoundRobin() {
        QFETCH(int, records);
        QFETCH(int, workers);
        QFETCH(QList<QList<int>>, shares);
        TFileSet set;
        std::vector<TFileInfo*> list;
        for (int i = 0; i < records; ++i)
            list.push_back(set.Add(QString::number(i)));
        QList<QList<int>> got;
        for (const auto& share : DealRoundRobin(list, workers)) {
            got.append(QList<int>{});
            for (TFileInfo* FI : share)
                got.back().append(FI->JpgFullName.toInt());
        }
        QCOMPARE(got, shares);
    }
};

QTEST_GUILESS_MAIN(TestThumbCache)
#include "tst_thumbcache.moc"
