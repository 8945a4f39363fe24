#include "UiTestSupport.h"

#include "catalogue/FileSet.h"
#include "catalogue/KeywordFilter.h"
#include "exiftool/ExifToolPath.h"
#include "service/FileSetService.h"
#include "service/ServiceJob.h"
#include "settings/Settings.h"
#include "support/ChildProcess.h"
#include "support/JobWait.h"
#include "ui/KeywordListBox.h"
#include "ui/MainWindow.h"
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
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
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

// Runs check every 10 ms while the test waits for the load, until it returns true once.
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

// A folder load as the user sees it: the grid fills in, keywords come beside the thumbnails, Stop (the
// button or Esc) stops the thumbnails and then the read, the photos whose keywords were not read say so and
// take part in no filter, and the window takes commands while the load runs.
class TestGridLoad : public QObject {
    Q_OBJECT
private slots:
    void init() {
        fEnv = std::make_unique<TUiTestEnvironment>();
        fUi = std::make_unique<TTestWidgetUI>();
        fFolder = fEnv->MakePhotoFolder(QStringLiteral("Photos"), kPhotos);
        // Every photo starts with one keyword, so that a read photo is told from an unread one.
        TChildProcess tag;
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

    // Stopping the thumbnails (Esc or the status bar's Stop) leaves the keyword read running: every
    // photo's keywords come, some pictures do not.
    void stopThumbnailsKeepsTheRead_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc") << "esc";
        QTest::newRow("Stop button") << "button";
    }
    void stopThumbnailsKeepsTheRead() {
        QFETCH(QString, how);
        TFileSet& files = fWindow->FileSet();
        TThumbGrid* grid = fWindow->DrawGrid;
        fWindow->Service().SetThumbPause(std::chrono::milliseconds(250));
        int listedCells = -1;
        bool stopped = false;
        TPoller poller([&] {
            if (listedCells < 0 && files.CountFiltered() == kPhotos)
                listedCells = grid->RowCount() * grid->ColCount();
            int ready = 0;
            for (const TFileInfo* fi : files.FilesAll())
                ready += fi->ThumbReady.load() ? 1 : 0;
            if (ready < 2 || !fWindow->btStopWork->isVisible())
                return false;
            if (how == "esc")
                QTest::keyClick(grid, Qt::Key_Escape);
            else
                QTest::mouseClick(fWindow->btStopWork, Qt::LeftButton);
            stopped = true;
            return true;
        });
        // Typed into the folder box, as a user opens a folder: every photo is listed soon after.
        fWindow->edFolder->clear();
        QTest::keyClicks(fWindow->edFolder, fFolder);
        QTest::keyClick(fWindow->edFolder, Qt::Key_Return);
        QTRY_COMPARE(files.CountFiltered(), kPhotos);
        QVERIFY(AwaitLoad(*fWindow));
        QVERIFY(stopped);
        QVERIFY(fWindow->Service().LastLoadCancelled());
        QVERIFY(listedCells >= kPhotos); // the grid had every cell before the load ended
        QVERIFY(!fWindow->StatusPanelWork->isVisible());
        int withPicture = 0;
        for (int p = 0; p < kPhotos; ++p) {
            const TFileInfo* fi = files.GetFilesFiltered(p);
            QVERIFY(fi->KeywordsRead);
            QCOMPARE(grid->CellTextsAt(p).KeywordLines, QStringList{"orig"});
            withPicture += fi->BmpThumbFullName.isEmpty() ? 0 : 1;
            // A photo left without thumbnail by the stop has no fault either: an empty picture.
            if (fi->BmpThumbFullName.isEmpty())
                QCOMPARE(fi->ThumbFault, QString());
        }
        QVERIFY2(withPicture >= 2 && withPicture < kPhotos, qPrintable(QString::number(withPicture)));
        QCOMPARE(fWindow->StatusPanelFiles->text(), QString("Files: %1").arg(kPhotos));
        QCOMPARE(fWindow->ListBoxKeywords->Count(), 1);
    }

    // Stopping the keyword read (a second Esc or Stop when the thumbnails are done or stopped) leaves the
    // photos not read yet saying so; they take part in no filter; Read missing keywords (the status bar's
    // link or the menu) reads them and only them, and a keyword dropped on them reads them first.
    void stopTheKeywordRead_data() {
        QTest::addColumn<bool>("cached");         // opened before, half the photos changed since
        QTest::addColumn<QString>("readMissing"); // "link", "menu" or "drop"
        QTest::newRow("link") << false << "link";
        QTest::newRow("menu, cached") << true << "menu";
        QTest::newRow("drop") << false << "drop";
    }
    void stopTheKeywordRead() {
        QFETCH(bool, cached);
        QFETCH(QString, readMissing);
        // The read is split in one ExifTool run per processor; the stand-in hangs all but the first.
        if (std::thread::hardware_concurrency() < 2)
            QSKIP("needs two ExifTool runs, one per processor");
        // Our own reader would read them all before ExifTool could be held.
        fWindow->Service().SetOwnReader(false);
        TFileSet& files = fWindow->FileSet();
        TThumbGrid* grid = fWindow->DrawGrid;
        // The photos whose cache entries still fit: their keywords show at once.
        QStringList unchanged;
        if (cached) {
            QVERIFY(OpenAndWait(*fWindow, fFolder));
            QVERIFY(!fWindow->Service().LastLoadCancelled());
            // More than one ExifTool run's worth changed, so that the read is split and one run hangs.
            QStringList changed;
            for (const TFileInfo* fi : files.FilesAll())
                (unchanged.size() < 4 ? unchanged : changed) << fi->JpgFullName;
            TChildProcess retag;
            retag.start(FindExifTool(),
                        QStringList{"-q", "-overwrite_original", "-Keywords=orig", "-Caption-Abstract=new"} +
                            changed);
            QVERIFY(retag.waitForFinished(60000));
        }
        QVERIFY(QFile(fControl + "hold").open(QIODevice::WriteOnly));
        fUi->Messages.clear();
        fWindow->OpenFolder(fFolder, false);
        TServiceJob* load = fWindow->Service().CurrentLoad();
        // Keywords reach the grid as ExifTool prints them, while the other read still runs.
        QSet<const TFileInfo*> toldWhileRunning;
        connect(load, &TServiceJob::RecordsChanged, this, [&](const std::vector<TFileInfo*>& records) {
            for (const TFileInfo* fi : records)
                if (fi->KeywordsRead && !fWindow->Service().LoadKeywordsDone())
                    toldWhileRunning.insert(fi);
        });
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fControl + "printed"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(toldWhileRunning.size() + unchanged.size() > 0, 10000);
        QTest::qWait(300); // what the first read printed is taken
        const int keywordsListed = fWindow->ListBoxKeywords->Count();
        // The first Esc stops the thumbnails still waiting for the read, if any; the next one the read.
        if (!fWindow->Service().LoadThumbsDone()) {
            QTest::keyClick(grid, Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(fWindow->Service().LoadThumbsDone(), 10000);
            QVERIFY(!fWindow->Service().LoadKeywordsDone());
        }
        QTest::keyClick(grid, Qt::Key_Escape);
        QVERIFY(AwaitLoad(*fWindow));
        QVERIFY(fWindow->Service().LastLoadCancelled());
        QVERIFY2(fUi->Messages.isEmpty(), qPrintable(fUi->Messages.join(" | "))); // a stop is no failure
        QCOMPARE(keywordsListed, 1); // the keyword list took the keywords read while the other read ran
        QFile::remove(fControl + "hold");

        QList<int> read, unread;
        for (int p = 0; p < kPhotos; ++p) {
            const TFileInfo* fi = files.GetFilesFiltered(p);
            (fi->KeywordsRead ? read : unread) << p;
            QCOMPARE(grid->CellTextsAt(p).KeywordLines,
                     fi->KeywordsRead ? QStringList{"orig"} : TThumbGrid::KeywordsNotReadLines());
        }
        QVERIFY2(!read.isEmpty() && !unread.isEmpty(), qPrintable(QString::number(read.size())));
        for (const TFileInfo* fi : files.FilesAll())
            if (unchanged.contains(fi->JpgFullName))
                QVERIFY(fi->KeywordsRead); // from the cache
        QCOMPARE(fWindow->StatusPanelFiles->text(),
                 QString("Files: %1, keywords not read: %2 (<a href=\"read-missing\">read them</a>)")
                     .arg(kPhotos)
                     .arg(unread.size()));
        QVERIFY(fWindow->aReadMissingKeywords->isEnabled());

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

        QHash<QString, QDateTime> thumbTimes; // by record path
        for (const TFileInfo* fi : files.FilesAll())
            thumbTimes.insert(fi->JpgFullName, QFileInfo(fi->BmpThumbFullName).lastModified());
        QStringList expected{"orig"};
        if (readMissing == "drop") {
            // A drop onto all of them reads the unread photos first, then writes every one.
            QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
            QCOMPARE(files.SelectedCount(), kPhotos);
            DropOnGrid(*fWindow, {"dropped"}, 0);
            QVERIFY(AwaitIdle(fWindow->Service()));
            expected = QStringList{"dropped", "orig"};
            QVERIFY2(fUi->Messages.isEmpty(), qPrintable(fUi->Messages.join(" | ")));
        } else {
            TServiceJob* job = nullptr;
            if (readMissing == "link")
                ClickStatusBarLink(*fWindow);
            else
                ClickMenuEntry(*fWindow, "View", fWindow->aReadMissingKeywords);
            for (TServiceJob* candidate : fWindow->Service().findChildren<TServiceJob*>())
                if (candidate->Kind() == TServiceJob::TKind::ReadKeywords && !candidate->IsFinished())
                    job = candidate;
            QVERIFY(job);
            QVERIFY(AwaitJob(job));
        }
        for (int p = 0; p < kPhotos; ++p) {
            const TFileInfo* fi = files.GetFilesFiltered(p);
            QVERIFY(fi->KeywordsRead);
            QCOMPARE(fi->KeywordList.ToStringList(), expected);
            QCOMPARE(KeywordsInFile(fi->JpgFullName), expected);
            QCOMPARE(grid->CellTextsAt(p).KeywordLines, expected);
            // No thumbnail is made again.
            QCOMPARE(QFileInfo(fi->BmpThumbFullName).lastModified(), thumbTimes.value(fi->JpgFullName));
        }
        QCOMPARE(fWindow->StatusPanelFiles->text(), QString("Files: %1").arg(kPhotos));
        QVERIFY(!fWindow->aReadMissingKeywords->isEnabled());
        QCOMPARE(fWindow->ListBoxKeywords->Texts(), expected);

        // Opened again with no ExifTool to run, the folder shows every photo's keywords from the cache.
        fUi->Messages.clear();
        fWindow->Service().SetExifToolPath(fEnv->Root() + "no-exiftool");
        QVERIFY(OpenAndWait(*fWindow, fFolder));
        fWindow->Service().SetExifToolPath(fStandIn);
        QVERIFY2(fUi->Messages.isEmpty(), qPrintable(fUi->Messages.join(" | ")));
        for (int p = 0; p < kPhotos; ++p)
            QCOMPARE(files.GetFilesFiltered(p)->KeywordList.ToStringList(), expected);

        // Refresh (F5) reads them all and makes every thumbnail.
        QTest::keyClick(grid, Qt::Key_F5);
        QVERIFY(AwaitLoad(*fWindow));
        QVERIFY(!fWindow->Service().LastLoadCancelled());
        for (int p = 0; p < kPhotos; ++p) {
            const TFileInfo* fi = files.GetFilesFiltered(p);
            QVERIFY(fi->KeywordsRead);
            QVERIFY(!fi->BmpThumbFullName.isEmpty());
            QCOMPARE(fi->KeywordList.ToStringList(), KeywordsInFile(fi->JpgFullName));
        }
    }

    // Enter in the folder box while its completion list is open opens the folder as Enter without it:
    // one load that reads every keyword and makes every thumbnail, the status bar showing its progress.
    void enterWithCompletionListOpen_data() {
        QTest::addColumn<bool>("chosen"); // the folder picked in the list with Down, else typed in full
        QTest::newRow("typed") << false;
        QTest::newRow("chosen from the list") << true;
    }
    void enterWithCompletionListOpen() {
        QFETCH(bool, chosen);
        // About two seconds of thumbnails in all.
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
            progressShown = fWindow->StatusPanelWork->isVisible() && fWindow->ProgressWork->isVisible();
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
        QVERIFY(AwaitLoad(*fWindow));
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
        QCOMPARE(fWindow->ListBoxKeywords->Count(), 1);
        QCOMPARE(fWindow->StatusPanelFiles->text(), QString("Files: %1").arg(kPhotos));
        QVERIFY(fWindow->DrawGrid->hasFocus());
        QVERIFY(!fWindow->StatusPanelWork->isVisible());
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
        QVERIFY(OpenAndWait(*fWindow, fFolder));
        QCOMPARE(step, 3);
        QVERIFY(!fWindow->Service().LastLoadCancelled());
    }

    // While the thumbnails are still being made the window takes every command: a keyword dropped on the
    // photos whose keywords are read lands in the files before the thumbnails are done; a new folder opened
    // meanwhile ends the load cleanly; closing the window stops the load and closes it.
    void tagDuringTheLoad() {
        const int workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        fWindow->Service().SetThumbPause(std::chrono::milliseconds(6000 * workers / kPhotos));
        TFileSet& files = fWindow->FileSet();
        fWindow->OpenFolder(fFolder, false);
        TServiceJob* load = fWindow->Service().CurrentLoad();
        QTRY_VERIFY_WITH_TIMEOUT(fWindow->Service().LoadKeywordsDone(), 60000);
        QVERIFY(!fWindow->Service().LoadThumbsDone());
        QTest::keyClick(fWindow->DrawGrid, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(files.SelectedCount(), kPhotos);
        DropOnGrid(*fWindow, {"during"}, 0);
        QCOMPARE(files.GetFilesFiltered(0)->KeywordList.ToStringList(), (QStringList{"during", "orig"}));
        QVERIFY(AwaitIdle(fWindow->Service()));
        QVERIFY(!fWindow->Service().LoadThumbsDone());
        QVERIFY(!load->IsFinished());
        QCOMPARE(KeywordsInFile(files.GetFilesFiltered(kPhotos - 1)->JpgFullName),
                 (QStringList{"during", "orig"}));

        // Another folder opened during the load: the old load ends as stopped, the new one runs whole.
        const QString other = fEnv->MakePhotoFolder(QStringLiteral("Other"), 3);
        const bool stillLoading = !load->IsFinished(); // a slow machine may have ended it
        QSignalSpy ended(load, &TServiceJob::Finished);
        QVERIFY(OpenAndWait(*fWindow, other));
        QVERIFY(load->IsFinished());
        QCOMPARE(load->WasCancelled(), stillLoading);
        if (stillLoading)
            QTRY_COMPARE(ended.size(), 1); // told once, after the call
        QCOMPARE(files.CountAll(), 3);

        fWindow->OpenFolder(fFolder, false);
        QTRY_VERIFY(files.CountFiltered() == kPhotos);
        fWindow->close();
        QTRY_VERIFY(!fWindow->isVisible());
        QVERIFY(fWindow->Service().LastLoadCancelled() || fWindow->Service().CurrentLoad()->IsFinished());
    }

    // Photos another program copies in or removes while the folder is open show and go by themselves;
    // the current photo and the selection stay, and the new photo's keywords are read.
    void folderFollowsTheDisk() {
        TFileSet& files = fWindow->FileSet();
        QVERIFY(OpenAndWait(*fWindow, fFolder));
        TThumbGrid* grid = fWindow->DrawGrid;
        const auto positionOf = [&files](const QString& name) {
            for (int p = 0; p < files.CountFiltered(); ++p)
                if (files.GetFilesFiltered(p)->JpgFullName.endsWith("/" + name))
                    return p;
            return -1;
        };
        const QRect cell = grid->CellRect(grid->ColOfPosition(2), grid->RowOfPosition(2));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(files.SelectedCount(), 1);
        QVERIFY(files.GetFilesFiltered(2)->JpgFullName.endsWith("/img03.jpg"));

        QVERIFY(QFile::copy(fFolder + "img05.jpg", fFolder + "img00.jpg"));
        QVERIFY(QFile::remove(fFolder + QStringLiteral("img%1.jpg").arg(kPhotos)));
        QTRY_VERIFY_WITH_TIMEOUT(positionOf("img00.jpg") == 0 && files.CountAll() == kPhotos, 5000);
        QCOMPARE(positionOf(QStringLiteral("img%1.jpg").arg(kPhotos)), -1);
        const TFileInfo* current = grid->FileAtCell(grid->Col(), grid->Row());
        QVERIFY(current && current->JpgFullName.endsWith("/img03.jpg"));
        QVERIFY(current->Selected);
        QCOMPARE(files.SelectedCount(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(files.GetFilesFiltered(0)->KeywordsRead, 60000);
        QCOMPARE(files.GetFilesFiltered(0)->KeywordList.ToStringList(), QStringList{"orig"});
        QTRY_VERIFY_WITH_TIMEOUT(files.GetFilesFiltered(0)->ThumbReady.load(), 60000);
        QTRY_VERIFY(fWindow->StatusPanelFiles->text().contains(QString::number(kPhotos)));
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
