/*
 * Tests the keyword-list commands by driving their modal file dialogs. Each test first queues an
 * answer with AnswerDialog and then calls a command; the zero-delay timer fires once the command's
 * dialog is running its modal loop. init gives every test a fresh environment with a lists/
 * folder, and cleanup destroys it. The tests check the file written or the vocabulary read, the
 * folder remembered in Settings, and the messages the environment's UI collected.
 */
#include "ui/UiTestSupport.h"

#include "catalogue/KeywordListFile.h"
#include "exiftool/ExifToolPath.h"
#include "settings/Settings.h"
#include "settings/TextFile.h"
#include "support/ChildProcess.h"
#include "support/JobWait.h"
#include "ui/dialogs/KeywordListCommands.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Answers the next file or folder dialog with name (typed into it), or cancels it when name is empty.
// seen receives the folder the dialog opened in.
void AnswerDialog(const QString& name, QString* seen = nullptr) {
    // A zero-delay timer only runs once an event loop turns, here the dialog's modal loop, so this
    // must be queued before the command that opens the dialog.
    QTimer::singleShot(0, [name, seen] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        if (seen)
            *seen = dialog->directory().absolutePath() + QLatin1Char('/');
        if (name.isEmpty()) {
            dialog->reject();
            return;
        }
        if (dialog->fileMode() == QFileDialog::Directory) {
            // A folder dialog returns the folder it shows when nothing is typed.
            dialog->setDirectory(name);
            dialog->selectFile(QString());
        } else {
            dialog->selectFile(name);
        }
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides its override
    });
}

} // namespace

class TestKeywordListCommands : public QObject {
    Q_OBJECT
private slots:
    void init() {
        fEnv = std::make_unique<TUiTestEnvironment>();
        fFolder = fEnv->Root() + QStringLiteral("lists/");
        QDir().mkpath(fFolder);
    }
    void cleanup() { fEnv.reset(); }

    void saveAddsTheExtensionAndRemembersTheFolder() {
        TZpStringList vocabulary{"sky", "Sea", "beach"};
        // No extension is typed, yet the test expects holiday.txt to be written.
        AnswerDialog(fFolder + QStringLiteral("holiday"));
        QVERIFY(SaveKeywordsToFile(vocabulary));
        QByteArray bytes;
        QVERIFY(ReadWholeFile(fFolder + QStringLiteral("holiday.txt"), bytes));
        // The file must match the list encoder's output byte for byte.
        QCOMPARE(bytes, EncodeKeywordListFile(vocabulary));
        QCOMPARE(Settings().LastKeywordsFileFolder(), fFolder);

        // Cancelling changes nothing.
        Settings().SetLastKeywordsFileFolder(QString());
        AnswerDialog(QString());
        QVERIFY(!SaveKeywordsToFile(vocabulary));
        QCOMPARE(Settings().LastKeywordsFileFolder(), QString());
    }

    void loadReplacesAndAppendAdds_data() {
        QTest::addColumn<bool>("append");
        QTest::addColumn<QStringList>("expected");
        // Both expected lists are sorted ignoring case and keep one spelling per word ignoring
        // case: on load the first met (sky over Sky), on append the one already held (SKY over the
        // file's sky), while boat stays.
        QTest::newRow("load") << false << QStringList{"beach", "sky"};
        QTest::newRow("append") << true << QStringList{"beach", "boat", "SKY"};
    }
    void loadReplacesAndAppendAdds() {
        QFETCH(bool, append);
        QFETCH(QStringList, expected);
        QVERIFY(WriteWholeFile(fFolder + QStringLiteral("in.txt"), "sky\r\nSky\r\nbeach\r\n"));
        Settings().SetLastKeywordsFileFolder(fFolder);
        TZpStringList vocabulary{"SKY", "boat"};
        QString opened;
        // Only a bare file name is typed, so the file is found in the folder the dialog opened in;
        // opened must be the remembered folder.
        AnswerDialog(QStringLiteral("in.txt"), &opened);
        QVERIFY(append ? AppendKeywordsFromFile(vocabulary) : LoadKeywordsFromFile(vocabulary));
        QCOMPARE(opened, fFolder);
        QCOMPARE(vocabulary.ToStringList(), expected);
        // Told() collects the messages shown to the user; success shows none.
        QVERIFY(fEnv->UI.Told().isEmpty());
    }

    void unreadableFileKeepsEverything() {
        QVERIFY(WriteWholeFile(fFolder + QStringLiteral("bad.txt"), "\xEF\xBB\xBFsea\r\n\xFF\xFE\r\n"));
        // The remembered folder is set to the root and not to fFolder, so an unchanged value
        // afterwards shows that a failed load does not remember the file's folder.
        const QString last = fEnv->Root();
        Settings().SetLastKeywordsFileFolder(last);
        TZpStringList vocabulary{"boat"};
        AnswerDialog(fFolder + QStringLiteral("bad.txt"));
        // The file's content must be refused as a whole: nothing of it is added and the old list
        // stays.
        QVERIFY(!LoadKeywordsFromFile(vocabulary));
        QCOMPARE(vocabulary.ToStringList(), QStringList{"boat"});
        QCOMPARE(Settings().LastKeywordsFileFolder(), last);
        // Exactly one message is shown, and it names the file.
        QCOMPARE(fEnv->UI.Told().size(), 1);
        QVERIFY(fEnv->UI.Told().first().contains(QStringLiteral("bad.txt")));
    }

    // Every JPEG below the chosen folder counts, also when they lie only in subfolders.
    void appendFromJpgFolderTakesSubfolders() {
        // ExifTool must be installed; it writes the keywords into the test photos.
        const QString ExifToolPath = FindExifTool();
        QVERIFY(!ExifToolPath.isEmpty());
        const QString top = fEnv->Root() + QStringLiteral("Top/");
        // One photo in each of two subfolders and none directly in Top, so only a search through
        // subfolders finds them.
        fEnv->MakePhotoFolder(QStringLiteral("Top/a"), 1);
        fEnv->MakePhotoFolder(QStringLiteral("Top/b/c"), 1);
        TChildProcess exiftool;
        // The first photo gets Harbour and boat.
        exiftool.start(ExifToolPath,
                       {QStringLiteral("-overwrite_original"), QStringLiteral("-Keywords=Harbour"),
                        QStringLiteral("-Keywords=boat"), top + QStringLiteral("a/img01.jpg")});
        QVERIFY(exiftool.waitForFinished(30000));
        // The second gets a non-ASCII keyword, written as UTF-8 IPTC, and BOAT in capitals.
        exiftool.start(ExifToolPath,
                       {QStringLiteral("-overwrite_original"), QStringLiteral("-CodedCharacterSet=UTF8"),
                        QStringLiteral("-charset"), QStringLiteral("iptc=UTF8"),
                        QStringLiteral("-Keywords=Zürich"), QStringLiteral("-Keywords=BOAT"),
                        top + QStringLiteral("b/c/img01.jpg")});
        QVERIFY(exiftool.waitForFinished(30000));

        TZpStringList vocabulary{"Boat", "sky"};
        // The folder dialog is expected to start in the latest MRU folder, not in the keyword-file
        // folder set below.
        const QString opened = fEnv->Root() + QStringLiteral("a/"); // the most recent folder
        QDir().mkpath(opened);
        Settings().AddToMRU(opened);
        Settings().SetLastKeywordsFileFolder(fFolder);
        QString seen;
        AnswerDialog(top, &seen);
        // The photos of the folder and all its subfolders; their keywords are read through the queue.
        const QStringList files = ChooseJpgFolderFiles();
        QCOMPARE(files.size(), 2);
        TFileSetService service(ExifToolPath);
        QVERIFY(Ran(service.ReadKeywordsOfFiles(
            files, [&](const TZpStringList& read) { vocabulary.AddStrings(read); })));
        QCOMPARE(seen, opened);
        QCOMPARE(vocabulary.ToStringList(), (QStringList{"Boat", "Harbour", "sky", "Zürich"}));
        // Choosing a photo folder leaves the keyword-file folder as it was.
        QCOMPARE(Settings().LastKeywordsFileFolder(), fFolder);
        QVERIFY(fEnv->UI.Told().isEmpty());

        // A folder without JPEG files adds nothing.
        AnswerDialog(fFolder);
        QVERIFY(ChooseJpgFolderFiles().isEmpty());
        // Still four words after the empty folder.
        QCOMPARE(vocabulary.Count(), 4);
    }

private:
    // A new environment per test, destroyed in cleanup.
    std::unique_ptr<TUiTestEnvironment> fEnv;
    QString fFolder;
};

QTEST_MAIN(TestKeywordListCommands)
#include "tst_keywordlistcommands.moc"
