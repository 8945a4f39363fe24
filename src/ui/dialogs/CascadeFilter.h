// The Cascade Filter dialog: columns of keywords side by side. Picking a keyword in one column fills
// the next with the other keywords of the files that carry every keyword picked so far; the chain of
// picks becomes the keyword filter.
#pragma once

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
class TKeywordFilter;
class TKeywordIndex;

// Shows the dialog modally with the chain of the filter's cascade picked again. On OK the filter
// is replaced by the chain (ContainAll and ContainCascade) and true is returned; otherwise the
// filter is left as it was. The file set is only read.
bool ExecuteCascadeFilter(const TZpStringList& GlobalKeywordList, TKeywordFilter& KeywordFilter,
                          const TFileSet& FileSet, QWidget* parent = nullptr);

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

    void SetIndex(int aCascadeIndex);
};

class TfmCascadeFilter : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMinCascades = 2;
    static constexpr int kMaxCascades = 10;

    TfmCascadeFilter(const TZpStringList& AvailableKeywords, const TKeywordFilter& KeywordFilter,
                     const TFileSet& FileSet, QWidget* parent = nullptr);
    ~TfmCascadeFilter() override;

    int CascadeCount() const { return static_cast<int>(CascadeList.size()); }
    const TCascade& Cascade(int index) const { return *CascadeList.at(static_cast<std::size_t>(index)); }
    // Files that carry every keyword picked so far.
    int FileCount() const { return fFileCount; }
    // The picked keywords, left to right (at most one per column).
    QStringList PickedKeywords() const;
    // The filter the chain stands for: nothing but the picked keywords, all required.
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
    const TKeywordIndex& Index();

    const TZpStringList& AvailableKeywordList;
    const TKeywordFilter& KeywordFilter;
    const TFileSet& FileSet;
    std::vector<std::unique_ptr<TCascade>> CascadeList;
    std::unique_ptr<TKeywordIndex> fIndex; // made when the dialog is shown
    int fFileCount = 0;
    // Set while the dialog itself changes lists and filter texts, whose signals must not act as picks.
    bool fUpdating = false;
    bool fShownOnce = false;
};
