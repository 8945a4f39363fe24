// The main window: the folder bar, the keyword panel, the filter buttons, the thumbnail grid and
// the status bar. It owns the file set, the vocabulary and the keyword filter for its whole life.
#pragma once

#include "catalogue/CatalogueTypes.h"
#include "catalogue/ZpStringList.h"

#include <QElapsedTimer>
#include <QMainWindow>

#include <memory>
#include <thread>

class QAction;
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
class TFileSetService;
class TKeywordFilter;
class TFileInfo;
class TThumbGrid;
class TKeywordListBox;

class TfmMain : public QMainWindow {
    Q_OBJECT
public:
    // arguments: the program's command-line arguments after the program name.
    explicit TfmMain(const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~TfmMain() override;

    void OpenFolder(const QString& folder, bool forceRecreateThumbs);
    // A folder opens as OpenFolder opens it; a photograph opens its folder with the photograph
    // selected and scrolled into view. Anything else changes nothing.
    void OpenFolderAndSelect(const QString& path);
    // A path typed into the folder box or given on the command line: a folder or a photo opens as
    // OpenFolderAndSelect opens it; anything else is refused with a message and changes nothing.
    // Returns whether it opened.
    bool OpenTypedPath(const QString& path);
    void SetCurrentFolder(const QString& folder);
    void UpdateStatusBar();
    void FillKeywordListBox();

    TFileSet& FileSet() { return *fFileSet; }
    TFileSetService& Service() { return *fService; }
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
    TKeywordListBox* ListBoxKeywords = nullptr;
    QSplitter* SplitterRecent = nullptr;
    TKeywordListBox* ListBoxRecent = nullptr;
    QMenu* PopupMenuKeywords = nullptr;
    QMenu* PopupMenuRecent = nullptr;
    QToolButton* btFont = nullptr;
    QMenu* PopupMenuFont = nullptr;
    QComboBox* cbColumnCount = nullptr;
    QCheckBox* cbRecent = nullptr;
    QPushButton* btFilterFiles = nullptr;
    QPushButton* btCascadeFilter = nullptr;
    QPushButton* btRefreshFilter = nullptr;
    QPushButton* btClearFilter = nullptr;
    QPushButton* btFilterBySelected = nullptr;
    TThumbGrid* DrawGrid = nullptr;
    QLabel* StatusPanelKeywords = nullptr;
    QLabel* StatusPanelFiles = nullptr;
    QLabel* StatusPanelSelected = nullptr;

    // The commands: shared by the menus, the buttons and the shortcuts, which act window-wide.
    QAction* aRefresh = nullptr;
    // Reads the keywords a cancelled load left unread, and nothing else; on only while there are such.
    QAction* aReadMissingKeywords = nullptr;
    QAction* aExit = nullptr;
    QAction* aSelectAll = nullptr;
    QAction* aDeleteKeyWord = nullptr;
    QAction* aDeleteAllKeyWords = nullptr;
    QAction* aOptions = nullptr;
    QAction* aAddNewKeyword = nullptr;
    QAction* aCopyKeywords = nullptr;
    QAction* aPasteKeywords = nullptr;
    QAction* aSaveKeywordsToFile = nullptr;
    QAction* aLoadKeywordsFromFile = nullptr;
    QAction* aAppendKeywordsFromFile = nullptr;
    QAction* aAppendKeywordsFromJpgFolder = nullptr;
    QAction* aFilterFiles = nullptr;
    QAction* aFilterBySelected = nullptr;
    QAction* aClearFilter = nullptr;
    QAction* aRefreshFilter = nullptr;
    QAction* aFilterBySelectedKeywords = nullptr;
    QAction* aRepeatLastAdd = nullptr;
    QAction* aSelectKeywordsFromFile = nullptr;
    QAction* aResetFontToDefault = nullptr;
    QAction* aReplaceKeyword = nullptr;
    QAction* aRefreshKeywordsFromImages = nullptr;
    QAction* aRemoveKeywordFromList = nullptr;
    QAction* aAbout = nullptr;
    QAction* aStyle = nullptr;
    QAction* aViewStatistics = nullptr;
    QAction* aClearRecentList = nullptr;
    QAction* aCopyFilePath = nullptr;
    QAction* aOpenInDefaultJPGEditor = nullptr;
    QAction* aShowFileInFolder = nullptr;
    QAction* aCascadeFilter = nullptr;
    QAction* aAddToSelectedPhotos = nullptr;
    // Undo and redo of keyword changes, named after the change they act on.
    QAction* aUndo = nullptr;
    QAction* aRedo = nullptr;

    // The keywords of the last copy or paste, and of the last drop or paste into files.
    TZpStringList CopyPasteKeywordList;
    TZpStringList LastDragDropKeywordList;

    // The recent list: keyword and score, shown alphabetically.
    void AddToRecentList(const TZpStringList& dropped);
    // The keywords a drop onto the grid gives, by the drop rules.
    void DrawGridDragDrop(const TZpStringList& keywords, const QPoint& viewportPos);
    // Keywords chosen in a keyword list or the select-from-file popup by double click, Enter or
    // "Add to selected photos": they go to the selected photos as a drop onto the selection sends them.
    void AddChosenKeywordsToSelection(const TZpStringList& keywords);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The window moved to another screen: thumbnails for its device pixels when it has more.
    void ScreenChanged();
    bool fScreenWatched = false;
    std::thread fHousekeeping; // the start-up's pruning of the cache
    void closeEvent(QCloseEvent* event) override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void BuildActions();
    void ConnectKeywordPanel();
    void ConnectCommands();
    void RememberFirstSelected();
    void ScrollToFirstSelected();
    // Apply the filter, lay the grid out, repaint and count: after every change of the shown files.
    void ShowFilteredFiles();
    void ShowPreview(int position);
    void ColorSplitter();
    void ChangeKeywords(const QStringList& keywords, TKeywordOperation operation);
    // What a drop does once its receiving files are selected: add, remember for F4, score the recent list.
    void AddKeywordsToSelection(const TZpStringList& keywords);
    QStringList SelectedEntries(const QListWidget* list) const;
    void SetKeywordColumns(int columns);
    void RemeasureListBox(QListWidget* list);
    // Undo and redo show the change they would act on, and are off when there is none.
    void UpdateUndoActions();
    void aUndoExecute();
    void aRedoExecute();
    void aCopyKeywordsExecute();
    void aPasteKeywordsExecute();
    void aDeleteKeyWordExecute();
    void aReplaceKeywordExecute();
    void aSelectAllExecute();
    void aCopyFilePathExecute();
    void aShowFileInFolderExecute();
    void aAddNewKeywordExecute();
    void aRemoveKeywordFromListExecute();
    void aRefreshKeywordsFromImagesExecute();
    void aReadMissingKeywordsExecute();
    void aFilterBySelectedKeywordsExecute();
    void aSelectKeywordsFromFileExecute();
    // The select-from-file popup: shown or not, the entries a copy takes, select all.
    bool IsSelectFromFileVisible() const;
    QStringList SelectFromFileCopyEntries() const;
    void SelectAllInSelectFromFile();
    void ListBoxKeywordsStartDrag(TKeywordListBox* list);
    void FormActivate();
    void btSelectFolderClick();
    void btSelectFolderDropDownClick();
    void cbIncludeSubfoldersClick();

    QStringList fArguments;
    QStringList ArrayMRU;
    QString fCurrentFolderName;
    bool FirstRun = true;
    // A filter narrows the shown files: set by the filter commands, cleared by Clear Filter and a load.
    bool fFilterOn = false;
    std::unique_ptr<TFileSetService> fService;
    TFileSet* fFileSet; // the service's
    std::unique_ptr<TKeywordFilter> fKeywordFilter;
    TZpStringList fGlobalKeywordList;
    QElapsedTimer fKeywordListFilled; // when a load last drew the keyword list
    QFont ListBoxKeywordsDefaultFont;
    // The file to scroll back to after a filter change; compared by address only.
    const TFileInfo* FirstSelected = nullptr;
};
