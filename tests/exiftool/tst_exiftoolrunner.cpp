#include "exiftool/ExifToolCommand.h"
#include "exiftool/ExifToolPath.h"
#include "exiftool/ExifToolRunner.h"
#include "support/RecordingUI.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

namespace {

QStringList Sh(const QString& script) {
    return {QStringLiteral("/bin/sh"), QStringLiteral("-c"), script};
}

} // namespace

class TestExifToolRunner : public QObject {
    Q_OBJECT
private slots:
    void scanProgress_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("expected"); // the count before is 5
        QTest::newRow("nothing read") << QByteArray() << 5;
        QTest::newRow("LF") << QByteArray("======== /a.jpg [1/3]\n") << 1;
        QTest::newRow("CR LF") << QByteArray("======== /a.jpg [1/3]\r\n") << 1;
        QTest::newRow("last marker counts") << QByteArray("== a [1/3]\n== b [2/3]\r\n") << 2;
        QTest::newRow("bracketed warning word passed over")
            << QByteArray("== a [2/3]\nWarning: [minor] bad value [Keywords]\n") << 2;
        QTest::newRow("missing first number") << QByteArray("== a [1/7]\n== b [/7]\n") << -1;
        QTest::newRow("line without end not yet counted") << QByteArray("== a [4/7]\n== b [5/7]") << 4;
        QTest::newRow("blank after the bracket") << QByteArray("== a [4/7] \n") << 5;
        QTest::newRow("marker at the very start") << QByteArray("[12/30]\n") << 12;
        QTest::newRow("no slash") << QByteArray("== a [12]\n") << 5;
    }
    void scanProgress() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, expected);
        QCOMPARE(ScanProgress(bytes, 5), expected);
    }

    // Writing runs number the files of every -execute command from 1 again; the count goes on.
    void followProgress_data() {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<int>("expected");
        QTest::newRow("reading run") << QByteArrayList{"== a [1/3]\n== b [2/3]\n", "== c [3/3]\n"} << 3;
        QTest::newRow("writing run") << QByteArrayList{"== a [1/1]\n== b [1/1]\r\n", "== c [1/1]\n"} << 3;
        QTest::newRow("marker split between reads") << QByteArrayList{"== a [1/", "3]", "\n== b [2/3"} << 1;
        QTest::newRow("missing number counts nothing") << QByteArrayList{"== a [/7]\n"} << 0;
        QTest::newRow("summary lines between")
            << QByteArrayList{"== a [1/1]\n    1 image files updated\n", "== b [1/1]\n"} << 2;
    }
    void followProgress() {
        QFETCH(QByteArrayList, chunks);
        QFETCH(int, expected);
        TProgressFollower follower;
        QByteArray all;
        for (const QByteArray& c : chunks) {
            all += c;
            follower.Feed(all);
        }
        QCOMPARE(follower.Count(), expected);
    }

    void decodeLines_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QByteArray() << QStringList{};
        QTest::newRow("CR LF, last without end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
        QTest::newRow("LF") << QByteArray("a\nb\n") << QStringList{"a", "b"};
        QTest::newRow("lone CR") << QByteArray("a\rb\r") << QStringList{"a", "b"};
        QTest::newRow("mark skipped, empty line kept")
            << QByteArray("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9\n\n") << QStringList{QStringLiteral("été"), ""};
    }
    void decodeLines() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QCOMPARE(DecodeOutputLines(bytes), lines);
    }

    // Both streams are read to their end at once (a child blocked on a full pipe would hang here),
    // standard input is empty, and the child holds no descriptor but its own three.
    void executeCapturesBothStreams() {
        const int leaked = dup(STDOUT_FILENO); // inheritable, as descriptors from a parent may be
        QVERIFY(leaked > 2);
        TExifToolCommand c(Sh(QStringLiteral("cat; i=0; while [ $i -lt 3000 ]; do "
                                             "echo \"out line $i of a long output\"; echo \"err $i\" >&2; "
                                             "i=$((i+1)); done; ls /proc/self/fd >&2; exit 3")),
                           QString());
        c.Execute();
        close(leaked);
        QVERIFY(c.ExecuteResult);
        QCOMPARE(c.ExitCode, 3);
        QCOMPARE(c.OutputLines().size(), 3000);
        QCOMPARE(c.OutputLines().last(), QStringLiteral("out line 2999 of a long output"));
        QStringList err = c.ExifToolErrOutput;
        QCOMPARE(err.mid(0, 3000).last(), QStringLiteral("err 2999"));
        // ls itself opens one descriptor (3) to list the folder
        QCOMPARE(err.mid(3000), (QStringList{"0", "1", "2", "3"}));
    }

    void missingProgram() {
        QTemporaryDir dir;
        const QString argumentFile = dir.filePath(QStringLiteral("{GUID}.txt"));
        QFile f(argumentFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        TExifToolCommand c({dir.filePath(QStringLiteral("exiftool")), QStringLiteral("-@"), argumentFile},
                           argumentFile);
        c.Execute();
        QVERIFY(!c.ExecuteResult);
        QVERIFY(!c.StartError.isEmpty());
        QVERIFY(c.OutputLines().isEmpty() && c.ExifToolErrOutput.isEmpty());
        QCOMPARE(c.Number(), 0);
        QVERIFY(!QFile::exists(argumentFile));
    }

    // A group is handed in and the call returns at once; its processes run in parallel on the queue's
    // worker, the files they report are counted while they run, and the end is told on this thread.
    void groupRunsInTheBackground() {
        TRecordingUI ui;
        auto a = std::make_shared<TExifToolCommand>(
            Sh(QStringLiteral("sleep 0.4; echo '== a [1/2]'; echo '== b [2/2]'")), QString());
        auto b = std::make_shared<TExifToolCommand>(Sh(QStringLiteral("echo '== c [1/1]' >&2")), QString());
        const TExifToolCommands group{a, b};
        QObject context;
        bool afterRunOnWorker = false;
        bool done = false;
        TExifToolJob job;
        job.Commands = group;
        job.AfterRun = [&] {
            afterRunOnWorker = QThread::currentThread() != QCoreApplication::instance()->thread();
        };
        job.Context = &context;
        job.WhenDone = [&] {
            QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
            done = true;
        };
        ProgramExifToolQueue().Queue(std::move(job));
        QVERIFY(!done);
        QVERIFY(ProgramExifToolQueue().Busy());
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY(afterRunOnWorker);
        QVERIFY(AllStarted(group));
        QCOMPARE(ExifToolFilesDone(group, 3), 3);
        QCOMPARE(ExifToolFilesDone(group, 2), 2); // never more than the total
        QVERIFY(ui.Shown.isEmpty());              // the runner shows nothing: the window does
    }

    // A stop asked for while a group runs ends its processes with what they started (the pipes close
    // at once), keeps what they printed, and leaves a run not yet started unstarted.
    void stopEndsTheGroup() {
        TRecordingUI ui;
        auto a = std::make_shared<TExifToolCommand>(Sh(QStringLiteral("echo printed; sleep 30 & sleep 30")),
                                                    QString());
        auto b = std::make_shared<TExifToolCommand>(Sh(QStringLiteral("sleep 30")), QString());
        QElapsedTimer clock;
        clock.start();
        QObject context;
        bool done = false;
        ProgramExifToolQueue().Queue({{a, b}, {}, [&] { done = true; }, &context});
        QTest::qWait(300);
        a->RequestStop();
        b->RequestStop();
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(a->Stopped && b->Stopped);
        QCOMPARE(a->OutputLines(), QStringList{"printed"});
        QCOMPARE(a->ExitCode, -1);

        TExifToolCommand later(Sh(QStringLiteral("echo ran")), QString());
        later.RequestStop();
        later.Execute();
        QVERIFY(later.Stopped && !later.ExecuteResult);
        QVERIFY(later.OutputLines().isEmpty());
    }

    // While the group runs, this thread takes what each process has printed so far, piece by piece from
    // where it left off (the readers append at the same time): the pieces and what was printed after the
    // last look make up the whole output, every byte once.
    void outputTakenWhileRunning() {
        TRecordingUI ui;
        auto a = std::make_shared<TExifToolCommand>(
            Sh(QStringLiteral("echo first; sleep 0.3; i=0; while [ $i -lt 3000 ]; do "
                              "echo line $i; i=$((i+1)); done; echo last; exec sleep 30")),
            QString());
        auto b =
            std::make_shared<TExifToolCommand>(Sh(QStringLiteral("echo other; exec sleep 30")), QString());
        const TExifToolCommands group{a, b};
        QByteArray seen[2];
        int looks = 0;
        QElapsedTimer clock;
        clock.start();
        const auto take = [&] {
            for (int i = 0; i < 2; ++i)
                seen[i] += group[static_cast<std::size_t>(i)]->OutputSince(seen[i].size());
        };
        QObject context;
        bool done = false;
        ProgramExifToolQueue().Queue({group, {}, [&] { done = true; }, &context});
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            ++looks;
            take();
            if (seen[0].endsWith("last\n") && seen[1] == "other\n") {
                a->RequestStop();
                b->RequestStop();
            }
        });
        look.start(50);
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        look.stop();
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(AllStarted(group) && a->Stopped && b->Stopped); // the stop came from what was taken
        QVERIFY(looks >= 2);
        take();
        QCOMPARE(seen[0], a->OutputBytes);
        QCOMPARE(seen[1], b->OutputBytes);
        QCOMPARE(a->OutputLines().size(), 3002);
        QVERIFY(a->OutputSince(a->OutputBytes.size()).isEmpty());
    }

    // Without an exiftool beside the program, the one on PATH; none at all gives an empty path.
    void findExifToolOnPath() {
        QTemporaryDir dir;
        const QString fake = dir.filePath(QStringLiteral("exiftool"));
        QFile f(fake);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.path() + QStringLiteral(":/nonexistent")));
        const QString found = FindExifTool();
        qputenv("PATH", QByteArray("/nonexistent"));
        const QString none = FindExifTool();
        qputenv("PATH", path);
        QVERIFY(!QFileInfo::exists(ExifToolProgramFolderPath()));
        QCOMPARE(found, fake);
        QCOMPARE(none, QString());
    }

    void groupWithMissingProgramFails() {
        TRecordingUI ui;
        auto a = std::make_shared<TExifToolCommand>(Sh(QStringLiteral("true")), QString());
        auto b = std::make_shared<TExifToolCommand>(QStringList{QStringLiteral("/nonexistent/exiftool")},
                                                    QString());
        QObject context;
        bool done = false;
        ProgramExifToolQueue().Queue({{a, b}, {}, [&] { done = true; }, &context});
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QVERIFY(!AllStarted({a, b}));
        QVERIFY(AllStarted({}));
    }

    // Jobs run one after the other in the order they were queued, their ends are told in that order, and
    // the end of a job whose context has gone is not told at all.
    void queueKeepsOrder() {
        TRecordingUI ui;
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("log"));
        QStringList doneOrder;
        QObject context;
        auto gone = std::make_unique<QObject>();
        for (const char* step : {"1", "2", "3"}) {
            const QString pause = QLatin1String(step) == QLatin1String("1") ? QStringLiteral("0.4") : "0";
            auto c = std::make_shared<TExifToolCommand>(
                Sh(QStringLiteral("sleep %1; echo %2 >> '%3'").arg(pause, QLatin1String(step), log)),
                QString());
            ProgramExifToolQueue().Queue({{c},
                                          {},
                                          [&doneOrder, step, c] {
                                              if (c->ExitCode == 0)
                                                  doneOrder << QLatin1String(step);
                                          },
                                          QLatin1String(step) == QLatin1String("2") ? gone.get() : &context});
        }
        gone.reset();
        auto reader = std::make_shared<TExifToolCommand>(Sh(QStringLiteral("cat '%1'").arg(log)), QString());
        bool read = false;
        ProgramExifToolQueue().Queue({{reader}, {}, [&] { read = true; }, &context});
        QVERIFY(ProgramExifToolQueue().Busy());
        QTRY_VERIFY_WITH_TIMEOUT(read, 10000);
        QCOMPARE(reader->OutputLines(), (QStringList{"1", "2", "3"}));
        QCOMPARE(doneOrder, (QStringList{"1", "3"}));
        QTRY_VERIFY(!ProgramExifToolQueue().Busy());
    }
};

QTEST_GUILESS_MAIN(TestExifToolRunner)
#include "tst_exiftoolrunner.moc"
