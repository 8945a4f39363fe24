// The Filter Files dialog: the user edits the keyword filter by hand, with the keywords known to
// the main window on the left and the four criteria lists and the keyword-count range beside them.
// With a keyword tree, a last column offers its branches: a file qualifies for a branch chosen
// there ("Places > France") with any keyword under it.
#pragma once

#include "catalogue/ZpStringList.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TKeywordFilter;
class TKeywordTree;

// Shows the dialog modally, filled from the filter; on OK rewrites the filter and returns true.
// Any other way out leaves the filter as it was.
bool ExecuteFilterFiles(const TZpStringList& GlobalKeywordList, TKeywordFilter& KeywordFilter,
                        QWidget* parent = nullptr, const TKeywordTree* KeywordTree = nullptr);

// Places a top-level window 5 % of the screen from its left and top edges, sized to 90 % of the
// screen's width and 70 % of its height (rounded, an exact half to the even neighbour).
void PlaceOnScreenShare(QWidget* window);

class TfmFilterFiles : public QDialog {
    Q_OBJECT
public:
    explicit TfmFilterFiles(const TZpStringList& AvailableKeywords, QWidget* parent = nullptr,
                            const TKeywordTree* KeywordTree = nullptr);

    // Lists and range from the filter.
    void Fill(const TKeywordFilter& KeywordFilter);
    // The dialog's content into the filter, keeping the order of a cascade that still matches.
    void WriteBack(TKeywordFilter& KeywordFilter) const;

    // Drops are taken from the available list only.
    bool ListBoxAllDragOver(const QListWidget* target, const QObject* source) const;
    // Appends the available list's selection to target, without repeats (letter case ignored).
    void ListBoxAllDragDrop(QListWidget* target);
    void ListBoxAvailableKeywordsDblClick();
    void ListBoxAllDblClick(QListWidget* list);
    void btAddClick();
    void btClearFiltersClick();
    // Adds the branches of the tree's selected entries to the branch list, without repeats.
    void AddSelectedBranches();

    QLineEdit* EditFilter = nullptr;
    QToolButton* ButtonClear = nullptr;
    QListWidget* ListBoxAvailableKeywords = nullptr;
    QListWidget* ListBoxContainAll = nullptr;
    QListWidget* ListBoxContainSome = nullptr;
    QListWidget* ListBoxContainNone = nullptr;
    QListWidget* ListBoxContainPart = nullptr;
    QLineEdit* EditPartKeyword = nullptr;
    QWidget* PanelBranches = nullptr; // the branch column, shown when there are branches to offer
    QTreeWidget* TreeBranches = nullptr;
    QListWidget* ListBoxContainBranches = nullptr;
    QPushButton* btAdd = nullptr;
    QCheckBox* cbUseCount = nullptr;
    QLabel* lbUseCount = nullptr; // the check box's caption
    QLabel* lbFrom = nullptr;
    QLabel* lbTo = nullptr;
    QSpinBox* seFrom = nullptr;
    QSpinBox* seTo = nullptr;
    QPushButton* btClearFilters = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;
    QStatusBar* StatusBar = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    // The dialog sees every key first: Enter confirms, Esc cancels (see KeyPreview).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void FillTree();
    void AddBranch(const QString& caption, const QStringList& keywords);
    void EditFilterChange();
    void cbUseCountClick();
    void seFromChange();
    void seToChange();
    bool KeyPreview(QObject* watched, int key);

    const TZpStringList& AvailableKeywordList;
    const TKeywordTree* KeywordTree;
    bool fShownOnce = false;
};
