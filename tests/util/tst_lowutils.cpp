/*
 * Unit tests, built on Qt Test, for the low-level helpers: file listing and folder size, the
 * writability probe, the program, vendor and settings folders, data-file lookup, GUID text, errors
 * from opening a file with its default program, number and colour formatting, half-even
 * percentages, and progress reporting. Each table-driven test pairs a _data slot that fills rows
 * with a slot that fetches one row per run. Scratch trees live in a QTemporaryDir, which is
 * removed when it goes out of scope. When the run is as root, TUnprivilegedFiles and
 * TReadOnlyFolder make the permission cases meaningful, and TRecordingUI records what the helpers
 * send to the user interface.
 */
#include "support/FileBytes.h"
#include "support/ReadOnlyFolder.h"
#include "support/RecordingUI.h"
#include "util/ZpLowUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Root may write into any folder. For the life of the object, the calling thread reaches files as the
// unprivileged user "nobody" instead: the file-system identity is a thread's own, so the rest of the
// process stays root. Does nothing for other users.
class TUnprivilegedFiles {
public:
    // Used both as the user and the group id, and as the owner given to the read-only folder in
    // isFolderWritable.
    static constexpr uid_t kNobody = 65534;
    TUnprivilegedFiles() {
        if (geteuid() != 0)
            return;
        // setfsgid and setfsuid answer the previous identity, which is kept so the destructor can
        // put it back.
        fOldGroup = static_cast<gid_t>(setfsgid(kNobody));
        fOldUser = static_cast<uid_t>(setfsuid(kNobody));
        // An invalid identity changes nothing and answers the current one.
        fDropped = static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))) == kNobody;
    }
    // Undoes the constructor in reverse order, user then group. For a non-root run the constructor
    // saved nothing, so there is nothing to restore.
    ~TUnprivilegedFiles() {
        if (geteuid() != 0)
            return;
        setfsuid(fOldUser);
        setfsgid(fOldGroup);
    }
    // False when root could not give up its rights (no CAP_SETUID).
    bool Unprivileged() const { return geteuid() != 0 || fDropped; }

private:
    // The zero defaults are never used for a non-root run. fDropped stays false then, but
    // Unprivileged still answers true through geteuid.
    uid_t fOldUser = 0;
    gid_t fOldGroup = 0;
    bool fDropped = false;
};

// Answers the permission bits, setuid, setgid and sticky included, or -1 when stat fails, so a
// missing folder never equals a mode such as 0700. stat follows symbolic links.
int ModeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

} // namespace

class TestLowUtils : public QObject {
    Q_OBJECT
private slots:
    void listFiles_data() {
        QTest::addColumn<bool>("subFolders");
        QTest::addColumn<QStringList>("expected");
        // Own files first (hidden ones listed, other extensions not), then each subfolder's in
        // name order, depth first; hidden folders are not entered, the link back to the root is
        // not followed a second time.
        QTest::newRow("with subfolders")
            << true << QStringList{".hidden.jpg", "a.b.JPG", "Z.jpg", "A/a1.jpg", "A/deep/d.jpg", "b/b1.Jpg"};
        // The same three files as the first row. The order ".hidden.jpg", "a.b.JPG", "Z.jpg" puts
        // "a" before "Z", so the names are ordered without regard to case; plain ASCII order would
        // put "Z" first.
        QTest::newRow("folder only") << false << QStringList{".hidden.jpg", "a.b.JPG", "Z.jpg"};
    }
    void listFiles() {
        QFETCH(bool, subFolders);
        QFETCH(QStringList, expected);
        QTemporaryDir tmp;
        const QString root = tmp.path() + "/";
        // Decoys: "x.jpeg", "y.jpg.bak" and "jpg" do not match "*.jpg", and the files under ".hid"
        // and "A/.git" sit in hidden folders. ".JPG" and ".Jpg" are expected to match, so the
        // pattern ignores case.
        for (const char* name : {"Z.jpg", "a.b.JPG", ".hidden.jpg", "x.jpeg", "y.jpg.bak", "jpg", "b/b1.Jpg",
                                 "A/a1.jpg", "A/deep/d.jpg", ".hid/h.jpg", "A/.git/g.jpg"})
            WriteAll(root + name);
        // b/loop points back at the root; the expected list has no "b/loop/..." entries, so the
        // link is not followed and the walk does not recurse forever.
        QVERIFY(QFile::link(tmp.path(), root + "b/loop"));
        for (QString& e : expected)
            e.prepend(root);
        QCOMPARE(ListFiles(tmp.path(), "*.jpg", subFolders), expected);
        // With or without the trailing "/", the paths must come back identical, joined by exactly
        // one slash.
        QCOMPARE(ListFiles(root, "*.jpg", subFolders), expected);
    }
    void listFilesOfMissingFolderIsEmpty() {
        QVERIFY(ListFiles("/nonexistent/zephlo", "*.jpg", true).isEmpty());
        // An empty path must not be read as the current folder.
        QVERIFY(ListFiles("", "*.jpg", true).isEmpty());
    }
    void folderSize() {
        QTemporaryDir tmp;
        WriteAll(tmp.path() + "/a", QByteArray(10, 'x'));
        WriteAll(tmp.path() + "/.h/b", QByteArray(20, 'x'));
        WriteAll(tmp.path() + "/s/t/c", QByteArray(5, 'x'));
        QVERIFY(QFile::link(tmp.path(), tmp.path() + "/s/up"));
        // A link is counted by its own size, which is the byte length of its target path, and it
        // is not followed. Hidden folders count here, unlike in ListFiles: 10 + 20 + 5 = 35, so a
        // 12-byte temporary path gives 47.
        const qint64 linkSize = QFile::encodeName(tmp.path()).size();
        QCOMPARE(GetFolderSize(tmp.path()), 35 + linkSize);
        QCOMPARE(GetFolderSize("/nonexistent/zephlo"), 0);
    }
    void isFolderWritable_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("writable");
        QTest::newRow("plain folder") << "plain" << true;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("a file") << "file" << false;
        QTest::newRow("read-only") << "readonly" << false;
    }
    void isFolderWritable() {
        QFETCH(QString, kind);
        QFETCH(bool, writable);
        QTemporaryDir tmp;
        QString folder = tmp.path();
        if (kind == "missing")
            folder += "/none";
        if (kind == "file") {
            folder += "/f";
            WriteAll(folder);
        }
        // A folder whose owner may not write into it; when root runs the test, the owner is "nobody" and
        // the check runs as "nobody".
        std::optional<TUnprivilegedFiles> unprivileged;
        if (kind == "readonly") {
            // Making "nobody" the owner means the owner bits set next apply to the identity that
            // runs the check.
            if (geteuid() == 0)
                QCOMPARE(chown(QFile::encodeName(folder).constData(), TUnprivilegedFiles::kNobody,
                               TUnprivilegedFiles::kNobody),
                         0);
            // Owner may read and enter but not write; group and others get nothing.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            // Taken only after chown and setPermissions, which need root's rights.
            unprivileged.emplace();
            QVERIFY2(unprivileged->Unprivileged(), "root cannot take the identity of nobody (no CAP_SETUID)");
            // If "nobody" could not reach the scratch folder, the probe would fail for that reason
            // and the row would pass without testing read-only.
            QVERIFY2(QFileInfo(folder).isDir(), "the scratch folder is out of reach of nobody");
        }
        QCOMPARE(IsFolderWritable(folder), writable);
        // Root's identity must come back before the permissions are restored, or the chmod and the
        // QTemporaryDir cleanup could fail.
        unprivileged.reset();
        // Gives write access back so the scratch tree can be deleted; for the other rows this
        // changes nothing.
        QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A writable folder is left as it was: the probe is gone.
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 kind == "file" ? QStringList{"f"} : QStringList{});
    }
    void folders() {
        // The program folder is given with a trailing "/".
        QCOMPARE(GetProgramFolder(), QCoreApplication::applicationDirPath() + "/");
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", "/srv/conf/");
        QCOMPARE(GetVendorDataFolder(), QString("/srv/conf/Brenmoor/"));
        // A relative XDG_CONFIG_HOME is ignored, as the XDG base-directory rules require, and the
        // default under the home folder is used.
        qputenv("XDG_CONFIG_HOME", "relative/conf");
        QCOMPARE(GetVendorDataFolder(), QDir::homePath() + "/.config/Brenmoor/");
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(GetVendorDataFolder(), QDir::homePath() + "/.config/Brenmoor/");
        // isNull tells "was unset" apart from "was set to empty", so the environment is restored
        // exactly.
        if (!saved.isNull())
            qputenv("XDG_CONFIG_HOME", saved);
    }
    void chooseSettingsFolder_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("chosen"); // "program", "vendor" or "" (none)
        // A writable program folder alone (a build folder) does not hold the settings any more.
        QTest::newRow("no INI beside the program") << ""
                                                   << "vendor";
        QTest::newRow("portable INI beside the program") << "ini"
                                                         << "program";
        QTest::newRow("INI beside a read-only program") << "ini,readonly-program"
                                                        << "vendor";
        QTest::newRow("a folder named like the INI") << "ini-folder"
                                                     << "vendor";
        // The folder already exists with mode 0755; it is still chosen, and the test later expects
        // it at 0700.
        QTest::newRow("vendor folder open to others") << "open-vendor"
                                                      << "vendor";
        // A plain file stands where the vendor folder must go, so no folder can be chosen.
        QTest::newRow("vendor folder blocked by a file") << "vendor-file"
                                                         << "";
        QTest::newRow("read-only vendor folder") << "readonly-vendor"
                                                 << "";
    }
    void chooseSettingsFolder() {
        QFETCH(QString, setup);
        QFETCH(QString, chosen);
        QTemporaryDir tmp;
        const QString program = tmp.path() + "/program/";
        const QString config = tmp.path() + "/home/.config"; // missing: made on the way
        const QString vendor = config + "/Brenmoor/";
        QVERIFY(QDir().mkpath(program));
        // setup is a comma-separated list of steps; an empty string gives no steps.
        const QStringList steps = setup.split(',', Qt::SkipEmptyParts);
        if (steps.contains("ini"))
            WriteAll(program + "zephlo.ini");
        if (steps.contains("ini-folder"))
            QVERIFY(QDir().mkpath(program + "zephlo.ini"));
        if (steps.contains("open-vendor")) {
            QVERIFY(QDir().mkpath(vendor));
            QVERIFY(::chmod(QFile::encodeName(vendor).constData(), 0755) == 0);
        }
        if (steps.contains("vendor-file"))
            WriteAll(config + "/Brenmoor");
        std::unique_ptr<TReadOnlyFolder> readOnly;
        // Each row holds at most one "readonly-" step, so a single holder is enough.
        for (const QString& step : steps) {
            if (!step.startsWith("readonly-"))
                continue;
            const QString folder = step == "readonly-program" ? program : vendor;
            QVERIFY(QDir().mkpath(folder));
            readOnly = std::make_unique<TReadOnlyFolder>(folder);
            if (!readOnly->Ok())
                QSKIP("this file system cannot make a folder read-only for root");
        }

        // Kept alive across the call so that its Messages can be checked afterwards.
        TRecordingUI ui;
        const QString result = ChooseSettingsFolder(program, vendor, "zephlo.ini");
        // Write access comes back before the checks and before the scratch tree is removed.
        readOnly.reset();

        const QString expected = chosen == "program" ? program : chosen == "vendor" ? vendor : QString();
        QCOMPARE(result, expected);
        // A failure is told once, naming the folder; a success says nothing.
        QCOMPARE(ui.Messages,
                 chosen.isEmpty() ? QStringList{"Error. Can't access folder " + vendor} : QStringList{});
        // The chosen vendor folder ends up private and empty, even when it existed beforehand with
        // wider rights, so any probe written into it has been removed.
        if (chosen == "vendor") {
            QCOMPARE(ModeOf(vendor), 0700);
            QVERIFY(QDir(vendor).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        }
        // Folders made on the way are private too; a portable copy creates nothing.
        if (chosen == "vendor" && !steps.contains("open-vendor"))
            QCOMPARE(ModeOf(config), 0700);
        if (chosen == "program")
            QVERIFY(!QFileInfo::exists(config));
    }
    void findDataFile_data() {
        QTest::addColumn<QString>("present"); // where Sample.jpg is: "beside", "installed", both or none
        QTest::addColumn<QString>("found");
        QTest::newRow("build folder") << "beside"
                                      << "beside";
        QTest::newRow("installed") << "installed"
                                   << "installed";
        QTest::newRow("a copy beside an installed one wins") << "beside,installed"
                                                             << "beside";
        QTest::newRow("nowhere: the place beside the program") << ""
                                                               << "beside";
    }
    void findDataFile() {
        QFETCH(QString, present);
        QFETCH(QString, found);
        QTemporaryDir tmp;
        const QString bin = tmp.path() + "/usr/bin/";
        const QString beside = bin + "Sample.jpg";
        // ZEPHLO_DATA_FROM_BIN is the relative path from the binary folder to the installed data;
        // the next check only requires that it lands under usr/share.
        const QString installed = QDir::cleanPath(bin + ZEPHLO_DATA_FROM_BIN + "/Sample.jpg");
        QVERIFY(installed.startsWith(tmp.path() + "/usr/share/"));
        QVERIFY(QDir().mkpath(bin));
        if (present.contains("beside"))
            WriteAll(beside);
        if (present.contains("installed"))
            WriteAll(installed);
        // With neither file present, the path beside the program is returned.
        QCOMPARE(FindDataFile("Sample.jpg", bin), found == "beside" ? beside : installed);
        // The program folder may come without its trailing "/".
        QCOMPARE(FindDataFile("Sample.jpg", tmp.path() + "/usr/bin"), found == "beside" ? beside : installed);
    }
    void guidText() {
        // Uppercase hex in groups of 8-4-4-4-12, wrapped in braces.
        static const QRegularExpression form(
            "^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
        const QString a = NewGuidString();
        QVERIFY2(form.match(a).hasMatch(), qPrintable(a));
        // Two calls must not give the same text.
        QVERIFY(a != NewGuidString());
    }
    void shellExecuteRaises_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("messagePart");
        // An empty name is expected to raise an assertion error that names the unit and a line.
        QTest::newRow("empty") << ""
                               << "Assertion failure (ZpLowUtils, line";
        // The message starts with the path, followed by the system's error text.
        QTest::newRow("missing") << "/nonexistent/z.jpg"
                                 << "/nonexistent/z.jpg: No such file";
    }
    void shellExecuteRaises() {
        QFETCH(QString, file);
        QFETCH(QString, messagePart);
        try {
            OpenWithDefaultProgram(file);
            // Reached only if the call returned normally; exceptions of other types escape and
            // fail the test.
            QFAIL("no error raised");
        } catch (const EZpError& e) {
            QVERIFY2(e.Message().contains(messagePart), qPrintable(e.Message()));
        }
    }
    void formatThousands_data() {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0";
        QTest::newRow("999") << qint64(999) << "999";
        // Groups of three digits are separated by a space.
        QTest::newRow("1000") << qint64(1000) << "1 000";
        QTest::newRow("123456") << qint64(123456) << "123 456";
        QTest::newRow("1234567") << qint64(1234567) << "1 234 567";
        // The minus sign comes directly before the first group.
        QTest::newRow("negative") << qint64(-123456) << "-123 456";
        // The 19 digits of the largest qint64 make seven groups, the first holding one digit.
        QTest::newRow("max") << std::numeric_limits<qint64>::max() << "9 223 372 036 854 775 807";
    }
    void formatThousands() {
        QFETCH(qint64, value);
        QFETCH(QString, text);
        QCOMPARE(FormatThousands(value), text);
    }
    void colours_data() {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("inverse");
        QTest::addColumn<QColor>("half");
        // The inverse is 255 minus each channel and half is each channel halved and rounded down:
        // 255 gives 127, 16 gives 8, and 255 - 16 gives 239.
        QTest::newRow("white") << QColor(255, 255, 255) << QColor(0, 0, 0) << QColor(127, 127, 127);
        QTest::newRow("mixed") << QColor(255, 0, 16) << QColor(0, 255, 239) << QColor(127, 0, 8);
        // The expected results are RGB colours, so the helpers work on red, green and blue even
        // when handed an HSV colour; hue 0 at full saturation and value is (255, 0, 0).
        QTest::newRow("named, not RGB")
            << QColor::fromHsv(0, 255, 255) << QColor(0, 255, 255) << QColor(127, 0, 0);
    }
    void colours() {
        QFETCH(QColor, colour);
        QFETCH(QColor, inverse);
        QFETCH(QColor, half);
        QCOMPARE(InverseColor(colour), inverse);
        QCOMPARE(HalfColor(colour), half);
    }
    void percentHalfEven_data() {
        QTest::addColumn<qint64>("part");
        QTest::addColumn<qint64>("whole");
        QTest::addColumn<int>("percent");
        // Exact halves go to the even neighbour: 12.5 becomes 12 and 37.5 becomes 38.
        QTest::newRow("12.5 to even 12") << qint64(1) << qint64(8) << 12;
        QTest::newRow("37.5 to even 38") << qint64(3) << qint64(8) << 38;
        QTest::newRow("0.5 to even 0") << qint64(1) << qint64(200) << 0;
        QTest::newRow("1.5 to even 2") << qint64(3) << qint64(200) << 2;
        QTest::newRow("66.67 up") << qint64(2) << qint64(3) << 67;
        QTest::newRow("33.33 down") << qint64(1) << qint64(3) << 33;
        QTest::newRow("all") << qint64(10) << qint64(10) << 100;
        // A zero whole gives 0 rather than a division error.
        QTest::newRow("nothing of nothing") << qint64(0) << qint64(0) << 0;
    }
    void percentHalfEven() {
        QFETCH(qint64, part);
        QFETCH(qint64, whole);
        QFETCH(int, percent);
        QCOMPARE(PercentHalfEven(part, whole), percent);
    }
    void progressGoesThroughTheInterface() {
        TRecordingUI ui;
        // An empty text is replaced by the default "Please Wait ..." seen in the expected calls.
        ShowProgress("");
        UpdateProgress("File 1 of 2", -1);
        ShowProgress("Creating thumbs...");
        CloseProgress();
        // Each call is recorded as one line of text, in the order made.
        QCOMPARE(ui.Calls, (QStringList{"show Please Wait ...", "update File 1 of 2 -1",
                                        "show Creating thumbs...", "close"}));
    }
};

// Provides a QCoreApplication, which applicationDirPath in folders needs. The .moc include is
// required because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestLowUtils)
#include "tst_lowutils.moc"
