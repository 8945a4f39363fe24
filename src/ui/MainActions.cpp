// The window's commands as actions, and the menus that offer them.
#include "catalogue/FileSet.h"
#include "ui/KeywordListBox.h"
#include "ui/MainWindow.h"
#include "ui/ThumbGrid.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>

namespace {
// A menu entry that stands for an action but is enabled on its own, so that a context menu can
// switch it off without switching off the command's shortcut and its other menus.
QAction* AddProxyEntry(QMenu* menu, QAction* action) {
    // Only the caption is copied, and only now: later text changes to the action do not reach the
    // entry, and neither its shortcut nor its enabled state is shared. Triggering the entry
    // triggers the action.
    QAction* entry = menu->addAction(action->text());
    QObject::connect(entry, &QAction::triggered, action, &QAction::trigger);
    return entry;
}
} // namespace

void TfmMain::BuildActions() {
    // The shortcut defaults to an empty key sequence, which means none is set.
    auto make = [this](QAction*& action, const char* name, const QString& caption,
                       const QKeySequence& shortcut = QKeySequence()) {
        // Every action is owned by the window.
        action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        if (!shortcut.isEmpty()) {
            action->setShortcut(shortcut);
            // Window-wide: from the grid, the lists and the filter box alike.
            action->setShortcutContext(Qt::WindowShortcut);
        }
        // Added to the window, an action's shortcut works even when the action sits only in a
        // context menu, as F3 does for aFilterBySelectedKeywords, which no menu bar menu shows.
        addAction(action);
    };
    // Captions carry their Alt+letter, unique within every menu that shows them.
    make(aOpenFolder, "aOpenFolder", QStringLiteral("&Open Folder..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    make(aRefresh, "aRefresh", QStringLiteral("&Refresh thumbs"), QKeySequence(Qt::Key_F5));
    make(aReadMissingKeywords, "aReadMissingKeywords", QStringLiteral("Read &missing keywords"));
    make(aExit, "aExit", QStringLiteral("E&xit"));
    make(aSelectAll, "aSelectAll", QStringLiteral("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A));
    make(aSelectNone, "aSelectNone", QStringLiteral("Select &None"),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    make(aInvertSelection, "aInvertSelection", QStringLiteral("&Invert Selection"),
         QKeySequence(Qt::CTRL | Qt::Key_I));
    make(aDeleteKeyWord, "aDeleteKeyWord", QStringLiteral("&Delete Keyword(s)..."));
    make(aDeleteAllKeyWords, "aDeleteAllKeyWords",
         QStringLiteral("Delete all &keywords from selected files"));
    make(aOptions, "aOptions", QStringLiteral("&Options..."));
    make(aAddNewKeyword, "aAddNewKeyword", QStringLiteral("Add &new keyword to list"));
    make(aCopyKeywords, "aCopyKeywords", QStringLiteral("&Copy Keywords"),
         QKeySequence(Qt::CTRL | Qt::Key_C));
    make(aPasteKeywords, "aPasteKeywords", QStringLiteral("&Paste Keywords"),
         QKeySequence(Qt::CTRL | Qt::Key_V));
    make(aSaveKeywordsToFile, "aSaveKeywordsToFile", QStringLiteral("&Save keywords to file"));
    make(aLoadKeywordsFromFile, "aLoadKeywordsFromFile", QStringLiteral("&Load keywords from file"));
    make(aAppendKeywordsFromFile, "aAppendKeywordsFromFile", QStringLiteral("Append keywords from fil&e"));
    make(aAppendKeywordsFromJpgFolder, "aAppendKeywordsFromJpgFolder",
         QStringLiteral("Append keywords from &JPG folder"));
    make(aFilterFiles, "aFilterFiles", QStringLiteral("&Filter Files..."));
    make(aFilterBySelected, "aFilterBySelected", QStringLiteral("Filter &Only Selected"));
    make(aClearFilter, "aClearFilter", QStringLiteral("C&lear Filter"));
    make(aRefreshFilter, "aRefreshFilter", QStringLiteral("&Refresh Filter"));
    make(aFilterBySelectedKeywords, "aFilterBySelectedKeywords", QStringLiteral("&Filter by this keyword"),
         QKeySequence(Qt::Key_F3));
    make(aRepeatLastAdd, "aRepeatLastAdd", QStringLiteral("Repeat the &last added keywords"),
         QKeySequence(Qt::Key_F4));
    make(aSelectKeywordsFromFile, "aSelectKeywordsFromFile",
         QStringLiteral("&Select keywords directly from image"), QKeySequence(Qt::Key_F2));
    make(aResetFontToDefault, "aResetFontToDefault", QStringLiteral("&Reset font to default"));
    make(aReplaceKeyword, "aReplaceKeyword", QStringLiteral("Replac&e Keyword..."),
         QKeySequence(Qt::CTRL | Qt::Key_R));
    make(aRefreshKeywordsFromImages, "aRefreshKeywordsFromImages",
         QStringLiteral("Refres&h keyword list from images"));
    make(aRemoveKeywordFromList, "aRemoveKeywordFromList", QStringLiteral("&Remove keyword from list"));
    make(aAbout, "aAbout", QStringLiteral("&About"));
    make(aStyle, "aStyle", QStringLiteral("&Styles..."));
    make(aViewStatistics, "aViewStatistics", QStringLiteral("View &Statistics"));
    make(aClearRecentList, "aClearRecentList", QStringLiteral("&Clear recent list"));
    make(aCopyFilePath, "aCopyFilePath", QStringLiteral("Copy file Pat&h"));
    make(aOpenInDefaultJPGEditor, "aOpenInDefaultJPGEditor", QStringLiteral("&Open in default JPG editor"));
    make(aShowFileInFolder, "aShowFileInFolder", QStringLiteral("Show File In &Folder"));
    make(aCascadeFilter, "aCascadeFilter", QStringLiteral("&Cascade Filter..."));
    make(aAddToSelectedPhotos, "aAddToSelectedPhotos", QStringLiteral("&Add to selected photos"));
    make(aUndo, "aUndo", QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    make(aRedo, "aRedo", QStringLiteral("&Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    // The Enter hint is only part of the caption; make was given no shortcut for this action.
    aAddToSelectedPhotos->setText(QStringLiteral("&Add to selected photos\t(Enter)"));

    // Gesture hints, shown right-aligned in menus like a shortcut.
    aOpenInDefaultJPGEditor->setText(QStringLiteral("&Open in default JPG editor\t(Alt+DblClick)"));
    aDeleteKeyWord->setText(QStringLiteral("&Delete Keyword(s)...\t(Del)"));

    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("MenuFile"));
    file->addAction(aOpenFolder);
    // The same list as the Select Folder button's drop-down, built as it opens.
    PopupMenuMRU->setTitle(QStringLiteral("Recent &Folders"));
    file->addMenu(PopupMenuMRU);
    file->addSeparator();
    file->addAction(aRefresh);
    file->addSeparator();
    file->addAction(aExit);
    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("MenuEdit"));
    edit->addAction(aUndo);
    edit->addAction(aRedo);
    edit->addSeparator();
    edit->addAction(aSelectAll);
    edit->addAction(aSelectNone);
    edit->addAction(aInvertSelection);
    edit->addSeparator();
    edit->addAction(aReplaceKeyword);
    edit->addSeparator();
    edit->addAction(aCopyKeywords);
    edit->addAction(aPasteKeywords);
    edit->addSeparator();
    edit->addAction(aDeleteKeyWord);
    edit->addAction(aDeleteAllKeyWords);
    edit->addSeparator();
    edit->addAction(aRepeatLastAdd);
    edit->addAction(aSelectKeywordsFromFile);
    QMenu* options = bar->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("MenuOptions"));
    options->addAction(aOptions);
    options->addAction(aStyle);
    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("MenuView"));
    // The buttons above the grid take no focus: their commands are here for the keyboard.
    view->addAction(aFilterFiles);
    view->addAction(aCascadeFilter);
    view->addAction(aRefreshFilter);
    view->addAction(aClearFilter);
    view->addAction(aFilterBySelected);
    view->addSeparator();
    // BuildSortActions is handed the View menu between these two separators.
    BuildSortActions(view);
    view->addSeparator();
    view->addAction(aReadMissingKeywords);
    view->addAction(aViewStatistics);
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("MenuHelp"));
    help->addAction(aAbout);

    // The grid's context menu; three entries are enabled by where it opens.
    QMenu* grid = new QMenu(DrawGrid);
    grid->setObjectName(QStringLiteral("PopupMenuGrid"));
    // The proxies are made after the captions above were set, so they copy the gesture hints too.
    AddProxyEntry(grid, aCopyKeywords);
    AddProxyEntry(grid, aPasteKeywords);
    grid->addSeparator();
    AddProxyEntry(grid, aSelectKeywordsFromFile);
    grid->addSeparator();
    // Kept on the grid so it can enable or disable these entries; being proxies, that leaves the
    // Del key's DeleteKeyPressed path and the Edit menu entry working.
    DrawGrid->MenuDeleteKeyword = AddProxyEntry(grid, aDeleteKeyWord);
    grid->addSeparator();
    AddProxyEntry(grid, aCopyFilePath);
    DrawGrid->MenuOpenInEditor = AddProxyEntry(grid, aOpenInDefaultJPGEditor);
    DrawGrid->MenuShowInFolder = AddProxyEntry(grid, aShowFileInFolder);
    // The menu is parented to the grid, which owns it.
    DrawGrid->PopupMenuGrid = grid;

    // This menu holds the actions themselves, not proxies, so the enabled state set below belongs
    // to the action wherever else it shows.
    PopupMenuKeywords = new QMenu(ListBoxKeywords);
    PopupMenuKeywords->setObjectName(QStringLiteral("PopupMenuKeywords"));
    PopupMenuKeywords->addAction(aAddToSelectedPhotos);
    PopupMenuKeywords->addSeparator();
    PopupMenuKeywords->addAction(aAddNewKeyword);
    PopupMenuKeywords->addAction(aRemoveKeywordFromList);
    PopupMenuKeywords->addSeparator();
    PopupMenuKeywords->addAction(aCopyKeywords);
    PopupMenuKeywords->addAction(aPasteKeywords);
    PopupMenuKeywords->addSeparator();
    PopupMenuKeywords->addAction(aSaveKeywordsToFile);
    PopupMenuKeywords->addAction(aLoadKeywordsFromFile);
    PopupMenuKeywords->addAction(aAppendKeywordsFromFile);
    PopupMenuKeywords->addAction(aAppendKeywordsFromJpgFolder);
    PopupMenuKeywords->addSeparator();
    PopupMenuKeywords->addAction(aFilterBySelectedKeywords);
    PopupMenuKeywords->addAction(aRefreshKeywordsFromImages);
    // CustomContextMenu sends right clicks to the handlers below instead of Qt's default handling.
    ListBoxKeywords->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListBoxKeywords, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Offered only when there is something to add and somewhere to add it.
        aAddToSelectedPhotos->setEnabled(ListBoxKeywords->selectionModel()->hasSelection() &&
                                         FileSet().SelectedCount() > 0);
        // For a scroll area the requested position is in viewport coordinates, hence the mapping
        // from the viewport; exec blocks until the menu closes.
        PopupMenuKeywords->exec(ListBoxKeywords->viewport()->mapToGlobal(pos));
    });

    PopupMenuRecent = new QMenu(ListBoxRecent);
    PopupMenuRecent->setObjectName(QStringLiteral("PopupMenuRecent"));
    PopupMenuRecent->addAction(aClearRecentList);
    ListBoxRecent->setContextMenuPolicy(Qt::CustomContextMenu);
    // The recent list's menu offers only clearing the list and opens the same way.
    connect(ListBoxRecent, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenuRecent->exec(ListBoxRecent->viewport()->mapToGlobal(pos));
    });

    PopupMenuFont->addAction(aResetFontToDefault);

    // The buttons above the grid run their actions.
    connect(btFilterFiles, &QPushButton::clicked, aFilterFiles, &QAction::trigger);
    connect(btCascadeFilter, &QPushButton::clicked, aCascadeFilter, &QAction::trigger);
    connect(btRefreshFilter, &QPushButton::clicked, aRefreshFilter, &QAction::trigger);
    connect(btClearFilter, &QPushButton::clicked, aClearFilter, &QAction::trigger);
    connect(btFilterBySelected, &QPushButton::clicked, aFilterBySelected, &QAction::trigger);
    // Ctrl+O and the File menu entry go straight to btSelectFolderClick.
    connect(aOpenFolder, &QAction::triggered, this, &TfmMain::btSelectFolderClick);
}
