// The widgets of the main window and their places. Behaviour lives in the other TfmMain files.
#include "ui/KeywordListBox.h"
#include "ui/MainWindow.h"
#include "ui/ThumbGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The height of every bar MakeBar makes. btSortOrder takes its width from it: 31 - 4 = 27, which
// equals the bar's inner height after its 2-pixel top and bottom margins, so that button comes out
// square.
constexpr int kBarHeight = 31;

// Makes one fixed-height row and hands back its horizontal layout through the reference parameter
// for the caller to fill. The bar owns the layout and the parent owns the bar.
QWidget* MakeBar(QWidget* parent, QHBoxLayout*& layout) {
    auto* bar = new QWidget(parent);
    bar->setFixedHeight(kBarHeight);
    layout = new QHBoxLayout(bar);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(4);
    return bar;
}
} // namespace

// Makes and places the widgets only and connects nothing. Until it runs, every widget member it
// sets holds the nullptr it is declared with.
void TfmMain::BuildLayout() {
    auto* central = new QWidget(this);
    auto* mainLayout = new QVBoxLayout(central);
    // No margins or spacing, so the bars and the splitter sit edge to edge. Each bar keeps its own
    // 2-pixel margins from MakeBar.
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    // Top bar: Select Folder with its recent-folders drop-down, the folder box, Include subfolders.
    QHBoxLayout* topLayout = nullptr;
    QWidget* panelTop = MakeBar(central, topLayout);
    panelTop->setObjectName(QStringLiteral("PanelTop"));
    btSelectFolder = new QToolButton(panelTop);
    btSelectFolder->setObjectName(QStringLiteral("btSelectFolder"));
    btSelectFolder->setText(QStringLiteral("Select Folder"));
    // The button's face and its arrow act apart: the arrow opens PopupMenuMRU.
    btSelectFolder->setPopupMode(QToolButton::MenuButtonPopup);
    btSelectFolder->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btSelectFolder->setMinimumWidth(108);
    // A fixed width, with a height that fills the bar's 27-pixel inner height, as the other bar
    // buttons do.
    btSelectFolder->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    PopupMenuMRU = new QMenu(btSelectFolder);
    PopupMenuMRU->setObjectName(QStringLiteral("PopupMenuMRU"));
    btSelectFolder->setMenu(PopupMenuMRU);
    edFolder = new QLineEdit(panelTop);
    edFolder->setObjectName(QStringLiteral("edFolder"));
    edFolder->setPlaceholderText(QStringLiteral("Type a folder path and press Enter"));
    edFolder->setClearButtonEnabled(true);
    // Completion from the file system: folders only, as they are typed.
    auto* folderCompleter = new QCompleter(edFolder);
    auto* folderModel = new QFileSystemModel(folderCompleter);
    // Folders and drives only, so files never appear among the completions, and the dot entries
    // are dropped.
    folderModel->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
    // An empty root path starts the model at the top of the file system, so any absolute path
    // typed can be looked up.
    folderModel->setRootPath(QString());
    folderCompleter->setModel(folderModel);
    folderCompleter->setCompletionMode(QCompleter::PopupCompletion);
    // Matching respects case, so a prefix whose case differs from the folder on disk offers
    // nothing.
    folderCompleter->setCaseSensitivity(Qt::CaseSensitive);
    edFolder->setCompleter(folderCompleter);
    // The model reads a folder only once asked for it: ask for the folder being typed into, so that
    // its subfolders are there by the next key.
    connect(edFolder, &QLineEdit::textEdited, folderModel, [folderModel](const QString& text) {
        // For example, "/home/us" has its last slash at 5 and fetches "/home". "/ho" has it at 0
        // and fetches "/", because left(0) would be empty. Text without a slash fetches nothing.
        const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return;
        const QModelIndex folder = folderModel->index(slash == 0 ? QStringLiteral("/") : text.left(slash));
        // Once a folder has been read, canFetchMore is false, so further keys in the same folder
        // fetch nothing more.
        if (folder.isValid() && folderModel->canFetchMore(folder))
            folderModel->fetchMore(folder);
    });
    // The folder box's events also pass through TfmMain::eventFilter before the box gets them.
    edFolder->installEventFilter(this);
    // The ampersand makes Alt+U the check box's mnemonic.
    cbIncludeSubfolders = new QCheckBox(QStringLiteral("Include s&ubfolders"), panelTop);
    cbIncludeSubfolders->setObjectName(QStringLiteral("cbIncludeSubfolders"));
    // The grid's order at the end of the row, which has room to spare: a key and a button that flips
    // the order. The View menu offers the same.
    lbSort = new QLabel(QStringLiteral("&Sort by"), panelTop);
    lbSort->setObjectName(QStringLiteral("lbSort"));
    cbSort = new QComboBox(panelTop);
    cbSort->setObjectName(QStringLiteral("cbSort"));
    cbSort->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // With the buddy set, the label's Alt+S mnemonic moves focus to the combo box.
    lbSort->setBuddy(cbSort);
    btSortOrder = new QToolButton(panelTop);
    btSortOrder->setObjectName(QStringLiteral("btSortOrder"));
    // Clicking the button leaves keyboard focus where it was.
    btSortOrder->setFocusPolicy(Qt::NoFocus);
    // A button of its own, square: a bare arrow at the window's edge would pass for a scroll arrow.
    btSortOrder->setFixedWidth(kBarHeight - 4);
    btSortOrder->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    topLayout->addWidget(btSelectFolder);
    // Stretch 1 gives the folder box all the row's spare width, so the controls after it stay at
    // their own sizes.
    topLayout->addWidget(edFolder, 1);
    topLayout->addWidget(cbIncludeSubfolders);
    topLayout->addSpacing(8);
    topLayout->addWidget(lbSort);
    topLayout->addWidget(cbSort);
    topLayout->addWidget(btSortOrder);
    mainLayout->addWidget(panelTop);

    Splitter = new QSplitter(Qt::Horizontal, central);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setHandleWidth(5);
    // Dragging a handle cannot collapse either pane to nothing; each pane also keeps its 20-pixel
    // minimum width.
    Splitter->setChildrenCollapsible(false);
    mainLayout->addWidget(Splitter, 1);

    // Keyword panel.
    PanelKeywords = new QWidget(Splitter);
    PanelKeywords->setObjectName(QStringLiteral("PanelKeywords"));
    PanelKeywords->setMinimumWidth(20);
    auto* keywordsLayout = new QVBoxLayout(PanelKeywords);
    keywordsLayout->setContentsMargins(0, 0, 0, 0);
    keywordsLayout->setSpacing(0);

    QHBoxLayout* kwTopLayout = nullptr;
    QWidget* panelKeywordsTop = MakeBar(PanelKeywords, kwTopLayout);
    panelKeywordsTop->setObjectName(QStringLiteral("PanelKeywordsTop"));
    lbFilter = new QLabel(QStringLiteral("Filter &keywords"), panelKeywordsTop);
    lbFilter->setObjectName(QStringLiteral("lbFilter"));
    edFilter = new QLineEdit(panelKeywordsTop);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    btContainsClear = new QToolButton(panelKeywordsTop);
    btContainsClear->setObjectName(QStringLiteral("btContainsClear"));
    btContainsClear->setText(QStringLiteral("x"));
    // A fixed small square-ish button beside the filter box, matching the bar's inner height
    // closely.
    btContainsClear->setFixedSize(22, 24);
    // Alt+K, from the label's mnemonic, focuses the filter box.
    lbFilter->setBuddy(edFilter);
    kwTopLayout->addWidget(lbFilter);
    kwTopLayout->addWidget(edFilter, 1);
    kwTopLayout->addWidget(btContainsClear);
    keywordsLayout->addWidget(panelKeywordsTop);

    SplitterRecent = new QSplitter(Qt::Vertical, PanelKeywords);
    SplitterRecent->setObjectName(QStringLiteral("SplitterRecent"));
    SplitterRecent->setHandleWidth(5);
    SplitterRecent->setChildrenCollapsible(false);
    ListBoxKeywords = new TKeywordListBox(SplitterRecent);
    ListBoxKeywords->setObjectName(QStringLiteral("ListBoxKeywords"));
    ListBoxRecent = new TColumnListBox(SplitterRecent);
    // ListBoxRecent is set up by the same SetUpKeywordList as the other keyword lists before it is
    // named.
    SetUpKeywordList(ListBoxRecent);
    ListBoxRecent->setObjectName(QStringLiteral("ListBoxRecent"));
    // The recent list starts hidden.
    ListBoxRecent->setVisible(false);
    // When the panel's height changes, only the keyword list grows or shrinks and the recent list
    // keeps its height. 400 and 97 are only the starting split.
    SplitterRecent->setStretchFactor(0, 1);
    SplitterRecent->setStretchFactor(1, 0);
    SplitterRecent->setSizes({400, 97});
    keywordsLayout->addWidget(SplitterRecent, 1);

    QHBoxLayout* kwBottomLayout = nullptr;
    QWidget* panelKeywordsBottom = MakeBar(PanelKeywords, kwBottomLayout);
    panelKeywordsBottom->setObjectName(QStringLiteral("PanelKeywordsBottom"));
    btFont = new QToolButton(panelKeywordsBottom);
    btFont->setObjectName(QStringLiteral("btFont"));
    btFont->setText(QStringLiteral("Font"));
    btFont->setPopupMode(QToolButton::MenuButtonPopup);
    btFont->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    PopupMenuFont = new QMenu(btFont);
    PopupMenuFont->setObjectName(QStringLiteral("PopupMenuFont"));
    btFont->setMenu(PopupMenuFont);
    auto* lbColumns = new QLabel(QStringLiteral("Colu&mns:"), panelKeywordsBottom);
    cbColumnCount = new QComboBox(panelKeywordsBottom);
    cbColumnCount->setObjectName(QStringLiteral("cbColumnCount"));
    // The choices run from 1 to 20 columns. 24 visible items is more than 20, so the whole list
    // opens without scrolling.
    for (int i = 1; i <= 20; ++i)
        cbColumnCount->addItem(QString::number(i));
    cbColumnCount->setMaxVisibleItems(24);
    cbRecent = new QCheckBox(QStringLiteral("Re&cent"), panelKeywordsBottom);
    cbRecent->setObjectName(QStringLiteral("cbRecent"));
    lbColumns->setBuddy(cbColumnCount);
    kwBottomLayout->addWidget(btFont);
    kwBottomLayout->addWidget(lbColumns);
    kwBottomLayout->addWidget(cbColumnCount);
    kwBottomLayout->addWidget(cbRecent);
    kwBottomLayout->addStretch(1);
    keywordsLayout->addWidget(panelKeywordsBottom);

    // Grid panel: the filter buttons above the grid.
    auto* panelGrid = new QWidget(Splitter);
    panelGrid->setObjectName(QStringLiteral("PanelGrid"));
    panelGrid->setMinimumWidth(20);
    auto* gridLayout = new QVBoxLayout(panelGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    QHBoxLayout* gridTopLayout = nullptr;
    QWidget* panelGridTop = MakeBar(panelGrid, gridTopLayout);
    panelGridTop->setObjectName(QStringLiteral("PanelGridTop"));
    // Every filter button is made the same way: a fixed width, the bar's full height, and no
    // focus, so that clicking one leaves focus on the grid or a list.
    auto makeButton = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, panelGridTop);
        b->setObjectName(QString::fromLatin1(name));
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    btFilterFiles = makeButton("btFilterFiles", QStringLiteral("Filter"));
    btCascadeFilter = makeButton("btCascadeFilter", QStringLiteral("Cascade Filter"));
    btRefreshFilter = makeButton("btRefreshFilter", QStringLiteral("Refresh Filter"));
    btClearFilter = makeButton("btClearFilter", QStringLiteral("Clear Filter"));
    btFilterBySelected = makeButton("btFilterBySelected", QStringLiteral("Filter Only Selected"));
    // This button is kept at least 117 pixels wide so its longer text fits.
    btFilterBySelected->setMinimumWidth(117);
    gridTopLayout->addWidget(btFilterFiles);
    gridTopLayout->addWidget(btCascadeFilter);
    gridTopLayout->addWidget(btRefreshFilter);
    gridTopLayout->addWidget(btClearFilter);
    // The stretch pushes Filter Only Selected to the far right, away from the other four.
    gridTopLayout->addStretch(1);
    gridTopLayout->addWidget(btFilterBySelected);
    gridLayout->addWidget(panelGridTop);
    DrawGrid = new TThumbGrid(panelGrid);
    DrawGrid->setObjectName(QStringLiteral("DrawGrid"));
    gridLayout->addWidget(DrawGrid, 1);

    Splitter->addWidget(PanelKeywords);
    Splitter->addWidget(panelGrid);
    // On a resize the keyword panel keeps its width and the grid takes all the change. 244 and
    // 1000 only set the first proportion, which the splitter scales to the room it has.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({244, 1000});

    // The window takes ownership of central and everything built under it.
    setCentralWidget(central);

    // Status bar: the keywords listed, the files shown, the photos selected; at least 150 pixels each.
    StatusPanelKeywords = new QLabel(this);
    StatusPanelKeywords->setObjectName(QStringLiteral("StatusPanelKeywords"));
    // Each count keeps at least 150 pixels, so a changing number does not make the panels beside
    // it jump.
    StatusPanelKeywords->setMinimumWidth(150);
    StatusPanelFiles = new QLabel(this);
    StatusPanelFiles->setObjectName(QStringLiteral("StatusPanelFiles"));
    StatusPanelFiles->setMinimumWidth(150);
    // Its text may hold a link to a command.
    StatusPanelFiles->setTextFormat(Qt::RichText);
    StatusPanelFiles->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    StatusPanelSelected = new QLabel(this);
    StatusPanelSelected->setObjectName(QStringLiteral("StatusPanelSelected"));
    StatusPanelSelected->setMinimumWidth(150);
    statusBar()->addWidget(StatusPanelKeywords);
    statusBar()->addWidget(StatusPanelFiles);
    statusBar()->addWidget(StatusPanelSelected);
    StatusPanelNotice = new QLabel(this);
    StatusPanelNotice->setObjectName(QStringLiteral("StatusPanelNotice"));
    StatusPanelNotice->setTextFormat(Qt::RichText);
    // Unlike StatusPanelFiles, the notice's details link can also be reached from the keyboard.
    StatusPanelNotice->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    StatusPanelNotice->setVisible(false);
    // Stretch 1 lets the notice take the width left between the three counts and the permanent
    // widgets on the right.
    statusBar()->addWidget(StatusPanelNotice, 1);
    StatusPanelWork = new QLabel(this);
    StatusPanelWork->setObjectName(QStringLiteral("StatusPanelWork"));
    ProgressWork = new QProgressBar(this);
    ProgressWork->setObjectName(QStringLiteral("ProgressWork"));
    ProgressWork->setTextVisible(false);
    ProgressWork->setMaximumWidth(160);
    // The bar is capped at the label's height so that showing it does not make the status bar
    // taller.
    ProgressWork->setMaximumHeight(StatusPanelWork->sizeHint().height());
    btStopWork = new QToolButton(this);
    btStopWork->setObjectName(QStringLiteral("btStopWork"));
    btStopWork->setText(QStringLiteral("Stop"));
    btStopWork->setAutoRaise(true);
    // As permanent widgets these sit at the right end and stay visible while a temporary status
    // message covers the normal ones.
    statusBar()->addPermanentWidget(StatusPanelWork);
    statusBar()->addPermanentWidget(ProgressWork);
    statusBar()->addPermanentWidget(btStopWork);
    // All three start hidden. The casts give the initializer list a single element type, QWidget*.
    for (QWidget* w : {static_cast<QWidget*>(StatusPanelWork), static_cast<QWidget*>(ProgressWork),
                       static_cast<QWidget*>(btStopWork)})
        w->setVisible(false);
}
