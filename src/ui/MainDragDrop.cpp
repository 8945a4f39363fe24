// Keyword drags from the keyword lists onto the grid.
#include "catalogue/FileSet.h"
#include "ui/KeywordListBox.h"
#include "ui/MainWindow.h"
#include "ui/ThumbGrid.h"
#include "util/ZpUserInterface.h"
#include "widgets/KeywordDragState.h"
#include "widgets/TextDragObject.h"

void TfmMain::ListBoxKeywordsStartDrag(QAbstractItemView* list) {
    if (KeywordDrag().KeywordDragActive || list->model()->rowCount() == 0)
        return;
    const int selected = fFileSet->SelectedCount();
    TTextDragObject dragObject(list);
    dragObject.HeaderText =
        selected >= 2 ? QStringLiteral("Drop into (%1) files").arg(selected) : QStringLiteral(" ");
    dragObject.KeywordList = TZpStringList(SelectedTexts(list));
    // Marks the drag state, runs the drag to its end and resets the state (the end handler repaints).
    dragObject.Execute();
}

void TfmMain::DrawGridDragDrop(const TZpStringList& keywords, const QPoint& viewportPos) {
    int col = -1, row = -1;
    TFileInfo* target =
        DrawGrid->MouseToCell(viewportPos, col, row) ? DrawGrid->FileAtCell(col, row) : nullptr;
    // With several files selected the drop point does not matter; otherwise the file under it
    // becomes the one that receives the keywords.
    if (fFileSet->SelectedCount() <= 1 && target)
        fFileSet->SelectSingle(target);
    // The drop has landed: the cells lose the drop colour before a long write starts, not only when
    // the drag ends after it.
    KeywordDrag().DragOverGrid = false;
    KeywordDrag().DragTargetCol = -1;
    KeywordDrag().DragTargetRow = -1;
    AddKeywordsToSelection(keywords);
    DrawGrid->setFocus();
}

void TfmMain::AddKeywordsToSelection(const TZpStringList& keywords) {
    DrawGrid->Invalidate();
    ChangeKeywords(keywords.ToStringList(), TKeywordOperation::koAddAppend);
    LastDragDropKeywordList = keywords;
    AddToRecentList(keywords);
    UpdateStatusBar();
}

void TfmMain::AddChosenKeywordsToSelection(const TZpStringList& keywords) {
    if (keywords.IsEmpty())
        return;
    // A drop always lands on a photo; a key press can come with none selected, and saying nothing
    // would look as if the keywords had gone somewhere.
    if (fFileSet->SelectedCount() == 0) {
        UserInterface().ShowMessage(QStringLiteral("No photo is selected.\nSelect the photos that are to get "
                                                   "the keywords, then press Enter again."),
                                    TMessageKind::Information);
        return;
    }
    AddKeywordsToSelection(keywords);
}
