// Keyword writes on files as other programs leave them: every write lands whole or not at all. Files with
// small XMP flaws ExifTool repairs are written; files whose XMP it cannot rewrite without losing part of
// it stay byte for byte as they were, and are named; IPTC and XMP that disagree end in step with no
// keyword lost; undo and redo follow. After every step both lists are read back by ExifTool and exiv2.
#include "catalogue/FileSet.h"
#include "exiftool/ExifToolRunner.h"
#include "exiftool/ExifToolTestEnv.h"
#include "exiftool/WriteBackup.h"
#include "exiftool/WriteKeywords.h"
#include "service/FileSetService.h"
#include "support/ChildProcess.h"
#include "support/JobWait.h"
#include "support/RecordingUI.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <unistd.h>

namespace {

struct TOperation {
    const char* Name;
    TKeywordOperation KO;
};
const TOperation kOperations[] = {
    {"add", TKeywordOperation::koAddAppend},
    {"delete", TKeywordOperation::koDeleteSome},
    {"replace", TKeywordOperation::koReplace},
};

// A fixture, what it shows, what each operation is given and what the file then holds. Undo gives back
// what it showed, on both lists; redo the change again. Refused files stay as they are throughout.
struct TCase {
    const char* Fixture;
    QStringList Shown;
    QStringList Add, Delete, Replace; // the change list of each operation
    QStringList Added, Deleted, Replaced;
    bool Refused = false;
};

const QStringList kAB{"alpha", "beta"};
const TCase kCases[] = {
    // Flaws ExifTool repairs while it writes, without loss.
    {"xmp-flaw-uri",
     kAB,
     {"gamma"},
     {"alpha"},
     {"alpha", "omega"},
     {"alpha", "beta", "gamma"},
     {"beta"},
     {"beta", "omega"}},
    {"xmp-flaw-emptylist",
     kAB,
     {"gamma"},
     {"alpha"},
     {"alpha", "omega"},
     {"alpha", "beta", "gamma"},
     {"beta"},
     {"beta", "omega"}},
    {"xmp-flaw-boolean",
     kAB,
     {"gamma"},
     {"alpha"},
     {"alpha", "omega"},
     {"alpha", "beta", "gamma"},
     {"beta"},
     {"beta", "omega"}},
    // Flaws it cannot write through: XMP left alone while IPTC changes, or XMP rewritten without a part.
    {"xmp-flaw-duplicate", kAB, {"gamma"}, {"alpha"}, {"alpha", "omega"}, kAB, kAB, kAB, true},
    {"xmp-flaw-unclosed", kAB, {"gamma"}, {"alpha"}, {"alpha", "omega"}, kAB, kAB, kAB, true},
    // No digest tells which list is newer: both are shown, and both get both.
    {"disagree-nodigest",
     {"Close-up", "Colors", "cups"},
     {"gamma"},
     {"Colors"},
     {"cups", "mugs"},
     {"Close-up", "Colors", "cups", "gamma"},
     {"Close-up", "cups"},
     {"Close-up", "Colors", "mugs"}},
    // A program that knows no XMP changed IPTC: IPTC is shown, and XMP follows it.
    {"disagree-stale",
     {"cups", "plates"},
     {"gamma"},
     {"plates"},
     {"cups", "mugs"},
     {"cups", "plates", "gamma"},
     {"cups"},
     {"mugs", "plates"}},
    // XMP was changed since the digest: XMP is shown, and IPTC follows it.
    {"disagree-current",
     {"Colors"},
     {"gamma"},
     {"Colors"},
     {"Colors", "mugs"},
     {"Colors", "gamma"},
     {},
     {"mugs"}},
};

// Every tag of the files as ExifTool reads them, by path.
QHash<QString, QJsonObject> AllTags(const QStringList& paths) {
    TChildProcess p;
    p.start(FindExifTool(), QStringList{"-j", "-a", "-G1", "-charset", "filename=utf8"} + paths);
    p.waitForFinished(60000);
    QHash<QString, QJsonObject> tags;
    for (const QJsonValue v : QJsonDocument::fromJson(p.readAllStandardOutput()).array())
        tags.insert(v.toObject().value(QStringLiteral("SourceFile")).toString(), v.toObject());
    return tags;
}

// The IPTC keywords and XMP subjects exiv2 reads, by path: "iptc" and "xmp" lists. exiv2 starts each line
// with the path when it reads several files, and prints a list of XMP as one value, its items joined by
// ", ".
QHash<QString, QHash<QString, QStringList>> Exiv2Lists(const QStringList& paths) {
    QHash<QString, QHash<QString, QStringList>> lists;
    TChildProcess p;
    p.start(QStringLiteral("exiv2"),
            QStringList{"-q", "-PIXkv"} + paths); // several: each line names its file
    p.waitForFinished(60000);
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        // An IPTC record without a declared set is legacy Latin-1, printed as it is.
        QString text = QString::fromUtf8(line);
        if (text.contains(QChar::ReplacementCharacter))
            text = QString::fromLatin1(line);
        for (const QString& path : paths) {
            if (!text.startsWith(path + QLatin1Char(' ')))
                continue;
            const QString rest = text.mid(path.size()).trimmed();
            const qsizetype gap = rest.indexOf(QLatin1Char(' '));
            const QString key = rest.left(gap);
            const QString value = gap < 0 ? QString() : rest.mid(gap).trimmed();
            if (key == QLatin1String("Iptc.Application2.Keywords"))
                lists[path][QStringLiteral("iptc")] << value;
            else if (key == QLatin1String("Xmp.dc.subject") && !value.isEmpty())
                lists[path][QStringLiteral("xmp")] = value.split(QStringLiteral(", "));
            break;
        }
    }
    return lists;
}

bool HasExiv2() {
    TChildProcess p;
    p.start(QStringLiteral("exiv2"), {"--version"});
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

// Tags a keyword write may change: the lists, the digest, what ExifTool stamps, the file's own data,
// ExifTool's warnings about the flaws.
bool IsKeywordOrFileTag(const QString& key) {
    static const QStringList keys{"SourceFile",
                                  "IPTC:Keywords",
                                  "XMP-dc:Subject",
                                  "Photoshop:IPTCDigest",
                                  "XMP-x:XMPToolkit",
                                  "ExifTool:Warning",
                                  "IPTC:CodedCharacterSet",
                                  "IPTC:EnvelopeRecordVersion",
                                  "IPTC:ApplicationRecordVersion"};
    return keys.contains(key) || key.startsWith(QLatin1String("System:")) ||
           key.startsWith(QLatin1String("File:")) || key.startsWith(QLatin1String("ExifTool:"));
}

bool RunExifTool(const QStringList& arguments) {
    TChildProcess p;
    p.start(FindExifTool(), arguments);
    return p.waitForFinished(60000) && p.exitStatus() == TChildProcess::NormalExit && p.exitCode() == 0;
}

void Settle(TFileSetService& service) {
    QVERIFY(AwaitIdle(service));
    QCoreApplication::processEvents();
    service.ApplyWriteFixes();
}

} // namespace

class TestWholeWrites : public QObject {
    Q_OBJECT
private slots:
    // Every case × add, delete and replace; then every change undone, then made again. After each step
    // every file holds the expected keywords on IPTC and XMP (ExifTool and exiv2 agree), a current digest,
    // its other tags as before, and the grid shows the same; a refused file holds its very bytes.
    void casesTimesOperations() {
        TExifToolTestEnv env;
        QVERIFY(env.HasExifTool());
        TRecordingUI ui;
        const bool exiv2 = HasExiv2();
        auto photo = [&env](const TCase& c, const TOperation& o) {
            return env.Photos() + QLatin1String(c.Fixture) + QLatin1Char('-') + QLatin1String(o.Name) +
                   QStringLiteral(".jpg");
        };
        QStringList paths;
        QHash<QString, QByteArray> bytes;
        for (const TCase& c : kCases)
            for (const TOperation& o : kOperations) {
                const QString path = photo(c, o);
                env.Copy(QLatin1String(c.Fixture) + QStringLiteral(".jpg"), QFileInfo(path).fileName());
                paths << path;
                bytes.insert(path, ReadAll(path));
            }
        const QHash<QString, QJsonObject> original = AllTags(paths);

        TFileSetService service(env.Program());
        TFileSet& set = service.FileSet();
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        QCOMPARE(set.CountAll(), paths.size());
        QHash<QString, TFileInfo*> records;
        for (TFileInfo* FI : set.FilesAll())
            records.insert(FI->JpgFullName, FI);
        const TKeywordWriteSettings settings{false, 2, env.Args(), true};

        // step: 0 after the change, 1 after undo, 2 after redo.
        auto check = [&](int step) {
            const QHash<QString, QJsonObject> after = AllTags(paths);
            const auto seen = exiv2 ? Exiv2Lists(paths) : QHash<QString, QHash<QString, QStringList>>{};
            for (const TCase& c : kCases)
                for (const TOperation& o : kOperations) {
                    const QString path = photo(c, o);
                    const QString row = QFileInfo(path).fileName() + QStringLiteral(" step %1").arg(step);
                    if (c.Refused) {
                        QVERIFY2(ReadAll(path) == bytes.value(path), qPrintable(row + ": bytes changed"));
                        continue;
                    }
                    const QStringList changed = o.KO == TKeywordOperation::koAddAppend    ? c.Added
                                                : o.KO == TKeywordOperation::koDeleteSome ? c.Deleted
                                                                                          : c.Replaced;
                    const QStringList expected = Sorted(step == 1 ? c.Shown : changed);
                    const QJsonObject tags = after.value(path);
                    QVERIFY2(Sorted(records.value(path)->FileKeywords) == expected,
                             qPrintable(row + ": shown"));
                    QVERIFY2(Sorted(ListOf(tags.value("IPTC:Keywords"))) == expected,
                             qPrintable(row + ": IPTC"));
                    QVERIFY2(Sorted(ListOf(tags.value("XMP-dc:Subject"))) == expected,
                             qPrintable(row + ": XMP"));
                    if (!expected.isEmpty())
                        QVERIFY2(tags.value("Photoshop:IPTCDigest") == tags.value("File:CurrentIPTCDigest"),
                                 qPrintable(row + ": digest"));
                    if (exiv2) {
                        QVERIFY2(Sorted(seen.value(path).value("iptc")) == expected,
                                 qPrintable(row + ": exiv2 IPTC"));
                        QVERIFY2(Sorted(seen.value(path).value("xmp")) == expected,
                                 qPrintable(row + ": exiv2 XMP"));
                    }
                    // Every other tag as it was; an empty list ExifTool dropped is the one change allowed.
                    const QJsonObject before = original.value(path);
                    for (auto it = before.begin(); it != before.end(); ++it)
                        if (!IsKeywordOrFileTag(it.key()) && it.key() != QLatin1String("XMP-dc:Creator"))
                            QVERIFY2(tags.value(it.key()) == it.value(), qPrintable(row + ": " + it.key()));
                }
        };
        // What the files show before anything is written: no keyword hidden.
        for (const TCase& c : kCases)
            QCOMPARE(Sorted(records.value(photo(c, kOperations[0]))->FileKeywords), Sorted(c.Shown));

        // Each case's files get their operation; cases with the same list of change share a write.
        for (const TOperation& o : kOperations) {
            QHash<QString, QStringList> byChange; // change list -> fixtures
            for (const TCase& c : kCases) {
                const QStringList& change = o.KO == TKeywordOperation::koAddAppend    ? c.Add
                                            : o.KO == TKeywordOperation::koDeleteSome ? c.Delete
                                                                                      : c.Replace;
                byChange[change.join(QLatin1Char('\n'))] << QLatin1String(c.Fixture);
            }
            for (auto it = byChange.cbegin(); it != byChange.cend(); ++it) {
                for (TFileInfo* FI : set.FilesAll()) {
                    const QString name = QFileInfo(FI->JpgFullName).fileName();
                    FI->Selected = name.endsWith(QLatin1Char('-') + QLatin1String(o.Name) + ".jpg") &&
                                   it.value().contains(name.section(QLatin1Char('-'), 0, -2));
                }
                QVERIFY(AwaitJob(
                    service.ChangeKeywordsInFiles(it.key().split(QLatin1Char('\n')), o.KO, settings)));
                Settle(service);
            }
        }
        check(0);
        if (QTest::currentTestFailed())
            return;
        // The refused files are named, each with ExifTool's reason, and said to be left as they were.
        const QString told = ui.Told().join(QLatin1Char('\n'));
        for (const TCase& c : kCases)
            for (const TOperation& o : kOperations)
                QCOMPARE(told.contains(photo(c, o)), c.Refused);
        QVERIFY2(told.contains(QStringLiteral("Duplicate XMP property")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("XMP format error")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("left as it was")), qPrintable(told));

        while (service.KeywordUndo().CanUndo()) {
            QVERIFY(Ran(service.UndoKeywordChange(settings)));
            Settle(service);
        }
        check(1);
        if (QTest::currentTestFailed())
            return;
        while (service.KeywordUndo().CanRedo()) {
            QVERIFY(Ran(service.RedoKeywordChange(settings)));
            Settle(service);
        }
        check(2);
        // No backup is left beside the photos.
        for (const QString& name : QDir(env.Photos()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(!IsBackupName(name), qPrintable(name));
    }

    // A run killed after the first command of its argument file: the file whose lists it had just
    // brought in step, but not yet changed, is put back byte for byte, and named; the file it never
    // reached is named too. The next write of both goes through.
    void killedInTheMiddle() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString a = env.Copy("disagree-stale.jpg", "a.jpg"); // two commands: lists in step, change
        const QString b = env.Copy("xmp-flaw-boolean.jpg", "b.jpg");
        const QByteArray aBytes = ReadAll(a), bBytes = ReadAll(b);
        TFileSetService service(env.Program());
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        service.FileSet().SelectAll();
        const TKeywordWriteSettings settings{false, 2, env.Args(), true};
        env.CutNextRun();
        QVERIFY(AwaitJob(service.ChangeKeywordsInFiles({"gamma"}, TKeywordOperation::koAddAppend, settings)));
        Settle(service);
        QVERIFY(ReadAll(a) == aBytes);
        QVERIFY(ReadAll(b) == bBytes);
        const QString told = ui.Told().join(QLatin1Char('\n'));
        QVERIFY2(told.contains(a + QStringLiteral(": ")) && told.contains(b + QStringLiteral(": ")),
                 qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("left as it was")), qPrintable(told));
        for (const TFileInfo* FI : service.FileSet().FilesAll())
            QVERIFY(!FI->FileKeywords.contains(QStringLiteral("gamma")));

        QVERIFY(AwaitJob(service.ChangeKeywordsInFiles({"gamma"}, TKeywordOperation::koAddAppend, settings)));
        Settle(service);
        const QHash<QString, QJsonObject> tags = AllTags({a, b});
        QCOMPARE(Sorted(ListOf(tags[a].value("IPTC:Keywords"))), (QStringList{"cups", "gamma", "plates"}));
        QCOMPARE(Sorted(ListOf(tags[a].value("XMP-dc:Subject"))), (QStringList{"cups", "gamma", "plates"}));
        QCOMPARE(Sorted(ListOf(tags[b].value("XMP-dc:Subject"))), (QStringList{"alpha", "beta", "gamma"}));
        for (const QString& name : QDir(env.Photos()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(!IsBackupName(name), qPrintable(name));
    }

    // Another program changes a photo while our write of it waits in the queue: its keyword reaches
    // both lists, with ours. Two copies of the program adding to the same photos end with both keywords on
    // both lists, each once, whether the photo had XMP or not.
    void changedWhileQueued_data() {
        QTest::addColumn<bool>("twoCopies");
        QTest::newRow("another program adds to IPTC alone") << false;
        QTest::newRow("two copies of the program") << true;
    }
    void changedWhileQueued() {
        QFETCH(bool, twoCopies);
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString slow = env.Copy("plain.jpg", "0-slow.jpg");
        const QString both = env.Copy("xmp-flaw-boolean.jpg", "both.jpg"); // alpha, beta in step
        const QString iptc = env.Copy("nocharset.jpg", "iptc.jpg");        // Alpha, Beta, no XMP
        const TKeywordWriteSettings settings{false, 2, env.Args(), true};
        TFileSetService first(env.Program());
        QVERIFY(AwaitJob(first.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        TFileSetService second(env.Program());
        QVERIFY(AwaitJob(second.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        auto select = [](TFileSetService& s, const QStringList& paths) {
            for (TFileInfo* FI : s.FileSet().FilesAll())
                FI->Selected = paths.contains(FI->JpgFullName);
        };
        // The queue is held up by a slow run; the writes behind it were planned on what the files held.
        env.SlowDownNextRun(3);
        select(first, {slow});
        first.ChangeKeywordsInFiles({"x"}, TKeywordOperation::koAddAppend, settings);
        QStringList other;
        if (twoCopies) {
            select(first, {both, iptc});
            first.ChangeKeywordsInFiles({"one"}, TKeywordOperation::koAddAppend, settings);
            other << "one";
        }
        select(second, {both, iptc});
        second.ChangeKeywordsInFiles({"two"}, TKeywordOperation::koAddAppend, settings);
        if (!twoCopies) {
            QVERIFY(RunExifTool({"-q", "-overwrite_original", "-IPTC:Keywords+=zeta", both, iptc}));
            other << "zeta";
        }
        Settle(first);
        Settle(second);
        QVERIFY2(ui.Told().isEmpty(), qPrintable(ui.Told().join('\n')));
        const QHash<QString, QJsonObject> tags = AllTags({both, iptc});
        const QStringList bothExpected = Sorted(QStringList{"alpha", "beta", "two"} + other);
        const QStringList iptcExpected = Sorted(QStringList{"Alpha", "Beta", "two"} + other);
        QCOMPARE(Sorted(ListOf(tags[both].value("IPTC:Keywords"))), bothExpected);
        QCOMPARE(Sorted(ListOf(tags[both].value("XMP-dc:Subject"))), bothExpected);
        QCOMPARE(tags[both].value("Photoshop:IPTCDigest"), tags[both].value("File:CurrentIPTCDigest"));
        QCOMPARE(Sorted(ListOf(tags[iptc].value("IPTC:Keywords"))), iptcExpected);
        QCOMPARE(Sorted(ListOf(tags[iptc].value("XMP-dc:Subject"))), iptcExpected);
        // The copy that wrote last shows what the files hold.
        for (const TFileInfo* FI : second.FileSet().FilesAll())
            if (FI->JpgFullName != slow)
                QCOMPARE(Sorted(FI->FileKeywords), FI->JpgFullName == both ? bothExpected : iptcExpected);
    }

    // Keywords with a character IPTC text or XML cannot carry are refused before anything is written.
    void refusedCharacters_data() {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("refused");
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << true;
        QTest::newRow("another control character") << QStringLiteral("a\x01b") << true;
        QTest::newRow("lone surrogate") << QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y") << true;
        QTest::newRow("non-character") << QStringLiteral("bad") + QChar(0xFFFF) << true;
        QTest::newRow("non-character U+FDD0") << QStringLiteral("bad") + QChar(0xFDD0) << true;
        QTest::newRow("tab") << QStringLiteral("a\tb") << false;
        QTest::newRow("a pair of surrogates") << QStringLiteral("smile \U0001F600") << false;
    }
    void refusedCharacters() {
        QFETCH(QString, keyword);
        QFETCH(bool, refused);
        QCOMPARE(!RefusedKeywords({keyword}, TKeywordOperation::koAddAppend).isEmpty(), refused);
        QCOMPARE(!RefusedKeywords({"old", keyword}, TKeywordOperation::koReplace).isEmpty(), refused);
        if (!refused)
            return;
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString path = env.Copy("xmp-flaw-boolean.jpg", "a.jpg");
        const QByteArray bytes = ReadAll(path);
        TFileSetService service(env.Program());
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        service.FileSet().SelectAll();
        QVERIFY(AwaitJob(service.ChangeKeywordsInFiles({keyword}, TKeywordOperation::koAddAppend,
                                                       {false, 2, env.Args(), true})));
        Settle(service);
        QVERIFY(ReadAll(path) == bytes);
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY2(ui.Messages[0].contains(QStringLiteral("cannot carry")), qPrintable(ui.Messages[0]));
        QCOMPARE(service.FileSet().FilesAll()[0]->FileKeywords, kAB);
    }

    // A file with two IPTC records shows the keywords of both; a write leaves every record with the same
    // list, XMP with it too, and a current digest. Read back with ExifTool (every record) and exiv2.
    void twoIptcRecords_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("two resources in one segment")
            << QStringLiteral("iptc-two-resources.jpg") << QStringList{"cups", "tea", "saucer", "Cups"};
        QTest::newRow("two segments, the first Latin-1")
            << QStringLiteral("iptc-two-segments.jpg")
            << QStringList{QStringLiteral("café"), "Paris", QStringLiteral("été")};
    }
    void twoIptcRecords() {
        QFETCH(QString, fixture);
        QFETCH(QStringList, shown);
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString path = env.Copy(fixture, "a.jpg");
        env.Copy(fixture, "b.jpg"); // exiv2 names the file on each line only when it reads several
        TFileSetService service(env.Program());
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(env.Photos(), false, false)));
        TFileInfo* FI = service.FileSet().FilesAll()[0];
        QCOMPARE(FI->JpgFullName, path);
        QCOMPARE(Sorted(FI->FileKeywords), Sorted(shown));
        FI->Selected = true;
        QVERIFY(AwaitJob(service.ChangeKeywordsInFiles({"gamma"}, TKeywordOperation::koAddAppend,
                                                       {false, 2, env.Args(), true})));
        Settle(service);
        QVERIFY2(ui.Told().isEmpty(), qPrintable(ui.Told().join('\n')));
        const QStringList expected = Sorted(shown + QStringList{"gamma"});
        QCOMPARE(Sorted(FI->FileKeywords), expected);
        const QJsonObject tags = AllTags({path}).value(path);
        int records = 0;
        for (auto it = tags.begin(); it != tags.end(); ++it)
            if (it.key().endsWith(QLatin1String(":Keywords")) && it.key().startsWith(QLatin1String("IPTC"))) {
                QVERIFY2(Sorted(ListOf(it.value())) == expected, qPrintable(it.key()));
                ++records;
            }
        QVERIFY(records >= 1);
        QCOMPARE(Sorted(ListOf(tags.value("XMP-dc:Subject"))), expected);
        QCOMPARE(tags.value("Photoshop:IPTCDigest"), tags.value("File:CurrentIPTCDigest"));
        if (HasExiv2()) {
            const auto seen = Exiv2Lists({path, env.Photos() + "b.jpg"}).value(path);
            QStringList iptc = seen.value("iptc");
            iptc.removeDuplicates();
            QCOMPARE(Sorted(iptc), expected);
            QCOMPARE(Sorted(seen.value("xmp")), expected);
        }
    }

    // Backups a program that died in a write left beside its photos, found by the next load: one that is
    // still the photo itself goes, one whose photo is gone becomes the photo, one whose photo was
    // replaced stays and the photo is named; those of a program still running are left alone.
    void backupsLeftByADeadProgram() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        TChildProcess gone;
        gone.start(QStringLiteral("true"), {});
        QVERIFY(gone.waitForStarted());
        const qint64 dead = gone.processId();
        QVERIFY(gone.waitForFinished());
        const QString folder = env.Photos();
        auto backupOf = [&](const QString& photo, qint64 pid) {
            return folder + QStringLiteral(".%1.zephlo-backup-%2-7").arg(photo).arg(pid);
        };
        const QString same = env.Copy("plain.jpg", "same.jpg");
        QCOMPARE(::link(QFile::encodeName(same).constData(),
                        QFile::encodeName(backupOf("same.jpg", dead)).constData()),
                 0);
        env.Copy("nocharset.jpg", ".lost.jpg.zephlo-backup-" + QString::number(dead) + "-7");
        const QString replaced = env.Copy("plain.jpg", "replaced.jpg");
        env.Copy("nocharset.jpg", ".replaced.jpg.zephlo-backup-" + QString::number(dead) + "-7");
        const QString running = env.Copy("plain.jpg", "running.jpg");
        QCOMPARE(
            ::link(
                QFile::encodeName(running).constData(),
                QFile::encodeName(backupOf("running.jpg", QCoreApplication::applicationPid())).constData()),
            0);
        TFileSetService service(env.Program());
        QVERIFY(AwaitJob(service.LoadJpgFilesFromFolder(folder, false, false)));
        QVERIFY(!QFileInfo::exists(backupOf("same.jpg", dead)));
        QVERIFY(!QFileInfo::exists(backupOf("lost.jpg", dead)));
        QVERIFY(QFileInfo::exists(backupOf("replaced.jpg", dead)));
        QVERIFY(QFileInfo::exists(backupOf("running.jpg", QCoreApplication::applicationPid())));
        QStringList listed;
        for (const TFileInfo* FI : service.FileSet().FilesAll())
            listed << QFileInfo(FI->JpgFullName).fileName();
        QCOMPARE(listed, (QStringList{"lost.jpg", "replaced.jpg", "running.jpg", "same.jpg"}));
        QCOMPARE(service.FileSet().GetFilesAll(0)->FileKeywords, (QStringList{"Alpha", "Beta"}));
        const QString told = ui.Told().join(QLatin1Char('\n'));
        QVERIFY2(told.contains(replaced) && !told.contains(same) && !told.contains(running),
                 qPrintable(told));
    }
};

QTEST_GUILESS_MAIN(TestWholeWrites)
#include "tst_wholewrites.moc"
