// The main window: the folder bar, the keyword panel, the filter buttons, the thumbnail grid and
// the status bar. It owns the file set, the vocabulary and the keyword filter for its whole life.
#pragma once

#include "catalogue/ZpStringList.h"

#include <QMainWindow>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSplitter;
class QToolButton;
class QWidget;
class TFileSet;
class TKeywordFilter;
class TFileInfo;
class TThumbGrid;

class TfmMain : public QMainWindow {
    Q_OBJECT
public:
    // arguments: the program's command-line arguments after the program name.
    explicit TfmMain(const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~TfmMain() override;

    void OpenFolder(const QString& folder, bool forceRecreateThumbs);
    void SetCurrentFolder(const QString& folder);
    void UpdateStatusBar();
    void FillKeywordListBox();

    TFileSet& FileSet() { return *fFileSet; }
    TKeywordFilter& KeywordFilter() { return *fKeywordFilter; }
    TZpStringList& GlobalKeywordList() { return fGlobalKeywordList; }
    const QString& CurrentFolderName() const { return fCurrentFolderName; }

    // Widgets, named as the program's parts are named.
    QToolButton* btSelectFolder = nullptr;
    QMenu* PopupMenuMRU = nullptr;
    QLineEdit* edFolder = nullptr;
    QCheckBox* cbIncludeSubfolders = nullptr;
    QSplitter* Splitter = nullptr;
    QWidget* PanelKeywords = nullptr;
    QLabel* lbFilter = nullptr;
    QLineEdit* edFilter = nullptr;
    QToolButton* btContainsClear = nullptr;
    QListWidget* ListBoxKeywords = nullptr;
    QSplitter* SplitterRecent = nullptr;
    QListWidget* ListBoxRecent = nullptr;
    QToolButton* btFont = nullptr;
    QMenu* PopupMenuFont = nullptr;
    QComboBox* cbColumnCount = nullptr;
    QCheckBox* cbRecent = nullptr;
    QPushButton* btFilterFiles = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* btRefreshFilter = nullptr;
    QPushButton* btClearFilter = nullptr;
    QPushButton* btFilterBySelected = nullptr;
    TThumbGrid* DrawGrid = nullptr;
    QLabel* StatusPanelKeywords = nullptr;
    QLabel* StatusPanelFiles = nullptr;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildLayout();
    void FormActivate();
    void btSelectFolderClick();
    void btSelectFolderDropDownClick();
    void cbIncludeSubfoldersClick();

    QStringList fArguments;
    QStringList ArrayMRU;
    QString fCurrentFolderName;
    bool FirstRun = true;
    std::unique_ptr<TFileSet> fFileSet;
    std::unique_ptr<TKeywordFilter> fKeywordFilter;
    TZpStringList CopyPasteKeywordList;
    TZpStringList fGlobalKeywordList;
    TZpStringList LastDragDropKeywordList;
    QFont ListBoxKeywordsDefaultFont;
};
