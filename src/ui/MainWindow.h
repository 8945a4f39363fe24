// The main window: the folder bar, the keyword panel, the filter buttons, the thumbnail grid and
// the status bar. It owns the file set, the vocabulary and the keyword filter for its whole life.
#pragma once

#include "catalogue/CatalogueTypes.h"
#include "catalogue/KeywordTree.h"
#include "catalogue/ZpStringList.h"

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>

#include <memory>
#include <thread>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QShortcut;
class QSplitter;
class QToolButton;
class QWidget;
class TFileSet;
class TFileSetService;
class TServiceJob;
struct TFolderUpdate;
class TKeywordFilter;
class TFileInfo;
class TThumbGrid;
class TKeywordListBox;
class TColumnListBox;
class QAbstractItemView;
class QListView;
class TKeywordTreeView;
class QTreeWidgetItem;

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
    // Adds a note to the status bar until the next folder is opened.
    void ShowNotice(const QString& summary, const QString& details);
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
    TColumnListBox* ListBoxRecent = nullptr;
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
    // Notes on the folder shown (photos left out for their names), with a link to their details;
    // hidden when there are none.
    QLabel* StatusPanelNotice = nullptr;
    // The work running in the background (a load, a write): what it does, how far, and a button that
    // stops it (Esc too). Hidden when nothing runs.
    QLabel* StatusPanelWork = nullptr;
    QProgressBar* ProgressWork = nullptr;
    QToolButton* btStopWork = nullptr;
    QShortcut* fStopShortcut = nullptr;

    // The commands: shared by the menus, the buttons and the shortcuts, which act window-wide.
    QAction* aOpenFolder = nullptr;
    QAction* aRefresh = nullptr;
    // Reads the keywords a cancelled load left unread, and nothing else; on only while there are such.
    QAction* aReadMissingKeywords = nullptr;
    QAction* aExit = nullptr;
    QAction* aSelectAll = nullptr;
    // Of the focused keyword list, else of the shown photos, as Select All.
    QAction* aSelectNone = nullptr;
    QAction* aInvertSelection = nullptr;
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

    // The grid's order: View > Sort by, and the same choice at the end of the folder row. Each shows the
    // order stored in the settings; a choice stores it and sorts at once.
    QMenu* MenuSortBy = nullptr;
    QAction* aSortByName = nullptr;
    QAction* aSortByDateTaken = nullptr;
    QAction* aSortByModified = nullptr;
    QAction* aSortBySize = nullptr;
    QAction* aSortAscending = nullptr;
    QAction* aSortDescending = nullptr;
    QLabel* lbSort = nullptr;
    QComboBox* cbSort = nullptr;
    QToolButton* btSortOrder = nullptr; // flips between ascending and descending
    // Sorts the photos in the order stored in the settings. The selection stays, the current photo stays
    // the current one (the grid scrolls to it when it is selected), and a Shift range keeps its anchor.
    // Called when the dates and file times a sort needs have arrived: at the end of a load, and after the
    // missing keywords are read.
    void ApplySort();
    // Stores the order and sorts.
    void SetSort(TSortKey key, TSortOrder order);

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

    // The keyword tree: the vocabulary's hierarchy, shown instead of the flat list while cbTree is on.
    TKeywordTreeView* TreeKeywords = nullptr;
    QCheckBox* cbTree = nullptr;
    QMenu* PopupMenuTree = nullptr;
    QAction* aImportKeywordTree = nullptr;
    QAction* aExportKeywordTree = nullptr;
    QAction* aRenameTreeKeyword = nullptr;
    QAction* aTreeKeywordNotWritten = nullptr;
    TKeywordTree& KeywordTree() { return fKeywordTree; }
    void FillKeywordTree();
    // Merges a Lightroom keyword list into the tree and the vocabulary; says why when it cannot.
    bool ImportKeywordTreeFile(const QString& fileName);
    // Writes the tree, and the vocabulary keywords not in it at its top level, as a Lightroom list.
    bool ExportKeywordTreeFile(const QString& fileName);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The window moved to another screen: thumbnails for its device pixels when it has more.
    void ScreenChanged();
    bool fScreenWatched = false;
    std::thread fHousekeeping; // the start-up's pruning of the cache
    void closeEvent(QCloseEvent* event) override;
    // Writes still queued or running when the window is closed: it closes once they have ended.
    bool fClosing = false;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void BuildActions();
    // The sort actions and the View > Sort by menu, and what the sort controls do.
    void BuildSortActions(QMenu* view);
    // The sort controls show the stored order.
    void ShowSortChoice();
    void ConnectKeywordPanel();
    void ConnectCommands();
    void ClearNotices();
    void ShowNoticeDetails();
    void RememberFirstSelected();
    void ScrollToFirstSelected();
    // Apply the filter, lay the grid out, repaint and count: after every change of the shown files.
    void ShowFilteredFiles();
    void ShowPreview(int position);
    void ColorSplitter();
    void ChangeKeywords(const QStringList& keywords, TKeywordOperation operation);
    // What the keywords of the tree among these bring when written (parents, synonyms, their path), as
    // the options ask; a name in several branches by the entry picked in the tree, when it is shown.
    TKeywordHierarchy TreeLinksOf(const QStringList& keywords) const;
    // Follows a job of the service: its records are repainted, its progress shown, its end handled.
    void WatchJob(TServiceJob* job);
    void UpdateWorkPanel();
    // Stops the work shown (the load's thumbnails first, then its keyword read).
    void StopWork();
    // What follows a load's keyword read, and its end.
    void LoadKeywordsDone();
    void LoadFinished();
    void RecordsChanged(const std::vector<TFileInfo*>& records);
    // The open folder changed on disk (photos came, went or were changed by another program): the grid
    // keeps the current photo and the selection, in the order and filter chosen.
    void FolderChanging();
    void FolderChanged(const TFolderUpdate& update);
    // The keywords of the photos that came or changed are read.
    void FolderChangeRead();
    // What a drop does once its receiving files are selected: add, remember for F4, score the recent list.
    void AddKeywordsToSelection(const TZpStringList& keywords);
    void SetKeywordColumns(int columns);
    void RemeasureListBox(QListView* list);
    // Undo and redo show the change they would act on, and are off when there is none.
    void UpdateUndoActions();
    void aUndoExecute();
    void aRedoExecute();
    void aCopyKeywordsExecute();
    void aPasteKeywordsExecute();
    void aDeleteKeyWordExecute();
    void aReplaceKeywordExecute();
    void aSelectAllExecute();
    void aSelectNoneExecute();
    void aInvertSelectionExecute();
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
    void ListBoxKeywordsStartDrag(QAbstractItemView* list);
    void FormActivate();
    void btSelectFolderClick();
    void btSelectFolderDropDownClick();
    void cbIncludeSubfoldersClick();

    void BuildKeywordTree();
    void PlaceKeywordsBarChecks();
    int TreeNodeOf(const QTreeWidgetItem* item) const;
    // The entry's node, made at the top level for a vocabulary keyword not in the tree yet.
    int TreeNodeMade(QTreeWidgetItem* item);
    TZpStringList SelectedTreeKeywords() const;
    // Dropped keywords go under target (nullptr: the top level); the tree's selected entries move there.
    void DropKeywordsInTree(QTreeWidgetItem* target, const QStringList& keywords);
    void TreeItemRenamed(QTreeWidgetItem* item);
    // The hierarchical entries photos hold (Lightroom, digiKam) give the tree their branches.
    void AddHierarchicalToTree(const std::vector<TFileInfo*>& records);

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
    // Lives for the whole session: a folder load adds the branches its photos hold.
    TKeywordTree fKeywordTree;
    QElapsedTimer fKeywordListFilled;    // when a load last drew the keyword list
    qint64 fKeywordListFillMs = 0;       // how long that took
    bool fKeywordListFillQueued = false; // drawn again in a turn of its own, soon
    // The keyword list gathers the keywords of a load as they are read. A change written meanwhile may have
    // taken keywords out of photos: then the list is gathered again from every photo at the read's end.
    bool fKeywordListMayHoldGone = false;
    // The photo OpenFolderAndSelect opened, selected once its folder is listed; empty for none.
    QString fSelectWhenListed;
    void SelectListedPhoto(const QString& wanted);
    QList<TServiceJob*> fJobs; // the jobs running, oldest first
    QFont ListBoxKeywordsDefaultFont;
    struct TNotice {
        QString Summary;
        QString Details;
    };
    QList<TNotice> fNotices;
    // The file to scroll back to after a filter change; compared by address only.
    const TFileInfo* FirstSelected = nullptr;
    // The user's place in the grid while the folder changes under it, by path: records may go.
    struct TGridPlace {
        QString Current;
        bool CurrentSelected = false;
        QString ShiftStart;
        QString LastSelected;
        int TopRow = 0;
    };
    TGridPlace fFolderChangePlace;
};
