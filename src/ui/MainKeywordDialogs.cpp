// The keyword commands that go through a dialog: add to the vocabulary, delete, replace, and the
// select-from-file popup.
#include "catalogue/FileSet.h"
#include "service/FileSetService.h"
#include "settings/Settings.h"
#include "ui/KeywordListBox.h"
#include "ui/MainWindow.h"
#include "ui/ThumbGrid.h"
#include "ui/dialogs/AddKeyword.h"
#include "ui/dialogs/DeleteKeyword.h"
#include "ui/dialogs/ReplaceKeyword.h"
#include "ui/dialogs/SelectFromFile.h"
#include "widgets/ColumnListBox.h"

#include <QFileInfo>

namespace {
// The name of the one selected shown file, or empty when there are several.
QString SingleSelectedName(const TFileSet& fileSet) {
    // Only the name part of the path is kept: a full name ending in dir/pic.jpg gives pic.jpg.
    const TFileInfo* fi = fileSet.GetIfSingleSelected();
    return fi ? QFileInfo(fi->JpgFullName).fileName() : QString();
}
} // namespace

void TfmMain::aAddNewKeywordExecute() {
    QString keyword;
    // When this returns false, neither the vocabulary nor the list changes.
    if (!ExecuteAddKeyword(keyword, fGlobalKeywordList, this))
        return;
    fGlobalKeywordList.Add(keyword);
    // The list may not hold the keyword yet; InsertSorted then adds it in its sorted place and
    // returns the row it used.
    int row = ListBoxKeywords->IndexOf(keyword);
    if (row < 0)
        row = ListBoxKeywords->InsertSorted(keyword);
    // The new keyword alone is selected, ready to be dragged onto photos.
    ListBoxKeywords->clearSelection();
    ListBoxKeywords->SetSelected(row, true);
    UpdateStatusBar();
}

void TfmMain::aDeleteKeyWordExecute() {
    const TZpStringList keywords = fFileSet->GetKeywordsList(TKeywordSelection::ksSelectedOnly);
    // Only keywords held by the selected files are offered, so with none of them no dialog opens.
    if (keywords.IsEmpty())
        return;
    const TZpStringList chosen =
        ExecuteDeleteKeyword(keywords, fFileSet->SelectedCount(), SingleSelectedName(*fFileSet), this);
    // An empty choice writes nothing, though the grid is still invalidated below.
    if (!chosen.IsEmpty())
        fService->ChangeKeywordsInSelectedFiles(chosen.ToStringList(), TKeywordOperation::koDeleteSome);
    DrawGrid->Invalidate();
}

void TfmMain::aReplaceKeywordExecute() {
    const TZpStringList keywords = fFileSet->GetKeywordsList(TKeywordSelection::ksSelectedOnly);
    if (keywords.IsEmpty())
        return;
    QString oldKeyword, newKeyword;
    // When this returns false, nothing is written and the vocabulary stays as it was.
    if (!ExecuteReplaceKeyword(keywords, oldKeyword, newKeyword, SingleSelectedName(*fFileSet),
                               fFileSet->SelectedCount(), this))
        return;
    // The service changes the selected files; the list passes the old keyword first and the new
    // one second.
    fService->ChangeKeywordsInSelectedFiles({oldKeyword, newKeyword}, TKeywordOperation::koReplace,
                                            TreeLinksOf({newKeyword}));
    // The vocabulary and the list hold the new keyword once, in its new spelling, even when it
    // does not match the filter text.
    fGlobalKeywordList.DeleteString(newKeyword);
    fGlobalKeywordList.Add(newKeyword);
    // Removing before inserting, as in the vocabulary, leaves one row in sorted order whether or
    // not the keyword was listed before.
    ListBoxKeywords->RemoveTexts({newKeyword});
    ListBoxKeywords->InsertSorted(newKeyword);
    UpdateStatusBar();
    DrawGrid->Invalidate();
}

void TfmMain::aSelectKeywordsFromFileExecute() {
    // The command toggles: a second call while the popup shows closes it.
    if (IsSelectFromFileVisible()) {
        CloseSelectFromFile();
        return;
    }
    // The popup is placed over the cell of a single photo, so exactly one must be selected.
    if (fFileSet->SelectedCount() != 1)
        return;
    const TFileInfo* fi = fFileSet->GetIfSingleSelected();
    const auto& shown = fFileSet->FilesFiltered();
    const int position = static_cast<int>(std::find(shown.begin(), shown.end(), fi) - shown.begin());
    const QRect cell =
        DrawGrid->CellRect(DrawGrid->ColOfPosition(position), DrawGrid->RowOfPosition(position));
    if (fi->KeywordList.IsEmpty())
        return;
    // The cell rectangle is in viewport coordinates; mapping it to global puts the popup at the
    // cell's screen corner.
    const QPoint topLeft = DrawGrid->viewport()->mapToGlobal(cell.topLeft());
    ShowSelectFromFile(fi->KeywordList, topLeft.x(), topLeft.y(), ListBoxKeywords->font(), cell.height(),
                       cell.width());
}

bool TfmMain::IsSelectFromFileVisible() const {
    // The :: prefix calls the free function of the same name, not this method, which would call
    // itself.
    return ::IsSelectFromFileVisible();
}

QStringList TfmMain::SelectFromFileCopyEntries() const {
    const TfmSelectFromFile* popup = fmSelectFromFile();
    if (!popup)
        return {};
    // When nothing is picked in the popup, every keyword it holds is returned.
    const TZpStringList selected = popup->SelectedKeywords();
    return (selected.IsEmpty() ? popup->AllKeywords() : selected).ToStringList();
}

void TfmMain::SelectAllInSelectFromFile() {
    // Does nothing when there is no popup.
    if (TfmSelectFromFile* popup = fmSelectFromFile())
        popup->ListBoxKeywords->selectAll();
}
