#include "exiftool/ExifToolCommand.h"
#include "exiftool/ExifToolPath.h"
#include "exiftool/ExifToolRunner.h"
#include "support/RecordingUI.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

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
        QCOMPARE(c.ExifToolOutput.size(), 3000);
        QCOMPARE(c.ExifToolOutput.last(), QStringLiteral("out line 2999 of a long output"));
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
        QVERIFY(c.ExifToolOutput.isEmpty() && c.ExifToolErrOutput.isEmpty());
        QCOMPARE(c.Number(), 0);
        QVERIFY(!QFile::exists(argumentFile));
    }

    // A short group shows no progress window; a long one shows it after 1500 ms and closes it.
    void groupProgressWindow_data() {
        QTest::addColumn<QString>("pause");
        QTest::addColumn<bool>("window");
        QTest::newRow("short") << "0" << false;
        QTest::newRow("long") << "1.8" << true;
    }
    void groupProgressWindow() {
        QFETCH(QString, pause);
        QFETCH(bool, window);
        TRecordingUI ui;
        TExifToolCommand a(Sh(QStringLiteral("sleep %1; echo '== a [1/2]'; echo '== b [2/2]'").arg(pause)),
                           QString());
        TExifToolCommand b(Sh(QStringLiteral("echo '== c [1/1]' >&2")), QString());
        QVERIFY(RunExifToolCommands({&a, &b}, 3, QStringLiteral("Load keywords from files...")));
        if (!window) {
            QVERIFY(ui.Shown.isEmpty() && ui.Updates.isEmpty());
            QCOMPARE(ui.Closed, 0);
            return;
        }
        QCOMPARE(ui.Shown, QStringList{QStringLiteral("Load keywords from files...")});
        QCOMPARE(ui.Updates.last(), QStringLiteral("File 3 of 3|100"));
        QCOMPARE(ui.Closed, 1);
        QVERIFY(ui.EventRuns > 5); // the window stayed live while it waited
    }

    // A stop asked for while a group waits ends its processes with what they started (the pipes close
    // at once), keeps what they printed, and leaves a run not yet started unstarted.
    void stopEndsTheGroup() {
        TRecordingUI ui;
        TExifToolCommand a(Sh(QStringLiteral("echo printed; sleep 30 & sleep 30")), QString());
        TExifToolCommand b(Sh(QStringLiteral("sleep 30")), QString());
        QElapsedTimer clock;
        clock.start();
        const bool started = RunExifToolCommands({&a, &b}, 2, QStringLiteral("Load keywords from files..."),
                                                 {}, [&] { return clock.elapsed() > 300; });
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(started);
        QVERIFY(a.Stopped && b.Stopped);
        QCOMPARE(a.ExifToolOutput, QStringList{"printed"});
        QCOMPARE(a.ExitCode, -1);

        TExifToolCommand later(Sh(QStringLiteral("echo ran")), QString());
        later.RequestStop();
        later.Execute();
        QVERIFY(later.Stopped && !later.ExecuteResult);
        QVERIFY(later.ExifToolOutput.isEmpty());
    }

    // While the group runs, the waiting thread takes what each process has printed so far, piece by
    // piece from where it left off (the readers append at the same time): the pieces and what was printed
    // after the last look make up the whole output, every byte once.
    void outputTakenWhileRunning() {
        TRecordingUI ui;
        TExifToolCommand a(Sh(QStringLiteral("echo first; sleep 0.3; i=0; while [ $i -lt 3000 ]; do "
                                             "echo line $i; i=$((i+1)); done; echo last; exec sleep 30")),
                           QString());
        TExifToolCommand b(Sh(QStringLiteral("echo other; exec sleep 30")), QString());
        std::vector<TExifToolCommand*> group{&a, &b};
        QByteArray seen[2];
        int looks = 0;
        QElapsedTimer clock;
        clock.start();
        const auto take = [&] {
            for (int i = 0; i < 2; ++i)
                seen[i] += group[static_cast<std::size_t>(i)]->OutputSince(seen[i].size());
        };
        const bool started = RunExifToolCommands(
            group, 2, QStringLiteral("t"), {},
            [&] { return seen[0].endsWith("last\n") && seen[1] == "other\n"; },
            [&] {
                ++looks;
                take();
            });
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(started && a.Stopped && b.Stopped); // the stop came from what was taken
        QVERIFY(looks >= 2);
        take();
        QCOMPARE(seen[0], a.OutputBytes);
        QCOMPARE(seen[1], b.OutputBytes);
        QCOMPARE(a.ExifToolOutput.size(), 3002);
        QVERIFY(a.OutputSince(a.OutputBytes.size()).isEmpty());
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
        TExifToolCommand a(Sh(QStringLiteral("true")), QString());
        TExifToolCommand b({QStringLiteral("/nonexistent/exiftool")}, QString());
        QVERIFY(!RunExifToolCommands({&a, &b}, 2, QStringLiteral("t")));
        QVERIFY(RunExifToolCommands({}, 0, QStringLiteral("t")));
    }

    // Background jobs run one after the other in the order they were queued, and a group waits for
    // them, with events running meanwhile.
    void queueKeepsOrder() {
        TRecordingUI ui;
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("log"));
        QStringList doneOrder;
        for (const char* step : {"1", "2", "3"}) {
            const QString pause = QLatin1String(step) == QLatin1String("1") ? QStringLiteral("0.4") : "0";
            RunExifToolInBackground(
                std::make_unique<TExifToolCommand>(
                    Sh(QStringLiteral("sleep %1; echo %2 >> '%3'").arg(pause, QLatin1String(step), log)),
                    QString()),
                [&doneOrder, step](TExifToolCommand& c) {
                    if (c.ExitCode == 0)
                        doneOrder << QLatin1String(step);
                });
        }
        QVERIFY(ExifToolBusy());
        TExifToolCommand reader(Sh(QStringLiteral("cat '%1'").arg(log)), QString());
        QVERIFY(RunExifToolCommands({&reader}, 1, QStringLiteral("t")));
        QCOMPARE(reader.ExifToolOutput, (QStringList{"1", "2", "3"}));
        QCOMPARE(doneOrder, (QStringList{"1", "2", "3"}));
        QVERIFY(ui.EventRuns > 0);

        RunExifToolInBackground(
            std::make_unique<TExifToolCommand>(Sh(QStringLiteral("sleep 0.3")), QString()));
        const int before = ui.EventRuns;
        WaitForExifToolIdle();
        QVERIFY(!ExifToolBusy());
        QVERIFY(ui.EventRuns > before);
    }
};

QTEST_GUILESS_MAIN(TestExifToolRunner)
#include "tst_exiftoolrunner.moc"
