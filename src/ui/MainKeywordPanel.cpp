// The keyword panel: the vocabulary and its filter box, the columns, the font, the recent list.
#include "catalogue/FileSet.h"
#include "settings/Settings.h"
#include "ui/KeywordListBox.h"
#include "ui/MainWindow.h"
#include "ui/ThumbGrid.h"
#include "ui/dialogs/SelectFromFile.h"
#include "widgets/KeywordDragState.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSplitter>
#include <QToolButton>

#include <algorithm>

namespace {
constexpr int kScoreRole = Qt::UserRole + 1;

} // namespace

void TfmMain::ConnectKeywordPanel() {
    connect(edFilter, &QLineEdit::textChanged, this, &TfmMain::FillKeywordListBox);
    edFilter->installEventFilter(this);
    connect(btContainsClear, &QToolButton::clicked, edFilter, &QLineEdit::clear);
    connect(cbColumnCount, &QComboBox::currentIndexChanged, this,
            [this](int index) { SetKeywordColumns(index + 1); });
    connect(btFont, &QToolButton::clicked, this, [this] {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, ListBoxKeywords->font(), this);
        if (!ok)
            return;
        Settings().SetKeywordListFont(font);
        ListBoxKeywords->setFont(font);
        ListBoxRecent->setFont(font);
        RemeasureListBox(ListBoxKeywords);
        RemeasureListBox(ListBoxRecent);
    });
    connect(aResetFontToDefault, &QAction::triggered, this, [this] {
        Settings().SetKeywordListFont(ListBoxKeywordsDefaultFont);
        ListBoxKeywords->setFont(ListBoxKeywordsDefaultFont);
        ListBoxRecent->setFont(ListBoxKeywordsDefaultFont);
        RemeasureListBox(ListBoxKeywords);
        RemeasureListBox(ListBoxRecent);
    });
    connect(cbRecent, &QCheckBox::toggled, this, [this](bool on) { ListBoxRecent->setVisible(on); });
    connect(aAddNewKeyword, &QAction::triggered, this, &TfmMain::aAddNewKeywordExecute);
    connect(aRemoveKeywordFromList, &QAction::triggered, this, &TfmMain::aRemoveKeywordFromListExecute);
    connect(aRefreshKeywordsFromImages, &QAction::triggered, this,
            &TfmMain::aRefreshKeywordsFromImagesExecute);
    connect(aClearRecentList, &QAction::triggered, ListBoxRecent, &QListWidget::clear);
    connect(aSelectKeywordsFromFile, &QAction::triggered, this, &TfmMain::aSelectKeywordsFromFileExecute);
    ListBoxKeywords->OnStartDrag = [this] { ListBoxKeywordsStartDrag(ListBoxKeywords); };
    ListBoxRecent->OnStartDrag = [this] { ListBoxKeywordsStartDrag(ListBoxRecent); };
    // Tagging from the keyboard: the chosen entries go where a drop onto the selection would send them.
    ListBoxKeywords->OnActivate = [this] {
        AddChosenKeywordsToSelection(TZpStringList(SelectedTexts(ListBoxKeywords)));
    };
    ListBoxRecent->OnActivate = [this] {
        AddChosenKeywordsToSelection(TZpStringList(SelectedTexts(ListBoxRecent)));
    };
    connect(aAddToSelectedPhotos, &QAction::triggered, this,
            [this] { AddChosenKeywordsToSelection(TZpStringList(SelectedTexts(ListBoxKeywords))); });
    SetSelectFromFileActivateHandler(
        [this](const TZpStringList& keywords) { AddChosenKeywordsToSelection(keywords); });
}

void TfmMain::FillKeywordListBox() {
    fKeywordListFillQueued = false;
    const QString filter = edFilter->text();
    QStringList shown;
    if (filter.isEmpty()) {
        shown = fGlobalKeywordList.ToStringList();
    } else {
        // The text is not trimmed: a trailing blank must match too.
        const QString upperFilter = filter.toUpper();
        for (const QString& keyword : fGlobalKeywordList)
            if (keyword.toUpper().contains(upperFilter))
                shown.append(keyword);
    }
    // One model reset however many keywords; the user's selection stays where it is still listed.
    ListBoxKeywords->SetTexts(shown);
    if (cbTree && cbTree->isChecked())
        FillKeywordTree();
    UpdateStatusBar();
}

void TfmMain::SetKeywordColumns(int columns) {
    ListBoxKeywords->SetColumns(columns);
    ListBoxRecent->SetColumns(columns);
}

void TfmMain::RemeasureListBox(QListView* list) {
    // Item sizes are cached by the view; a new layout takes the font's line height.
    list->doItemsLayout();
    list->viewport()->update();
}

void TfmMain::aRemoveKeywordFromListExecute() {
    const QStringList chosen = SelectedTexts(ListBoxKeywords);
    for (const QString& keyword : chosen)
        fGlobalKeywordList.DeleteString(keyword);
    ListBoxKeywords->RemoveTexts(chosen);
    UpdateStatusBar();
}

void TfmMain::aRefreshKeywordsFromImagesExecute() {
    edFilter->clear();
    fGlobalKeywordList = fFileSet->GetKeywordsList(TKeywordSelection::ksAll);
    FillKeywordListBox();
}

void TfmMain::AddToRecentList(const TZpStringList& dropped) {
    const QStringList wasSelected = SelectedTexts(ListBoxRecent);
    struct TScored {
        QString Text;
        int Score;
    };
    std::vector<TScored> work;
    int highest = 0;
    for (int i = 0; i < ListBoxRecent->count(); ++i) {
        const int score = ListBoxRecent->item(i)->data(kScoreRole).toInt();
        work.push_back({ListBoxRecent->item(i)->text(), score});
        highest = std::max(highest, score);
    }
    // From the last dropped keyword to the first, each enters at the front: with its old score
    // plus one, or above every score present when it is new.
    for (int k = dropped.Count() - 1; k >= 0; --k) {
        const QString& keyword = dropped[k];
        int score = highest + 1;
        auto found = std::find_if(work.begin(), work.end(),
                                  [&](const TScored& e) { return ZpSameText(e.Text, keyword); });
        if (found != work.end()) {
            score = found->Score + 1;
            work.erase(found);
        }
        work.insert(work.begin(), TScored{keyword, score});
    }
    std::stable_sort(work.begin(), work.end(),
                     [](const TScored& a, const TScored& b) { return a.Score > b.Score; });
    const auto limit = static_cast<std::size_t>(std::max(0, Settings().RecentCount()));
    if (work.size() > limit)
        work.resize(limit);
    std::stable_sort(work.begin(), work.end(),
                     [](const TScored& a, const TScored& b) { return ZpCompareText(a.Text, b.Text) < 0; });
    ListBoxRecent->setUpdatesEnabled(false);
    ListBoxRecent->clear();
    for (const TScored& e : work) {
        auto* item = new QListWidgetItem(e.Text);
        item->setData(kScoreRole, e.Score);
        ListBoxRecent->addItem(item);
        item->setSelected(IsTextInList(wasSelected, e.Text));
    }
    ListBoxRecent->setUpdatesEnabled(true);
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event) {
    // The window's shortcuts act from the filter box too: the box must not keep Ctrl+C, Ctrl+V
    // and Ctrl+A for itself.
    if (watched == edFilter && event->type() == QEvent::ShortcutOverride) {
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const QAction* action : actions())
            if (!action->shortcut().isEmpty() && action->shortcut() == pressed)
                return true;
    }
    if (watched == edFilter && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        edFilter->clear();
        return true;
    }
    // Esc in the folder box gives up the typed path: the box shows the open folder again.
    if (watched == edFolder && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        !(edFolder->completer() && edFolder->completer()->popup()->isVisible())) {
        edFolder->setText(fCurrentFolderName);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
