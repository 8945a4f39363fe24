#include "UiTestSupport.h"

#include "catalogue/FileSet.h"
#include "catalogue/KeywordFilter.h"
#include "exiftool/ExifToolPath.h"
#include "exiftool/ExifToolRunner.h"
#include "service/FileSetService.h"
#include "settings/Settings.h"
#include "ui/KeywordListBox.h"
#include "ui/MainWindow.h"
#include "ui/ProgressForm.h"
#include "ui/ThumbGrid.h"
#include "ui/WidgetUserInterface.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <functional>
#include <thread>

namespace {

// The window's own user interface (progress window with its Cancel button, the input filter), with the
// message boxes recorded instead of shown.
class TTestWidgetUI : public TWidgetUserInterface {
public:
    TTestWidgetUI() { SetUserInterface(this); }
    ~TTestWidgetUI() override { SetUserInterface(nullptr); }
    QStringList Messages;
    void ShowMessage(const QString& text, TMessageKind) override { Messages << text; }
    bool AskYesNo(const QString&) override { return true; }
};

// Clicks the link in the status bar's file count.
void ClickStatusBarLink(TfmMain& window) {
    QLabel* label = window.StatusPanelFiles;
    const QString text = label->text();
    const qsizetype link = text.indexOf("<a ");
    QVERIFY(link > 0);
    const QFontMetrics metrics(label->font());
    const QPoint at(label->contentsRect().left() + metrics.horizontalAdvance(text.left(link)) + 10,
                    label->height() / 2);
    QTest::mouseClick(label, Qt::LeftButton, {}, at);
}

// Opens a menu of the menu bar and clicks one of its entries.
void ClickMenuEntry(TfmMain& window, const QString& menuTitle, QAction* entry) {
    QMenuBar* bar = window.menuBar();
    QAction* title = nullptr;
    for (QAction* a : bar->actions())
        if (QString(a->text()).remove(QLatin1Char('&')) == menuTitle)
            title = a;
    QVERIFY(title && title->menu());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
    QMenu* menu = title->menu();
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(entry->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
}

// Runs check every 10 ms while the test waits inside the load, until it returns true once.
class TPoller {
public:
    explicit TPoller(std::function<bool()> check) : fCheck(std::move(check)) {
        QObject::connect(&fTimer, &QTimer::timeout, [this] {
            if (fCheck())
                fTimer.stop();
        });
        fTimer.start(10);
    }

private:
    std::function<bool()> fCheck;
    QTimer fTimer;
};

} // namespace

// A folder load as the user sees it: the grid fills in, Cancel (the button or Esc) stops it, the photos
// whose keywords were not read say so, take part in no filter and get no write, and Refresh reads them.
class TestGridLoad : public QObject {
    Q_OBJECT
private slots:
    void init() {
        fEnv = std::make_unique<TUiTestEnvironment>();
        fUi = std::make_unique<TTestWidgetUI>();
        fFolder = fEnv->MakePhotoFolder(QStringLiteral("Photos"), kPhotos);
        // Every photo starts with one keyword, so that a read photo is told from an unread one.
        QProcess tag;
        tag.start(FindExifTool(), {"-q", "-overwrite_original", "-Keywords=orig", fFolder});
        QVERIFY(tag.waitForFinished(60000));
        QCOMPARE(KeywordsInFile(fFolder + "img01.jpg"), QStringList{"orig"});
        // ExifTool behind a stand-in: while the hold file exists, of the keyword reads running at once
        // the first prints what it read and then hangs, the others hang at once; writes go through.
        fControl = fEnv->Root() + "control/";
        QDir().mkpath(fControl);
        fStandIn = fEnv->Root() + "exiftool";
        QFile script(fStandIn);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "c='%1'\n"
                                    "case \" $* \" in *' -json '*) read=1 ;; *) read= ;; esac\n"
                                    "if [ -n \"$read\" ] && [ -e \"$c/hold\" ]; then\n"
                                    "  if mkdir \"$c/first\" 2>/dev/null; then\n"
                                    "    '%2' \"$@\"; touch \"$c/printed\"\n"
                                    "  fi\n"
                                    "  sleep 120; exit 1\n"
                                    "fi\n"
                                    "exec '%2' \"$@\"\n")
                         .arg(fControl, FindExifTool())
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        fWindow = std::make_unique<TfmMain>();
        fWindow->Service().SetExifToolPath(fStandIn);
        fWindow->resize(1200, 800);
        fWindow->show();
        fWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fWindow.get()));
    }
    void cleanup() {
        fWindow.reset();
        fUi.reset();
        fEnv.reset();
    }

    void cancelStopsTheLoad_data() {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("cached");         // opened before, half the photos changed since
        QTest::addColumn<QString>("readMissing"); // how the photos left unread are read: "link" or "menu"
        QTest::newRow("thumbnails, Esc") << "thumbnails"
                                         << "esc" << false << "link";
        QTest::newRow("thumbnails, Cancel button") << "thumbnails"
                                                   << "button" << false << "menu";
        QTest::newRow("thumbnails, Esc, cached") << "thumbnails"
                                                 << "esc" << true << "link";
        QTest::newRow("keywords, Esc") << "keywords"
                                       << "esc" << false << "menu";
        QTest::newRow("keywords, Cancel button") << "keywords"
                                                 << "button" << false << "link";
    }
    void cancelStopsTheLoad() {
        QFETCH(QString, phase);
        QFETCH(QString, how);
        QFETCH(bool, cached);
        QFETCH(QString, readMissing);
        const bool duringThumbs = phase == "thumbnails";
        // The read is split in one ExifTool run per processor; the stand-in hangs all but the first.
        if (!duringThumbs && std::thread::hardware_concurrency() < 2)
            QSKIP("needs two ExifTool runs, one per processor");
        TFileSet& files = fWindow->FileSet();
        TThumbGrid* grid = fWindow->DrawGrid;
        // The photos whose cache entries still fit: their keywords show even when the load stops
        // before any is read.
        QStringList unchanged;
        if (cached) {
            fWindow->OpenFolder(fFolder, false);
            QVERIFY(!fWindow->Service().LastLoadCancelled());
            QStringList changed;
            for (const TFileInfo* fi : files.FilesAll())
                (changed.size() < unchanged.size() ? changed : unchanged) << fi->JpgFullName;
            QProcess retag;
            retag.start(FindExifTool(),
                        QStringList{"-q", "-overwrite_original", "-Keywords=orig", "-Caption-Abstract=new"} +
                            changed);
            QVERIFY(retag.waitForFinished(60000));
            QCOMPARE(KeywordsInFile(changed.first()), QStringList{"orig"});
        }
        if (duringThumbs)
            fWindow->Service().SetThumbPause(std::chrono::milliseconds(250));

        // Keywords reach the grid as ExifTool prints them: the records of the read that printed are
        // filled, and the grid told, while the other read still runs.
        QSet<const TFileInfo*> toldWhileRunning;
        const auto repaint = fWindow->Service().LoadObserver.OnRecordsChanged;
        fWindow->Service().LoadObserver.OnRecordsChanged = [&](const std::vector<TFileInfo*>& records) {
            for (const TFileInfo* fi : records)
                if (fi->KeywordsRead && ExifToolBusy())
                    toldWhileRunning.insert(fi);
            repaint(records);
        };
        QElapsedTimer sincePrinted;
        if (!duringThumbs)
            QVERIFY(QFile(fControl + "hold").open(QIODevice::WriteOnly));

        int listedCells = -1;
        int keywordsListedAtCancel = -1;
        bool cancelled = false;
        TPoller poller([&] {
            if (listedCells < 0 && files.CountFiltered() == kPhotos)
                listedCells = grid->RowCount() * grid->ColCount();
            // Thumbnails: once some are made. Keywords: once one read has printed and the other hangs.
            bool time = false;
            if (duringThumbs) {
                int ready = 0;
                for (const TFileInfo* fi : files.FilesAll())
                    ready += fi->ThumbReady.load() ? 1 : 0;
                time = ready >= 2;
            } else if (QFile::exists(fControl + "printed")) {
                if (!sincePrinted.isValid())
                    sincePrinted.start();
                // Without what was printed applied the cancel comes late, and the test fails below.
                time = !toldWhileRunning.isEmpty() || sincePrinted.elapsed() > 5000;
            }
            if (!time)
                return false;
            keywordsListedAtCancel = fWindow->ListBoxKeywords->count();
            if (how == "esc") {
                QTest::keyClick(grid, Qt::Key_Escape);
            } else {
                // The window comes only after the delay, with its Cancel button.
                TProgressForm* form = fUi->ProgressForm();
                if (!form || !form->isVisible() || !form->CancelButton->isVisible())
                    return false;
                QTest::mouseClick(form->CancelButton, Qt::LeftButton);
            }
            cancelled = true;
            return true;
        });
        // Typed into the folder box, as a user opens a folder.
        fWindow->edFolder->clear();
        QTest::keyClicks(fWindow->edFolder, fFolder);
        QTest::keyClick(fWindow->edFolder, Qt::Key_Return);
        QVERIFY(cancelled);
        QVERIFY(fWindow->Service().LastLoadCancelled());
        QVERIFY(listedCells >= kPhotos); // the grid had every cell before the load ended
        QCOMPARE(files.CountFiltered(), kPhotos);
        QCOMPARE(fUi->ProgressForm(), nullptr);
        int notRead = 0;
        for (const TFileInfo* fi : files.FilesAll())
            notRead += fi->KeywordsRead ? 0 : 1;
        QCOMPARE(fWindow->StatusPanelFiles->text(),
                 QString("Files: %1, keywords not read: %2 (<a href=\"read-missing\">read them</a>)")
                     .arg(kPhotos)
                     .arg(notRead));
        QVERIFY(fWindow->aReadMissingKeywords->isEnabled());

        QList<int> read, unread;
        for (int p = 0; p < kPhotos; ++p) {
            const TFileInfo* fi = files.GetFilesFiltered(p);
            (fi->KeywordsRead ? read : unread) << p;
            const QStringList lines = grid->CellTextsAt(p).KeywordLines;
            QCOMPARE(lines, fi->KeywordsRead ? QStringList{"orig"} : TThumbGrid::KeywordsNotReadLines());
            // A photo left without thumbnail by the cancel has no fault either: an empty picture.
            if (fi->BmpThumbFullName.isEmpty())
                QCOMPARE(fi->ThumbFault, QString());
        }
        int withPicture = 0;
        for (const TFileInfo* fi : files.FilesAll())
            withPicture += fi->BmpThumbFullName.isEmpty() ? 0 : 1;
        if (duringThumbs) {
            // The load stopped before the keywords were read: only the cache's are shown.
            QStringList readPaths;
            for (int p : read)
                readPaths << files.GetFilesFiltered(p)->JpgFullName;
            QCOMPARE(readPaths, unchanged);
            QVERIFY2(withPicture >= 2 && withPicture < kPhotos, qPrintable(QString::number(withPicture)));
        } else {
            QCOMPARE(withPicture, kPhotos);
            // One read printed all its photos, the other none: both kinds are there.
            QVERIFY2(!read.isEmpty() && !unread.isEmpty(), qPrintable(QString::number(read.size())));
            QCOMPARE(toldWhileRunning.size(), read.size());
            // The keyword list took the keywords read while the other read still ran.
            QCOMPARE(keywordsListedAtCancel, 1);
        }
        fWindow->Service().LoadObserver.OnRecordsChanged = repaint;

        // No keyword filter shows an unread photo, not even the one for photos without keywords.
        fWindow->KeywordFilter().ClearFilter();
        fWindow->KeywordFilter().UseCount = true;
        fWindow->KeywordFilter().CountFrom = 0;
        fWindow->KeywordFilter().CountTo = 0;
        files.ApplyFilter(fWindow->KeywordFilter());
        QCOMPARE(files.CountFiltered(), 0);
        fWindow->KeywordFilter().ClearFilter();
        fWindow->KeywordFilter().ContainNone.Add("nothing such");
        files.ApplyFilter(fWindow->KeywordFilter());
        QCOMPARE(files.CountFiltered(), read.size());
        fWindow->KeywordFilter().ClearFilter();
        fWindow->aClearFilter->trigger();
        QCOMPARE(files.CountFiltered(), kPhotos);

        // A drop onto all of them writes only to the photos whose keywords were read, and says once
        // which were left out.
        QFile::remove(fControl + "hold");
        QTRY_VERIFY(fWindow->isActiveWindow()); // back from the progress window
        QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(files.SelectedCount(), kPhotos);
        fUi->Messages.clear();
        DropOnGrid(*fWindow, {"dropped"}, 0);
        WaitForExifToolIdle();
        QCoreApplication::processEvents();
        for (int p = 0; p < kPhotos; ++p) {
            const TFileInfo* fi = files.GetFilesFiltered(p);
            const QStringList expected =
                read.contains(p) ? QStringList{"dropped", "orig"} : QStringList{"orig"};
            QCOMPARE(KeywordsInFile(fi->JpgFullName), expected);
            QCOMPARE(fi->KeywordList.ToStringList(), read.contains(p) ? expected : QStringList{});
        }
        QTRY_COMPARE(fUi->Messages.size(), 1);
        const QString told = fUi->Messages.first();
        QVERIFY2(told.contains(QString::number(unread.size()) + " file"), qPrintable(told));
        QVERIFY2(told.contains(files.GetFilesFiltered(unread.first())->JpgFullName +
                               ": its keywords were not read"),
                 qPrintable(told));
        for (int p : read)
            QVERIFY(!told.contains(files.GetFilesFiltered(p)->JpgFullName + ":"));

        fWindow->Service().SetThumbPause(std::chrono::milliseconds(0));
        // Read missing keywords reads the photos left unread and only them: the others keep what they
        // show, no thumbnail is made again, and the load's keyword cache learns what was read.
        QHash<QString, QDateTime> thumbTimes; // by record path; invalid for none
        for (const TFileInfo* fi : files.FilesAll())
            thumbTimes.insert(fi->JpgFullName, fi->BmpThumbFullName.isEmpty()
                                                   ? QDateTime()
                                                   : QFileInfo(fi->BmpThumbFullName).lastModified());
        const auto keywordsAt = [&read](int p) {
            return read.contains(p) ? QStringList{"dropped", "orig"} : QStringList{"orig"};
        };
        QSet<const TFileInfo*> readNow;
        fWindow->Service().LoadObserver.OnRecordsChanged = [&](const std::vector<TFileInfo*>& records) {
            readNow.unite(QSet<const TFileInfo*>(records.begin(), records.end()));
            repaint(records);
        };
        if (readMissing == "link")
            ClickStatusBarLink(*fWindow);
        else
            ClickMenuEntry(*fWindow, "View", fWindow->aReadMissingKeywords);
        fWindow->Service().LoadObserver.OnRecordsChanged = repaint;
        QSet<const TFileInfo*> wasUnread;
        for (int p : unread)
            wasUnread.insert(files.GetFilesFiltered(p));
        QCOMPARE(readNow, wasUnread);
        for (int p = 0; p < kPhotos; ++p) {
            const TFileInfo* fi = files.GetFilesFiltered(p);
            QVERIFY(fi->KeywordsRead);
            QCOMPARE(fi->KeywordList.ToStringList(), keywordsAt(p));
            QCOMPARE(grid->CellTextsAt(p).KeywordLines, keywordsAt(p));
            const QDateTime made = thumbTimes.value(fi->JpgFullName);
            QCOMPARE(fi->BmpThumbFullName.isEmpty(), !made.isValid());
            if (made.isValid())
                QCOMPARE(QFileInfo(fi->BmpThumbFullName).lastModified(), made);
        }
        QCOMPARE(fWindow->StatusPanelFiles->text(), QString("Files: %1").arg(kPhotos));
        QVERIFY(!fWindow->aReadMissingKeywords->isEnabled());
        QStringList listed;
        for (int i = 0; i < fWindow->ListBoxKeywords->count(); ++i)
            listed << fWindow->ListBoxKeywords->item(i)->text();
        const QStringList allKeywords = read.isEmpty() ? QStringList{"orig"} : QStringList{"dropped", "orig"};
        QCOMPARE(listed, allKeywords);
        fWindow->KeywordFilter().ContainSome.Add("orig");
        fWindow->aRefreshFilter->trigger();
        QCOMPARE(files.CountFiltered(), kPhotos);
        fWindow->KeywordFilter().ClearFilter();
        fWindow->aClearFilter->trigger();
        // Opened again with no ExifTool to run, the folder shows every photo's keywords from the cache.
        fUi->Messages.clear();
        fWindow->Service().SetExifToolPath(fEnv->Root() + "no-exiftool");
        fWindow->OpenFolder(fFolder, false);
        fWindow->Service().SetExifToolPath(fStandIn);
        QVERIFY2(fUi->Messages.isEmpty(), qPrintable(fUi->Messages.join(" | ")));
        for (int p = 0; p < kPhotos; ++p)
            QCOMPARE(files.GetFilesFiltered(p)->KeywordList.ToStringList(), keywordsAt(p));

        // Refresh (F5) reads them all.
        QTest::keyClick(grid, Qt::Key_F5);
        QVERIFY(!fWindow->Service().LastLoadCancelled());
        QCOMPARE(files.CountFiltered(), kPhotos);
        for (int p = 0; p < kPhotos; ++p) {
            const TFileInfo* fi = files.GetFilesFiltered(p);
            QVERIFY(fi->KeywordsRead);
            QVERIFY(!fi->BmpThumbFullName.isEmpty());
            QCOMPARE(fi->KeywordList.ToStringList(), KeywordsInFile(fi->JpgFullName));
            QCOMPARE(grid->CellTextsAt(p).KeywordLines, fi->KeywordList.ToStringList());
        }
        QCOMPARE(fWindow->StatusPanelFiles->text(), QString("Files: %1").arg(kPhotos));
    }

    // Enter in the folder box while its completion list is open opens the folder as Enter without it:
    // one load that reads every keyword and makes every thumbnail, even when the progress window comes
    // (and Qt closes the list) during the load.
    void enterWithCompletionListOpen_data() {
        QTest::addColumn<bool>("chosen"); // the folder picked in the list with Down, else typed in full
        QTest::newRow("typed") << false;
        QTest::newRow("chosen from the list") << true;
    }
    void enterWithCompletionListOpen() {
        QFETCH(bool, chosen);
        // Long enough for the progress window: about two seconds of thumbnails in all.
        const int workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        fWindow->Service().SetThumbPause(std::chrono::milliseconds(2000 * workers / kPhotos));
        QCompleter* completer = fWindow->edFolder->completer();
        int loads = 0;
        bool listOpenInLoad = false;
        const auto listed = fWindow->Service().LoadObserver.OnListed;
        fWindow->Service().LoadObserver.OnListed = [&] {
            ++loads;
            listOpenInLoad = completer->popup()->isVisible();
            listed();
        };
        bool progressShown = false;
        TPoller poller([&] {
            progressShown = fUi->ProgressForm() && fUi->ProgressForm()->isVisible();
            return progressShown;
        });
        const QString folder = QDir::cleanPath(fFolder);
        fWindow->edFolder->setFocus();
        fWindow->edFolder->clear();
        // The model lists the parent folder once it is typed into; the name then completes.
        QTest::keyClicks(fWindow->edFolder, folder.left(folder.size() - 3));
        QTest::qWait(300);
        QTest::keyClicks(fWindow->edFolder, chosen ? folder.right(3).left(1) : folder.right(3));
        QTRY_VERIFY(completer->popup()->isVisible());
        QAbstractItemView* list = completer->popup();
        // While the list is open the keys go to it (it forwards them to the folder box).
        if (chosen) {
            QTest::keyClick(list, Qt::Key_Down);
            QCOMPARE(fWindow->edFolder->text(), folder);
        }
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(progressShown);
        QCOMPARE(loads, 1);
        QVERIFY(!fWindow->Service().LastLoadCancelled());
        QVERIFY(!listOpenInLoad);
        QVERIFY(!list->isVisible());
        QCOMPARE(QDir::cleanPath(fWindow->CurrentFolderName()), folder);
        TFileSet& files = fWindow->FileSet();
        QCOMPARE(files.CountAll(), kPhotos);
        for (const TFileInfo* fi : files.FilesAll()) {
            QVERIFY(fi->KeywordsRead);
            QCOMPARE(fi->KeywordList.ToStringList(), QStringList{"orig"});
            QVERIFY(!fi->BmpThumbFullName.isEmpty());
        }
        QCOMPARE(fWindow->ListBoxKeywords->count(), 1);
        QCOMPARE(fWindow->StatusPanelFiles->text(), QString("Files: %1").arg(kPhotos));
        QVERIFY(fWindow->DrawGrid->hasFocus());
        QVERIFY2(fUi->Messages.isEmpty(), qPrintable(fUi->Messages.join(" | ")));
        // Nothing more comes once the events left by the list have run.
        QTest::qWait(100);
        QCOMPARE(loads, 1);
    }

    // A tooltip that shows and goes while a load runs (Qt closes it) stops nothing.
    void tooltipDuringTheLoad() {
        const int workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        fWindow->Service().SetThumbPause(std::chrono::milliseconds(1000 * workers / kPhotos));
        TFileSet& files = fWindow->FileSet();
        int step = 0;
        TPoller poller([&] {
            if (files.CountFiltered() != kPhotos)
                return false;
            if (step == 0) {
                QToolTip::showText(fWindow->DrawGrid->mapToGlobal(QPoint(20, 20)), "tip", fWindow->DrawGrid);
                step = 1;
                return false;
            }
            if (step == 1 && QToolTip::isVisible()) {
                QToolTip::hideText();
                step = 2;
                return false;
            }
            if (step == 2 && !QToolTip::isVisible()) {
                step = 3;
                return true;
            }
            return false;
        });
        fWindow->OpenFolder(fFolder, false);
        QCOMPARE(step, 3);
        QVERIFY(!fWindow->Service().LastLoadCancelled());
    }

    // While a load runs the window paints, but no other command starts: keys that would start one wait.
    // Closing the window stops the load, and the window closes when it has stopped.
    void otherInputWaitsDuringTheLoad() {
        fWindow->Service().SetThumbPause(std::chrono::milliseconds(100));
        TFileSet& files = fWindow->FileSet();
        bool tried = false;
        bool openInside = false;
        TPoller poller([&] {
            if (files.CountFiltered() != kPhotos)
                return false;
            QTest::keyClick(fWindow->DrawGrid, Qt::Key_A, Qt::ControlModifier); // select all
            QTest::keyClick(fWindow->DrawGrid, Qt::Key_F5);                     // refresh inside the load
            QTest::keyClick(fWindow->DrawGrid, Qt::Key_Delete);                 // delete keywords
            fWindow->close();
            openInside = fWindow->isVisible();
            tried = true;
            return true;
        });
        fWindow->OpenFolder(fFolder, false);
        QVERIFY(tried);
        QVERIFY(openInside);
        QVERIFY(fWindow->Service().LastLoadCancelled());
        QCOMPARE(files.SelectedCount(), 0);
        QTRY_VERIFY(!fWindow->isVisible());
        for (const TFileInfo* fi : files.FilesAll())
            QCOMPARE(KeywordsInFile(fi->JpgFullName), QStringList{"orig"});
    }

private:
    static constexpr int kPhotos = 24;
    std::unique_ptr<TUiTestEnvironment> fEnv;
    std::unique_ptr<TTestWidgetUI> fUi;
    std::unique_ptr<TfmMain> fWindow;
    QString fFolder;
    QString fControl;
    QString fStandIn;
};

QTEST_MAIN(TestGridLoad)
#include "tst_gridload.moc"
