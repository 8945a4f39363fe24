// The main window and the service's jobs: a load, a keyword read, a write, an undo run in the background
// while the window answers; the status bar shows what runs and how far, with a button that stops it.
#include "catalogue/FileSet.h"
#include "catalogue/KeywordFilter.h"
#include "service/FileSetService.h"
#include "service/ServiceJob.h"
#include "ui/MainWindow.h"
#include "ui/ThumbGrid.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

void TfmMain::WatchJob(TServiceJob* job) {
    if (!job)
        return;
    fJobs.append(job);
    connect(job, &TServiceJob::RecordsChanged, this, &TfmMain::RecordsChanged);
    connect(job, &TServiceJob::ProgressChanged, this, &TfmMain::UpdateWorkPanel);
    connect(job, &TServiceJob::Finished, this, [this, job] {
        fJobs.removeAll(job);
        UpdateWorkPanel();
        if (job->Kind() != TServiceJob::TKind::Load) {
            DrawGrid->Invalidate();
            UpdateStatusBar();
        }
    });
    // A job that goes before it has ended (its folder was closed) takes its place in the panel with it.
    connect(job, &QObject::destroyed, this, [this, job] {
        fJobs.removeAll(job);
        UpdateWorkPanel();
    });
    UpdateWorkPanel();
}

void TfmMain::UpdateWorkPanel() {
    // The load first: it is what the user waits for; else the newest write.
    TServiceJob* shown = nullptr;
    for (TServiceJob* job : std::as_const(fJobs))
        if (!job->IsFinished() &&
            (!shown || job->Kind() == TServiceJob::TKind::Load || shown->Kind() != TServiceJob::TKind::Load))
            shown = job;
    const bool running = shown != nullptr;
    StatusPanelWork->setVisible(running);
    ProgressWork->setVisible(running);
    btStopWork->setVisible(running && shown->CanCancel());
    fStopShortcut->setEnabled(running && shown->CanCancel());
    if (!running)
        return;
    StatusPanelWork->setText(shown->Step().isEmpty() ? shown->Title() : shown->Step());
    // A progress bar paints itself at once when its value moves by a step that shows, and that paint takes
    // along every part of the window waiting to be drawn, the grid too, inside the turn that moved it. The
    // bar is drawn with the window's next paint instead.
    ProgressWork->setUpdatesEnabled(false);
    if (shown->Total() > 0) {
        ProgressWork->setRange(0, shown->Total());
        ProgressWork->setValue(std::min(shown->Done(), shown->Total()));
    } else {
        ProgressWork->setRange(0, 0); // busy, no count yet
    }
    ProgressWork->setUpdatesEnabled(true);
    btStopWork->setToolTip(shown->Kind() == TServiceJob::TKind::Load && !fService->LoadThumbsDone()
                               ? QStringLiteral("Stop making thumbnails (Esc); the keywords are read on")
                               : QStringLiteral("Stop (Esc)"));
}

void TfmMain::StopWork() {
    for (TServiceJob* job : std::as_const(fJobs))
        if (job->Kind() == TServiceJob::TKind::Load && job->CanCancel()) {
            job->Cancel();
            UpdateWorkPanel();
            return;
        }
    for (TServiceJob* job : std::as_const(fJobs))
        if (job->CanCancel()) {
            job->Cancel();
            UpdateWorkPanel();
            return;
        }
}

void TfmMain::RecordsChanged(const std::vector<TFileInfo*>& records) {
    DrawGrid->InvalidateRecords(records);
    if (const auto* job = qobject_cast<const TServiceJob*>(sender());
        job && job->Kind() != TServiceJob::TKind::Load && job->Kind() != TServiceJob::TKind::ReadKeywords)
        fKeywordListMayHoldGone = true;
    // Keywords read join the keyword list as they come; the list is drawn again a few times a second
    // at most, and once more when the read ends. Records whose thumbnails came bring nothing new.
    const int treeBefore = fKeywordTree.Count();
    for (const TFileInfo* FI : records)
        if (FI->KeywordsRead)
            fGlobalKeywordList.AddStrings(FI->KeywordList);
    AddHierarchicalToTree(records);
    // The keywords are sorted into the list when it is drawn, not batch after batch.
    const bool added = fGlobalKeywordList.AddedNew() || fKeywordTree.Count() != treeBefore;
    // A list of tens of thousands of keywords takes a while to draw: it is drawn again only after four times
    // that, so that the window spends most of its time answering, and in a turn of its own, not on top of
    // the work that brought the records.
    if (added && !fKeywordListFillQueued &&
        (!fKeywordListFilled.isValid() ||
         fKeywordListFilled.elapsed() >= std::max<qint64>(250, 4 * fKeywordListFillMs))) {
        fKeywordListFillQueued = true;
        QTimer::singleShot(0, this, [this] {
            if (!fKeywordListFillQueued)
                return; // drawn meanwhile
            QElapsedTimer fill;
            fill.start();
            FillKeywordListBox();
            fKeywordListFillMs = fill.elapsed();
            fKeywordListFilled.start();
        });
    }
}

void TfmMain::FolderChanging() {
    TThumbGrid* grid = DrawGrid;
    const auto& shown = fFileSet->FilesFiltered();
    const auto pathAt = [&shown](int position) {
        return position >= 0 && position < static_cast<int>(shown.size())
                   ? shown[static_cast<std::size_t>(position)]->JpgFullName
                   : QString();
    };
    const TFileInfo* current = grid->FileAtCell(grid->Col(), grid->Row());
    fFolderChangePlace.Current = current ? current->JpgFullName : QString();
    fFolderChangePlace.CurrentSelected = current && current->Selected;
    fFolderChangePlace.ShiftStart = pathAt(grid->IndexShiftStart);
    fFolderChangePlace.LastSelected = pathAt(grid->IndexLastSelected);
    fFolderChangePlace.TopRow = grid->TopRow();
    FirstSelected = nullptr; // it may go
}

void TfmMain::FolderChanged(const TFolderUpdate& update) {
    for (const TFileInfo* FI : update.Changed)
        if (!FI->BmpThumbFullName.isEmpty())
            DrawGrid->ImageCache().Forget(FI->BmpThumbFullName);
    // The new photos take their places in the order and the filter chosen; those whose keywords are not
    // read yet pass only a filter that asks nothing, and join the others once read.
    fFileSet->Sort(fFileSet->SortKey(), fFileSet->SortOrder());
    if (fFilterOn)
        fFileSet->ApplyFilter(*fKeywordFilter);
    DrawGrid->ArrangeGrid();
    const TGridPlace& place = fFolderChangePlace;
    int current = -1;
    const auto& shown = fFileSet->FilesFiltered();
    for (std::size_t p = 0; p < shown.size(); ++p) {
        const QString& path = shown[p]->JpgFullName;
        if (path == place.Current)
            current = static_cast<int>(p);
        if (path == place.ShiftStart)
            DrawGrid->IndexShiftStart = static_cast<int>(p);
        if (path == place.LastSelected)
            DrawGrid->IndexLastSelected = static_cast<int>(p);
    }
    if (DrawGrid->IndexShiftStart >= fFileSet->CountFiltered())
        DrawGrid->IndexShiftStart = -1;
    if (DrawGrid->IndexLastSelected >= fFileSet->CountFiltered())
        DrawGrid->IndexLastSelected = -1;
    if (current >= 0) {
        DrawGrid->MoveCurrentCellTo(current);
        // A photo that is not selected is not followed: the view stays where the user left it.
        if (!place.CurrentSelected)
            DrawGrid->SetTopRow(std::min(place.TopRow, std::max(0, DrawGrid->RowCount() - 1)));
    }
    if (update.Removed > 0) {
        // Keywords only the photos gone held leave the list.
        fGlobalKeywordList = fFileSet->GetKeywordsList(TKeywordSelection::ksAll);
        FillKeywordListBox();
    }
    if (update.Job) {
        WatchJob(update.Job);
        connect(update.Job, &TServiceJob::Finished, this, &TfmMain::FolderChangeRead);
    }
    DrawGrid->Invalidate();
    UpdateStatusBar();
}

void TfmMain::FolderChangeRead() {
    // The dates and keywords of the new photos place them now.
    ApplySort();
    if (fFilterOn) {
        fFileSet->ApplyFilter(*fKeywordFilter);
        ShowFilteredFiles();
    }
    fGlobalKeywordList = fFileSet->GetKeywordsList(TKeywordSelection::ksAll);
    FillKeywordListBox();
    DrawGrid->Invalidate();
    UpdateStatusBar();
}
