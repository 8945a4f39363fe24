// The Statistics window: totals over every file of the folder, how many files carry each keyword,
// and how many files carry how many keywords. A double-click on a row turns it into the filter.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TFileSet;
class TKeywordFilter;

// Shows the window modally with the caption "Statistics " + folderText. Returns true when a
// double-click rewrote the filter; the caller then applies it.
bool ExecuteViewStatistics(const TFileSet& FileSet, const QString& folderText, TKeywordFilter& KeywordFilter,
                           QWidget* parent = nullptr);

class TfmViewStatistics : public QDialog {
    Q_OBJECT
public:
    // Counts and fills the tables at once.
    TfmViewStatistics(const TFileSet& FileSet, const QString& folderText, TKeywordFilter& KeywordFilter,
                      QWidget* parent = nullptr);

    // The whole content as comma-separated lines, each ended by CR LF.
    QString StatisticsText() const;
    void btCopyClick();
    // A double-click on a keyword row: only that keyword is required. On a files row: only files
    // with that many keywords pass.
    void LVDblClick();
    void LV2DblClick();

    bool FilterChanged = false;

    QLabel* lbTotals = nullptr;
    QTreeWidget* LVHead = nullptr;
    QLabel* lbDetails = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QTreeWidget* LV = nullptr;
    QTreeWidget* LV2 = nullptr;
    QPushButton* btCopy = nullptr;
    QPushButton* btOK = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildLayout();
    void FillStatistics();
    void SetColumnWidths();

    const TFileSet& FileSet;
    TKeywordFilter& KeywordFilter;
    bool fShownOnce = false;
};
