#include "catalogue/FileSet.h"
#include "catalogue/KeywordEdit.h"
#include "exiftool/ExifToolRunner.h"
#include "exiftool/ExifToolTestEnv.h"
#include "exiftool/FileAccess.h"
#include "exiftool/WriteCheck.h"
#include "exiftool/WriteKeywords.h"
#include "service/FileSetService.h"
#include "settings/Settings.h"
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/JobWait.h"
#include "support/RecordingUI.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utime.h>

Q_DECLARE_METATYPE(TKeywordOperation)

namespace {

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
    if (populate)
        AwaitJob(service->PopulateKeywords());
    set.SelectAll();
    return service;
}

// What the fixture files hold: nocharset.jpg Alpha and Beta, plain.jpg nothing; neither has a
// coded-character-set record.
void Seed(TFileInfo* FI, const QStringList& keywords, bool encodeFlagMissing = true) {
    FI->KeywordList.Clear();
    FI->KeywordList.AddStrings(keywords);
    FI->IsEncodeFlagMissing = encodeFlagMissing;
}
const QStringList kAlphaBeta{"Alpha", "Beta"};

TKeywordWriteSettings WriteSettings(const TExifToolTestEnv& env, bool preserve = false, int confirm = 2) {
    return {preserve, confirm, env.Args()};
}

QStringList KeywordsOf(const TFileInfo* FI) {
    return FI->KeywordList.ToStringList();
}

// Lets queued writes end and their results reach this thread.
void Settle() {
    QVERIFY(AwaitExifToolIdle());
    QCoreApplication::processEvents();
}

int Blocks(const QList<QByteArray>& argumentFiles) {
    int n = 0;
    for (const QByteArray& a : argumentFiles)
        n += static_cast<int>(a.count("\r\n-execute\r\n"));
    return n;
}

// Another program at work on the files: ExifTool itself, with the arguments as they stand (no argument
// file, no list separator), so that keywords reach the files exactly as given.
void OtherProgram(const QStringList& arguments) {
    TChildProcess p;
    p.start(FindExifTool(), QStringList{"-q", "-overwrite_original", "-charset", "IPTC=utf8"} + arguments);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
}

// The arguments that give a file exactly these keywords.
QStringList KeywordArguments(const QStringList& keywords) {
    QStringList arguments{"-keywords="};
    for (const QString& k : keywords)
        arguments << "-keywords+=" + k;
    return arguments;
}

} // namespace

class TestWriteKeywords : public QObject {
    Q_OBJECT
private slots:
    void applyKeywordOperation_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<TKeywordOperation>("ko");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("append skips present ones")
            << QStringList{"Paris"} << QStringList{"rome", "paris"} << TKeywordOperation::koAddAppend
            << QStringList{"Paris", "rome"};
        QTest::newRow("override") << QStringList{"a", "b"} << QStringList{"c"}
                                  << TKeywordOperation::koAddOverride << QStringList{"c"};
        QTest::newRow("delete some, any case") << QStringList{"a", "b", "c"} << QStringList{"B", "x"}
                                               << TKeywordOperation::koDeleteSome << QStringList{"a", "c"};
        QTest::newRow("delete all") << QStringList{"a", "b"} << QStringList{}
                                    << TKeywordOperation::koDeleteAll << QStringList{};
        QTest::newRow("replace spelling") << QStringList{"paris", "x"} << QStringList{"paris", "Paris"}
                                          << TKeywordOperation::koReplace << QStringList{"Paris", "x"};
        QTest::newRow("replace by a present one")
            << QStringList{"Paris", "rome"} << QStringList{"rome", "paris"} << TKeywordOperation::koReplace
            << QStringList{"Paris"};
        QTest::newRow("replace absent")
            << QStringList{"a"} << QStringList{"x", "y"} << TKeywordOperation::koReplace << QStringList{"a"};
    }
    void applyKeywordOperation() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, change);
        QFETCH(TKeywordOperation, ko);
        QFETCH(QStringList, after);
        TFileInfo FI(QStringLiteral("/p/a.jpg"));
        FI.KeywordList.AddStrings(before);
        QCOMPARE(ApplyKeywordOperation(FI, change, ko), after.join(QStringLiteral("*!separator!*")));
        QCOMPARE(KeywordsOf(&FI), after);
    }

    // A block names only what changes; a file the change leaves alone gets none and keeps its flag.
    void addWriteArguments_data() {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("flagMissing");
        QTest::addColumn<bool>("preserve");
        QTest::addColumn<TKeywordOperation>("ko");
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<QString>("writePath");
        QTest::addColumn<QStringList>("lines");
        const QStringList charset{"-charset", "filename=utf8", "-charset", "IPTC=utf8"};
        const QStringList tail{"/p/a b.jpg", "-execute", ""};
        QTest::newRow("add") << true << false << false << TKeywordOperation::koAddAppend
                             << QStringList{"c", "A"} << QString()
                             << QStringList{"-progress", "-overwrite_original"} + charset +
                                    QStringList{"-keywords+=c"} + tail;
        QTest::newRow("preserve, missing character set, leading blank")
            << true << true << true << TKeywordOperation::koAddAppend << QStringList{" c"} << QString()
            << QStringList{"-progress", "-overwrite_original", "-preserve", "-CodedCharacterSet=UTF8"} +
                   charset + QStringList{"-keywords+=  c"} + tail;
        QTest::newRow("delete in the file's spelling")
            << true << false << false << TKeywordOperation::koDeleteSome << QStringList{"B", "x"} << QString()
            << QStringList{"-progress", "-overwrite_original"} + charset + QStringList{"-keywords-=b"} + tail;
        QTest::newRow("replace") << true << false << false << TKeywordOperation::koReplace
                                 << QStringList{"A", "d"} << QString()
                                 << QStringList{"-progress", "-overwrite_original"} + charset +
                                        QStringList{"-keywords-=a", "-keywords+=d"} + tail;
        QTest::newRow("override") << true << false << false << TKeywordOperation::koAddOverride
                                  << QStringList{"y", "x"} << QString()
                                  << QStringList{"-progress", "-overwrite_original"} + charset +
                                         QStringList{"-keywords=x", "-keywords=y"} + tail;
        QTest::newRow("delete all, written through a link")
            << true << false << false << TKeywordOperation::koDeleteAll << QStringList{} << "/real/t.jpg"
            << QStringList{"-progress", "-overwrite_original"} + charset +
                   QStringList{"-keywords=", "/real/t.jpg", "-execute", ""};
        QTest::newRow("nothing changes") << true << true << false << TKeywordOperation::koAddAppend
                                         << QStringList{"B"} << QString() << QStringList{};
        QTest::newRow("not selected") << false << true << true << TKeywordOperation::koAddAppend
                                      << QStringList{"c"} << QString() << QStringList{};
    }
    void addWriteArguments() {
        QFETCH(bool, selected);
        QFETCH(bool, flagMissing);
        QFETCH(bool, preserve);
        QFETCH(TKeywordOperation, ko);
        QFETCH(QStringList, change);
        QFETCH(QString, writePath);
        QFETCH(QStringList, lines);
        TFileInfo FI(QStringLiteral("/p/a b.jpg"));
        FI.KeywordList.AddStrings(QStringList{"b", "a"});
        FI.Selected = selected;
        FI.IsEncodeFlagMissing = flagMissing;
        QStringList arguments{"earlier"};
        AddWriteArguments(arguments, FI, change, ko, preserve, writePath);
        QCOMPARE(arguments, QStringList{"earlier"} + lines);
        QCOMPARE(FI.IsEncodeFlagMissing, flagMissing && lines.isEmpty()); // the flag is spent by a write
    }

    // The change made to what a file holds, every spelling kept apart: deletion takes each spelling equal
    // to the keyword ignoring case, addition skips a keyword present in any spelling, and an operation
    // that leaves the file as it is makes no change at all.
    void keywordEdit_data() {
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<TKeywordOperation>("ko");
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<QStringList>("add");
        QTest::addColumn<QStringList>("del");
        QTest::addColumn<QStringList>("after");
        using K = TKeywordOperation;
        QTest::newRow("add the missing ones")
            << QStringList{"Paris"} << K::koAddAppend << QStringList{"rome", "paris", "rome"}
            << QStringList{"rome"} << QStringList{} << QStringList{"Paris", "rome"};
        QTest::newRow("delete every spelling")
            << QStringList{"Paris", "x", "paris"} << K::koDeleteSome << QStringList{"PARIS"} << QStringList{}
            << QStringList{"Paris", "paris"} << QStringList{"x"};
        QTest::newRow("replace the spelling")
            << QStringList{"paris", "x"} << K::koReplace << QStringList{"paris", "Paris"}
            << QStringList{"Paris"} << QStringList{"paris"} << QStringList{"x", "Paris"};
        QTest::newRow("replace by a present one")
            << QStringList{"Paris", "rome"} << K::koReplace << QStringList{"rome", "paris"} << QStringList{}
            << QStringList{"rome"} << QStringList{"Paris"};
        QTest::newRow("replace, not a holder") << QStringList{"a"} << K::koReplace << QStringList{"x", "y"}
                                               << QStringList{} << QStringList{} << QStringList{"a"};
        QTest::newRow("replace by itself") << QStringList{"a"} << K::koReplace << QStringList{"a", "a"}
                                           << QStringList{} << QStringList{} << QStringList{"a"};
        QTest::newRow("delete all of nothing") << QStringList{} << K::koDeleteAll << QStringList{}
                                               << QStringList{} << QStringList{} << QStringList{};
    }
    void keywordEdit() {
        QFETCH(QStringList, held);
        QFETCH(TKeywordOperation, ko);
        QFETCH(QStringList, change);
        QFETCH(QStringList, add);
        QFETCH(QStringList, del);
        QFETCH(QStringList, after);
        const QStringList before = held;
        const TKeywordEdit edit = KeywordEditOf(held, change, ko);
        QCOMPARE(edit.Add, add);
        QCOMPARE(edit.Delete, del);
        QCOMPARE(held, after);
        QCOMPARE(edit.IsEmpty(), add.isEmpty() && del.isEmpty());
        QVERIFY(SameKeywords(AppliedEdit(before, edit), after)); // what ExifTool will make of it
    }

    void commandLineAndTitles() {
        QCOMPARE(WriteCommandLine(QStringLiteral("/opt/et/exiftool"), QStringLiteral("/c/{G}.txt")),
                 (QStringList{"/opt/et/exiftool", "-@", "/c/{G}.txt"}));
        QCOMPARE(WriteProgressTitle(TKeywordOperation::koAddAppend), QStringLiteral("Paste keywords..."));
        QCOMPARE(WriteProgressTitle(TKeywordOperation::koAddOverride), QStringLiteral("Paste keywords..."));
        QCOMPARE(WriteProgressTitle(TKeywordOperation::koDeleteSome), QStringLiteral("Delete keywords..."));
        QCOMPARE(WriteProgressTitle(TKeywordOperation::koDeleteAll), QStringLiteral("Delete keywords..."));
        QCOMPARE(WriteProgressTitle(TKeywordOperation::koReplace), QStringLiteral("Replace keywords..."));
    }

    // A write of many files is dealt to its runs a part at a time; whatever the parts, the runs are those
    // dealt at once: each group's blocks over its files in view order, the groups in the order their
    // first file came, the items in block order. A plan dealt again to one run is one planned for one.
    void dealingInParts_data() {
        QTest::addColumn<int>("runs");
        QTest::addColumn<int>("part");
        QTest::newRow("one run, one file a part") << 1 << 1;
        QTest::newRow("two runs, three files a part") << 2 << 3;
        QTest::newRow("three runs, a part of seven") << 3 << 7;
        QTest::newRow("more runs than files") << 40 << 2;
    }
    void dealingInParts() {
        QFETCH(int, runs);
        QFETCH(int, part);
        const auto plan = [](int planRuns) {
            TWritePlan p(planRuns);
            const std::vector<QStringList> groups[] = {
                {{"-a", "1"}},
                {{"-sync", "b"}, {"-b", "2"}},
                {{"-c", "3"}, {"-c", "4"}, {"-c", "5"}},
            };
            for (int i = 0; i < 23; ++i) {
                const int g = (i * 7 / 5) % 3; // runs of files of one group, and groups that come back
                TWriteEntry e;
                e.Heads = groups[g];
                for (const QStringList& head : e.Heads)
                    e.Group += head.join('\n') + "\n-execute\n";
                e.Item.Path = QStringLiteral("/p/%1.jpg").arg(i);
                e.Item.WritePath = QStringLiteral("/w/%1.jpg").arg(i);
                p.Add(std::move(e));
            }
            p.LeftOut << "/p/x.jpg: refused";
            return p;
        };
        const std::vector<TWriteRunPlan> whole = DealWritePlan(plan(runs));
        TWriteDealer dealer(plan(runs));
        int calls = 1;
        while (!dealer.Deal(static_cast<std::size_t>(part)))
            ++calls;
        QVERIFY(calls > 23 / part);
        const std::vector<TWriteRunPlan> dealt = dealer.TakeRuns();
        QCOMPARE(dealt.size(), std::min<std::size_t>(runs, 23));
        QCOMPARE(dealt.size(), whole.size());
        QStringList files;
        for (std::size_t r = 0; r < dealt.size(); ++r) {
            QCOMPARE(dealt[r].Lines, whole[r].Lines);
            QStringList paths, inBlocks;
            for (const TWriteItem& item : dealt[r].Items)
                paths << item.Path;
            for (const QString& line : dealt[r].Lines)
                if (line.startsWith("/w/") && !inBlocks.contains(line))
                    inBlocks << line;
            QCOMPARE(paths.replaceInStrings("/p/", "/w/"), inBlocks);
            files << paths;
        }
        QCOMPARE(files.size(), 23);
        // Round-robin: file i goes to run i mod runs; a file of the first group runs its one block.
        const QStringList& first = dealt.front().Lines;
        QCOMPARE(first.mid(0, 3), (QStringList{"-a", "1", "/w/0.jpg"}));
        TWritePlan again = plan(runs);
        again.Redeal(1);
        QCOMPARE(again.LeftOut, QStringList{"/p/x.jpg: refused"});
        const std::vector<TWriteRunPlan> one = DealWritePlan(std::move(again));
        QCOMPARE(one.size(), std::size_t{1});
        QCOMPARE(one.front().Lines, DealWritePlan(plan(1)).front().Lines);
    }

    // Keywords beyond ASCII, with commas and quotes, reach the file as written and come back the same;
    // the character-set record goes only into the first write of a file that lacked it.
    void unicodeRoundTrip() {
        TExifToolTestEnv env;
        QVERIFY(env.HasExifTool());
        TRecordingUI ui;
        const QString lacking = env.Copy("nocharset.jpg", QStringLiteral("Café 日本.jpg"));
        const QString having = env.Copy("charset.jpg", "b.jpg");
        auto set = MakeSet(env.Program(), {lacking, having});
        Seed(set->FileSet().GetFilesAll(0), kAlphaBeta);
        Seed(set->FileSet().GetFilesAll(1), {"Paris", QStringLiteral("été")}, false);

        const QStringList keywords{QStringLiteral("é"), QStringLiteral("ü"), QStringLiteral("日本"),
                                   QStringLiteral("😀"), "Smith, John",       "say \"hi\""};
        QVERIFY(AwaitJob(
            set->ChangeKeywordsInFiles(keywords, TKeywordOperation::koAddOverride, WriteSettings(env))));
        QCOMPARE(KeywordsOf(set->FileSet().GetFilesAll(0)),
                 TZpStringList(keywords).ToStringList()); // changed at once
        Settle();
        const auto tags = env.Tags({lacking, having});
        QCOMPARE(Sorted(tags[lacking].Keywords), Sorted(keywords));
        QCOMPARE(tags[lacking].CodedCharacterSet, QStringLiteral("UTF8"));
        QCOMPARE(Sorted(tags[having].Keywords), Sorted(keywords));

        QVERIFY(AwaitJob(set->ChangeKeywordsInFiles({QStringLiteral("x")}, TKeywordOperation::koAddAppend,
                                                    WriteSettings(env))));
        Settle();
        const QList<QByteArray> files = env.ArgumentFiles();
        QCOMPARE(files.size(), 2);
        QVERIFY(files[0].startsWith(kBom) && files[0].endsWith("-execute\r\n\r\n"));
        QCOMPARE(files[0].count("\n"), files[0].count("\r\n"));
        QCOMPARE(files[0].count("-CodedCharacterSet=UTF8\r\n"), 1); // the file that lacked it
        QCOMPARE(files[1].count("-CodedCharacterSet"), 0);
        QVERIFY(env.LeftInArgs().isEmpty());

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
        const utimbuf times{old, old};
        QCOMPARE(utime(QFile::encodeName(path).constData(), &times), 0);
        auto set = MakeSet(env.Program(), {path});
        Settings().SetPreserveFileDateTime(preserve); // through the file set, as the program calls it
        QVERIFY(AwaitJob(
            set->ChangeKeywordsInSelectedFiles({QStringLiteral("k")}, TKeywordOperation::koAddAppend)));
        Settings().SetPreserveFileDateTime(false);
        Settle();
        QVERIFY(ReadAll(path).contains("\x1C\x02\x19\x00\x01k")); // the IPTC keyword record holding "k"
        const qint64 mtime = QFileInfo(path).lastModified().toSecsSinceEpoch();
        QCOMPARE(mtime == old, preserve);
        QCOMPARE(env.ArgumentFiles().last().contains("\r\n-preserve\r\n"), preserve);
    }

    // Up to 16 files to write go to one background run and the call returns at once; 17 go to one run
    // per logical processor and the call returns when they are written. Files receiving the same change
    // share one block with many file names. A shown file that is not selected and a selected one the
    // filter hides are left alone.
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
        for (int i = 0; i < files + 2; ++i)
            paths << env.Copy("plain.jpg", QStringLiteral("f%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        auto set = MakeSet(env.Program(), paths);
        TFileInfo* unselected = set->FileSet().GetFilesAll(files);
        TFileInfo* hidden = set->FileSet().GetFilesAll(files + 1);
        unselected->Selected = false;
        hidden->InFilter = false;
        set->FileSet().ArrangeFilter();
        env.ClearLog();

        // The call returns at once, the write running on.
        TServiceJob* job = set->ChangeKeywordsInFiles({QStringLiteral("Trip")},
                                                      TKeywordOperation::koAddAppend, WriteSettings(env));
        QVERIFY(job && !job->IsFinished());
        const bool background = files <= 16;
        QVERIFY(AwaitJob(job));
        Settle();
        const int P = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        QCOMPARE(env.Runs().size(), background ? 1 : P);
        QCOMPARE(Blocks(env.ArgumentFiles()), background ? 1 : P);
        int named = 0;
        for (const QByteArray& a : env.ArgumentFiles())
            named += static_cast<int>(a.count(".jpg\r\n"));
        QCOMPARE(named, files);
        QVERIFY(ui.Shown.isEmpty() || !background);

        const auto tags = env.Tags(paths);
        for (int i = 0; i < files; ++i) {
            QCOMPARE(tags[paths[i]].Keywords, QStringList{"Trip"});
            QCOMPARE(KeywordsOf(set->FileSet().GetFilesAll(i)), QStringList{"Trip"});
        }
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
        set->SetExifToolPath(env.Missing());
        QVERIFY(AwaitJob(set->ChangeKeywordsInFiles({QStringLiteral("New")}, TKeywordOperation::koAddAppend,
                                                    WriteSettings(env))));
        Settle();
        for (const TFileInfo* FI : set->FileSet().FilesAll()) {
            QCOMPARE(KeywordsOf(FI), (QStringList{"Alpha", "Beta"}));
            QVERIFY(FI->IsEncodeFlagMissing);
        }
        const QStringList told = ui.Messages + ui.Results();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].startsWith(QStringLiteral("Execute ExifTool failed.")), qPrintable(told[0]));
        QCOMPARE(ui.Results().size(), 1); // told once, however large the write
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
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        const QString link = env.Photos() + QStringLiteral("link.jpg");
        QVERIFY(QFile::link(target, link));
        const QString lineBreak = env.Copy("nocharset.jpg", "line\nbreak.jpg");
        QStringList paths{good, gone, damaged, readOnly, link, lineBreak};
        for (int i = 0; i < extraFiles; ++i)
            paths << env.Copy("plain.jpg", QStringLiteral("x%1.jpg").arg(i));
        auto set = MakeSet(env.Program(), paths);
        for (TFileInfo* FI : set->FileSet().FilesAll())
            if (FI->JpgFullName == gone || FI->JpgFullName == readOnly || FI->JpgFullName == lineBreak)
                Seed(FI, kAlphaBeta);
            else
                Seed(FI, {});
        QFile::remove(gone);
        const QByteArray originalBytes = ReadAll(QStringLiteral(ZEPHLO_TEST_DATA "/exiftool/nocharset.jpg"));

        QVERIFY(AwaitJob(set->ChangeKeywordsInFiles({QStringLiteral("Holiday")},
                                                    TKeywordOperation::koAddAppend, WriteSettings(env))));
        Settle();

        const auto tags = env.Tags({good, target, readOnly});
        QCOMPARE(tags[good].Keywords, QStringList{"Holiday"});
        QCOMPARE(tags[target].Keywords, QStringList{"Holiday"});
        QVERIFY(QFileInfo(link).isSymLink());
        for (const QString& p : {readOnly, lineBreak})
            QCOMPARE(ReadAll(p), originalBytes);
        QCOMPARE(QFileInfo(readOnly).permissions() &
                     (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());

        QHash<QString, QStringList> records;
        for (const TFileInfo* FI : set->FileSet().FilesAll())
            records.insert(FI->JpgFullName, KeywordsOf(FI));
        QCOMPARE(records[good], QStringList{"Holiday"});
        QCOMPARE(records[link], QStringList{"Holiday"});
        QVERIFY(records[gone].isEmpty()); // the file holds nothing now
        QVERIFY(!records[damaged].contains(QStringLiteral("Holiday")));
        QCOMPARE(records[readOnly], (QStringList{"Alpha", "Beta"}));
        QCOMPARE(records[lineBreak], (QStringList{"Alpha", "Beta"}));

        const QStringList told = ui.Messages + ui.Results();
        QCOMPARE(told.size(), 1);
        QCOMPARE(ui.Results().size(), 1);
        const QString& text = told[0];
        QVERIFY2(text.startsWith(QStringLiteral("Keywords could not be written to 4 files:")),
                 qPrintable(text));
        for (const QString& expected :
             {gone + ": File not found", damaged + ": Corrupted JPEG image",
              readOnly + ": no write permission", lineBreak + ": its name holds a line break"})
            QVERIFY2(text.contains(expected), qPrintable(expected));
        QVERIFY(env.LeftInArgs().isEmpty());
    }

    // What other programs put into a file stays as they wrote it: a write names only what changes, a file
    // changed since it was read is read again first, and the change is made to what it holds now. The
    // file is read back by ExifTool; the record shows the file's keywords.
    void keywordsStayTrue_data() {
        QTest::addColumn<QStringList>("held");     // what the file holds when the folder is read
        QTest::addColumn<QStringList>("external"); // what another program does afterwards
        QTest::addColumn<TKeywordOperation>("ko");
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<QStringList>("file"); // what the file holds at the end
        using K = TKeywordOperation;
        const QStringList ab{"Alpha", "Beta"};
        QTest::newRow("another program adds one, then a drop")
            << ab << QStringList{"-keywords+=Other"} << K::koAddAppend << QStringList{"New"}
            << QStringList{"Alpha", "Beta", "Other", "New"};
        QTest::newRow("another program deletes one, then a drop")
            << ab << QStringList{"-keywords-=Beta"} << K::koAddAppend << QStringList{"Beta", "New"}
            << QStringList{"Alpha", "Beta", "New"};
        QTest::newRow("another program respells one, then a delete")
            << ab << QStringList{"-keywords-=Alpha", "-keywords+=ALPHA"} << K::koDeleteSome
            << QStringList{"alpha"} << QStringList{"Beta"};
        QTest::newRow("another program's keyword, then a replace")
            << ab << QStringList{"-keywords+=Other"} << K::koReplace << QStringList{"Alpha", "Gamma"}
            << QStringList{"Beta", "Other", "Gamma"};
        QTest::newRow("hyphen, separator and leading blank survive an add")
            << QStringList{"-", "a*!separator!*b", " lead"} << QStringList{} << K::koAddAppend
            << QStringList{"New"} << QStringList{"-", "a*!separator!*b", " lead", "New"};
        QTest::newRow("a leading blank is deleted, not its look-alike")
            << QStringList{" lead", "lead"} << QStringList{} << K::koDeleteSome << QStringList{" lead"}
            << QStringList{"lead"};
        QTest::newRow("case and width pairs survive an add")
            << QStringList{"Paris", "paris", "ABC", QStringLiteral("ＡＢＣ")} << QStringList{}
            << K::koAddAppend << QStringList{"New"}
            << QStringList{"Paris", "paris", "ABC", QStringLiteral("ＡＢＣ"), "New"};
        QTest::newRow("a delete takes every spelling")
            << QStringList{"Paris", "x", "PARIS"} << QStringList{} << K::koDeleteSome << QStringList{"paris"}
            << QStringList{"x"};
        QTest::newRow("override stays whole") << ab << QStringList{"-keywords+=Other"} << K::koAddOverride
                                              << QStringList{"Only"} << QStringList{"Only"};
    }
    void keywordsStayTrue() {
        QFETCH(QStringList, held);
        QFETCH(QStringList, external);
        QFETCH(TKeywordOperation, ko);
        QFETCH(QStringList, change);
        QFETCH(QStringList, file);
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString path = env.Copy("plain.jpg", "a.jpg");
        OtherProgram(KeywordArguments(held) + QStringList{path});
        auto set = MakeSet(env.Program(), {path}, true);
        if (!external.isEmpty())
            OtherProgram(external + QStringList{path});
        QVERIFY(AwaitJob(set->ChangeKeywordsInFiles(change, ko, WriteSettings(env))));
        Settle();
        QCOMPARE(Sorted(env.KeywordsOf(path)), Sorted(file));
        const TFileInfo* FI = set->FileSet().GetFilesAll(0);
        QCOMPARE(KeywordsOf(FI), TZpStringList(file).ToStringList());
        QCOMPARE(FI->Version, FileVersionOf(path)); // refreshed after our write
        QVERIFY(ui.Told().isEmpty());
    }

    // A replace writes only the files that hold the old keyword: the others are not even opened for
    // writing (same inode, same change time), and the holders share one block per run.
    void replaceTouchesOnlyHolders() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        QStringList holders, others, paths;
        for (int i = 0; i < 40; ++i) {
            paths << env.Copy("plain.jpg", QStringLiteral("f%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
            (i % 2 == 0 ? holders : others) << paths.last();
        }
        OtherProgram(KeywordArguments({"Keep"}) + others);
        OtherProgram(KeywordArguments({"Keep", "old"}) + holders);
        auto set = MakeSet(env.Program(), paths, true);
        QHash<QString, TFileVersion> before;
        for (const QString& p : paths)
            before.insert(p, FileVersionOf(p));
        env.ClearLog();
        QVERIFY(AwaitJob(
            set->ChangeKeywordsInFiles({"Old", "New"}, TKeywordOperation::koReplace, WriteSettings(env))));
        Settle();
        const auto tags = env.Tags(paths);
        for (const QString& p : holders)
            QCOMPARE(Sorted(tags[p].Keywords), (QStringList{"Keep", "New"}));
        for (const QString& p : others) {
            QCOMPARE(tags[p].Keywords, QStringList{"Keep"});
            QVERIFY2(FileVersionOf(p) == before[p], qPrintable(p));
        }
        int named = 0;
        for (const QByteArray& a : env.ArgumentFiles()) {
            named += static_cast<int>(a.count(".jpg\r\n"));
            QCOMPARE(a.count("\r\n-execute\r\n"), 1);
            QVERIFY(a.contains("\r\n-keywords-=old\r\n-keywords+=New\r\n"));
        }
        QCOMPARE(named, static_cast<int>(holders.size()));
        for (const TFileInfo* FI : set->FileSet().FilesAll())
            QCOMPARE(KeywordsOf(FI),
                     holders.contains(FI->JpgFullName) ? (QStringList{"Keep", "New"}) : QStringList{"Keep"});
        QVERIFY(ui.Told().isEmpty());
    }

    // A symbolic link, its target and a hard link of it are one file: a write through any of them
    // writes the file once, the hard link stays a link of it, and every record shows what it holds.
    void linksAreOneFile_data() {
        QTest::addColumn<QString>("selected"); // which record is selected; empty: all three
        QTest::addColumn<TKeywordOperation>("ko");
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<QStringList>("file");
        QTest::newRow("delete through the link")
            << "link.jpg" << TKeywordOperation::koDeleteSome << QStringList{"alpha"} << QStringList{"Beta"};
        QTest::newRow("add through the hard link")
            << "hard.jpg" << TKeywordOperation::koAddAppend << QStringList{"New"}
            << QStringList{"Alpha", "Beta", "New"};
        QTest::newRow("add to all three") << QString() << TKeywordOperation::koAddAppend << QStringList{"New"}
                                          << QStringList{"Alpha", "Beta", "New"};
    }
    void linksAreOneFile() {
        QFETCH(QString, selected);
        QFETCH(TKeywordOperation, ko);
        QFETCH(QStringList, change);
        QFETCH(QStringList, file);
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString target = env.Copy("nocharset.jpg", "target.jpg");
        const QString hard = env.Photos() + QStringLiteral("hard.jpg");
        const QString link = env.Photos() + QStringLiteral("link.jpg");
        QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(hard).constData()), 0);
        QVERIFY(QFile::link(target, link));
        auto set = MakeSet(env.Program(), {hard, link, target}, true);
        if (!selected.isEmpty())
            for (TFileInfo* FI : set->FileSet().FilesAll())
                FI->Selected = FI->JpgFullName.endsWith(selected);
        env.ClearLog();
        QVERIFY(AwaitJob(set->ChangeKeywordsInFiles(change, ko, WriteSettings(env))));
        Settle();
        QCOMPARE(env.ArgumentFiles().size(), 1);
        QCOMPARE(env.ArgumentFiles()[0].count(".jpg\r\n"), 1); // the file is written once
        QCOMPARE(Sorted(env.KeywordsOf(target)), Sorted(file));
        QVERIFY(FileVersionOf(hard).SameFile(FileVersionOf(target)));
        QVERIFY(QFileInfo(link).isSymLink());
        for (const TFileInfo* FI : set->FileSet().FilesAll()) {
            QCOMPARE(KeywordsOf(FI), TZpStringList(file).ToStringList());
            QCOMPARE(FI->Version, FileVersionOf(target));
        }
        QVERIFY(ui.Told().isEmpty());
    }

    // Our writes replace files by new ones, so the identity a record last saw may since belong to another
    // file (the inode was freed and given out again): a write to one file changes no other record.
    void reusedIdentityIsNotOneFile() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString a = env.Copy("nocharset.jpg", "a.jpg");
        const QString b = env.Copy("plain.jpg", "b.jpg");
        auto set = MakeSet(env.Program(), {a, b}, true);
        TFileInfo* recordA = set->FileSet().GetFilesAll(0);
        TFileInfo* recordB = set->FileSet().GetFilesAll(1);
        recordB->Version.Device = recordA->Version.Device; // b was last seen under the inode a has now
        recordB->Version.Inode = recordA->Version.Inode;
        set->FileSet().SelectSingle(recordA);
        QVERIFY(AwaitJob(
            set->ChangeKeywordsInFiles({"New"}, TKeywordOperation::koAddAppend, WriteSettings(env))));
        Settle();
        QCOMPARE(Sorted(env.KeywordsOf(a)), (QStringList{"Alpha", "Beta", "New"}));
        QCOMPARE(env.KeywordsOf(b), QStringList());
        QCOMPARE(KeywordsOf(recordB), QStringList());
        QVERIFY(ui.Told().isEmpty());
    }

    // ExifTool refuses to write a photo while its temporary file from a killed run lies beside it: that
    // file, and only that exact name, is removed before the photo is written again.
    void leftoverTemporaryFile() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString a = env.Copy("plain.jpg", "a.jpg");
        const QString b = env.Copy("plain.jpg", "b.jpg");
        const QStringList kept{a + "_exiftool_tmp2", a + "_exiftool_tm", b + "_exiftool_tmp"};
        for (const QString& name : kept + QStringList{a + "_exiftool_tmp"}) {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("left behind");
        }
        auto set = MakeSet(env.Program(), {a, b});
        set->FileSet().SelectSingle(set->FileSet().GetFilesAll(0));
        QVERIFY(AwaitJob(
            set->ChangeKeywordsInFiles({"New"}, TKeywordOperation::koAddAppend, WriteSettings(env))));
        Settle();
        QCOMPARE(env.KeywordsOf(a), QStringList{"New"});
        QVERIFY(!QFile::exists(a + "_exiftool_tmp"));
        for (const QString& name : kept)
            QCOMPARE(ReadAll(name), QByteArray("left behind"));
        QVERIFY(ui.Told().isEmpty());
    }

    // A run that gives no sign of life is ended with everything it started once the timer runs out; the
    // user is told which files, and their records show what the files hold, read back.
    void hangingRunEnded_data() {
        QTest::addColumn<int>("files");
        QTest::newRow("background") << 1;
        QTest::newRow("parallel") << 17;
    }
    void hangingRunEnded() {
        QFETCH(int, files);
        TExifToolTestEnv env;
        TRecordingUI ui;
        // Reads (their command line holds -json) go to ExifTool; a write hangs in a child of the script.
        const QString standIn = env.Log() + QStringLiteral("/../hanging-exiftool");
        const QString pids = env.Log() + QStringLiteral("/../pids");
        {
            QFile f(standIn);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("#!/bin/sh\n"
                                   "case \" $* \" in *\" -json \"*) exec '%1' \"$@\";; esac\n"
                                   "sleep 60 &\n"
                                   "echo $! >> '%2'\n"
                                   "wait\n")
                        .arg(FindExifTool(), pids)
                        .toUtf8());
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        QStringList paths;
        for (int i = 0; i < files; ++i)
            paths << env.Copy("nocharset.jpg", QStringLiteral("f%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        auto set = MakeSet(standIn, paths, true);
        set->SetRunTimeout(std::chrono::milliseconds(1500));
        QVERIFY(AwaitJob(
            set->ChangeKeywordsInFiles({"New"}, TKeywordOperation::koAddAppend, WriteSettings(env))));
        Settle();
        for (int i = 0; i < 100 && ui.Told().isEmpty(); ++i) { // a background result comes as an event
            QTest::qWait(20);
        }
        QCOMPARE(ui.Told().size(), 1);
        const QString told = ui.Told()[0];
        QVERIFY2(told.contains(paths[0] + ": ExifTool gave no sign of life for 1.5 s and was stopped"),
                 qPrintable(told));
        for (const TFileInfo* FI : set->FileSet().FilesAll())
            QCOMPARE(KeywordsOf(FI), kAlphaBeta);
        for (const QString& p : paths)
            QCOMPARE(env.KeywordsOf(p), kAlphaBeta);
        // The script's child went with it (gone, or a zombie waiting for whoever inherited it).
        const QList<QByteArray> started = ReadAll(pids).split('\n');
        QVERIFY(started.size() > 1);
        for (const QByteArray& pid : started) {
            if (pid.isEmpty())
                continue;
            const QByteArray stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
            const qsizetype close = stat.lastIndexOf(')');
            QVERIFY2(stat.isEmpty() || (close > 0 && stat.mid(close + 2, 1) == "Z"), stat.constData());
        }
    }

    // Writes reach the file in the order they were made even when the first one is slow, a read waits for
    // them, and the calls return at once.
    void writesKeepOrder() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString path = env.Copy("plain.jpg", "a.jpg");
        auto set = MakeSet(env.Program(), {path});
        env.SlowDownNextRun();
        set->ChangeKeywordsInFiles({QStringLiteral("A")}, TKeywordOperation::koAddAppend, WriteSettings(env));
        set->ChangeKeywordsInFiles({QStringLiteral("B")}, TKeywordOperation::koAddAppend, WriteSettings(env));
        TServiceJob* last = set->ChangeKeywordsInFiles({QStringLiteral("A")}, TKeywordOperation::koDeleteSome,
                                                       WriteSettings(env));
        QVERIFY(ProgramExifToolQueue().Busy());
        QVERIFY(last && !last->IsFinished());
        // A read of the same service leaves a file with writes pending to ExifTool, whose read waits for
        // them in the queue; so does a read of another that takes ExifTool alone.
        TServiceJob* reread = set->PopulateKeywords();
        auto reader = MakeSet(env.Program(), {path});
        reader->SetOwnReader(false);
        QVERIFY(AwaitJob(reader->PopulateKeywords()));
        QCOMPARE(KeywordsOf(reader->FileSet().GetFilesAll(0)), QStringList{"B"});
        QVERIFY(AwaitJob(reread));
        QCOMPARE(KeywordsOf(set->FileSet().GetFilesAll(0)), QStringList{"B"});
        QCOMPARE(set->LastReadCounts().ExifTool, 1);
        QVERIFY(AwaitJob(last));
        Settle();
        QCOMPARE(KeywordsOf(set->FileSet().GetFilesAll(0)), QStringList{"B"});
    }

    // A failed write does not put its record back while a later write of the file is pending: that one
    // decides, its change made to what the file held.
    void laterWriteDecides() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString slow = env.Copy("plain.jpg", "slow.jpg");
        const QString path = env.Copy("plain.jpg", "a.jpg");
        auto set = MakeSet(env.Program(), {slow, path});
        TFileInfo* FI = set->FileSet().GetFilesAll(1);
        env.SlowDownNextRun();
        set->FileSet().SelectSingle(set->FileSet().GetFilesAll(0));
        QVERIFY(AwaitJob(set->ChangeKeywordsInFiles({QStringLiteral("S")}, TKeywordOperation::koAddAppend,
                                                    WriteSettings(env))));
        set->FileSet().SelectSingle(FI);
        set->SetExifToolPath(env.Missing());
        QVERIFY(AwaitJob(set->ChangeKeywordsInFiles({QStringLiteral("A")}, TKeywordOperation::koAddAppend,
                                                    WriteSettings(env))));
        set->SetExifToolPath(env.Program());
        QVERIFY(AwaitJob(set->ChangeKeywordsInFiles({QStringLiteral("B")}, TKeywordOperation::koAddAppend,
                                                    WriteSettings(env))));
        Settle();
        // The later write adds only B; the record shows what the file holds, not the A that never came.
        QCOMPARE(env.KeywordsOf(path), QStringList{"B"});
        QCOMPARE(KeywordsOf(FI), QStringList{"B"});
        QCOMPARE(ui.Results().size(), 1); // the failed run is still reported
    }

    // A keyword that cannot be written whole (a line break, which would end the argument; more than the
    // 64 bytes IPTC holds, which ExifTool would cut, maybe inside a character) is refused before anything
    // is written, and the user is told which one and why. 64 bytes are written whole.
    void keywordsRefused_data() {
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<TKeywordOperation>("ko");
        QTest::addColumn<QString>("told");
        const QString k65(65, QLatin1Char('k'));
        const QString wide = QString(22, QChar(0x65E5)); // 22 characters, 66 bytes
        QTest::newRow("append, line break") << QStringList{"ok", "a\n-all="} << TKeywordOperation::koAddAppend
                                            << "a\n-all=: holds a line break";
        QTest::newRow("override, line break")
            << QStringList{"a\rb"} << TKeywordOperation::koAddOverride << "a\rb: holds a line break";
        QTest::newRow("replace, line break")
            << QStringList{"Alpha", "x\ny"} << TKeywordOperation::koReplace << "x\ny: holds a line break";
        QTest::newRow("65 bytes") << QStringList{"short", k65} << TKeywordOperation::koAddAppend
                                  << k65 + ": 65 bytes long, IPTC holds at most 64";
        QTest::newRow("22 wide characters") << QStringList{"Alpha", wide} << TKeywordOperation::koReplace
                                            << wide + ": 66 bytes long, IPTC holds at most 64";
        QTest::newRow("64 bytes") << QStringList{QString(64, QLatin1Char('k'))}
                                  << TKeywordOperation::koAddAppend << QString();
    }
    void keywordsRefused() {
        QFETCH(QStringList, change);
        QFETCH(TKeywordOperation, ko);
        QFETCH(QString, told);
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString path = env.Copy("nocharset.jpg", "a.jpg");
        auto set = MakeSet(env.Program(), {path});
        Seed(set->FileSet().GetFilesAll(0), kAlphaBeta);
        QVERIFY(AwaitJob(set->ChangeKeywordsInFiles(change, ko, WriteSettings(env))));
        Settle();
        if (told.isEmpty()) {
            QVERIFY(ui.Told().isEmpty());
            QCOMPARE(env.KeywordsOf(path), kAlphaBeta + change);
            return;
        }
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY2(ui.Messages[0].contains(told), qPrintable(ui.Messages[0]));
        QCOMPARE(KeywordsOf(set->FileSet().GetFilesAll(0)), kAlphaBeta);
        QVERIFY(env.Runs().isEmpty());
    }

    // A keyword with a line break that another program stored stays untouched by an unrelated add, and
    // it can be deleted.
    void storedLineBreakKeyword() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QString path = env.Copy("linebreak-keyword.jpg", "a.jpg");
        auto set = MakeSet(env.Program(), {path});
        const QString stored = QStringLiteral("first line\nsecond line");
        Seed(set->FileSet().GetFilesAll(0), {stored, "Other"}, false);
        QVERIFY(AwaitJob(set->ChangeKeywordsInFiles({QStringLiteral("x")}, TKeywordOperation::koAddAppend,
                                                    WriteSettings(env))));
        Settle();
        QCOMPARE(env.KeywordsOf(path), (QStringList{stored, "Other", "x"}));
        QVERIFY(AwaitJob(
            set->ChangeKeywordsInFiles({stored}, TKeywordOperation::koDeleteSome, WriteSettings(env))));
        Settle();
        QCOMPARE(env.KeywordsOf(path), (QStringList{"Other", "x"}));
        QCOMPARE(KeywordsOf(set->FileSet().GetFilesAll(0)), (QStringList{"Other", "x"}));
        QVERIFY(ui.Told().isEmpty());
    }

    // Nothing changes and nothing runs for an empty list, a declined deletion, or no selected file.
    void nothingToDo_data() {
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
        QTest::newRow("append what the files hold")
            << TKeywordOperation::koAddAppend << QStringList{"alpha", "BETA"} << true << true << false;
        QTest::newRow("delete what they lack")
            << TKeywordOperation::koDeleteSome << QStringList{"Gamma"} << true << true << false;
        QTest::newRow("replace what they lack")
            << TKeywordOperation::koReplace << QStringList{"Gamma", "Delta"} << true << true << false;
        QTest::newRow("override with what they hold")
            << TKeywordOperation::koAddOverride << QStringList{"Beta", "Alpha"} << true << true << false;
    }
    void nothingToDo() {
        QFETCH(TKeywordOperation, ko);
        QFETCH(QStringList, change);
        QFETCH(bool, selected);
        QFETCH(bool, answer);
        QFETCH(bool, written);
        TExifToolTestEnv env;
        TRecordingUI ui;
        ui.Answer = answer;
        const QStringList paths{env.Copy("nocharset.jpg", "a.jpg"), env.Copy("nocharset.jpg", "b.jpg")};
        auto set = MakeSet(env.Program(), paths, true);
        const TFileVersion before = FileVersionOf(paths[0]);
        env.ClearLog();
        if (!selected)
            set->FileSet().ClearSelection();
        QVERIFY(AwaitJob(set->ChangeKeywordsInFiles(change, ko, WriteSettings(env, false, 1))));
        Settle();
        QCOMPARE(env.Runs().size(), written ? 1 : 0);
        QCOMPARE(FileVersionOf(paths[0]) == before, !written); // not even rewritten as it was
        QCOMPARE(KeywordsOf(set->FileSet().GetFilesAll(0)),
                 written ? QStringList() : (QStringList{"Alpha", "Beta"}));
        if (ko == TKeywordOperation::koDeleteAll)
            QCOMPARE(ui.Questions,
                     QStringList{QStringLiteral(
                         "Delete all keywords (\"Alpha\" and \"Beta\") from the 2 selected photos?")});
        QVERIFY(env.LeftInArgs().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestWriteKeywords)
#include "tst_writekeywords.moc"
