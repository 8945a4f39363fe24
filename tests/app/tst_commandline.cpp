/*
 * Tests the command line at three levels. ParseCommandLine turns an argument list into an action,
 * a path and an error. AnswerCommandLine writes the reply to two streams and returns an exit
 * status, or returns no status when the program should go on. The built program is also run as a
 * child process with no display, and its exit code and both output streams are checked. The
 * process tests point HOME and the XDG folders into a temporary directory and then check that no
 * config folder appeared there.
 */
#include "app/CommandLine.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

// QTest data columns can only hold registered metatypes, so the action enum must be declared
// before parse_data uses it in addColumn.
Q_DECLARE_METATYPE(TCommandLineAction)

namespace {

// What AnswerCommandLine writes, through real FILE streams.
struct TAnswer {
    // Left empty when AnswerCommandLine returns no value, as it does for a default TCommandLine in
    // answers.
    std::optional<int> Status;
    QString Out;
    QString Err;
};

// The stream is rewound first because the writer left its position at the end. On an update
// stream, rewind is also the positioning call C requires between writing and reading. Blocks of
// 512 bytes are read until fread returns 0, at the end or on error.
QString ReadAll(FILE* file) {
    std::rewind(file);
    QByteArray bytes;
    char buffer[512];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file))
        bytes.append(buffer, static_cast<qsizetype>(n));
    return QString::fromLocal8Bit(bytes);
}

// std::tmpfile gives anonymous update-mode streams that are removed on fclose, so both are closed
// once their text has been read back.
TAnswer Answer(const TCommandLine& line) {
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    TAnswer answer;
    answer.Status = AnswerCommandLine(line, out, err);
    answer.Out = ReadAll(out);
    answer.Err = ReadAll(err);
    std::fclose(out);
    std::fclose(err);
    return answer;
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    // Expected paths are absolute and cleaned, and relative ones are resolved against the working
    // folder given in parse. For example, "../trip/a b.jpg" from /home/u/work gives /home/u/trip/a
    // b.jpg, and "/srv/photos/2019/" loses its trailing slash. Only the first path is kept.
    void parse_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<TCommandLineAction>("action");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("error");
        using A = TCommandLineAction;
        QTest::newRow("nothing") << QStringList{} << A::Run << ""
                                 << "";
        QTest::newRow("absolute folder, cleaned")
            << QStringList{"/srv/photos/2019/"} << A::Run << "/srv/photos/2019"
            << "";
        QTest::newRow("relative photo") << QStringList{"../trip/a b.jpg"} << A::Run << "/home/u/trip/a b.jpg"
                                        << "";
        QTest::newRow("current folder") << QStringList{"."} << A::Run << "/home/u/work"
                                        << "";
        QTest::newRow("further paths ignored") << QStringList{"/a", "/b"} << A::Run << "/a"
                                               << "";
        QTest::newRow("help") << QStringList{"--help"} << A::Help << ""
                              << "";
        QTest::newRow("short version") << QStringList{"-v"} << A::Version << ""
                                       << "";
        // "--bogus" comes before "-h" here and the action is still Help, so an unknown option does
        // not end the search for a help request. In the next row, where no help follows, it gives
        // Error with an empty path.
        QTest::newRow("help wins after a path and a bad option")
            << QStringList{"/a", "--bogus", "-h"} << A::Help << ""
            << "";
        QTest::newRow("unknown option") << QStringList{"--bogus", "/a"} << A::Error << ""
                                        << "unknown option '--bogus'";
        // After "--" nothing is an option, so "--help" is resolved as a relative path.
        QTest::newRow("-- makes a path of an option")
            << QStringList{"--", "--help"} << A::Run << "/home/u/work/--help"
            << "";
        QTest::newRow("a lone dash is a path") << QStringList{"-"} << A::Run << "/home/u/work/-"
                                               << "";
        QTest::newRow("empty path") << QStringList{""} << A::Error << ""
                                    << "an empty path";
    }
    void parse() {
        QFETCH(QStringList, arguments);
        QFETCH(TCommandLineAction, action);
        QFETCH(QString, path);
        QFETCH(QString, error);
        // The row "nothing" gives Run from an empty list, so the first element must be the program
        // path and is not parsed as an argument.
        arguments.prepend("/usr/bin/zephlo");
        // The second argument is the folder that relative paths are resolved against.
        const TCommandLine line = ParseCommandLine(arguments, "/home/u/work");
        QCOMPARE(line.Action, action);
        QCOMPARE(line.Path, path);
        QCOMPARE(line.Error, error);
    }
    // A default line gives no status. Version writes the name and version to standard output with
    // status 0. Error writes the message with a "zephlo: " prefix and a hint line to standard
    // error, with status 2.
    void answers() {
        TCommandLine line;
        QVERIFY(!Answer(line).Status.has_value());
        line.Action = TCommandLineAction::Version;
        TAnswer answer = Answer(line);
        QCOMPARE(answer.Status, std::optional<int>(0));
        QCOMPARE(answer.Out, QString("Zephlo " ZEPHLO_VERSION "\n"));
        QVERIFY(answer.Err.isEmpty());
        line.Action = TCommandLineAction::Error;
        line.Error = "unknown option '-x'";
        answer = Answer(line);
        QCOMPARE(answer.Status, std::optional<int>(2));
        QVERIFY(answer.Out.isEmpty());
        QCOMPARE(answer.Err,
                 QString("zephlo: unknown option '-x'\nTry 'zephlo --help' for more information.\n"));
    }

    // The program: help and version need no display and touch no settings; a bad option stops it
    // before any window or settings folder.
    void program_data() {
        // Each row lists the arguments, the expected exit code, and the exact standard output and
        // standard error.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // ZEPHLO_VERSION is pasted between string literals, so it must expand to a string literal.
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "Zephlo " ZEPHLO_VERSION "\n"
                                   << "";
        QTest::newRow("--help") << QStringList{"--help"} << 0 << HelpText() << "";
        // "-style fusion" is an option Qt's application object takes with its value; neither is
        // reported as unknown, and "-h" still gives help with status 0.
        QTest::newRow("help after Qt's own option")
            << QStringList{"-style", "fusion", "-h"} << 0 << HelpText() << "";
        QTest::newRow("unknown option")
            << QStringList{"--frobnicate"} << 2 << ""
            << "zephlo: unknown option '--frobnicate'\nTry 'zephlo --help' for more information.\n";
    }
    void program() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir home;
        // Removing the display variables leaves no GUI platform, so the help and version rows pass
        // only if the program answers before it needs one.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        // The unknown option is found only with a platform to start on.
        if (status == 2)
            env.insert("QT_QPA_PLATFORM", "offscreen");
        // HOME and the XDG folders point into the scratch directory, so any settings or cache
        // would land there; the last check shows no config folder was made.
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_CACHE_HOME", home.path() + "/cache");
        env.insert("XDG_RUNTIME_DIR", home.path()); // private (0700), so Qt has nothing to say about it
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(ZEPHLO_PROGRAM, arguments);
        // waitForFinished returns false after 30 seconds without an exit, and that fails the test.
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()), err);
        QCOMPARE(QString::fromLocal8Bit(process.readAllStandardOutput()), out);
        QCOMPARE(process.exitCode(), status);
        QVERIFY(!QFileInfo::exists(home.path() + "/config"));
    }

    // --keywords with no display: a line per photo of the files and folders given, by our own reader
    // or, for a file it declines, by ExifTool; a file that is no photo and a missing path are named on
    // standard error with status 1; usage faults give status 2 with nothing printed.
    void keywords_data() {
        // Each row gives the arguments, the exit code, the lines expected on standard output and
        // fragments of the "zephlo: " lines expected on standard error.
        QTest::addColumn<QStringList>("arguments"); // "@" stands for the scratch folder
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("readers"); // "name reader" in output order
        QTest::addColumn<QStringList>("errors");  // what each line of standard error names
        // The expected list leaves out sub/deeper.jpg and skipped.png, so only files directly in
        // the folder with a JPEG name, in either case, are listed. The capitalised UTF8.JPEG comes
        // first. not-a-photo.jpg is named on standard error and turns the status into 1.
        QTest::newRow("folder") << QStringList{"--keywords", "@"} << 1
                                << QStringList{"UTF8.JPEG own", "latin1.jpg own", "two.jpg exiftool"}
                                << QStringList{"not-a-photo.jpg"};
        // With "--keywords" given last, the paths before it are still read in argument order. The
        // missing file is named on standard error while the others are still listed.
        QTest::newRow("files, option last")
            << QStringList{"@/latin1.jpg", "@/missing.jpg", "@/two.jpg", "--keywords"} << 1
            << QStringList{"latin1.jpg own", "two.jpg exiftool"} << QStringList{"missing.jpg"};
        QTest::newRow("one file") << QStringList{"--keywords", "@/UTF8.JPEG"} << 0
                                  << QStringList{"UTF8.JPEG own"} << QStringList{};
        // Both usage faults give status 2 and no output line, even where a folder follows the
        // unknown option.
        QTest::newRow("no path") << QStringList{"--keywords"} << 2 << QStringList{}
                                 << QStringList{"--keywords needs a photo or a folder"};
        QTest::newRow("unknown option") << QStringList{"--keywords", "--frobnicate", "@"} << 2
                                        << QStringList{} << QStringList{"unknown option '--frobnicate'"};
    }
    void keywords() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QStringList, readers);
        QFETCH(QStringList, errors);
        QTemporaryDir home;
        const QString photos = home.path() + "/photos";
        QDir().mkpath(photos + "/sub");
        const QString data = ZEPHLO_TEST_DATA "/exiftool/";
        // The copies are renamed so the output names differ from the test data names, and
        // UTF8.JPEG tests an upper-case extension.
        QFile::copy(data + "charset.jpg", photos + "/UTF8.JPEG");
        QFile::copy(data + "latin1.jpg", photos + "/latin1.jpg");
        QFile::copy(data + "iptc-two-segments.jpg", photos + "/two.jpg");
        QFile::copy(data + "orient6.jpg", photos + "/sub/deeper.jpg");
        // A real JPEG under a .png name that must not appear in the output, showing that files are
        // picked by name rather than content.
        QFile::copy(data + "orient6.jpg", photos + "/skipped.png");
        // A text file with a .jpg name: it is picked by name, then fails to read, which gives the
        // "not-a-photo.jpg" line on standard error.
        QFile bad(photos + "/not-a-photo.jpg");
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("text");
        bad.close();
        // Every "@" in every argument becomes the photos folder, so "@/two.jpg" turns into a full
        // path.
        arguments.replaceInStrings("@", photos);
        // Unlike program, this test sets no offscreen platform and no runtime folder, so
        // --keywords must work with no display at all.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_CACHE_HOME", home.path() + "/cache");
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(ZEPHLO_PROGRAM, arguments);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), status);
        QStringList seen;
        QJsonObject utf8;
        // Each non-empty output line is one JSON object. Its "path" is cut to the file name and
        // recorded with its "reader" as "name reader", in output order, for comparison with the
        // readers column.
        for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            const QString name = QFileInfo(o.value("path").toString()).fileName();
            seen << name + " " + o.value("reader").toString();
            if (name == "UTF8.JPEG")
                utf8 = o;
            if (name == "two.jpg") // two IPTC records, both counted
                QCOMPARE(o.value("iptc").toVariant().toStringList(), QStringList({"café", "Paris", "été"}));
            if (name == "latin1.jpg")
                QCOMPARE(o.value("charset").toString(), QString("latin1"));
        }
        QCOMPARE(seen, readers);
        // utf8 is filled only when UTF8.JPEG was printed, so these checks apply only to rows that
        // list it. Its "orientation" must be a JSON null.
        if (!utf8.isEmpty()) {
            QCOMPARE(utf8.value("keywords").toVariant().toStringList(), QStringList({"Paris", "été"}));
            QCOMPARE(utf8.value("charset").toString(), QString("utf8"));
            QVERIFY(utf8.value("orientation").isNull());
        }
        const QStringList err =
            QString::fromLocal8Bit(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        // Only lines containing "zephlo: " count, so other messages on standard error are ignored.
        // Each must contain the expected fragment at the same position.
        QStringList named = err.filter("zephlo: ");
        QCOMPARE(named.size(), errors.size());
        for (qsizetype i = 0; i < errors.size(); ++i)
            QVERIFY2(named[i].contains(errors[i]), qPrintable(named[i]));
        QVERIFY(!QFileInfo::exists(home.path() + "/config"));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
