#include "ui/MainWindow.h"

#include "catalogue/FileSet.h"
#include "catalogue/KeywordFilter.h"
#include "exiftool/ExifToolPath.h"
#include "exiftool/ExifToolRunner.h"
#include "service/CacheHousekeeping.h"
#include "service/FileSetService.h"
#include "service/ServiceJob.h"
#include "settings/Settings.h"
#include "thumbs/ThumbCache.h"
#include "ui/KeywordListBox.h"
#include "ui/ThumbGrid.h"
#include "ui/dialogs/SelectFromFile.h"
#include "util/ZpLowUtils.h"
#include "util/ZpUserInterface.h"
#include "widgets/KeywordDragState.h"
#include "widgets/Styles.h"
#include "widgets/TextDragObject.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <utility>

TfmMain::TfmMain(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), fArguments(arguments), fService(std::make_unique<TFileSetService>(FindExifTool())),
      fFileSet(&fService->FileSet()), fKeywordFilter(std::make_unique<TKeywordFilter>()) {
    BuildLayout();
    BuildActions();
    BuildKeywordTree();
    ConnectKeywordPanel();
    ConnectCommands();
    DrawGrid->SetFileSet(fFileSet);
    // A load shows every photo as soon as the folder is listed; pictures and keywords fill in.
    fService->LoadObserver.OnListed = [this] {
        DrawGrid->ArrangeGrid();
        // By name the order is known at once, and the thumbnails are made in it; the other keys wait for
        // the dates and file times the load reads.
        ApplySort();
        DrawGrid->SetTopRow(0);
        // The keyword list becomes this folder's: it fills as the keywords are read.
        fGlobalKeywordList.Clear();
        fKeywordListMayHoldGone = false;
        FillKeywordListBox();
        fKeywordListFilled.invalidate();
        UpdateStatusBar();
        // A photo opened by its path is selected once its folder is listed.
        if (!fSelectWhenListed.isEmpty())
            SelectListedPhoto(std::exchange(fSelectWhenListed, {}));
        DrawGrid->viewport()->repaint();
    };
    fService->LoadObserver.VisibleRange = [this] { return DrawGrid->VisiblePositions(); };
    fService->LoadObserver.FolderChanging = [this] { FolderChanging(); };
    fService->LoadObserver.FolderChanged = [this](const TFolderUpdate& update) { FolderChanged(update); };
    if (fService->ExifToolPath().isEmpty())
        UserInterface().ShowMessage(
            QStringLiteral("Warn!\nFile \"%1\" does not exist.\nThis file is needed to process Keywords.")
                .arg(ExifToolProgramFolderPath()),
            TMessageKind::Warning);

    // The settings are first used here, in the data folder that the start-up chose and opened.
    ListBoxKeywordsDefaultFont = ListBoxKeywords->font();
    ListBoxKeywords->setFont(Settings().KeywordListFont());
    ListBoxRecent->setFont(Settings().KeywordListFont());
    ShowSortChoice();
    SetCurrentFolder(QString());
    setWindowTitle(QStringLiteral("Zephlo"));
    CreateThumbFolders();
    // Thumbnails and keyword caches of folders gone or long unused leave while the user looks around;
    // the first load waits for the end, so that nothing it finds is taken away under it.
    fHousekeeping = std::thread(
        [root = Settings().FolderThumbsRoot()] { PruneCache(root, std::chrono::system_clock::now()); });
    ApplyStoredStyle();
    SetKeywordDragEndedHandler([this] { DrawGrid->Invalidate(); });
    // The commands' shortcuts work while the select-from-file popup is the active window too.
    SetSelectFromFileActions(actions());
    KeywordDrag().Reset();
    DrawGrid->IndexShiftStart = -1;
    DrawGrid->IndexLastSelected = -1;
    UpdateStatusBar();
    ColorSplitter();

    // What a load leaves out for a file's name is told in the status bar, not in a box at every open.
    SetNoticeHandler(
        [this](const QString& summary, const QString& details) { ShowNotice(summary, details); });
    connect(StatusPanelNotice, &QLabel::linkActivated, this, &TfmMain::ShowNoticeDetails);
    connect(btSelectFolder, &QToolButton::clicked, this, &TfmMain::btSelectFolderClick);
    connect(edFolder, &QLineEdit::returnPressed, this, [this] {
        // The completion list closes before the load: it would cover the grid and hold the keys meanwhile.
        if (QAbstractItemView* list = edFolder->completer()->popup(); list->isVisible())
            list->hide();
        if (OpenTypedPath(edFolder->text()))
            DrawGrid->setFocus();
    });
    connect(PopupMenuMRU, &QMenu::aboutToShow, this, &TfmMain::btSelectFolderDropDownClick);
    connect(cbIncludeSubfolders, &QCheckBox::clicked, this, &TfmMain::cbIncludeSubfoldersClick);
    connect(DrawGrid, &TThumbGrid::CharacterTyped, this, [this](const QString& text) {
        edFilter->setFocus(Qt::OtherFocusReason);
        edFilter->setText(text);
        edFilter->setCursorPosition(static_cast<int>(text.size()));
    });
    connect(DrawGrid, &TThumbGrid::KeywordsDropped, this,
            [this](const QStringList& keywords, const QPoint& pos) {
                DrawGridDragDrop(TZpStringList(keywords), pos);
            });
    connect(DrawGrid, &TThumbGrid::SelectionChanged, this, &TfmMain::UpdateStatusBar);
    connect(DrawGrid, &TThumbGrid::FileActivated, this, [this](int position, bool alt) {
        TFileInfo* fi = fFileSet->GetFilesFiltered(position);
        if (!alt) {
            ShowPreview(position);
            return;
        }
        try {
            OpenWithDefaultProgram(fi->JpgFullName);
        } catch (const std::exception& e) {
            QMessageBox::critical(this, windowTitle(), QString::fromUtf8(e.what()));
        }
    });
}

void TfmMain::ShowNotice(const QString& summary, const QString& details) {
    fNotices.append({summary, details});
    QStringList summaries;
    for (const TNotice& notice : fNotices)
        summaries << notice.Summary.toHtmlEscaped();
    StatusPanelNotice->setText(summaries.join(QStringLiteral("; ")) +
                               QStringLiteral(" (<a href=\"details\">details</a>)"));
    StatusPanelNotice->setVisible(true);
}

void TfmMain::ClearNotices() {
    fNotices.clear();
    StatusPanelNotice->clear();
    StatusPanelNotice->setVisible(false);
}

void TfmMain::ShowNoticeDetails() {
    QStringList details;
    for (const TNotice& notice : fNotices)
        details << (notice.Details.isEmpty() ? notice.Summary : notice.Details);
    if (!details.isEmpty())
        UserInterface().ShowMessage(details.join(QStringLiteral("\n\n")), TMessageKind::Warning);
}

TfmMain::~TfmMain() {
    SetNoticeHandler({});
    if (fHousekeeping.joinable())
        fHousekeeping.join();
    fService->KeywordUndo().Changed = {};
    // The service's jobs go with it, after this window's members: none may reach the window then.
    for (TServiceJob* job : fService->findChildren<TServiceJob*>())
        job->disconnect(this);
    fJobs.clear();
    SetKeywordDragEndedHandler({});
    SetSelectFromFileActivateHandler({});
    CloseSelectFromFile();
    // The settings file is written one last time when the settings object goes.
    FreeSettings();
}

void TfmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    // A new style brings a new window colour: the splitter follows it.
    if (event->type() == QEvent::PaletteChange && Splitter != nullptr)
        ColorSplitter();
}

void TfmMain::ColorSplitter() {
    // Only the bar between the panels is darkened; the panels keep the style's own colours.
    for (int i = 0; i < Splitter->count(); ++i) {
        QSplitterHandle* handle = Splitter->handle(i);
        QPalette handlePalette = handle->palette();
        handlePalette.setColor(QPalette::Window, HalfColor(palette().color(QPalette::Window)));
        handle->setPalette(handlePalette);
        handle->setAutoFillBackground(true);
    }
}

void TfmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (QWindow* window = windowHandle(); window != nullptr && !fScreenWatched) {
        fScreenWatched = true;
        connect(window, &QWindow::screenChanged, this, &TfmMain::ScreenChanged);
    }
    // Some platforms (offscreen among them) never activate a window: open the folder anyway, once
    // the window is on screen.
    if (FirstRun)
        QTimer::singleShot(0, this, &TfmMain::FormActivate);
}

void TfmMain::ScreenChanged() {
    // Only a screen of more device pixels needs other pictures: on one of fewer, the bigger ones are drawn
    // smaller, as sharp as the screen allows.
    const qreal ratio = DrawGrid->devicePixelRatioF();
    if (ratio <= fService->ThumbPixelRatio() + 0.01 || fFileSet->IsLoading())
        return;
    TServiceJob* job = fService->MakeThumbsAtRatio(ratio);
    if (!job)
        return;
    DrawGrid->ImageCache().Clear();
    WatchJob(job);
    connect(job, &TServiceJob::Finished, this, [this] {
        DrawGrid->ImageCache().Clear();
        DrawGrid->Invalidate();
    });
}

void TfmMain::FormActivate() {
    if (!FirstRun)
        return;
    FirstRun = false;
    if (!fArguments.isEmpty()) {
        edFolder->setText(fArguments.first());
        OpenTypedPath(edFolder->text());
    }
}

void TfmMain::closeEvent(QCloseEvent* event) {
    // A load still running has nothing more to show.
    fService->StopLoad();
    // Keyword writes still queued must reach the files before the program ends: the window waits for them,
    // saying so, and closes when they have ended.
    if (fService->WritesPending() || ProgramExifToolQueue().Busy()) {
        event->ignore();
        if (fClosing)
            return;
        fClosing = true;
        ShowProgress(QStringLiteral("Writing keywords..."));
        auto* wait = new QTimer(this);
        connect(wait, &QTimer::timeout, this, [this, wait] {
            if (fService->WritesPending() || ProgramExifToolQueue().Busy())
                return;
            wait->deleteLater();
            CloseProgress();
            close();
        });
        wait->start(100);
        return;
    }
    QMainWindow::closeEvent(event);
}

void TfmMain::OpenFolder(const QString& folder, bool forceRecreateThumbs) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    if (fHousekeeping.joinable())
        fHousekeeping.join();
    edFolder->setText(folder);
    SetCurrentFolder(folder);
    Settings().AddToMRU(folder);
    ClearNotices(); // they told of the folder shown until now
    fSelectWhenListed.clear();
    // The service empties the set as the load starts, once its work on the last folder's records has
    // stopped.
    fFilterOn = false;
    DrawGrid->ImageCache().Clear();
    DrawGrid->SetColCount(1);
    DrawGrid->SetRowCount(1);
    DrawGrid->SetLoadRunning(true);
    fService->SetThumbPixelRatio(DrawGrid->devicePixelRatioF());
    TServiceJob* job =
        fService->LoadJpgFilesFromFolder(folder, cbIncludeSubfolders->isChecked(), forceRecreateThumbs);
    WatchJob(job);
    connect(job, &TServiceJob::KeywordsDone, this, &TfmMain::LoadKeywordsDone);
    connect(job, &TServiceJob::Finished, this, &TfmMain::LoadFinished);
    DrawGrid->ArrangeGrid();
    DrawGrid->Invalidate();
    UpdateStatusBar();
}

void TfmMain::LoadKeywordsDone() {
    ApplySort(); // the dates and file times are known now
    DrawGrid->SetLoadRunning(false);
    DrawGrid->Invalidate();
    // Every keyword of the photos, gathered while they came (and drawn a few times a second); gathering them
    // again from tens of thousands of photos would keep the window from answering for a moment.
    if (fKeywordListMayHoldGone)
        fGlobalKeywordList = fFileSet->GetKeywordsList(TKeywordSelection::ksAll);
    fKeywordListMayHoldGone = false;
    FillKeywordListBox();
    // A filter chosen while the keywords came is applied to them all.
    if (fFilterOn) {
        fFileSet->ApplyFilter(*fKeywordFilter);
        ShowFilteredFiles();
    }
    UpdateStatusBar();
}

void TfmMain::LoadFinished() {
    DrawGrid->SetLoadRunning(false);
    DrawGrid->Invalidate();
    UpdateStatusBar();
}

void TfmMain::OpenFolderAndSelect(const QString& path) {
    const QFileInfo photo(path);
    if (!photo.isFile()) {
        OpenFolder(path, false);
        return;
    }
    OpenFolder(photo.absolutePath(), false);
    // The folder is listed off this thread: the photo is selected when the grid is laid out.
    fSelectWhenListed = QDir::cleanPath(photo.absoluteFilePath());
}

void TfmMain::SelectListedPhoto(const QString& wanted) {
    const auto& shown = fFileSet->FilesFiltered();
    for (std::size_t p = 0; p < shown.size(); ++p) {
        if (QDir::cleanPath(shown[p]->JpgFullName) != wanted)
            continue;
        // As a plain click on it would: the photograph alone selected, the anchor of a Shift range.
        fFileSet->SelectSingle(shown[p]);
        DrawGrid->IndexShiftStart = -1;
        DrawGrid->IndexLastSelected = static_cast<int>(p);
        DrawGrid->MoveCurrentCellTo(static_cast<int>(p));
        DrawGrid->Invalidate();
        UpdateStatusBar();
        return;
    }
}

namespace {

// Why a path cannot be opened as a folder; empty when it can (a folder, or a file whose folder opens).
QString UnopenablePathText(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty())
        return QStringLiteral("Type the path of a folder with photos.");
    if (!info.exists())
        return QStringLiteral("Cannot open \"%1\": there is no such folder.").arg(path);
    if (info.isDir()) {
        if (!info.isReadable() || !info.isExecutable())
            return QStringLiteral("Cannot open \"%1\": the folder cannot be read (permission denied).")
                .arg(path);
        return {};
    }
    if (!info.isFile())
        return QStringLiteral("Cannot open \"%1\": it is not a folder.").arg(path);
    return {};
}

} // namespace

bool TfmMain::OpenTypedPath(const QString& path) {
    QString wanted = path;
    // What a user types or pastes: a path from the home folder, a file URL, a path from the open folder.
    if (wanted == QLatin1String("~") || wanted.startsWith(QLatin1String("~/")))
        wanted = QDir::homePath() + wanted.mid(1);
    else if (wanted.startsWith(QLatin1String("file://")))
        wanted = QUrl(wanted).toLocalFile();
    if (!wanted.isEmpty() && QDir::isRelativePath(wanted))
        wanted = QDir(fCurrentFolderName.isEmpty() ? QDir::homePath() : fCurrentFolderName)
                     .absoluteFilePath(wanted);
    if (!wanted.isEmpty()) {
        // "a/../b" is shown as "b"; a closing slash, as typed, stays.
        const bool slash = wanted.endsWith(QLatin1Char('/'));
        wanted = QDir::cleanPath(wanted);
        if (slash && !wanted.endsWith(QLatin1Char('/')))
            wanted += QLatin1Char('/');
    }
    const QString problem = UnopenablePathText(wanted);
    if (!problem.isEmpty()) {
        UserInterface().ShowMessage(problem, TMessageKind::Warning);
        return false;
    }
    OpenFolderAndSelect(wanted);
    return true;
}

void TfmMain::SetCurrentFolder(const QString& folder) {
    fCurrentFolderName = folder;
    if (folder.isEmpty()) {
        setWindowTitle(QStringLiteral("Zephlo"));
        return;
    }
    QString name = folder;
    while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
        name.chop(1);
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0 && name.size() > 1)
        name = name.mid(slash + 1);
    // The window's title is what the desktop shows for the program.
    setWindowTitle(name);
}

void TfmMain::UpdateStatusBar() {
    StatusPanelKeywords->setText(QStringLiteral("Keywords: ") + QString::number(ListBoxKeywords->Count()));
    const int shown = fFileSet->CountFiltered();
    const int all = fFileSet->CountAll();
    // A filter that hides files says so, with how many there are in all.
    if (fFilterOn || shown < all)
        StatusPanelFiles->setText(QStringLiteral("Files: %1 of %2 (filtered)").arg(shown).arg(all));
    else
        StatusPanelFiles->setText(QStringLiteral("Files: ") + QString::number(shown));
    // After a cancelled load: how many photos wait for their keywords, and a link that reads them. A pass
    // over a hundred thousand records is felt: with nothing filtered out the photos selected are counted in
    // the same pass, and the photos unread are not counted while a load reads them.
    const bool countUnread = !DrawGrid->LoadRunning();
    int unread = 0;
    int selected = 0;
    if (shown == all) {
        for (const TFileInfo* fi : fFileSet->FilesAll()) {
            unread += fi->KeywordsRead ? 0 : 1;
            selected += fi->Selected ? 1 : 0;
        }
    } else {
        if (countUnread)
            for (const TFileInfo* fi : fFileSet->FilesAll())
                unread += fi->KeywordsRead ? 0 : 1;
        selected = fFileSet->SelectedCount();
    }
    const bool missing = countUnread && unread > 0;
    if (missing)
        StatusPanelFiles->setText(
            StatusPanelFiles->text() +
            QStringLiteral(", keywords not read: %1 (<a href=\"read-missing\">read them</a>)").arg(unread));
    aReadMissingKeywords->setEnabled(missing);
    StatusPanelSelected->setText(QStringLiteral("Selected: ") + QString::number(selected));
}

void TfmMain::btSelectFolderClick() {
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Select folder with JPG files"), Settings().GetMRU(1));
    if (!chosen.isEmpty())
        OpenFolder(chosen, false);
    DrawGrid->setFocus();
}

void TfmMain::btSelectFolderDropDownClick() {
    PopupMenuMRU->clear();
    ArrayMRU = Settings().GetMRUList();
    for (int i = 0; i < ArrayMRU.size(); ++i) {
        QString caption = ArrayMRU[i];
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* entry = PopupMenuMRU->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(caption));
        connect(entry, &QAction::triggered, this, [this, i] {
            // Deferred, so that the menu has closed before the load shows its progress window.
            const QString folder = ArrayMRU.value(i);
            QTimer::singleShot(0, this, [this, folder] {
                // A recent folder may have gone since: say so rather than do nothing.
                OpenTypedPath(folder);
                DrawGrid->setFocus();
            });
        });
    }
    if (ArrayMRU.isEmpty())
        PopupMenuMRU->addAction(QStringLiteral("No recent folders"))->setEnabled(false);
}

void TfmMain::cbIncludeSubfoldersClick() {
    if (!fCurrentFolderName.isEmpty())
        OpenFolder(fCurrentFolderName, false);
}
