/*
 * Tests keyword writing at two levels: the pure helpers (ApplyKeywordOperation, AddWriteArguments,
 * WriteCommandLine, WriteProgressTitle) are compared against fixed tables, and full writes go
 * through real files. For a full write, a test copies fixtures into a TExifToolTestEnv, builds a
 * file set with MakeSet, seeds its records, calls ChangeKeywordsInFiles, and then calls Settle.
 * Only after that does it read back the files' tags, the argument files and the text caught by
 * TRecordingUI. Writes are queued and can still be running when the call returns, so every check
 * on file bytes, runs or messages must come after Settle. The in-memory records, by contrast, are
 * expected to change at once and to be corrected after a failed run.
 */
#include "ExifToolTestEnv.h"
#include "catalogue/FileSet.h"
#include "exiftool/ExifToolRunner.h"
#include "exiftool/WriteKeywords.h"
#include "service/FileSetService.h"
#include "settings/Settings.h"
#include "support/FileBytes.h"
#include "support/RecordingUI.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <thread>
#include <utime.h>

// Lets TKeywordOperation be stored in QTest data columns and read back with QFETCH.
Q_DECLARE_METATYPE(TKeywordOperation)

namespace {

// Prefix that every argument file must start with; unicodeRoundTrip checks it.
const QByteArray kBom("\xEF\xBB\xBF");

// A file set over the paths, all shown and selected. Its records are given what the files hold by
// hand (an ExifTool start costs time), or read from the files when populate is set.
std::unique_ptr<TFileSetService> MakeSet(const QString& program, const QStringList& paths,
                                         bool populate = false) {
    auto service = std::make_unique<TFileSetService>(program);
    TFileSet& set = service->FileSet();
    for (const QString& p : paths)
        set.Add(p);
    set.ClearFilter();
    // Populating runs ExifTool over the files, so the record reflects what is on disk, including
    // the coded-character-set flag.
    if (populate)
        service->PopulateKeywords();
    set.SelectAll();
    return service;
}

// What the fixture files hold: nocharset.jpg Alpha and Beta, plain.jpg nothing; neither has a
// coded-character-set record.
void Seed(TFileInfo* FI, const QStringList& keywords, bool encodeFlagMissing = true) {
    // Cleared first so the seed replaces what the record held rather than adding to it.
    FI->KeywordList.Clear();
    FI->KeywordList.AddStrings(keywords);
    // The default of true matches fixtures without the coded-character-set record; tests seed
    // false for files that carry it.
    FI->IsEncodeFlagMissing = encodeFlagMissing;
}
const QStringList kAlphaBeta{"Alpha", "Beta"};

// Brace-initialises {preserve, confirm, arguments}; nothingToDo passes 1 for confirm and then
// expects the delete-all question to be asked.
TKeywordWriteSettings WriteSettings(const TExifToolTestEnv& env, bool preserve = false, int confirm = 2) {
    return {preserve, confirm, env.Args()};
}

// Keeps the record's stored order, so comparisons against it are order-sensitive.
QStringList KeywordsOf(const TFileInfo* FI) {
    return FI->KeywordList.ToStringList();
}

// Lets queued writes end and their results reach this thread.
void Settle() {
    // Waiting comes first so results posted by finished runs are already queued when processEvents
    // delivers them; reversed, late results would miss this call.
    WaitForExifToolIdle();
    QCoreApplication::processEvents();
}

// Counts CRLF-framed "-execute" lines, one per file block, across all argument files; for 17 files
// spread over several runs the sum is still 17.
int Blocks(const QList<QByteArray>& argumentFiles) {
    int n = 0;
    for (const QByteArray& a : argumentFiles)
        n += static_cast<int>(a.count("\r\n-execute\r\n"));
    return n;
}

// Takes the list by value so the caller's copy is not reordered; used where only which keywords
// exist matters.
QStringList Sorted(QStringList l) {
    l.sort();
    return l;
}

} // namespace

// Each private slot is one test, and a slot ending in _data supplies the rows for the slot of the
// same name.
class TestWriteKeywords : public QObject {
    Q_OBJECT
private slots:
    // Rows are before, change, operation and expected after; matching ignores case, and for
    // koReplace change[0] is the old keyword and change[1] the new.
    void applyKeywordOperation_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<TKeywordOperation>("ko");
        QTest::addColumn<QStringList>("after");
        // "paris" is skipped because "Paris" is already present in another case, while "rome" is
        // added.
        QTest::newRow("append skips present ones")
            << QStringList{"Paris"} << QStringList{"rome", "paris"} << TKeywordOperation::koAddAppend
            << QStringList{"Paris", "rome"};
        QTest::newRow("override") << QStringList{"a", "b"} << QStringList{"c"}
                                  << TKeywordOperation::koAddOverride << QStringList{"c"};
        QTest::newRow("delete some, any case") << QStringList{"a", "b", "c"} << QStringList{"B", "x"}
                                               << TKeywordOperation::koDeleteSome << QStringList{"a", "c"};
        QTest::newRow("delete all") << QStringList{"a", "b"} << QStringList{}
                                    << TKeywordOperation::koDeleteAll << QStringList{};
        // Replacing with a new spelling swaps the entry: {paris, x} with paris→Paris gives {Paris,
        // x}.
        QTest::newRow("replace spelling") << QStringList{"paris", "x"} << QStringList{"paris", "Paris"}
                                          << TKeywordOperation::koReplace << QStringList{"Paris", "x"};
        // When the new keyword already exists in any case, the old one is only removed, so {Paris,
        // rome} with rome→paris gives {Paris} and no duplicate.
        QTest::newRow("replace by a present one")
            << QStringList{"Paris", "rome"} << QStringList{"rome", "paris"} << TKeywordOperation::koReplace
            << QStringList{"Paris"};
        QTest::newRow("replace absent")
            << QStringList{"a"} << QStringList{"x", "y"} << TKeywordOperation::koReplace << QStringList{"a"};
    }
    // The return value must equal the new list joined by the same separator the -sep argument
    // gives ExifTool, and the record is changed in place as well.
    void applyKeywordOperation() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, change);
        QFETCH(TKeywordOperation, ko);
        QFETCH(QStringList, after);
        TFileInfo FI(QStringLiteral("/p/a.jpg"));
        FI.KeywordList.AddStrings(before);
        // For an empty result the join is an empty string, as in the delete-all row.
        QCOMPARE(ApplyKeywordOperation(FI, change, ko), after.join(QStringLiteral("*!separator!*")));
        QCOMPARE(KeywordsOf(&FI), after);
    }

    // One block per file: -progress, -overwrite_original, then -preserve and
    // -CodedCharacterSet=UTF8 only when asked for, the charset/separator lines, one -keywords=
    // value, the path, -execute and an empty line.
    void addWriteArguments_data() {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("flagMissing");
        QTest::addColumn<bool>("preserve");
        QTest::addColumn<TKeywordOperation>("ko");
        QTest::addColumn<QString>("writePath");
        QTest::addColumn<QStringList>("lines");
        const QStringList charset{"-charset", "filename=utf8", "-charset", "IPTC=utf8",
                                  "-sep",     "*!separator!*", "-csv"};
        const QStringList tail{"/p/a b.jpg", "-execute", ""};
        // The record holds b and a, and appending c writes "a…b…c", so the written value comes out
        // in sorted order.
        QTest::newRow("plain") << true << false << false << TKeywordOperation::koAddAppend << QString()
                               << QStringList{"-progress", "-overwrite_original"} + charset +
                                      QStringList{"-keywords=a*!separator!*b*!separator!*c"} + tail;
        QTest::newRow("preserve, missing character set")
            << true << true << true << TKeywordOperation::koAddAppend << QString()
            << QStringList{"-progress", "-overwrite_original", "-preserve", "-CodedCharacterSet=UTF8"} +
                   charset + QStringList{"-keywords=a*!separator!*b*!separator!*c"} + tail;
        // Delete-all writes an empty -keywords= to clear the tag, and a non-empty writePath
        // replaces the record's own path in the block.
        QTest::newRow("delete all, written through a link")
            << true << false << false << TKeywordOperation::koDeleteAll << "/real/t.jpg"
            << QStringList{"-progress", "-overwrite_original"} + charset +
                   QStringList{"-keywords=", "/real/t.jpg", "-execute", ""};
        // An unselected file adds nothing at all, even with preserve and a missing flag.
        QTest::newRow("not selected")
            << false << true << true << TKeywordOperation::koAddAppend << QString() << QStringList{};
    }
    void addWriteArguments() {
        QFETCH(bool, selected);
        QFETCH(bool, flagMissing);
        QFETCH(bool, preserve);
        QFETCH(TKeywordOperation, ko);
        QFETCH(QString, writePath);
        QFETCH(QStringList, lines);
        TFileInfo FI(QStringLiteral("/p/a b.jpg"));
        FI.KeywordList.AddStrings(QStringList{"b", "a"});
        FI.Selected = selected;
        FI.IsEncodeFlagMissing = flagMissing;
        // The "earlier" entry checks that the block is appended to the list, not written over it.
        QStringList arguments{"earlier"};
        AddWriteArguments(arguments, FI, {QStringLiteral("c")}, ko, preserve, writePath);
        QCOMPARE(arguments, QStringList{"earlier"} + lines);
        QCOMPARE(FI.IsEncodeFlagMissing, flagMissing && !selected); // the flag is spent by the write
    }

    // The command line carries only the options shared by all blocks, and -@ makes ExifTool read
    // the rest from the given file, whose {G} is passed through unchanged.
    void commandLineAndTitles() {
        QCOMPARE(WriteCommandLine(QStringLiteral("/opt/et/exiftool"), QStringLiteral("/c/{G}.txt")),
                 (QStringList{"/opt/et/exiftool", "-charset", "IPTC=utf8", "-sep", "*!separator!*", "-csv",
                              "-@", "/c/{G}.txt"}));
        // Both add operations share one title and both delete operations share another.
        QCOMPARE(WriteProgressTitle(TKeywordOperation::koAddAppend), QStringLiteral("Paste keywords..."));
        QCOMPARE(WriteProgressTitle(TKeywordOperation::koAddOverride), QStringLiteral("Paste keywords..."));
        QCOMPARE(WriteProgressTitle(TKeywordOperation::koDeleteSome), QStringLiteral("Delete keywords..."));
        QCOMPARE(WriteProgressTitle(TKeywordOperation::koDeleteAll), QStringLiteral("Delete keywords..."));
        QCOMPARE(WriteProgressTitle(TKeywordOperation::koReplace), QStringLiteral("Replace keywords..."));
    }

    // Keywords beyond ASCII, with commas and quotes, reach the file as written and come back the same;
    // the character-set record goes only into the first write of a file that lacked it.
    void unicodeRoundTrip() {
        TExifToolTestEnv env;
        // Fails the test outright rather than skipping it when no ExifTool is found.
        QVERIFY(env.HasExifTool());
        TRecordingUI ui;
        // The copy's name holds non-ASCII characters, which exercises the filename=utf8 charset as
        // well as the keywords.
        const QString lacking = env.Copy("nocharset.jpg", QStringLiteral("Café 日本.jpg"));
        const QString having = env.Copy("charset.jpg", "b.jpg");
        auto set = MakeSet(env.Program(), {lacking, having});
        // Indexes follow Add order: 0 is the file lacking the record, and 1 is seeded with the
        // flag clear because charset.jpg carries it.
        Seed(set->FileSet().GetFilesAll(0), kAlphaBeta);
        Seed(set->FileSet().GetFilesAll(1), {"Paris", QStringLiteral("été")}, false);

        const QStringList keywords{QStringLiteral("é"), QStringLiteral("ü"), QStringLiteral("日本"),
                                   QStringLiteral("😀"), "Smith, John",       "say \"hi\""};
        set->ChangeKeywordsInFiles(keywords, TKeywordOperation::koAddOverride, WriteSettings(env));
        QCOMPARE(KeywordsOf(set->FileSet().GetFilesAll(0)),
                 TZpStringList(keywords).ToStringList()); // changed at once
        // Waits so the tags read next come from the finished write.
        Settle();
        const auto tags = env.Tags({lacking, having});
        QCOMPARE(Sorted(tags[lacking].Keywords), Sorted(keywords));
        QCOMPARE(tags[lacking].CodedCharacterSet, QStringLiteral("UTF8"));
        QCOMPARE(Sorted(tags[having].Keywords), Sorted(keywords));

        // A second write appends x so that two runs can be compared: the first block for the
        // lacking file carries the record and the second carries none, because the first write
        // cleared the flag.
        set->ChangeKeywordsInFiles({QStringLiteral("x")}, TKeywordOperation::koAddAppend, WriteSettings(env));
        Settle();
        const QList<QByteArray> files = env.ArgumentFiles();
        // One argument file per run, and each of these calls makes a single background run.
        QCOMPARE(files.size(), 2);
        QVERIFY(files[0].startsWith(kBom) && files[0].endsWith("-execute\r\n\r\n"));
        // Every line break in the file is CRLF: the counts of bare \n and \r\n must be equal.
        QCOMPARE(files[0].count("\n"), files[0].count("\r\n"));
        QCOMPARE(files[0].count("-CodedCharacterSet=UTF8\r\n"), 1); // the file that lacked it
        QCOMPARE(files[1].count("-CodedCharacterSet"), 0);
        // An empty LeftInArgs shows that the argument files were removed once their runs ended.
        QVERIFY(env.LeftInArgs().isEmpty());

        // A fresh set reads the file back, so matching records prove the bytes decode to the same
        // keywords and that the file now carries the record.
        auto fresh = MakeSet(env.Program(), {lacking}, true);
        QCOMPARE(KeywordsOf(fresh->FileSet().GetFilesAll(0)), KeywordsOf(set->FileSet().GetFilesAll(0)));
        QVERIFY(!fresh->FileSet().GetFilesAll(0)->IsEncodeFlagMissing);
        QVERIFY(ui.Messages.isEmpty() && ui.Results().isEmpty()); // success stays silent
    }

    void preserveModificationTime_data() {
        QTest::addColumn<bool>("preserve");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void preserveModificationTime() {
        QFETCH(bool, preserve);
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString path = env.Copy("plain.jpg", "a.jpg");
        const time_t old = 978307200; // 2001-01-01
        // utimbuf is {access time, modification time}; both are set back to the same old value.
        const utimbuf times{old, old};
        // utime returns 0 on success, so a failure here would make the later time check
        // meaningless.
        QCOMPARE(utime(QFile::encodeName(path).constData(), &times), 0);
        auto set = MakeSet(env.Program(), {path});
        Settings().SetPreserveFileDateTime(preserve); // through the file set, as the program calls it
        // Unlike ChangeKeywordsInFiles, this call takes its write settings from Settings().
        set->ChangeKeywordsInSelectedFiles({QStringLiteral("k")}, TKeywordOperation::koAddAppend);
        // Reset before Settle, yet the run still honours preserve, so the setting is read when the
        // call is made.
        Settings().SetPreserveFileDateTime(false);
        Settle();
        QVERIFY(ReadAll(path).contains("\x1C\x02\x19\x00\x01k")); // the IPTC keyword record holding "k"
        const qint64 mtime = QFileInfo(path).lastModified().toSecsSinceEpoch();
        // The modification time stays at old exactly when preserve is on.
        QCOMPARE(mtime == old, preserve);
        // The -preserve line appears in the last argument file only when preserve is on.
        QCOMPARE(env.ArgumentFiles().last().contains("\r\n-preserve\r\n"), preserve);
    }

    // Up to 16 selected files go to one background run and the call returns at once; 17 go to one run
    // per logical processor and the call returns when they are written. A shown file that is not
    // selected and a selected one the filter hides are left alone.
    void backgroundOrParallel_data() {
        QTest::addColumn<int>("files");
        QTest::newRow("16 in the background") << 16;
        QTest::newRow("17 in parallel") << 17;
    }
    void backgroundOrParallel() {
        QFETCH(int, files);
        TExifToolTestEnv env;
        TRecordingUI ui;
        QStringList paths;
        // Two extra files so the last two can become the unselected one and the hidden one.
        for (int i = 0; i < files + 2; ++i)
            paths << env.Copy("plain.jpg", QStringLiteral("f%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        auto set = MakeSet(env.Program(), paths);
        TFileInfo* unselected = set->FileSet().GetFilesAll(files);
        TFileInfo* hidden = set->FileSet().GetFilesAll(files + 1);
        unselected->Selected = false;
        // Clearing InFilter and then calling ArrangeFilter removes the file from the shown list
        // while it stays selected.
        hidden->InFilter = false;
        set->FileSet().ArrangeFilter();
        // Cleared so that Runs and ArgumentFiles count only this write.
        env.ClearLog();

        set->ChangeKeywordsInFiles({QStringLiteral("Trip")}, TKeywordOperation::koAddAppend,
                                   WriteSettings(env));
        const bool background = files <= 16;
        // Right after the call, only the background path is still busy; the parallel path has
        // already written everything.
        QCOMPARE(ExifToolBusy(), background);
        Settle();
        // hardware_concurrency may return 0, hence the floor of 1; with 8 processors, 17 files
        // give 8 runs.
        const int P = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        QCOMPARE(env.Runs().size(), background ? 1 : P);
        QCOMPARE(Blocks(env.ArgumentFiles()), files);
        // A background write must show nothing; a parallel one may show something.
        QVERIFY(ui.Shown.isEmpty() || !background);

        const auto tags = env.Tags(paths);
        for (int i = 0; i < files; ++i) {
            QCOMPARE(tags[paths[i]].Keywords, QStringList{"Trip"});
            QCOMPARE(KeywordsOf(set->FileSet().GetFilesAll(i)), QStringList{"Trip"});
        }
        // Neither the unselected file nor the hidden one is written or changed in its record.
        for (const TFileInfo* FI : std::initializer_list<const TFileInfo*>{unselected, hidden}) {
            QVERIFY(tags[FI->JpgFullName].Keywords.isEmpty());
            QVERIFY(KeywordsOf(FI).isEmpty());
        }
        QVERIFY(ui.Messages.isEmpty() && ui.Results().isEmpty());
    }

    // Without ExifTool nothing is written: the records go back to what they were, the user is told once,
    // and no argument file stays behind.
    void exifToolMissing_data() {
        QTest::addColumn<int>("files");
        QTest::newRow("background") << 1;
        QTest::newRow("parallel") << 17;
    }
    void exifToolMissing() {
        QFETCH(int, files);
        TExifToolTestEnv env;
        TRecordingUI ui;
        QStringList paths;
        for (int i = 0; i < files; ++i)
            paths << env.Copy("nocharset.jpg", QStringLiteral("f%1.jpg").arg(i));
        auto set = MakeSet(env.Program(), paths);
        for (TFileInfo* FI : set->FileSet().FilesAll())
            Seed(FI, kAlphaBeta);
        // Set after MakeSet, so only the write sees the missing program.
        set->SetExifToolPath(env.Missing());
        set->ChangeKeywordsInFiles({QStringLiteral("New")}, TKeywordOperation::koAddAppend,
                                   WriteSettings(env));
        Settle();
        for (const TFileInfo* FI : set->FileSet().FilesAll()) {
            QCOMPARE(KeywordsOf(FI), (QStringList{"Alpha", "Beta"}));
            // The flag stays set because nothing reached the file.
            QVERIFY(FI->IsEncodeFlagMissing);
        }
        const QStringList told = ui.Messages + ui.Results();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].startsWith(QStringLiteral("Execute ExifTool failed.")), qPrintable(told[0]));
        // One file takes the background path, and its failure arrives as a result; 17 take the
        // parallel path and arrive as a message.
        QCOMPARE((files == 1 ? ui.Results() : ui.Messages).size(), 1);
        QVERIFY(env.LeftInArgs().isEmpty());
    }

    // Files that could not be written are reported once and their records show what the files hold; a
    // read-only file and one with a line break in its name are left untouched; a link is written
    // through its target and stays a link.
    void failuresReported_data() {
        QTest::addColumn<int>("extraFiles");
        QTest::newRow("background") << 0;
        QTest::newRow("parallel") << 13;
    }
    void failuresReported() {
        QFETCH(int, extraFiles);
        TExifToolTestEnv env;
        TRecordingUI ui;
        QDir().mkpath(env.Photos() + QStringLiteral("real"));
        const QString target = env.Copy("plain.jpg", "real/target.jpg");
        const QString good = env.Copy("plain.jpg", "good.jpg");
        const QString gone = env.Copy("nocharset.jpg", "gone.jpg");
        const QString damaged = env.Copy("damaged.jpg", "damaged.jpg");
        const QString readOnly = env.Copy("nocharset.jpg", "readonly.jpg");
        // Removing every write bit leaves the file readable but not writable.
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        const QString link = env.Photos() + QStringLiteral("link.jpg");
        // The set holds the link path, and the write must reach target through it.
        QVERIFY(QFile::link(target, link));
        // A name holding a newline is refused before any run and reported on its own line.
        const QString lineBreak = env.Copy("nocharset.jpg", "line\nbreak.jpg");
        QStringList paths{good, gone, damaged, readOnly, link, lineBreak};
        for (int i = 0; i < extraFiles; ++i)
            paths << env.Copy("plain.jpg", QStringLiteral("x%1.jpg").arg(i));
        auto set = MakeSet(env.Program(), paths);
        // gone, readOnly and lineBreak come from nocharset.jpg, so they are seeded with its Alpha
        // and Beta; the rest start empty.
        for (TFileInfo* FI : set->FileSet().FilesAll())
            if (FI->JpgFullName == gone || FI->JpgFullName == readOnly || FI->JpgFullName == lineBreak)
                Seed(FI, kAlphaBeta);
            else
                Seed(FI, {});
        // Removed after the set was built, so a record exists for a file that is gone.
        QFile::remove(gone);
        // The fixture's bytes, used to prove that the refused files were not touched.
        const QByteArray originalBytes = ReadAll(QStringLiteral(ZEPHLO_TEST_DATA "/exiftool/nocharset.jpg"));

        set->ChangeKeywordsInFiles({QStringLiteral("Holiday")}, TKeywordOperation::koAddAppend,
                                   WriteSettings(env));
        Settle();

        // Tags are read from target, not from the link, to show the write went through it.
        const auto tags = env.Tags({good, target, readOnly});
        QCOMPARE(tags[good].Keywords, QStringList{"Holiday"});
        QCOMPARE(tags[target].Keywords, QStringList{"Holiday"});
        QVERIFY(QFileInfo(link).isSymLink());
        for (const QString& p : {readOnly, lineBreak})
            QCOMPARE(ReadAll(p), originalBytes);
        // The write bits are still off after the run.
        QCOMPARE(QFileInfo(readOnly).permissions() &
                     (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());

        QHash<QString, QStringList> records;
        for (const TFileInfo* FI : set->FileSet().FilesAll())
            records.insert(FI->JpgFullName, KeywordsOf(FI));
        QCOMPARE(records[good], QStringList{"Holiday"});
        QCOMPARE(records[link], QStringList{"Holiday"});
        QVERIFY(records[gone].isEmpty()); // the file holds nothing now
        // Only the absence of Holiday is checked for the damaged file.
        QVERIFY(!records[damaged].contains(QStringLiteral("Holiday")));
        QCOMPARE(records[readOnly], (QStringList{"Alpha", "Beta"}));
        QCOMPARE(records[lineBreak], (QStringList{"Alpha", "Beta"}));

        const QStringList told = ui.Messages + ui.Results();
        QCOMPARE(told.size(), 1);
        // Same routing as exifToolMissing: results for the background path, messages for the
        // parallel one.
        QCOMPARE((extraFiles == 0 ? ui.Results() : ui.Messages).size(), 1);
        const QString& text = told[0];
        // Four failures: gone, damaged, readOnly and lineBreak; good, the link and every extra
        // file count as written.
        QVERIFY2(text.startsWith(QStringLiteral("Keywords could not be written to 4 files:")),
                 qPrintable(text));
        for (const QString& expected :
             {gone + ": File not found", damaged + ": Corrupted JPEG image",
              readOnly + ": no write permission", lineBreak + ": its name holds a line break"})
            QVERIFY2(text.contains(expected), qPrintable(expected));
        QVERIFY(env.LeftInArgs().isEmpty());
    }

    // ExifTool cuts an IPTC keyword at 64 bytes: the record shows the cut keyword and the user is told.
    void longKeywordCut() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString path = env.Copy("plain.jpg", "a.jpg");
        auto set = MakeSet(env.Program(), {path});
        // 100 ASCII characters are 100 bytes, so the file keeps the first 64.
        const QString longKeyword(100, QLatin1Char('k'));
        set->ChangeKeywordsInFiles({longKeyword, QStringLiteral("short")}, TKeywordOperation::koAddAppend,
                                   WriteSettings(env));
        Settle();
        const QStringList expected{QString(64, QLatin1Char('k')), "short"};
        QCOMPARE(env.KeywordsOf(path), expected);
        QCOMPARE(KeywordsOf(set->FileSet().GetFilesAll(0)), expected);
        // The cut is reported as a result even though the write itself succeeded.
        QCOMPARE(ui.Results().size(), 1);
        QVERIFY2(ui.Results()[0].contains(path +
                                          QStringLiteral(": IPTC:Keywords exceeds length limit (truncated)")),
                 qPrintable(ui.Results()[0]));
    }

    // Writes reach the file in the order they were made even when the first one is slow, a read waits for
    // them, and the window stays live meanwhile.
    void writesKeepOrder() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString path = env.Copy("plain.jpg", "a.jpg");
        auto set = MakeSet(env.Program(), {path});
        // Only the first of the three queued runs is slowed, so the later ones are waiting while
        // it runs.
        env.SlowDownNextRun();
        // A, then B, then deleting A must leave B; any change in order would leave a different
        // list in the file.
        set->ChangeKeywordsInFiles({QStringLiteral("A")}, TKeywordOperation::koAddAppend, WriteSettings(env));
        set->ChangeKeywordsInFiles({QStringLiteral("B")}, TKeywordOperation::koAddAppend, WriteSettings(env));
        set->ChangeKeywordsInFiles({QStringLiteral("A")}, TKeywordOperation::koDeleteSome,
                                   WriteSettings(env));
        QVERIFY(ExifToolBusy());
        const int eventsBefore = ui.EventRuns;
        // A populated set reads the file, and this read must wait for the queued writes and see
        // the final B; the rising EventRuns shows events kept being handled while it waited.
        auto reader = MakeSet(env.Program(), {path}, true);
        QCOMPARE(KeywordsOf(reader->FileSet().GetFilesAll(0)), QStringList{"B"});
        QVERIFY(ui.EventRuns > eventsBefore);
        Settle();
        QCOMPARE(KeywordsOf(set->FileSet().GetFilesAll(0)), QStringList{"B"});
    }

    // A failed write does not put its record back while a later write of the file is pending: that one,
    // built on what the user saw, decides.
    void laterWriteDecides() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString slow = env.Copy("plain.jpg", "slow.jpg");
        const QString path = env.Copy("plain.jpg", "a.jpg");
        auto set = MakeSet(env.Program(), {slow, path});
        TFileInfo* FI = set->FileSet().GetFilesAll(1);
        // The slowed first run keeps the next two writes queued behind it.
        env.SlowDownNextRun();
        // Only slow.jpg is selected, so the first write covers that file alone.
        set->FileSet().SelectSingle(set->FileSet().GetFilesAll(0));
        set->ChangeKeywordsInFiles({QStringLiteral("S")}, TKeywordOperation::koAddAppend, WriteSettings(env));
        set->FileSet().SelectSingle(FI);
        // The A write is made against a missing program, so it fails when its turn comes.
        set->SetExifToolPath(env.Missing());
        set->ChangeKeywordsInFiles({QStringLiteral("A")}, TKeywordOperation::koAddAppend, WriteSettings(env));
        set->SetExifToolPath(env.Program());
        // Built from the record, which already shows A, so this write carries both A and B; when
        // the A run fails, the record is not put back, because this write decides.
        set->ChangeKeywordsInFiles({QStringLiteral("B")}, TKeywordOperation::koAddAppend, WriteSettings(env));
        Settle();
        QCOMPARE(env.KeywordsOf(path), (QStringList{"A", "B"}));
        QCOMPARE(KeywordsOf(FI), (QStringList{"A", "B"}));
        QCOMPARE(ui.Results().size(), 1); // the failed run is still reported
    }

    // No argument file ever receives a line break inside an argument.
    void lineBreaksRefused_data() {
        // Each row holds a keyword containing \n or \r, which would end one argument line and
        // start another.
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<TKeywordOperation>("ko");
        // The first keyword is fine, yet the whole change is refused.
        QTest::newRow("append") << QStringList{"ok", "a\n-all="} << TKeywordOperation::koAddAppend;
        QTest::newRow("override") << QStringList{"a\rb"} << TKeywordOperation::koAddOverride;
        QTest::newRow("replace") << QStringList{"Alpha", "x\ny"} << TKeywordOperation::koReplace;
    }
    void lineBreaksRefused() {
        QFETCH(QStringList, change);
        QFETCH(TKeywordOperation, ko);
        TExifToolTestEnv env;
        TRecordingUI ui;
        auto set = MakeSet(env.Program(), {env.Copy("nocharset.jpg", "a.jpg")});
        Seed(set->FileSet().GetFilesAll(0), kAlphaBeta);
        set->ChangeKeywordsInFiles(change, ko, WriteSettings(env));
        Settle();
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(ui.Messages[0].startsWith(QStringLiteral("A keyword cannot hold a line break")));
        // The refusal happens before any record changes or any run starts.
        QCOMPARE(KeywordsOf(set->FileSet().GetFilesAll(0)), (QStringList{"Alpha", "Beta"}));
        QVERIFY(env.Runs().isEmpty());
    }

    // A keyword with a line break that another program stored cannot be written back, but it can be
    // deleted.
    void storedLineBreakKeyword() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString path = env.Copy("linebreak-keyword.jpg", "a.jpg");
        auto set = MakeSet(env.Program(), {path});
        // Seeded as if read from the file: a stored keyword containing a line break, with the flag
        // clear.
        Seed(set->FileSet().GetFilesAll(0), {"first line\nsecond line", "Other"}, false);
        // The append is refused because the list written back would contain that keyword; the
        // message names the file.
        set->ChangeKeywordsInFiles({QStringLiteral("x")}, TKeywordOperation::koAddAppend, WriteSettings(env));
        Settle();
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(ui.Messages[0].contains(path + QStringLiteral(": a keyword holds a line break")));
        QVERIFY(env.Runs().isEmpty());
        // Deleting it is allowed even though the given keyword holds a line break, because the
        // written list no longer contains it.
        set->ChangeKeywordsInFiles({QStringLiteral("first line\nsecond line")},
                                   TKeywordOperation::koDeleteSome, WriteSettings(env));
        Settle();
        QCOMPARE(env.KeywordsOf(path), QStringList{"Other"});
        QCOMPARE(KeywordsOf(set->FileSet().GetFilesAll(0)), QStringList{"Other"});
    }

    // Nothing changes and nothing runs for an empty list, a declined deletion, or no selected file.
    void nothingToDo_data() {
        // written marks the one case expected to start a run.
        QTest::addColumn<TKeywordOperation>("ko");
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("written");
        QTest::newRow("append nothing")
            << TKeywordOperation::koAddAppend << QStringList{} << true << true << false;
        QTest::newRow("delete nothing")
            << TKeywordOperation::koDeleteSome << QStringList{} << true << true << false;
        QTest::newRow("deletion declined")
            << TKeywordOperation::koDeleteAll << QStringList{} << true << false << false;
        QTest::newRow("deletion confirmed")
            << TKeywordOperation::koDeleteAll << QStringList{} << true << true << true;
        QTest::newRow("nothing selected")
            << TKeywordOperation::koAddAppend << QStringList{"x"} << false << true << false;
    }
    void nothingToDo() {
        QFETCH(TKeywordOperation, ko);
        QFETCH(QStringList, change);
        QFETCH(bool, selected);
        QFETCH(bool, answer);
        QFETCH(bool, written);
        TExifToolTestEnv env;
        TRecordingUI ui;
        // Answer is what the recorded UI replies to the confirmation question.
        ui.Answer = answer;
        auto set =
            MakeSet(env.Program(), {env.Copy("nocharset.jpg", "a.jpg"), env.Copy("nocharset.jpg", "b.jpg")});
        for (TFileInfo* FI : set->FileSet().FilesAll())
            Seed(FI, kAlphaBeta);
        if (!selected)
            set->FileSet().ClearSelection();
        // confirm is 1 here, which makes delete-all ask first.
        set->ChangeKeywordsInFiles(change, ko, WriteSettings(env, false, 1));
        Settle();
        // Only the confirmed delete-all starts a run, and it clears the record.
        QCOMPARE(env.Runs().size(), written ? 1 : 0);
        QCOMPARE(KeywordsOf(set->FileSet().GetFilesAll(0)),
                 written ? QStringList() : (QStringList{"Alpha", "Beta"}));
        if (ko == TKeywordOperation::koDeleteAll)
            QCOMPARE(ui.Questions, QStringList{QStringLiteral("Delete keywords from 2 files?")});
        QVERIFY(env.LeftInArgs().isEmpty());
    }
};

// Builds a main that runs the slots under a QCoreApplication; the moc include is needed because a
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestWriteKeywords)
#include "tst_writekeywords.moc"
