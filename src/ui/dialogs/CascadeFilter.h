// The Cascade Filter dialog: columns of keywords side by side. Picking a keyword in one column fills
// the next with the other keywords of the files that carry every keyword picked so far; the chain of
// picks becomes the keyword filter.
#pragma once

#include "catalogue/KeywordFilter.h"
#include "catalogue/ZpStringList.h"

#include <QDialog>

#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class TFileSet;
class TKeywordIndex;
class TKeywordTree;

// Shows the dialog modally with the chain of the filter's cascade picked again. On OK the filter
// is replaced by the chain (ContainAll, ContainBranches and ContainCascade) and true is returned;
// otherwise the filter is left as it was. The file set and the keyword tree are only read.
//
// With a keyword tree, a pick that is a branch of the tree (a keyword with children) stands for
// every keyword under it, and the next column offers its children that the files carry; a pick
// among those children narrows the branch to the child's.
bool ExecuteCascadeFilter(const TZpStringList& GlobalKeywordList, TKeywordFilter& KeywordFilter,
                          const TFileSet& FileSet, QWidget* parent = nullptr,
                          const TKeywordTree* KeywordTree = nullptr);

// One column of the dialog. The controls belong to the dialog.
class TCascade {
public:
    int CascadeIndex = -1;
    QListWidget* LB = nullptr;
    QLineEdit* Edit = nullptr;
    QWidget* CascadePanel = nullptr;
    QWidget* CascadePanelTop = nullptr;
    QLabel* LabelFilter = nullptr;
    QToolButton* ButtonClear = nullptr;
    // The keywords this column may offer, in collation order; LB shows them narrowed by Edit.
    QStringList AvailableKeywordList;
    // The tree nodes whose children the column offers; empty when it offers the files' keywords.
    std::vector<int> ParentNodes;

    void SetIndex(int aCascadeIndex);
};

class TfmCascadeFilter : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMinCascades = 2;
    static constexpr int kMaxCascades = 10;

    TfmCascadeFilter(const TZpStringList& AvailableKeywords, const TKeywordFilter& KeywordFilter,
                     const TFileSet& FileSet, QWidget* parent = nullptr,
                     const TKeywordTree* KeywordTree = nullptr);
    ~TfmCascadeFilter() override;

    int CascadeCount() const { return static_cast<int>(CascadeList.size()); }
    const TCascade& Cascade(int index) const { return *CascadeList.at(static_cast<std::size_t>(index)); }
    // Files that carry every keyword picked so far.
    int FileCount() const { return fFileCount; }
    // The picked keywords, left to right (at most one per column).
    QStringList PickedKeywords() const;
    // The filter the chain stands for: nothing but the picked keywords and branches, all required.
    void WriteResult(TKeywordFilter& KeywordFilter) const;

    void AddCascade();
    void RemoveCascade();
    // The pick of a keyword in column k (the selection is already made).
    void LBClick(int k);
    // Column i shows its keywords narrowed by text; the columns right of it are emptied.
    void FilterCascade(int i, const QString& text);

    QWidget* PanelTop = nullptr;
    QLabel* lbInfo = nullptr;
    QWidget* PanelMain = nullptr;
    QPushButton* btAddCascade = nullptr;
    QPushButton* btRemoveCascade = nullptr;
    QCheckBox* cbAutoFocus = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void FormShow();
    void ArrangeCascades();
    void UpdateCascadeButtons();
    void UpdateInfo();
    void RestoreCascades();
    // Fills column i's list from its keywords narrowed by its filter text; the selection is dropped.
    void ShowCascadeKeywords(int i);
    void ResetCascade(int i, bool clearText);
    void CountFiles();
    // What the picks stand for, left to right.
    struct TChain {
        QStringList Keywords;                 // picks that stand for themselves
        std::vector<TKeywordBranch> Branches; // picks that stand for a branch of the tree
        std::vector<QStringList> BranchKeywords() const;
        std::vector<int> LastNodes; // the tree nodes of the last pick when it is a branch
        QStringList InfoParts;
    };
    TChain Chain() const;
    // The children of the chain's last branch that carry a keyword of carried or of the chain.
    QStringList CarriedChildren(const TChain& chain, const QStringList& carried) const;
    const TKeywordIndex& Index();

    const TZpStringList& AvailableKeywordList;
    const TKeywordFilter& KeywordFilter;
    const TFileSet& FileSet;
    const TKeywordTree* KeywordTree;
    std::vector<std::unique_ptr<TCascade>> CascadeList;
    std::unique_ptr<TKeywordIndex> fIndex; // made when the dialog is shown
    int fFileCount = 0;
    // Set while the dialog itself changes lists and filter texts, whose signals must not act as picks.
    bool fUpdating = false;
    bool fShownOnce = false;
};
