#include "service/CacheHousekeeping.h"
#include "service/KeywordCache.h"
#include "thumbs/ThumbCache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Sets both the access and the modification time of a file.
void Age(const QString& path, std::chrono::system_clock::time_point when) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

// The start-up's pruning and the Options dialog's "Clear cache": only the cache's own files go, and only
// those of folders that are gone or long unused.
class TestCacheHousekeeping : public QObject {
    Q_OBJECT
private slots:
    void pruneAndClear() {
        QTemporaryDir dir;
        const QString root = dir.path() + "/ZP_CACHE/", size = root + "T200_200/";
        const QString photos = dir.path() + "/photos/", gone = dir.path() + "/gone/";
        QVERIFY(QDir().mkpath(photos));
        const auto now = std::chrono::system_clock::now();
        // Fresh in a folder that is there; in a folder gone; long unused in a folder that is there; an index
        // whose picture could not be made, of a folder gone.
        const struct {
            QString Photo, Picture;
            bool Old, HasPicture, Stays;
        } thumbs[] = {{photos + "a.jpg", "{A}.jpg", false, true, true},
                      {gone + "b.jpg", "{B}.jpg", false, true, false},
                      {photos + "c.jpg", "{C}.bmp", true, true, false},
                      {gone + "d.jpg", "{D}.jpg", false, false, false}};
        int n = 0;
        for (const auto& t : thumbs) {
            const QString index = size + QFileInfo(t.Photo).completeBaseName() +
                                  QStringLiteral(".%1").arg(n++, 4, 10, QLatin1Char('0'));
            Write(index, (t.Photo + "\r\n" + t.Picture + "\r\n").toUtf8());
            if (t.HasPicture) {
                Write(size + t.Picture, "picture");
                if (t.Old)
                    Age(size + t.Picture, now - std::chrono::hours(24 * 200));
            }
        }
        // The same in folders' indexes: one of a folder that is there keeps its fresh entry and loses the
        // unused one; the index of a folder gone goes whole.
        const struct {
            QString Folder;
            std::vector<std::pair<std::string, bool>> Pictures; // name, long unused
        } indexes[] = {{photos, {{"{E}.jpg", false}, {"{F}.jpg", true}}}, {gone, {{"{G}.jpg", false}}}};
        std::string kept;
        for (const auto& x : indexes) {
            TThumbFolderIndex index;
            index.Folder = QFile::encodeName(x.Folder).toStdString();
            for (const auto& [picture, old] : x.Pictures) {
                index.Entries[picture + ".photo.jpg"] = TThumbIndexEntry{picture, TPhotoStamp{true, 1, 2}};
                Write(size + QString::fromStdString(picture), "picture");
                if (old)
                    Age(size + QString::fromStdString(picture), now - std::chrono::hours(24 * 200));
            }
            const std::string path =
                ThumbFolderIndexPath(QFile::encodeName(size).toStdString(), index.Folder);
            QVERIFY(WriteThumbFolderIndex(path, index));
            if (x.Folder == photos)
                kept = path;
        }
        Write(size + "0123.tix.Ab12Cd", "left by a crash");
        Write(root + "{ARGS}.txt", "-keywords"); // an ExifTool argument file: not the cache's
        const auto kwc = [&](const QString& folder) {
            TKeywordCacheContents contents;
            contents.Key = {folder, false};
            return EncodeKeywordCache(contents);
        };
        Write(root + "KEYWORDS/here.kwc", kwc(photos));
        Write(root + "KEYWORDS/gone.kwc", kwc(gone));
        Write(root + "KEYWORDS/old.kwc", kwc(photos));
        Age(root + "KEYWORDS/old.kwc", now - std::chrono::hours(24 * 181));

        const TCacheCleanup pruned = PruneCache(root, now);
        QCOMPARE(pruned.ThumbnailsRemoved, 4);
        QCOMPARE(pruned.KeywordCachesRemoved, 2);
        QVERIFY(pruned.BytesFreed > 0);
        const QString keptName = QFileInfo(QString::fromStdString(kept)).fileName();
        QStringList expected{"0123.tix.Ab12Cd", "a.0000", keptName, "{A}.jpg", "{E}.jpg"};
        expected.sort();
        QStringList left = QDir(size).entryList(QDir::Files);
        left.sort();
        QCOMPARE(left, expected);
        const auto index = ReadThumbFolderIndex(kept);
        QVERIFY(index.has_value());
        QCOMPARE(index->Entries.size(), std::size_t(1));
        QCOMPARE(index->Entries.begin()->second.Picture, std::string("{E}.jpg"));
        QCOMPARE(QDir(root + "KEYWORDS").entryList(QDir::Files), QStringList{"here.kwc"});
        QVERIFY(QFile::exists(root + "{ARGS}.txt"));

        const TCacheCleanup cleared = ClearCache(root);
        QCOMPARE(cleared.ThumbnailsRemoved, 2);
        QCOMPARE(cleared.KeywordCachesRemoved, 1);
        QVERIFY(QDir(size).entryList(QDir::Files).isEmpty());
        QVERIFY(QDir(root + "KEYWORDS").entryList(QDir::Files).isEmpty());
        QVERIFY(QFile::exists(root + "{ARGS}.txt"));
    }
};

QTEST_GUILESS_MAIN(TestCacheHousekeeping)
#include "tst_cachehousekeeping.moc"
