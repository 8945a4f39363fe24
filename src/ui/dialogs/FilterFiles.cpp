/*
 * Builds and runs the Filter Files dialog. Keywords from the available list, narrowed by a filter
 * text, are dragged or double-clicked into the contains-all, contains-any and exclude lists. Part
 * words are typed into their own list, a keyword-count range can be switched on, and, when a
 * keyword tree is given, its branches are chosen into a branch list. Fill loads a filter into the
 * controls and WriteBack writes the controls back into it; ExecuteFilterFiles calls WriteBack only
 * on OK. One event filter on the dialog and every child handles Escape, Enter and clicks on the
 * count caption.
 */
#include "ui/dialogs/FilterFiles.h"

#include "catalogue/KeywordFilter.h"
#include "catalogue/KeywordTree.h"
#include "settings/Settings.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// The upper bound of both count spin boxes.
constexpr int kMaxCount = 10000000;
constexpr int kNodeRole = Qt::UserRole;     // on a tree entry: its node
// Both roles are Qt::UserRole without clashing: one is stored only on tree entries, the other only
// on entries of the branch list.
constexpr int kKeywordsRole = Qt::UserRole; // on a chosen branch: its keywords

// A criteria list that takes keywords dragged from the available list. The keywords are taken from
// the available list's selection rather than from the drag data, so nothing from outside the
// dialog can be dropped.
class TKeywordDropList : public QListWidget {
public:
    // Both callbacks are called without a check, so they must be set before any drag reaches the
    // list; the dialog's constructor sets them for all four drop lists.
    std::function<bool(const QObject* source)> Accepts;
    std::function<void()> Dropped;

    explicit TKeywordDropList(QWidget* parent) : QListWidget(parent) {
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DropOnly);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { Answer(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { Answer(event); }
    // The base class's drop handling is not called, so nothing is inserted from the drag data;
    // Dropped reads the source's selection instead.
    void dropEvent(QDropEvent* event) override {
        if (!Accepts(event->source())) {
            event->ignore();
            return;
        }
        // A copy: the source list must keep its entries.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        Dropped();
    }

private:
    // Used for both enter and move, so the cursor shows no-drop over the list as long as the
    // source is refused.
    void Answer(QDropEvent* event) {
        if (Accepts(event->source())) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
    }
};

// Divides and rounds a tie to the even quotient. For example 5250/100 gives 52 with twice the
// remainder equal to 100, and 52 is even, so 52 stays; 6750/100 gives odd 67, which becomes 68;
// 6830/100 gives 68 with twice the remainder 60, below 100, so 68 stays. The callers pass
// non-negative numerators and a denominator of 100.
int RoundHalfEven(qint64 numerator, qint64 denominator) {
    qint64 q = numerator / denominator;
    const qint64 twice = 2 * (numerator % denominator);
    if (twice > denominator || (twice == denominator && q % 2 != 0))
        ++q;
    return static_cast<int>(q);
}

// Compares with ZpSameText; an empty list gives false.
bool IsTextInListBox(const QListWidget* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i)
        if (ZpSameText(list->item(i)->text(), text))
            return true;
    return false;
}

QStringList ListBoxItems(const QListWidget* list) {
    QStringList items;
    items.reserve(list->count());
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// A column of the dialog: a caption on top of the column's controls.
QVBoxLayout* AddColumn(QWidget* parent, QHBoxLayout* columns, const QString& caption,
                       QWidget** panelOut = nullptr) {
    // The column's panel and layout belong to parent; panelOut, when given, receives the panel so
    // the caller can hide the whole column.
    auto* panel = new QWidget(parent);
    // Ignoring the size hints gives the five columns exactly equal shares of the width.
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(3);
    auto* label = new QLabel(caption, panel);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    columns->addWidget(panel, 1);
    if (panelOut)
        *panelOut = panel;
    return layout;
}

} // namespace

// Places the window with a 5% margin from the screen's left and top and gives it 90% of the width
// and 70% of the height; on a 1920×1080 screen that is an offset of (96, 54) and a size of
// 1728×756. It falls back to the primary screen, and does nothing when there is no screen at all.
void PlaceOnScreenShare(QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect s = screen->geometry();
    window->move(s.left() + RoundHalfEven(qint64(s.width()) * 5, 100),
                 s.top() + RoundHalfEven(qint64(s.height()) * 5, 100));
    window->resize(RoundHalfEven(qint64(s.width()) * 90, 100), RoundHalfEven(qint64(s.height()) * 70, 100));
}

bool ExecuteFilterFiles(const TZpStringList& GlobalKeywordList, TKeywordFilter& KeywordFilter,
                        QWidget* parent, const TKeywordTree* KeywordTree) {
    TfmFilterFiles dialog(GlobalKeywordList, parent, KeywordTree);
    // Fill runs before exec so the dialog opens with the current filter; on any close but OK the
    // filter is left untouched.
    dialog.Fill(KeywordFilter);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.WriteBack(KeywordFilter);
    return true;
}

TfmFilterFiles::TfmFilterFiles(const TZpStringList& AvailableKeywords, QWidget* parent,
                               const TKeywordTree* aKeywordTree)
    : QDialog(parent), AvailableKeywordList(AvailableKeywords), KeywordTree(aKeywordTree) {
    setWindowTitle(QStringLiteral("Filter Files"));
    // This size holds only until the first show, when PlaceOnScreenShare replaces it.
    resize(819, 314);
    BuildLayout();

    connect(EditFilter, &QLineEdit::textChanged, this, &TfmFilterFiles::EditFilterChange);
    connect(ButtonClear, &QToolButton::clicked, this, [this] {
        EditFilter->clear();
        EditFilter->setFocus(Qt::OtherFocusReason);
    });
    connect(ListBoxAvailableKeywords, &QListWidget::itemDoubleClicked, this,
            &TfmFilterFiles::ListBoxAvailableKeywordsDblClick);
    // A double-click in any criteria list removes an entry, through ListBoxAllDblClick.
    for (QListWidget* list : {ListBoxContainAll, ListBoxContainSome, ListBoxContainNone, ListBoxContainPart,
                              ListBoxContainBranches})
        connect(list, &QListWidget::itemDoubleClicked, this, [this, list] { ListBoxAllDblClick(list); });
    connect(TreeBranches, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // A double click also opens or closes an entry with children; the branch is added all the same.
        TreeBranches->setCurrentItem(item);
        AddSelectedBranches();
    });
    {
        // The casts hold because BuildLayout creates these four lists as TKeywordDropList.
        auto* dropList = static_cast<TKeywordDropList*>(ListBoxContainBranches);
        // The branch list takes drags only from the tree; the keyword lists take drags only from
        // the available list, as ListBoxAllDragOver decides.
        dropList->Accepts = [this](const QObject* source) { return source == TreeBranches; };
        dropList->Dropped = [this] { AddSelectedBranches(); };
    }
    for (QListWidget* list : {ListBoxContainAll, ListBoxContainSome, ListBoxContainNone}) {
        auto* dropList = static_cast<TKeywordDropList*>(list);
        dropList->Accepts = [this, list](const QObject* source) { return ListBoxAllDragOver(list, source); };
        dropList->Dropped = [this, list] { ListBoxAllDragDrop(list); };
    }
    connect(btAdd, &QPushButton::clicked, this, &TfmFilterFiles::btAddClick);
    connect(cbUseCount, &QCheckBox::toggled, this, &TfmFilterFiles::cbUseCountClick);
    connect(seFrom, &QSpinBox::valueChanged, this, &TfmFilterFiles::seFromChange);
    connect(seTo, &QSpinBox::valueChanged, this, &TfmFilterFiles::seToChange);
    connect(btClearFilters, &QPushButton::clicked, this, &TfmFilterFiles::btClearFiltersClick);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    // findChildren is recursive, so the list viewports are covered too; only widgets that exist at
    // this point get the filter, which is why it comes after BuildLayout.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void TfmFilterFiles::BuildLayout() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* body = new QWidget(this);
    auto* columns = new QHBoxLayout(body);
    columns->setContentsMargins(2, 2, 2, 2);
    columns->setSpacing(0);

    // 1: the available keywords with their filter text.
    QVBoxLayout* column = AddColumn(body, columns, QStringLiteral("Available keywords"));
    auto* filterBar = new QHBoxLayout;
    EditFilter = new QLineEdit(body);
    EditFilter->setObjectName(QStringLiteral("EditFilter"));
    ButtonClear = new QToolButton(body);
    ButtonClear->setObjectName(QStringLiteral("ButtonClear"));
    ButtonClear->setText(QStringLiteral("x"));
    ButtonClear->setAutoRaise(true);
    filterBar->addWidget(EditFilter, 1);
    filterBar->addWidget(ButtonClear);
    column->addLayout(filterBar);
    ListBoxAvailableKeywords = new QListWidget(body);
    ListBoxAvailableKeywords->setObjectName(QStringLiteral("ListBoxAvailableKeywords"));
    // Several keywords can be selected and dragged at once; the drop copies every selected one.
    ListBoxAvailableKeywords->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBoxAvailableKeywords->setDragEnabled(true);
    ListBoxAvailableKeywords->setDragDropMode(QAbstractItemView::DragOnly);
    ListBoxAvailableKeywords->setDefaultDropAction(Qt::CopyAction);
    ListBoxAvailableKeywords->setUniformItemSizes(true);
    column->addWidget(ListBoxAvailableKeywords, 1);

    // 2 to 4: the criteria lists that take drops.
    auto addDropColumn = [&](const QString& caption, const QString& name) {
        QVBoxLayout* c = AddColumn(body, columns, caption);
        auto* list = new TKeywordDropList(body);
        list->setObjectName(name);
        c->addWidget(list, 1);
        return list;
    };
    ListBoxContainAll =
        addDropColumn(QStringLiteral("Contains all of the keywords"), QStringLiteral("ListBoxContainAll"));
    ListBoxContainSome =
        addDropColumn(QStringLiteral("Contains any of the keywords"), QStringLiteral("ListBoxContainSome"));
    ListBoxContainNone =
        addDropColumn(QStringLiteral("Exclude the keywords"), QStringLiteral("ListBoxContainNone"));

    // 5: part words and the keyword-count range.
    column = AddColumn(body, columns, QStringLiteral("Contains part of keyword"));
    auto* partBar = new QHBoxLayout;
    EditPartKeyword = new QLineEdit(body);
    EditPartKeyword->setObjectName(QStringLiteral("EditPartKeyword"));
    btAdd = new QPushButton(QStringLiteral("&Add"), body);
    btAdd->setObjectName(QStringLiteral("btAdd"));
    btAdd->setAutoDefault(false);
    partBar->addWidget(EditPartKeyword, 1);
    partBar->addWidget(btAdd);
    column->addLayout(partBar);
    ListBoxContainPart = new QListWidget(body);
    ListBoxContainPart->setObjectName(QStringLiteral("ListBoxContainPart"));
    column->addWidget(ListBoxContainPart, 1);
    // A check box cannot wrap its caption, and the column may be narrow: the caption is a label
    // beside the box that wraps and toggles the box when clicked.
    auto* useCountRow = new QHBoxLayout;
    cbUseCount = new QCheckBox(body);
    cbUseCount->setObjectName(QStringLiteral("cbUseCount"));
    cbUseCount->setAccessibleName(QStringLiteral("Use filter by keywords count"));
    lbUseCount = new QLabel(QStringLiteral("Use filter by keywords count"), body);
    lbUseCount->setObjectName(QStringLiteral("lbUseCount"));
    lbUseCount->setWordWrap(true);
    lbUseCount->setBuddy(cbUseCount);
    useCountRow->addWidget(cbUseCount, 0, Qt::AlignTop);
    useCountRow->addWidget(lbUseCount, 1);
    column->addLayout(useCountRow);
    auto* range = new QGridLayout;
    lbFrom = new QLabel(QStringLiteral("From"), body);
    lbTo = new QLabel(QStringLiteral("To"), body);
    seFrom = new QSpinBox(body);
    seFrom->setObjectName(QStringLiteral("seFrom"));
    seTo = new QSpinBox(body);
    seTo->setObjectName(QStringLiteral("seTo"));
    for (QSpinBox* spin : {seFrom, seTo}) {
        spin->setRange(0, kMaxCount);
        // The coupling of the two boxes acts on whole numbers, not on every digit typed.
        spin->setKeyboardTracking(false);
    }
    range->addWidget(lbFrom, 0, 0);
    range->addWidget(lbTo, 0, 1);
    range->addWidget(seFrom, 1, 0);
    range->addWidget(seTo, 1, 1);
    column->addLayout(range);

    // 6: branches of the keyword tree.
    column = AddColumn(body, columns, QStringLiteral("Contains a keyword under"), &PanelBranches);
    TreeBranches = new QTreeWidget(body);
    TreeBranches->setObjectName(QStringLiteral("TreeBranches"));
    TreeBranches->setHeaderHidden(true);
    TreeBranches->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TreeBranches->setDragEnabled(true);
    TreeBranches->setDragDropMode(QAbstractItemView::DragOnly);
    TreeBranches->setDefaultDropAction(Qt::CopyAction);
    TreeBranches->setExpandsOnDoubleClick(false);
    // The tree takes three fifths of the column's height and the chosen branches two fifths.
    column->addWidget(TreeBranches, 3);
    ListBoxContainBranches = new TKeywordDropList(body);
    ListBoxContainBranches->setObjectName(QStringLiteral("ListBoxContainBranches"));
    column->addWidget(ListBoxContainBranches, 2);
    outer->addWidget(body, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 6, 6, 6);
    btClearFilters = new QPushButton(QStringLiteral("C&lear filters"), this);
    btClearFilters->setObjectName(QStringLiteral("btClearFilters"));
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    // No button takes Enter as default; KeyPreview decides what Enter does.
    for (QPushButton* b : {btClearFilters, btOK, btCancel})
        b->setAutoDefault(false);
    bottom->addWidget(btClearFilters);
    bottom->addStretch(1);
    bottom->addWidget(btOK);
    bottom->addWidget(btCancel);
    outer->addLayout(bottom);

    StatusBar = new QStatusBar(this);
    StatusBar->addWidget(new QLabel(
        QStringLiteral("Drag and drop keywords to lists. Double click to remove from list."), StatusBar));
    outer->addWidget(StatusBar);
}

// Loads the available keywords unfiltered and each criteria list from the filter; branches go
// through AddBranch, which skips empty or repeated ones.
void TfmFilterFiles::Fill(const TKeywordFilter& KeywordFilter) {
    ListBoxAvailableKeywords->clear();
    ListBoxAvailableKeywords->addItems(AvailableKeywordList.ToStringList());
    const std::pair<QListWidget*, const TZpStringList*> lists[] = {
        {ListBoxContainAll, &KeywordFilter.ContainAll},
        {ListBoxContainSome, &KeywordFilter.ContainSome},
        {ListBoxContainNone, &KeywordFilter.ContainNone},
        {ListBoxContainPart, &KeywordFilter.ContainPart}};
    for (const auto& [list, field] : lists) {
        list->clear();
        list->addItems(field->ToStringList());
    }
    FillTree();
    ListBoxContainBranches->clear();
    for (const TKeywordBranch& branch : KeywordFilter.ContainBranches)
        AddBranch(branch.Caption, branch.Keywords.ToStringList());
    // Without tree entries and without branches in the filter, the branch column is hidden.
    PanelBranches->setVisible(TreeBranches->topLevelItemCount() > 0 || ListBoxContainBranches->count() > 0);
    cbUseCount->setChecked(KeywordFilter.UseCount);
    // setChecked emits toggled only when the state changes, so the call keeps the range controls'
    // visibility in step when it does not.
    cbUseCountClick();
    // A filter that never had a range holds -1 in both counts.
    if (KeywordFilter.CountFrom < 0 || KeywordFilter.CountTo < 0) {
        seFrom->setValue(0);
        seTo->setValue(0);
    } else {
        seFrom->setValue(KeywordFilter.CountFrom);
        seTo->setValue(KeywordFilter.CountTo);
    }
}

// Rebuilds the filter from the controls. The spin boxes still change here, through interpretText,
// because the method holds only pointers to them.
void TfmFilterFiles::WriteBack(TKeywordFilter& KeywordFilter) const {
    // A typed number that was not confirmed yet still counts.
    seFrom->interpretText();
    seTo->interpretText();
    const QStringList all = ListBoxItems(ListBoxContainAll);

    std::vector<TKeywordBranch> branches;
    for (int i = 0; i < ListBoxContainBranches->count(); ++i) {
        const QListWidgetItem* item = ListBoxContainBranches->item(i);
        branches.push_back({item->text(), TZpStringList(item->data(kKeywordsRole).toStringList())});
    }

    // The cascade chosen in the cascade dialog keeps its order while this list holds the same
    // keywords; checked both ways so that a list with a keyword more or less never keeps it. A
    // cascade through the tree's branches is kept while neither list was changed.
    const auto sameTexts = [](const QStringList& a, const QStringList& b) {
        return a.size() == b.size() &&
               std::all_of(a.begin(), a.end(), [&](const QString& k) { return IsTextInList(b, k); }) &&
               std::all_of(b.begin(), b.end(), [&](const QString& k) { return IsTextInList(a, k); });
    };
    QStringList cascade;
    const QStringList& previous = KeywordFilter.ContainCascade;
    // The cascade is decided before ClearFilter, because previous refers into the filter. For
    // example a previous cascade {A, B} with the list {B, A} keeps the order A, B. A previous
    // cascade {A, Animals} with ContainAll {A}, unchanged branches and the list still {A} is kept
    // too. Adding C to the list makes it differ from both, so the cascade becomes the list as it
    // stands.
    if (!previous.isEmpty() && branches == KeywordFilter.ContainBranches &&
        (sameTexts(previous, all) || ((!branches.empty() || previous.size() > all.size()) &&
                                      sameTexts(all, KeywordFilter.ContainAll.ToStringList()))))
        cascade = previous;

    // After ClearFilter each field is set anew from the controls.
    KeywordFilter.ClearFilter();
    KeywordFilter.ContainAll.AddStrings(all);
    KeywordFilter.ContainSome.AddStrings(ListBoxItems(ListBoxContainSome));
    KeywordFilter.ContainNone.AddStrings(ListBoxItems(ListBoxContainNone));
    KeywordFilter.ContainPart.AddStrings(ListBoxItems(ListBoxContainPart));
    KeywordFilter.UseCount = cbUseCount->isChecked();
    KeywordFilter.CountFrom = seFrom->value();
    KeywordFilter.CountTo = seTo->value();
    KeywordFilter.ContainBranches = std::move(branches);
    // Without a kept cascade the contains-all list, in its order on screen, becomes the cascade.
    KeywordFilter.ContainCascade = cascade.isEmpty() ? all : cascade;
}

// Walks the tree from its roots, children of node -1, depth first; each entry stores its node
// under kNodeRole for AddSelectedBranches.
void TfmFilterFiles::FillTree() {
    TreeBranches->clear();
    if (!KeywordTree)
        return;
    const std::function<void(int, QTreeWidgetItem*)> addChildren = [&](int parent, QTreeWidgetItem* under) {
        for (int node : KeywordTree->Children(parent)) {
            auto* item = under ? new QTreeWidgetItem(under) : new QTreeWidgetItem(TreeBranches);
            item->setText(0, KeywordTree->Node(node).Name);
            item->setData(0, kNodeRole, node);
            addChildren(node, item);
        }
    };
    addChildren(-1, nullptr);
}

void TfmFilterFiles::AddBranch(const QString& caption, const QStringList& keywords) {
    // Keywords with no keywords are not added; a caption already present, compared with
    // ZpSameText, is not added twice.
    if (keywords.isEmpty() || IsTextInListBox(ListBoxContainBranches, caption))
        return;
    auto* item = new QListWidgetItem(caption, ListBoxContainBranches);
    item->setData(kKeywordsRole, keywords);
    item->setToolTip(keywords.join(QStringLiteral(", ")));
}

void TfmFilterFiles::AddSelectedBranches() {
    if (!KeywordTree)
        return;
    // Without a selection the current entry is used, so Enter and a double-click always act on an
    // entry.
    QList<QTreeWidgetItem*> chosen = TreeBranches->selectedItems();
    if (chosen.isEmpty() && TreeBranches->currentItem())
        chosen << TreeBranches->currentItem();
    for (const QTreeWidgetItem* item : std::as_const(chosen)) {
        const int node = item->data(0, kNodeRole).toInt();
        // A grouping with nothing written under it would match no file: it is not added.
        AddBranch(KeywordTree->PathText(node),
                  KeywordTree->BranchKeywords(std::vector<int>{node}).ToStringList());
    }
}

void TfmFilterFiles::showEvent(QShowEvent* event) {
    // Placement, fonts and focus are set on the first show only, so a later show keeps the size
    // and position the user chose.
    if (!fShownOnce) {
        fShownOnce = true;
        PlaceOnScreenShare(this);
        for (QAbstractItemView* list : std::initializer_list<QAbstractItemView*>{
                 ListBoxAvailableKeywords, ListBoxContainAll, ListBoxContainSome, ListBoxContainNone,
                 ListBoxContainPart, TreeBranches, ListBoxContainBranches})
            list->setFont(Settings().KeywordListFont());
        EditFilter->setFocus(Qt::OtherFocusReason);
    }
    QDialog::showEvent(event);
}

// The filter matches anywhere in a keyword, case-insensitively; an empty text shows every keyword.
// Rebuilding the list drops its selection.
void TfmFilterFiles::EditFilterChange() {
    const QString text = EditFilter->text();
    QStringList shown;
    if (text.isEmpty()) {
        shown = AvailableKeywordList.ToStringList();
    } else {
        for (const QString& keyword : AvailableKeywordList)
            if (keyword.contains(text, Qt::CaseInsensitive))
                shown << keyword;
    }
    // Updates are off while the list is refilled, so it repaints once rather than for each
    // keyword.
    ListBoxAvailableKeywords->setUpdatesEnabled(false);
    ListBoxAvailableKeywords->clear();
    ListBoxAvailableKeywords->addItems(shown);
    ListBoxAvailableKeywords->setUpdatesEnabled(true);
}

bool TfmFilterFiles::ListBoxAllDragOver(const QListWidget* target, const QObject* source) const {
    // Only drags from the available list into the three keyword lists are accepted.
    return source == ListBoxAvailableKeywords &&
           (target == ListBoxContainAll || target == ListBoxContainSome || target == ListBoxContainNone);
}

// Copies the selected available keywords in their list order, skipping any the target already
// holds.
void TfmFilterFiles::ListBoxAllDragDrop(QListWidget* target) {
    for (int i = 0; i < ListBoxAvailableKeywords->count(); ++i) {
        const QListWidgetItem* item = ListBoxAvailableKeywords->item(i);
        if (item->isSelected() && !IsTextInListBox(target, item->text()))
            target->addItem(item->text());
    }
}

void TfmFilterFiles::ListBoxAvailableKeywordsDblClick() {
    ListBoxAllDragDrop(ListBoxContainAll);
}

void TfmFilterFiles::ListBoxAllDblClick(QListWidget* list) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    // These lists keep the default single selection, so the first selected entry is the one
    // double-clicked.
    if (!selected.isEmpty())
        delete list->takeItem(list->row(selected.first()));
}

void TfmFilterFiles::btAddClick() {
    // Surrounding spaces are dropped; a word already in the list is not added again.
    const QString word = EditPartKeyword->text().trimmed();
    // An empty part word would match no keyword and so hide every file: it is not added.
    if (!word.isEmpty() && !IsTextInListBox(ListBoxContainPart, word))
        ListBoxContainPart->addItem(word);
    // The edit is cleared and focused even when nothing was added, ready for the next word.
    EditPartKeyword->clear();
    EditPartKeyword->setFocus(Qt::OtherFocusReason);
}

void TfmFilterFiles::cbUseCountClick() {
    const bool on = cbUseCount->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{lbFrom, lbTo, seFrom, seTo})
        w->setVisible(on);
}

void TfmFilterFiles::seFromChange() {
    // Raising From above To raises To to match. The setValue sends seToChange, which finds the
    // values equal and stops, so the two handlers do not loop; From 5 with To 3 ends with both at
    // 5.
    if (seTo->value() < seFrom->value())
        seTo->setValue(seFrom->value());
}

void TfmFilterFiles::seToChange() {
    // Lowering To below From lowers From to match, with the same single bounce back through
    // seFromChange.
    if (seTo->value() < seFrom->value())
        seFrom->setValue(seTo->value());
}

void TfmFilterFiles::btClearFiltersClick() {
    // The available list and its filter text are left as they are; only the criteria are cleared.
    for (QListWidget* list : {ListBoxContainAll, ListBoxContainSome, ListBoxContainNone, ListBoxContainPart,
                              ListBoxContainBranches})
        list->clear();
    seFrom->setValue(0);
    seTo->setValue(0);
    cbUseCount->setChecked(false);
    // Called explicitly, since setChecked sends no toggled when the box was already off.
    cbUseCountClick();
}

bool TfmFilterFiles::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lbUseCount && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // click() toggles the box and sends toggled, so the range controls follow; the event is
        // consumed.
        cbUseCount->click();
        return true;
    }
    if (event->type() == QEvent::KeyPress && KeyPreview(watched, static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Escape cancels from any control. Enter adds the part word when its edit holds text, adds
// branches in the tree when it has a current entry, and presses a focused push button; anywhere
// else it accepts the dialog, an empty part-word edit included. Any other key returns false and
// reaches the widget.
bool TfmFilterFiles::KeyPreview(QObject* watched, int key) {
    if (key == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if (watched == EditPartKeyword && !EditPartKeyword->text().isEmpty()) {
        btAddClick();
        return true;
    }
    if (watched == TreeBranches && TreeBranches->currentItem()) {
        AddSelectedBranches();
        return true;
    }
    // A focused push button takes Enter as a press of itself, as Space does.
    if (auto* button = qobject_cast<QPushButton*>(watched)) {
        button->click();
        return true;
    }
    accept();
    return true;
}
