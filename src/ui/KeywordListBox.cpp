/*
 * Backs the keyword lists with a flat list of texts. TKeywordListModel holds the texts and tells
 * attached views of resets, single inserts and removed runs. TKeywordListBox edits that model and
 * keeps the view's selection and current entry in step with it. A refill through SetTexts reads
 * the old selection as merged runs of rows, resets the model, then finds the old selected and
 * current texts in the new list and selects them again with auto-scroll off. Lookups and removal
 * compare folded texts, while InsertSorted relies on the list already being in ZpCompareText
 * order.
 */
#include "ui/KeywordListBox.h"

#include "catalogue/ZpStringList.h"

#include <QItemSelectionModel>
#include <QSet>

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_set>

TKeywordListModel::TKeywordListModel(QObject* parent) : QAbstractListModel(parent) {}

void TKeywordListModel::SetTexts(const QStringList& texts) {
    // One reset pair replaces the whole list however long it is; the selection model drops its
    // selection and current index on a reset, so a caller that keeps them must read them first.
    beginResetModel();
    fTexts = texts;
    endResetModel();
}

void TKeywordListModel::InsertText(int row, const QString& text) {
    // Row may be 0 up to the count; the begin and end calls let the selection model shift the rows
    // at and below row down by one.
    beginInsertRows(QModelIndex(), row, row);
    fTexts.insert(row, text);
    endInsertRows();
}

int TKeywordListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has children, so any valid parent yields 0.
    return parent.isValid() ? 0 : static_cast<int>(fTexts.size());
}

bool TKeywordListModel::removeRows(int row, int count, const QModelIndex& parent) {
    // Bad spans leave the texts untouched and return false; with 10 entries, row 8 count 2 is
    // taken, row 9 count 2 is refused.
    if (parent.isValid() || row < 0 || count <= 0 || row + count > fTexts.size())
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    fTexts.remove(row, count);
    endRemoveRows();
    return true;
}

QVariant TKeywordListModel::data(const QModelIndex& index, int role) const {
    // The row bound answers indexes that outlived a removal; only the display and edit roles carry
    // the text.
    if (!index.isValid() || index.row() >= fTexts.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return fTexts[index.row()];
    return {};
}

Qt::ItemFlags TKeywordListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Drag-enabled so the view can start a drag; without ItemIsEditable or ItemIsDropEnabled an
    // entry is neither edited in place nor dropped onto.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

namespace {

// A text's storage: the vocabulary hands out shared copies of its strings, so an entry that stays
// listed across a refill is most often the very same string.
struct TStorage {
    const QChar* Data;
    qsizetype Size;
    // Equal only when both pointer and length match, so a shared copy matches while an equal text
    // in its own storage does not.
    bool operator==(const TStorage&) const = default;
};
struct TStorageHash {
    std::size_t operator()(const TStorage& s) const {
        // Mixing the length in keeps views of one buffer with different lengths apart; a collision
        // only costs a probe, since equality checks both fields.
        return std::hash<const void*>()(s.Data) ^ static_cast<std::size_t>(s.Size);
    }
};
TStorage StorageOf(const QString& s) {
    return {s.constData(), s.size()};
}
std::u16string_view ViewOf(const QString& s) {
    // QChar and char16_t are both one UTF-16 code unit, so the view covers the same characters
    // without copying, and stays valid only while the string is alive and unchanged.
    return {reinterpret_cast<const char16_t*>(s.constData()), static_cast<std::size_t>(s.size())};
}

// Which of the new texts equal one of the old texts in runs. Hashing tens of thousands of texts would
// cost more than the refill itself, so the same strings are found first by their storage, and only
// the rest are compared as texts: the chosen texts not found so, against the new texts of their lengths.
std::vector<bool> ChosenRows(const QStringList& old, const std::vector<TKeywordListBox::TRun>& runs,
                             const QStringList& texts) {
    std::vector<bool> chosen(texts.size(), false);
    std::unordered_set<TStorage, TStorageHash> same;
    for (const auto& run : runs)
        for (int row = run.First; row <= run.Last; ++row)
            same.insert(StorageOf(old[row]));
    std::size_t found = 0;
    for (int row = 0; row < texts.size(); ++row)
        if (same.count(StorageOf(texts[row]))) {
            chosen[row] = true;
            ++found;
        }
    // Stops when the matched rows number as many as the distinct chosen storages, or every new row
    // matched. Example: chosen "cat" still shared and "dog" in fresh storage give found 1 against
    // 2, so the text pass runs and also marks "dog".
    if (found == same.size() || found == static_cast<std::size_t>(texts.size()))
        return chosen;
    std::unordered_set<std::u16string_view> rest;
    std::unordered_set<qsizetype> lengths;
    for (const auto& run : runs)
        for (int row = run.First; row <= run.Last; ++row) {
            rest.insert(ViewOf(old[row]));
            // A new text whose length no chosen text has is rejected before its characters are
            // hashed.
            lengths.insert(old[row].size());
        }
    for (int row = 0; row < texts.size(); ++row)
        if (!chosen[row] && lengths.count(texts[row].size()) && rest.count(ViewOf(texts[row])))
            chosen[row] = true;
    return chosen;
}

} // namespace

void SetUpKeywordList(QListView* list) {
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setDragEnabled(true);
    list->setDragDropMode(QAbstractItemView::DragOnly);
    list->setTextElideMode(Qt::ElideNone);
}

TKeywordListBox::TKeywordListBox(QWidget* parent)
    : TColumnView<QListView>(parent), fModel(new TKeywordListModel(this)) {
    setModel(fModel);
    SetUpKeywordList(this);
}

std::vector<TKeywordListBox::TRun> TKeywordListBox::SelectedRuns() const {
    std::vector<TRun> runs;
    // A selection is a list of rectangles in any order; invalid ones are skipped.
    for (const QItemSelectionRange& range : selectionModel()->selection())
        if (range.isValid())
            runs.push_back({range.top(), range.bottom()});
    std::sort(runs.begin(), runs.end(), [](const TRun& a, const TRun& b) { return a.First < b.First; });
    // Ranges selected one over another may overlap or touch.
    std::vector<TRun> merged;
    for (const TRun& run : runs) {
        // Example: ranges 2-4, 5-7 and 3-3 sort to 2-4, 3-3, 5-7; 3-3 falls inside 2-4 and 5
        // touches 4, giving the single run 2-7.
        if (!merged.empty() && run.First <= merged.back().Last + 1)
            merged.back().Last = std::max(merged.back().Last, run.Last);
        else
            merged.push_back(run);
    }
    return merged;
}

QStringList TKeywordListBox::SelectedTexts() const {
    const QStringList& texts = fModel->Texts();
    QStringList out;
    for (const TRun& run : SelectedRuns())
        for (int row = run.First; row <= run.Last; ++row)
            out.append(texts[row]);
    return out;
}

void TKeywordListBox::SetTexts(const QStringList& texts) {
    // Taken before the reset, which drops the selection; the old texts are shared, not copied.
    const QStringList old = fModel->Texts();
    const std::vector<TRun> oldRuns = SelectedRuns();
    // -1 when there is no current entry.
    const int oldCurrent = currentIndex().row();
    fModel->SetTexts(texts);

    std::vector<TRun> runs;
    int currentRow = -1;
    // An unchanged list keeps every row in place, so the old runs and current row apply as they
    // are.
    if (texts == old) {
        runs = oldRuns;
        currentRow = oldCurrent;
    } else if (!oldRuns.empty() || oldCurrent >= 0) {
        const std::vector<bool> chosen = ChosenRows(old, oldRuns, texts);
        const QString currentText = oldCurrent >= 0 ? old[oldCurrent] : QString();
        for (int row = 0; row < texts.size(); ++row) {
            // The current entry goes to the first row with an equal text; later duplicates are not
            // considered.
            if (oldCurrent >= 0 && currentRow < 0 && texts[row] == currentText)
                currentRow = row;
            if (!chosen[row])
                continue;
            // Chosen rows met in order extend the last run when they follow it directly, so each
            // block of neighbours becomes one selection range.
            if (!runs.empty() && runs.back().Last == row - 1)
                runs.back().Last = row;
            else
                runs.push_back({row, row});
        }
    }
    QItemSelection selection;
    for (const TRun& run : runs)
        selection.append(QItemSelectionRange(fModel->index(run.First), fModel->index(run.Last)));
    // Making an entry current scrolls it into view; a refill must leave the list where the user put it.
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    if (currentRow >= 0)
        selectionModel()->setCurrentIndex(fModel->index(currentRow), QItemSelectionModel::NoUpdate);
    if (!selection.isEmpty())
        selectionModel()->select(selection, QItemSelectionModel::Select);
    setAutoScroll(scrolls);
    // Re-applies the same column count after the refill; a single column is left alone.
    if (Columns() > 1)
        SetColumns(Columns());
}

int TKeywordListBox::IndexOf(const QString& text) const {
    const QString folded = ZpFoldText(text);
    const QStringList& texts = fModel->Texts();
    for (int row = 0; row < texts.size(); ++row)
        if (ZpFoldText(texts[row]) == folded)
            return row;
    return -1;
}

int TKeywordListBox::InsertSorted(const QString& text) {
    const QStringList& texts = fModel->Texts();
    // Requires the texts already in ZpCompareText order; lower_bound gives the first entry not
    // before text, so text goes ahead of any entry comparing equal.
    const auto at =
        std::lower_bound(texts.begin(), texts.end(), text,
                         [](const QString& a, const QString& b) { return ZpCompareText(a, b) < 0; });
    const int row = static_cast<int>(at - texts.begin());
    fModel->InsertText(row, text);
    return row;
}

void TKeywordListBox::RemoveTexts(const QStringList& texts) {
    QSet<QString> gone;
    for (const QString& text : texts)
        gone.insert(ZpFoldText(text));
    // Runs of neighbouring entries go at once, from the end so that the rows before stay valid.
    const QStringList& shown = fModel->Texts();
    int end = static_cast<int>(shown.size());
    // end is one past the last row of the pending run of matches; each kept row, and the final
    // step at -1, flushes that run. Example: a, b, c, d with b and c gone: d sets end 3, a removes
    // rows 1-2 and sets end 0, -1 removes nothing.
    for (int row = end - 1; row >= -1; --row) {
        if (row >= 0 && gone.contains(ZpFoldText(shown[row])))
            continue;
        if (row + 1 < end)
            fModel->removeRows(row + 1, end - row - 1);
        end = row;
    }
}

bool TKeywordListBox::IsSelected(int row) const {
    // A row outside the list maps to an invalid index, which reads as unselected.
    return selectionModel()->isSelected(fModel->index(row));
}

void TKeywordListBox::SetSelected(int row, bool selected) {
    selectionModel()->select(fModel->index(row),
                             selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

QRect TKeywordListBox::EntryRect(int row) const {
    return visualRect(fModel->index(row));
}
