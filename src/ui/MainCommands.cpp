// The window's commands: clipboard, keyword edits, filters, folders, selection and files.
#include "catalogue/FileSet.h"
#include "catalogue/KeywordFilter.h"
#include "service/FileSetService.h"
#include "service/ServiceJob.h"
#include "settings/Settings.h"
#include "ui/KeywordListBox.h"
#include "ui/MainWindow.h"
#include "ui/ThumbGrid.h"
#include "ui/dialogs/About.h"
#include "ui/dialogs/CascadeFilter.h"
#include "ui/dialogs/FilterFiles.h"
#include "ui/dialogs/KeywordListCommands.h"
#include "ui/dialogs/Preview.h"
#include "ui/dialogs/Styles.h"
#include "ui/dialogs/ThumbnailOptions.h"
#include "ui/dialogs/ViewStatistics.h"
#include "util/ZpLowUtils.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QShortcut>
#include <QToolButton>
#include <QUrl>

namespace {

// One keyword per line, each line ended by CR LF, the last one too.
QString KeywordListToClipboardText(const TZpStringList& list) {
    // Example: a and b give a, CR LF, b, CR LF; an empty list gives an empty text.
    QString text;
    for (const QString& keyword : list)
        text += keyword + QStringLiteral("\r\n");
    return text;
}

// One keyword per line; lines end at CR, LF or CR LF. The blanks around a keyword are typing, not part of
// it, and a blank line is no keyword.
QStringList ClipboardTextToLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const auto append = [&lines](const QString& line) {
        const QString keyword = line.trimmed();
        if (!keyword.isEmpty())
            lines.append(keyword);
    };
    // One scan for breaks, so a lone CR, a lone LF and CR LF each end a line. Example: a, CR LF,
    // CR LF, space b space, LF yields a and b: the empty line is dropped, the blanks trimmed, and
    // nothing follows the last break.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            append(text.mid(start, i - start));
            // A CR followed directly by LF is one break, so no empty line is read between them.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    // The last line needs no break after it.
    if (start < text.size())
        append(text.mid(start));
    return lines;
}

} // namespace

void TfmMain::ChangeKeywords(const QStringList& keywords, TKeywordOperation operation) {
    // TreeLinksOf(keywords) goes with the keywords to the service; the grid is repainted right
    // after the job is handed to WatchJob.
    WatchJob(fService->ChangeKeywordsInSelectedFiles(keywords, operation, TreeLinksOf(keywords)));
    DrawGrid->Invalidate();
}

void TfmMain::UpdateUndoActions() {
    const TKeywordUndo& undo = fService->KeywordUndo();
    aUndo->setEnabled(undo.CanUndo());
    // A keyword's "&" is shown as itself, not taken for the Alt letter.
    const auto shown = [](QString name) { return name.replace(QLatin1Char('&'), QStringLiteral("&&")); };
    aUndo->setText(undo.CanUndo() ? QStringLiteral("&Undo ") + shown(undo.UndoName())
                                  : QStringLiteral("&Undo"));
    aRedo->setEnabled(undo.CanRedo());
    aRedo->setText(undo.CanRedo() ? QStringLiteral("&Redo ") + shown(undo.RedoName())
                                  : QStringLiteral("&Redo"));
}

void TfmMain::aUndoExecute() {
    WatchJob(fService->UndoKeywordChange());
}

void TfmMain::aRedoExecute() {
    WatchJob(fService->RedoKeywordChange());
}

void TfmMain::ConnectCommands() {
    // Assigning replaces any earlier Changed handler; the call after it sets the captions for the
    // present state before any change is reported.
    fService->KeywordUndo().Changed = [this] { UpdateUndoActions(); };
    UpdateUndoActions();
    connect(aUndo, &QAction::triggered, this, &TfmMain::aUndoExecute);
    connect(aRedo, &QAction::triggered, this, &TfmMain::aRedoExecute);
    connect(aExit, &QAction::triggered, this, &QWidget::close);
    connect(btStopWork, &QToolButton::clicked, this, &TfmMain::StopWork);
    // Esc stops the work shown, wherever the keys are, unless a popup or dialog takes it first.
    // It is on only while there is work to stop, so that Esc keeps its other uses (the folder box gives
    // up what was typed) the rest of the time.
    fStopShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    fStopShortcut->setContext(Qt::WindowShortcut);
    fStopShortcut->setEnabled(false);
    connect(fStopShortcut, &QShortcut::activated, this, &TfmMain::StopWork);
    // Without an open folder there is nothing to reload.
    connect(aRefresh, &QAction::triggered, this, [this] {
        if (!fCurrentFolderName.isEmpty())
            OpenFolder(fCurrentFolderName, true);
    });
    connect(aReadMissingKeywords, &QAction::triggered, this, &TfmMain::aReadMissingKeywordsExecute);
    // A link in the files status panel runs the same command.
    connect(StatusPanelFiles, &QLabel::linkActivated, aReadMissingKeywords, &QAction::trigger);
    connect(aCopyKeywords, &QAction::triggered, this, &TfmMain::aCopyKeywordsExecute);
    connect(aPasteKeywords, &QAction::triggered, this, &TfmMain::aPasteKeywordsExecute);
    connect(aDeleteKeyWord, &QAction::triggered, this, &TfmMain::aDeleteKeyWordExecute);
    connect(DrawGrid, &TThumbGrid::DeleteKeyPressed, aDeleteKeyWord, &QAction::trigger);
    connect(aDeleteAllKeyWords, &QAction::triggered, this,
            [this] { ChangeKeywords({}, TKeywordOperation::koDeleteAll); });
    connect(aReplaceKeyword, &QAction::triggered, this, &TfmMain::aReplaceKeywordExecute);
    connect(aRepeatLastAdd, &QAction::triggered, this, [this] {
        // Repeats the list held in LastDragDropKeywordList, which a paste onto the photos also
        // sets.
        ChangeKeywords(LastDragDropKeywordList.ToStringList(), TKeywordOperation::koAddAppend);
    });
    connect(aSelectAll, &QAction::triggered, this, &TfmMain::aSelectAllExecute);
    connect(aSelectNone, &QAction::triggered, this, &TfmMain::aSelectNoneExecute);
    connect(aInvertSelection, &QAction::triggered, this, &TfmMain::aInvertSelectionExecute);
    connect(aCopyFilePath, &QAction::triggered, this, &TfmMain::aCopyFilePathExecute);
    connect(aOpenInDefaultJPGEditor, &QAction::triggered, this, [this] {
        // Nothing happens when GetIfSingleSelected gives null; any std::exception from opening is
        // shown in a message box with its text.
        if (const TFileInfo* fi = fFileSet->GetIfSingleSelected()) {
            try {
                OpenWithDefaultProgram(fi->JpgFullName);
            } catch (const std::exception& e) {
                QMessageBox::critical(this, windowTitle(), QString::fromUtf8(e.what()));
            }
        }
    });
    connect(aShowFileInFolder, &QAction::triggered, this, &TfmMain::aShowFileInFolderExecute);

    connect(aRefreshFilter, &QAction::triggered, this, [this] {
        // The first selected photo is taken before the filter changes what is shown, and scrolled
        // to afterwards.
        RememberFirstSelected();
        fFileSet->ApplyFilter(*fKeywordFilter);
        ShowFilteredFiles();
        DrawGrid->setFocus();
        ScrollToFirstSelected();
    });
    connect(aClearFilter, &QAction::triggered, this, [this] {
        RememberFirstSelected();
        fFileSet->ClearFilter();
        ShowFilteredFiles();
        // ShowFilteredFiles turns the flag on whenever fKeywordFilter still holds criteria; here
        // it is forced off after that call, and the status bar updated again to show it.
        fFilterOn = false;
        UpdateStatusBar();
        DrawGrid->setFocus();
        ScrollToFirstSelected();
    });
    connect(aFilterBySelected, &QAction::triggered, this, [this] {
        // Without selected photos the filter is left as it is.
        if (fFileSet->SelectedCount() == 0)
            return;
        RememberFirstSelected();
        fFileSet->ApplyFilterBySelected();
        ShowFilteredFiles();
        // Forced on even when ShowFilteredFiles turned it off because every photo is selected and
        // fKeywordFilter is empty.
        fFilterOn = true;
        UpdateStatusBar();
        DrawGrid->setFocus();
        ScrollToFirstSelected();
    });
    connect(aFilterBySelectedKeywords, &QAction::triggered, this, &TfmMain::aFilterBySelectedKeywordsExecute);
    connect(aFilterFiles, &QAction::triggered, this, [this] {
        // The dialog works on *fKeywordFilter itself; only a true result applies it, and the grid
        // gets the focus back either way.
        if (ExecuteFilterFiles(fGlobalKeywordList, *fKeywordFilter, this, &fKeywordTree)) {
            RememberFirstSelected();
            fFileSet->ApplyFilter(*fKeywordFilter);
            ShowFilteredFiles();
            ScrollToFirstSelected();
        }
        DrawGrid->setFocus();
    });
    connect(aCascadeFilter, &QAction::triggered, this, [this] {
        if (ExecuteCascadeFilter(fGlobalKeywordList, *fKeywordFilter, *fFileSet, this, &fKeywordTree)) {
            RememberFirstSelected();
            fFileSet->ApplyFilter(*fKeywordFilter);
            ShowFilteredFiles();
            ScrollToFirstSelected();
        }
        DrawGrid->setFocus();
    });
    connect(aOptions, &QAction::triggered, this, [this] {
        bool sizeChanged = false;
        // A new size reopens the folder so the thumbs are made again; otherwise, or with no folder
        // open, a relayout and repaint are enough.
        if (!ExecuteOptions(sizeChanged, this))
            return;
        if (sizeChanged && !fCurrentFolderName.isEmpty()) {
            OpenFolder(fCurrentFolderName, false);
        } else {
            DrawGrid->ArrangeGrid();
            DrawGrid->Invalidate();
        }
    });
    connect(aStyle, &QAction::triggered, this, [this] { ExecuteStyles(this); });
    connect(aAbout, &QAction::triggered, this, [this] { ExecuteAbout(this); });
    connect(aSaveKeywordsToFile, &QAction::triggered, this,
            [this] { SaveKeywordsToFile(fGlobalKeywordList, this); });
    connect(aLoadKeywordsFromFile, &QAction::triggered, this, [this] {
        if (LoadKeywordsFromFile(fGlobalKeywordList, this))
            FillKeywordListBox();
    });
    connect(aAppendKeywordsFromFile, &QAction::triggered, this, [this] {
        if (AppendKeywordsFromFile(fGlobalKeywordList, this))
            FillKeywordListBox();
    });
    connect(aAppendKeywordsFromJpgFolder, &QAction::triggered, this, [this] {
        const QStringList files = ChooseJpgFolderFiles(this);
        if (files.isEmpty())
            return;
        // The callback adds the keywords read to the vocabulary and refills the list; the job is
        // watched like any other.
        TServiceJob* job = fService->ReadKeywordsOfFiles(files, [this](const TZpStringList& keywords) {
            fGlobalKeywordList.AddStrings(keywords);
            FillKeywordListBox();
        });
        WatchJob(job);
    });
    connect(aViewStatistics, &QAction::triggered, this, [this] {
        // The statistics dialog may change *fKeywordFilter; a true result applies it.
        if (ExecuteViewStatistics(*fFileSet, edFolder->text(), *fKeywordFilter, this)) {
            fFileSet->ApplyFilter(*fKeywordFilter);
            ShowFilteredFiles();
        }
    });
}

void TfmMain::ShowFilteredFiles() {
    // Criteria that let every file through still make a filter the user set.
    fFilterOn = fFileSet->CountFiltered() < fFileSet->CountAll() || !fKeywordFilter->IsFilterEmpty();
    DrawGrid->ArrangeGrid();
    DrawGrid->Invalidate();
    UpdateStatusBar();
}

void TfmMain::RememberFirstSelected() {
    // The first selected photo among those shown, else the file at the grid's current cell.
    FirstSelected = nullptr;
    for (const TFileInfo* fi : fFileSet->FilesFiltered()) {
        if (fi->Selected) {
            FirstSelected = fi;
            return;
        }
    }
    FirstSelected = DrawGrid->FileAtCell(DrawGrid->Col(), DrawGrid->Row());
}

void TfmMain::ScrollToFirstSelected() {
    const auto& shown = fFileSet->FilesFiltered();
    // FirstSelected is cleared on every path, so each scroll uses up what RememberFirstSelected
    // stored; a photo no longer shown sends the grid to its top row.
    for (std::size_t p = 0; FirstSelected && p < shown.size(); ++p) {
        if (shown[p] == FirstSelected) {
            DrawGrid->SetTopRow(DrawGrid->RowOfPosition(static_cast<int>(p)));
            FirstSelected = nullptr;
            return;
        }
    }
    DrawGrid->SetTopRow(0);
    FirstSelected = nullptr;
}

void TfmMain::aReadMissingKeywordsExecute() {
    // Not while a load runs; a null job from the service leaves the grid as it is.
    if (DrawGrid->LoadRunning())
        return;
    TServiceJob* job = fService->ReadMissingKeywords();
    if (!job)
        return;
    // As during a load: the photos being read show no "not read", the status bar no count of them.
    DrawGrid->SetLoadRunning(true);
    UpdateStatusBar();
    DrawGrid->Invalidate();
    fKeywordListFilled.invalidate();
    WatchJob(job);
    // The grid leaves its loading state only once the job reports Finished.
    connect(job, &TServiceJob::Finished, this, [this] {
        ApplySort(); // the photos read now have their dates and file times
        DrawGrid->SetLoadRunning(false);
        DrawGrid->Invalidate();
        // Every keyword of the photos, as after a load; the keywords added to the list by hand stay.
        fGlobalKeywordList.AddStrings(fFileSet->GetKeywordsList(TKeywordSelection::ksAll));
        FillKeywordListBox();
        UpdateStatusBar();
    });
}

void TfmMain::aCopyKeywordsExecute() {
    // The source follows the focus: keyword list, recent list, the select-from-file view if shown,
    // else the keywords of the selected photos; the copy also stays in CopyPasteKeywordList.
    if (ListBoxKeywords->hasFocus())
        CopyPasteKeywordList = TZpStringList(SelectedTexts(ListBoxKeywords));
    else if (ListBoxRecent->hasFocus())
        CopyPasteKeywordList = TZpStringList(SelectedTexts(ListBoxRecent));
    else if (IsSelectFromFileVisible())
        CopyPasteKeywordList = TZpStringList(SelectFromFileCopyEntries());
    else
        CopyPasteKeywordList = fFileSet->GetKeywordsList(TKeywordSelection::ksSelectedOnly);
    QApplication::clipboard()->setText(KeywordListToClipboardText(CopyPasteKeywordList));
}

void TfmMain::aPasteKeywordsExecute() {
    CopyPasteKeywordList = TZpStringList(ClipboardTextToLines(QApplication::clipboard()->text()));
    // Pasted into the focused keyword list, the keywords join the vocabulary only and no photo
    // changes.
    if (ListBoxKeywords->hasFocus()) {
        fGlobalKeywordList.AddStrings(CopyPasteKeywordList);
        FillKeywordListBox();
        return;
    }
    ChangeKeywords(CopyPasteKeywordList.ToStringList(), TKeywordOperation::koAddAppend);
    // The pasted keywords become the ones F4 repeats.
    LastDragDropKeywordList = CopyPasteKeywordList;
}

void TfmMain::aSelectNoneExecute() {
    if (ListBoxKeywords->hasFocus()) {
        ListBoxKeywords->clearSelection();
    } else if (ListBoxRecent->hasFocus()) {
        ListBoxRecent->clearSelection();
    } else {
        // As Select All takes only the shown photos, this leaves a hidden one as it is.
        for (TFileInfo* fi : fFileSet->FilesFiltered())
            fi->Selected = false;
        DrawGrid->Invalidate();
        UpdateStatusBar();
    }
}

void TfmMain::aInvertSelectionExecute() {
    if (ListBoxKeywords->hasFocus()) {
        InvertSelection(ListBoxKeywords);
    } else if (ListBoxRecent->hasFocus()) {
        InvertSelection(ListBoxRecent);
    } else {
        // Only shown photos flip; hidden ones keep their state.
        for (TFileInfo* fi : fFileSet->FilesFiltered())
            fi->Selected = !fi->Selected;
        DrawGrid->Invalidate();
        UpdateStatusBar();
    }
}

void TfmMain::aSelectAllExecute() {
    if (ListBoxKeywords->hasFocus()) {
        ListBoxKeywords->selectAll();
    } else if (ListBoxRecent->hasFocus()) {
        ListBoxRecent->selectAll();
    } else if (IsSelectFromFileVisible()) {
        SelectAllInSelectFromFile();
    } else {
        fFileSet->SelectAll();
        DrawGrid->Invalidate();
        UpdateStatusBar();
    }
}

void TfmMain::aCopyFilePathExecute() {
    QStringList paths;
    for (const TFileInfo* fi : fFileSet->FilesFiltered())
        if (fi->Selected)
            paths.append(fi->JpgFullName);
    // Unlike the keyword copy, no break follows the last path; with no selection the clipboard
    // gets an empty text.
    QApplication::clipboard()->setText(paths.join(QStringLiteral("\r\n")));
}

void TfmMain::aShowFileInFolderExecute() {
    const TFileInfo* fi = fFileSet->GetIfSingleSelected();
    if (!fi)
        return;
    // Ask the file manager to show the file selected; without one, open its folder.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id, left empty here.
    call << QStringList{QUrl::fromLocalFile(fi->JpgFullName).toString()} << QString();
    // Asked without waiting: a file manager started on demand must not freeze the window.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(fi->JpgFullName).absolutePath());
    // The reply is awaited for at most 10000 ms; any error, a timeout or a missing file manager
    // service among them, opens the folder instead.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 10000), this);
    // The folder URL is computed before the call, so the handler needs nothing from the file
    // record.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [folder](QDBusPendingCallWatcher* w) {
        if (w->isError())
            QDesktopServices::openUrl(folder);
        // deleteLater frees the watcher once this slot has returned.
        w->deleteLater();
    });
}

void TfmMain::aFilterBySelectedKeywordsExecute() {
    RememberFirstSelected();
    const QStringList chosen = SelectedTexts(ListBoxKeywords);
    // With no keyword selected the filter stays as it was, but the scroll below still runs and
    // forgets the remembered photo.
    if (!chosen.isEmpty()) {
        // Earlier criteria are cleared, leaving ContainSome with only the chosen keywords.
        fKeywordFilter->ClearFilter();
        fKeywordFilter->ContainSome.AddStrings(chosen);
        fFileSet->ApplyFilter(*fKeywordFilter);
        ShowFilteredFiles();
    }
    ScrollToFirstSelected();
}

void TfmMain::ShowPreview(int position) {
    // After the preview the grid marks and shows the file shown last.
    const int last = ExecutePreview(*fFileSet, position, this);
    // A negative result or a position past the shown files leaves the grid as it was.
    if (last < 0 || last >= fFileSet->CountFiltered())
        return;
    // The photo shown last becomes the only selected one and the grid's current cell.
    fFileSet->SelectSingle(fFileSet->GetFilesFiltered(last));
    DrawGrid->MoveCurrentCellTo(last);
    DrawGrid->IndexLastSelected = last;
    DrawGrid->Invalidate();
    UpdateStatusBar();
}
