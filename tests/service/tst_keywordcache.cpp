#include "catalogue/FileSet.h"
#include "exiftool/ExifToolRunner.h"
#include "exiftool/ExifToolTestEnv.h"
#include "exiftool/FileAccess.h"
#include "exiftool/WriteKeywords.h"
#include "service/FileSetService.h"
#include "service/KeywordCache.h"
#include "support/ChildProcess.h"
#include "support/JobWait.h"
#include "support/RecordingUI.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// One line per record: everything a read puts into it, and whether its version is the file's now.
QStringList Table(const TFileSet& set) {
    QStringList rows;
    for (const TFileInfo* FI : set.FilesAll()) {
        QStringList keywords = FI->FileKeywords;
        for (QString& k : keywords)
            k.replace(QLatin1Char('\n'), QStringLiteral("\\n"))
                .replace(QLatin1Char('\r'), QStringLiteral("\\r"));
        const TKeywordSides& sides = FI->Sides;
        rows
            << QStringLiteral(
                   "%1 [%2] shown %3 turn %4 flag %5 %6 %7 sides %8 iptc [%9] xmp [%10] hier [%11] taken %12")
                   .arg(QFileInfo(FI->JpgFullName).fileName(), keywords.join(QStringLiteral("|")))
                   .arg(FI->KeywordList.Count())
                   .arg(static_cast<int>(FI->RotateAngle))
                   .arg(FI->IsEncodeFlagMissing)
                   .arg(FI->IptcText == TIptcText::Latin1 ? QStringLiteral("latin1") : QStringLiteral("utf8"))
                   .arg(FI->Version == FileVersionOf(FI->JpgFullName) ? QStringLiteral("current")
                                                                      : QStringLiteral("OLD VERSION"))
                   .arg(!sides.Known   ? QStringLiteral("unknown")
                        : sides.HasXmp ? QStringLiteral("with-xmp")
                                       : QStringLiteral("no-xmp"))
                   .arg(sides.Iptc.join(QLatin1Char('|')), sides.Xmp.join(QLatin1Char('|')),
                        sides.Hierarchical.join(QLatin1Char(',')),
                        FI->DateTaken ? ClockDateTimeText(*FI->DateTaken) : QStringLiteral("none"));
    }
    return rows;
}

// The thumbnail bitmap of a record and when it was written (nanoseconds).
QString ThumbStamp(const TFileInfo* FI) {
    struct stat st {};
    if (::stat(QFile::encodeName(FI->BmpThumbFullName).constData(), &st) != 0)
        return QStringLiteral("none");
    return FI->BmpThumbFullName + QLatin1Char(' ') +
           QString::number(qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
}

// The paths the logged runs were given in their argument files, run after run.
QStringList ReadPaths(const TExifToolTestEnv& env) {
    QStringList paths;
    for (const QByteArray& file : env.ArgumentFiles()) {
        QString text = QString::fromUtf8(file);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            paths << QFileInfo(line).fileName();
    }
    paths.sort();
    return paths;
}

bool RunExifTool(const QStringList& arguments) {
    TChildProcess p;
    p.start(FindExifTool(), arguments);
    return p.waitForFinished(30000) && p.exitStatus() == TChildProcess::NormalExit && p.exitCode() == 0;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

struct TStat {
    qint64 Size = -1;
    timespec Modified{};
    ino_t Inode = 0;
};
TStat StatOf(const QString& path) {
    struct stat st {};
    TStat s;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        s.Size = st.st_size;
        s.Modified = st.st_mtim;
        s.Inode = st.st_ino;
    }
    return s;
}

bool SetModified(const QString& path, timespec when) {
    const timespec times[2] = {when, when};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

TKeywordCacheKey KeyOf(const TExifToolTestEnv& env) {
    return {env.Photos(), false};
}

// A cache for the photo folder whose entries fit the files as they are now but claim "Stale".
TKeywordCacheContents StaleContents(const TExifToolTestEnv& env, const QStringList& paths) {
    TKeywordCacheContents c;
    c.Key = KeyOf(env);
    for (const QString& p : paths) {
        TKeywordCacheEntry e;
        e.Version = FileVersionOf(p);
        e.Read.Path = p;
        e.Read.Keywords = QStringList{QStringLiteral("Stale")};
        e.Read.Orientation = 1;
        c.Entries.push_back(e);
    }
    return c;
}

} // namespace

// The keyword cache of folder loads: a folder opened again asks ExifTool only about what changed, never
// serves what a file no longer holds, and ignores a cache file it cannot trust.
class TestKeywordCache : public QObject {
    Q_OBJECT

    // The fixtures whose reads are hardest to keep exactly: line breaks, separators, look-alike
    // spellings, Latin-1 text, a missing character-set record, orientations.
    static QStringList CopyFixtures(const TExifToolTestEnv& env) {
        return {env.Copy("linebreak-keyword.jpg", "a.jpg"), env.Copy("odd-keywords.jpg", "b.jpg"),
                env.Copy("keyword-pairs.jpg", "c.jpg"),     env.Copy("latin1.jpg", "d.jpg"),
                env.Copy("nocharset.jpg", "e.jpg"),         env.Copy("orient6.jpg", "f.jpg"),
                env.Copy("charset.jpg", "g.jpg"),           env.Copy("plain.jpg", "h.jpg")};
    }

private slots:
    void roundTripIsExact() {
        TKeywordCacheContents c;
        c.Key = {QStringLiteral("/photos/été\n/"), true};
        TKeywordCacheEntry e;
        e.Version = {1, 2, 3, -4'000'000'000'000'000'000, 5, 2};
        e.Read.Path = QStringLiteral("/photos/été\n/a\r\n.jpg");
        e.Read.Keywords = {QStringLiteral("line\nbreak"), QStringLiteral(" lead"),
                           QString(QChar(0xD800)),        QString(70000, QLatin1Char('x')),
                           QStringLiteral("\x1F\x1E"),    QStringLiteral("日本")};
        e.Read.Orientation = 8;
        e.Read.EncodeFlagMissing = true;
        e.Read.IptcText = TIptcText::Latin1;
        e.Read.Sides.Known = true;
        e.Read.Sides.HasXmp = true;
        e.Read.Sides.IptcSplit = true;
        e.Read.Sides.Iptc = {QStringLiteral("line\nbreak")};
        e.Read.Sides.Xmp = {QStringLiteral("日本"), QString()};
        e.Read.Sides.Hierarchical = {QStringLiteral("place|Asia|日本")};
        e.Read.DateTaken = -2'000'000'000; // before 1970
        c.Entries.push_back(e);
        TKeywordCacheEntry bare;
        bare.Version = {0, 0, 0, 0, 0, 0};
        bare.Read.Path = QStringLiteral("b.jpg");
        c.Entries.push_back(bare);

        const std::optional<TKeywordCacheContents> back = DecodeKeywordCache(EncodeKeywordCache(c));
        QVERIFY(back.has_value());
        QCOMPARE(back->Key.Folder, c.Key.Folder);
        QCOMPARE(back->Key.IncludeSubFolders, true);
        QCOMPARE(back->Entries.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const TKeywordCacheEntry& a = back->Entries[i];
            const TKeywordCacheEntry& b = c.Entries[i];
            QVERIFY(a.Version == b.Version);
            QCOMPARE(a.Read.Path, b.Read.Path);
            QCOMPARE(a.Read.Keywords, b.Read.Keywords);
            QCOMPARE(a.Read.Orientation, b.Read.Orientation);
            QCOMPARE(a.Read.EncodeFlagMissing, b.Read.EncodeFlagMissing);
            QCOMPARE(a.Read.IptcText, b.Read.IptcText);
            QVERIFY(a.Read.Sides == b.Read.Sides);
            QCOMPARE(a.Read.DateTaken, b.Read.DateTaken);
        }
    }

    // A load takes our own reader first: the files it vouches for are read without ExifTool, those it
    // declines (a damaged segment, IPTC in two resources) by ExifTool, and every record equals the one
    // ExifTool alone gives; a reopen reads nothing.
    void ownReaderFirstExifToolForTheRest() {
        TExifToolTestEnv env;
        QVERIFY(env.HasExifTool());
        TRecordingUI ui;
        CopyFixtures(env);
        env.Copy("iptc-two-resources.jpg", "i.jpg");
        env.Copy("damaged.jpg", "j.jpg");
        QStringList byExifTool;
        {
            TFileSetService service(env.Program());
            service.SetOwnReader(false);
            QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
            byExifTool = Table(service.FileSet());
            QCOMPARE(service.LastReadCounts().ExifTool, 10);
        }
        QVERIFY(QFile::remove(TKeywordCache::FileOf({env.Photos(), false})));
        env.ClearLog();
        TFileSetService service(env.Program());
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        QCOMPARE(Table(service.FileSet()), byExifTool);
        QCOMPARE(ReadPaths(env), (QStringList{"i.jpg", "j.jpg"}));
        QCOMPARE(service.LastReadCounts().Own, 8);
        QCOMPARE(service.LastReadCounts().ExifTool, 2);

        env.ClearLog();
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        QCOMPARE(Table(service.FileSet()), byExifTool);
        QCOMPARE(env.Runs().size(), 0);
    }

    // The second open runs no ExifTool and fills every record as the read did; the cache file is
    // private to the user.
    void reopenRunsNoExifTool() {
        TExifToolTestEnv env;
        QVERIFY(env.HasExifTool());
        TRecordingUI ui;
        CopyFixtures(env);
        QStringList first;
        {
            TFileSetService service(env.Program());
            service.SetOwnReader(false); // the ExifTool runs tell what is read
            QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
            first = Table(service.FileSet());
            QCOMPARE(env.Runs().size(), 1);
        }
        QCOMPARE(first.size(), 8);
        QVERIFY2(first[0].contains(QStringLiteral("[first line\\nsecond line|Other]")), qPrintable(first[0]));

        env.ClearLog();
        TFileSetService service(env.Program());
        service.SetOwnReader(false); // the ExifTool runs tell what is read
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        QCOMPARE(Table(service.FileSet()), first);
        QCOMPARE(env.Runs().size(), 0);
        QVERIFY(
            AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false))); // the same service again
        QCOMPARE(Table(service.FileSet()), first);
        QCOMPARE(env.Runs().size(), 0);
        QVERIFY2(ui.Messages.isEmpty(), qPrintable(ui.Messages.join('\n')));

        const QString file = TKeywordCache::FileOf(KeyOf(env));
        const QFileInfo folder(QFileInfo(file).path());
        QCOMPARE(QDir(folder.filePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(file).fileName()}); // no temporary file left behind
        QVERIFY(StatOf(file).Size > 0);
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(file).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, 0600u);
        QVERIFY(::stat(QFile::encodeName(folder.filePath()).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, 0700u);
    }

    // A photo another program changed is read again, alone, and gets a new thumbnail; one replaced by
    // another file of the same name is read again even when its size and time are the old ones.
    void changedFilesReadAgain_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("written by another program") << "write";
        QTest::newRow("replaced, older date") << "older";
        QTest::newRow("replaced, same size and time") << "same";
    }
    void changedFilesReadAgain() {
        QFETCH(QString, change);
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString a = env.Copy("nocharset.jpg", "a.jpg");
        env.Copy("nocharset.jpg", "b.jpg");
        env.Copy("orient6.jpg", "c.jpg");
        TFileSetService service(env.Program());
        service.SetOwnReader(false); // the ExifTool runs tell what is read
        TFileSet& set = service.FileSet();
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        QCOMPARE(set.CountAll(), 3);
        QStringList thumbs;
        for (const TFileInfo* FI : set.FilesAll())
            thumbs << ThumbStamp(FI);
        QTest::qWait(20);

        const TStat before = StatOf(a);
        if (change == "write") {
            QVERIFY(RunExifTool({"-overwrite_original", "-keywords+=Other", a}));
        } else {
            // Another photo with other keywords of the same length, put in place under the same name.
            QVERIFY(QDir().mkpath(env.Photos() + "stage"));
            const QString staged = env.Photos() + "stage/a.jpg";
            QVERIFY(QFile::copy(QStringLiteral(ZEPHLO_TEST_DATA "/exiftool/nocharset.jpg"), staged));
            QVERIFY(RunExifTool({"-overwrite_original", "-keywords=Gamma", "-keywords=Zeta", staged}));
            timespec when = before.Modified;
            if (change == "older")
                when.tv_sec -= 86400;
            QVERIFY(SetModified(staged, when));
            QVERIFY(::rename(QFile::encodeName(staged).constData(), QFile::encodeName(a).constData()) == 0);
            const TStat after = StatOf(a);
            QVERIFY(after.Inode != before.Inode);
            if (change == "same") {
                QCOMPARE(after.Size, before.Size);
                QCOMPARE(after.Modified.tv_nsec, before.Modified.tv_nsec);
                QCOMPARE(after.Modified.tv_sec, before.Modified.tv_sec);
            }
        }
        const QStringList expected =
            change == "write" ? QStringList{"Alpha", "Beta", "Other"} : QStringList{"Gamma", "Zeta"};

        env.ClearLog();
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        QCOMPARE(ReadPaths(env), QStringList{"a.jpg"});
        QCOMPARE(set.GetFilesAll(0)->FileKeywords, expected);
        QCOMPARE(set.GetFilesAll(1)->FileKeywords, (QStringList{"Alpha", "Beta"}));
        QCOMPARE(set.GetFilesAll(2)->RotateAngle, TRotateAngle::rotAngle90);
        QVERIFY(set.GetFilesAll(0)->Version == FileVersionOf(a));
        // Thumbnails follow the photo's size and time.
        if (change != "same")
            QVERIFY(ThumbStamp(set.GetFilesAll(0)) != thumbs[0]);
        QCOMPARE(ThumbStamp(set.GetFilesAll(1)), thumbs[1]);
        QCOMPARE(ThumbStamp(set.GetFilesAll(2)), thumbs[2]);

        // What was read again is what the cache holds now.
        env.ClearLog();
        TFileSetService again(env.Program());
        QVERIFY(AwaitJob(again.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        QCOMPARE(env.Runs().size(), 0);
        QCOMPARE(again.FileSet().GetFilesAll(0)->FileKeywords, expected);
        QVERIFY2(ui.Messages.isEmpty(), qPrintable(ui.Messages.join('\n')));
    }

    // A photo added since is read alone; one removed since leaves the cache with the load that no longer
    // lists it.
    void addedAndRemovedPhotos() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString a = env.Copy("nocharset.jpg", "a.jpg");
        const QString b = env.Copy("orient6.jpg", "b.jpg");
        TFileSetService service(env.Program());
        service.SetOwnReader(false); // the ExifTool runs tell what is read
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        QVERIFY(QFile::remove(a));
        const QString c = env.Copy("charset.jpg", "c.jpg");

        env.ClearLog();
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        QCOMPARE(ReadPaths(env), QStringList{"c.jpg"});
        QCOMPARE(service.FileSet().CountAll(), 2);
        QCOMPARE(service.FileSet().GetFilesAll(1)->FileKeywords,
                 (QStringList{"Paris", QStringLiteral("été")}));
        QFile file(TKeywordCache::FileOf(KeyOf(env)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<TKeywordCacheContents> cached = DecodeKeywordCache(file.readAll());
        QVERIFY(cached.has_value());
        QStringList paths;
        for (const TKeywordCacheEntry& e : cached->Entries)
            paths << e.Read.Path;
        paths.sort();
        QCOMPARE(paths, (QStringList{b, c}));
    }

    // A cache file that is not whole, not of this format, not of this load or not the user's alone is
    // ignored as a whole: the load reads every file and shows what a load without a cache shows, and
    // writes the cache anew. The damaged files all claim "Stale" for every photo at its present version;
    // the intact one shows that such a file would be believed.
    void damagedCacheIgnored_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("believed");
        QTest::newRow("intact") << "intact" << true;
        QTest::newRow("cut in half") << "half" << false;
        QTest::newRow("last byte cut") << "chop" << false;
        QTest::newRow("byte added") << "append" << false;
        QTest::newRow("random bytes") << "random" << false;
        QTest::newRow("empty") << "empty" << false;
        QTest::newRow("one bit of a keyword") << "bit" << false;
        QTest::newRow("another format version") << "format" << false;
        // Format 2 knew neither a second IPTC record nor both lists shown without a digest.
        QTest::newRow("format 2") << "format2" << false;
        // Format 3 knew no date taken: its files would show every photo undated.
        QTest::newRow("format 3") << "format3" << false;
        QTest::newRow("another folder's cache") << "folder" << false;
        QTest::newRow("the load with subfolders") << "subfolders" << false;
        QTest::newRow("intact, others may write it") << "shared" << false;
    }
    void damagedCacheIgnored() {
        QFETCH(QString, damage);
        QFETCH(bool, believed);
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QStringList paths = CopyFixtures(env);
        QStringList expected;
        {
            TFileSetService service(env.Program());
            service.SetOwnReader(false); // the ExifTool runs tell what is read
            QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
            expected = Table(service.FileSet());
        }
        const QString file = TKeywordCache::FileOf(KeyOf(env));
        QVERIFY(QFileInfo::exists(file));

        TKeywordCacheContents stale = StaleContents(env, paths);
        QByteArray bytes = EncodeKeywordCache(stale);
        if (damage == "half")
            bytes.truncate(bytes.size() / 2);
        else if (damage == "chop")
            bytes.chop(1);
        else if (damage == "append")
            bytes.append('\0');
        else if (damage == "random") {
            QRandomGenerator random(15);
            for (char& c : bytes)
                c = static_cast<char>(random.bounded(256));
        } else if (damage == "empty")
            bytes.clear();
        else if (damage == "bit")
            bytes[bytes.size() - 2] = static_cast<char>(bytes[bytes.size() - 2] ^ 1);
        else if (damage == "format")
            bytes = SealKeywordCache(EncodeKeywordCachePayload(stale), KeywordCacheFormat + 1);
        else if (damage == "format2") // entries without the flags format 3 added are written alike
            bytes = SealKeywordCache(EncodeKeywordCachePayload(stale), 2);
        else if (damage == "format3") // entries without a date are written alike
            bytes = SealKeywordCache(EncodeKeywordCachePayload(stale), 3);
        else if (damage == "folder") {
            stale.Key.Folder = env.Photos() + "other/";
            bytes = EncodeKeywordCache(stale);
        } else if (damage == "subfolders") {
            stale.Key.IncludeSubFolders = true;
            bytes = EncodeKeywordCache(stale);
        }
        QVERIFY(WriteFile(file, bytes));
        if (damage == "shared")
            QVERIFY(::chmod(QFile::encodeName(file).constData(), 0622) == 0);

        env.ClearLog();
        {
            TFileSetService service(env.Program());
            service.SetOwnReader(false); // the ExifTool runs tell what is read
            QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
            if (believed) {
                QCOMPARE(env.Runs().size(), 0);
                for (const TFileInfo* FI : service.FileSet().FilesAll())
                    QCOMPARE(FI->FileKeywords, QStringList{"Stale"});
                return;
            }
            QCOMPARE(env.Runs().size(), 1);
            QCOMPARE(Table(service.FileSet()), expected);
        }
        // The cache was made anew from the read.
        env.ClearLog();
        TFileSetService service(env.Program());
        service.SetOwnReader(false); // the ExifTool runs tell what is read
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        QCOMPARE(env.Runs().size(), 0);
        QCOMPARE(Table(service.FileSet()), expected);
        QVERIFY2(ui.Messages.isEmpty(), qPrintable(ui.Messages.join('\n')));
    }

    // Refresh reads every file and makes every thumbnail again, whatever the cache holds, and the cache
    // holds what it read.
    void refreshReadsEverything() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QStringList paths = CopyFixtures(env);
        TFileSetService service(env.Program());
        service.SetOwnReader(false); // the ExifTool runs tell what is read
        TFileSet& set = service.FileSet();
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        const QStringList expected = Table(set);
        const QString thumb = ThumbStamp(set.GetFilesAll(4));
        QVERIFY(WriteFile(TKeywordCache::FileOf(KeyOf(env)), EncodeKeywordCache(StaleContents(env, paths))));
        QTest::qWait(20);

        env.ClearLog();
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, true)));
        QCOMPARE(Table(set), expected);
        QCOMPARE(ReadPaths(env),
                 (QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg", "g.jpg", "h.jpg"}));
        QVERIFY(ThumbStamp(set.GetFilesAll(4)) != thumb);

        env.ClearLog();
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        QCOMPARE(env.Runs().size(), 0);
        QCOMPARE(Table(set), expected);
    }

    // The same file names in two folders, and a folder loaded with and without its subfolders: each
    // load has its own cache and shows its own files.
    void foldersDoNotMix() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        QVERIFY(QDir().mkpath(env.Photos() + "one") && QDir().mkpath(env.Photos() + "two"));
        env.Copy("nocharset.jpg", "one/a.jpg");
        env.Copy("charset.jpg", "two/a.jpg");
        env.Copy("orient6.jpg", "one/b.jpg");
        env.Copy("latin1.jpg", "two/b.jpg");
        const QString one = env.Photos() + "one/";
        const QString two = env.Photos() + "two/";
        TFileSetService service(env.Program());
        service.SetOwnReader(false); // the ExifTool runs tell what is read
        TFileSet& set = service.FileSet();
        QHash<QString, QStringList> expected;
        for (const QString& folder : {one, two}) {
            QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(folder, false, false)));
            expected.insert(folder, Table(set));
        }
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), true, false)));
        expected.insert(env.Photos(), Table(set));
        QCOMPARE(expected[env.Photos()], expected[one] + expected[two]);
        QVERIFY(expected[one] != expected[two]);

        env.ClearLog();
        for (const QString& folder : {two, one, env.Photos()}) {
            TFileSetService again(env.Program());
            QVERIFY(AwaitJob(again.LoadJpgFilesFromFolder(folder, folder == env.Photos(), false)));
            QCOMPARE(Table(again.FileSet()), expected[folder]);
        }
        QCOMPARE(env.Runs().size(), 0);
        // The folder without its subfolders is a load of its own (and has no photos).
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        QCOMPARE(set.CountAll(), 0);
    }

    // The date taken is the camera's EXIF date, the original one first; a date that is no date, or one
    // in XMP only (an export's), is none, and such a photo stands at its file's time in the date order.
    // The cache keeps the dates: the folder opened again runs no ExifTool and shows the same.
    void dateTakenReadAndKept() {
        TExifToolTestEnv env;
        QVERIFY(env.HasExifTool());
        TRecordingUI ui;
        const QString a = env.Copy("plain.jpg", "a.jpg");
        const QString b = env.Copy("plain.jpg", "b.jpg");
        const QString c = env.Copy("plain.jpg", "c.jpg");
        const QString d = env.Copy("plain.jpg", "d.jpg");
        const QString e = env.Copy("plain.jpg", "e.jpg");
        QVERIFY(RunExifTool({"-overwrite_original", "-DateTimeOriginal=2021:01:02 03:04:05",
                             "-CreateDate=2020:12:31 23:00:00", a}));
        QVERIFY(RunExifTool({"-overwrite_original", "-CreateDate=2020:05:05 05:05:05", b}));
        QVERIFY(RunExifTool({"-overwrite_original", "-DateTimeOriginal#=0000:00:00 00:00:00",
                             "-CreateDate=2021:03:04 05:06:07", c}));
        QVERIFY(RunExifTool({"-overwrite_original", "-XMP-xmp:CreateDate=2019:01:01 00:00:00",
                             "-XMP-exif:DateTimeOriginal=2019:01:01 00:00:00", d}));
        QVERIFY(SetModified(d, {1577880000, 0})); // 2020-01-01 12:00 UTC
        QVERIFY(SetModified(e, {1641038400, 0})); // 2022-01-01 12:00 UTC
        const QStringList dates{"2021-01-02 03:04:05", "2020-05-05 05:05:05", "2021-03-04 05:06:07", "none",
                                "none"};
        const auto datesOf = [](const TFileSet& set) {
            QStringList out;
            for (const TFileInfo* FI : set.FilesAll())
                out << (FI->DateTaken ? ClockDateTimeText(*FI->DateTaken) : QStringLiteral("none"));
            return out;
        };
        const auto sortedByDate = [](TFileSet& set) {
            set.Sort(TSortKey::skDateTaken, TSortOrder::soAscending);
            QString out;
            for (const TFileInfo* FI : set.FilesFiltered())
                out += QFileInfo(FI->JpgFullName).baseName();
            return out;
        };
        {
            TFileSetService service(env.Program());
            service.SetOwnReader(false); // the ExifTool runs tell what is read
            QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
            QCOMPARE(env.Runs().size(), 1);
            QCOMPARE(datesOf(service.FileSet()), dates);
            QCOMPARE(sortedByDate(service.FileSet()), QStringLiteral("dbace"));
        }
        env.ClearLog();
        TFileSetService service(env.Program());
        service.SetOwnReader(false); // the ExifTool runs tell what is read
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        QCOMPARE(env.Runs().size(), 0);
        QCOMPARE(datesOf(service.FileSet()), dates);
        QCOMPARE(sortedByDate(service.FileSet()), QStringLiteral("dbace"));
        QVERIFY2(ui.Messages.isEmpty(), qPrintable(ui.Messages.join('\n')));
    }

    // A load opens its cache before the file is read (off the window's thread, with the listing): what
    // is learned meanwhile wins over the file's older entry, and no save runs until the file's entries
    // are in, which would write the cache without them.
    void learnedWhileTheFileIsRead() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QStringList paths = CopyFixtures(env);
        {
            TFileSetService service(env.Program());
            QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        }
        const TKeywordCacheKey key = KeyOf(env);
        const QString file = TKeywordCache::FileOf(key);
        const std::optional<TKeywordCacheEntries> written = TKeywordCache::ReadFile(file, key);
        QVERIFY(written && written->size() == paths.size());

        TKeywordCache cache;
        cache.Begin(key);
        TKeywordState learned;
        learned.Keywords = {"Learned"};
        learned.Version = FileVersionOf(paths[0]);
        cache.Learn(paths[0], learned);
        cache.Save();
        QVERIFY(!cache.Saving());
        QCOMPARE(TKeywordCache::ReadFile(file, key)->size(), paths.size()); // the file is as it was
        cache.Install(TKeywordCache::ReadFile(file, key));
        QCOMPARE(cache.Count(), static_cast<int>(paths.size()));
        QCOMPARE(cache.Find(paths[0], learned.Version)->Keywords, QStringList{"Learned"});
        QCOMPARE(cache.Find(paths[1], FileVersionOf(paths[1]))->Keywords,
                 written->value(paths[1]).Read.Keywords);
        cache.Save(); // now written, the file's entries with what was learned
        QTRY_VERIFY(!cache.Saving());
        const std::optional<TKeywordCacheEntries> saved = TKeywordCache::ReadFile(file, key);
        QVERIFY(saved && saved->size() == paths.size());
        QCOMPARE(saved->value(paths[0]).Read.Keywords, QStringList{"Learned"});
    }

    // Our own writes update the cache: the folder opened again shows the written keywords without a
    // run, in this program and the next; the orientation and the date taken stay.
    void ownWriteThenReopen() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString a = env.Copy("orient6.jpg", "a.jpg");
        env.Copy("nocharset.jpg", "b.jpg");
        QVERIFY(RunExifTool({"-overwrite_original", "-DateTimeOriginal=2019:07:08 09:10:11", a}));
        QStringList expected;
        {
            TFileSetService service(env.Program());
            service.SetOwnReader(false); // the ExifTool runs tell what is read
            TFileSet& set = service.FileSet();
            QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
            set.SelectAll();
            QVERIFY(AwaitJob(service.ChangeKeywordsInFiles({"New"}, TKeywordOperation::koAddAppend,
                                                           {false, 2, env.Args()})));
            QVERIFY(AwaitExifToolIdle());
            QCoreApplication::processEvents();
            QCOMPARE(env.KeywordsOf(a), QStringList{"New"});
            expected = Table(set);
            QVERIFY2(expected[0].contains(QLatin1String(" current ")), qPrintable(expected[0]));
            QVERIFY2(expected[0].endsWith(QLatin1String(" taken 2019-07-08 09:10:11")),
                     qPrintable(expected[0]));

            env.ClearLog();
            QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
            QCOMPARE(env.Runs().size(), 0);
            QCOMPARE(Table(set), expected);
            QCOMPARE(set.GetFilesAll(0)->RotateAngle, TRotateAngle::rotAngle90);

            // A write still running when the folder is opened again: the load shows what it wrote.
            set.SelectAll();
            env.SlowDownNextRun();
            QVERIFY(AwaitJob(service.ChangeKeywordsInFiles({"Later"}, TKeywordOperation::koAddAppend,
                                                           {false, 2, env.Args()})));
            QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
            QCOMPARE(set.GetFilesAll(0)->FileKeywords, (QStringList{"New", "Later"}));
            QVERIFY(AwaitExifToolIdle());
            QCoreApplication::processEvents();
            QCOMPARE(set.GetFilesAll(0)->FileKeywords, (QStringList{"New", "Later"}));
            expected = Table(set);
        }
        env.ClearLog();
        TFileSetService service(env.Program());
        service.SetOwnReader(false); // the ExifTool runs tell what is read
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        QCOMPARE(env.Runs().size(), 0);
        QCOMPARE(Table(service.FileSet()), expected);
        QVERIFY2(ui.Messages.isEmpty(), qPrintable(ui.Messages.join('\n')));
    }
};

QTEST_GUILESS_MAIN(TestKeywordCache)
#include "tst_keywordcache.moc"
