/*
 * Shows a row of side-by-side keyword columns in which each pick narrows the files and fills the
 * next column with the keywords those files still carry, so a chain such as [Sea] + [Boat] is
 * built left to right. Chain() turns the current picks into plain keywords and keyword-tree
 * branches, and a TKeywordIndex built once from the file set counts and narrows with them. The
 * fUpdating flag, held through TFlagGuard, silences the list and edit handlers while code changes
 * a column itself. On OK, WriteResult stores the chain and the raw picks in the filter, and the
 * picks are replayed when the dialog opens again.
 */
#include "ui/dialogs/CascadeFilter.h"

#include "catalogue/FileSet.h"
#include "catalogue/KeywordFilter.h"
#include "catalogue/KeywordStatistics.h"
#include "catalogue/KeywordTree.h"
#include "settings/Settings.h"
#include "ui/dialogs/FilterFiles.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The fixed height of each column's strip, which holds the Filter label, the edit and the clear
// button.
constexpr int kCascadeTopHeight = 35;
// The floor for a column's width when PanelMain gives each column less than ten pixels.
constexpr int kMinColumnWidth = 10;

// Sets a flag for the life of the object and puts back the old value.
class TFlagGuard {
public:
    // Restores the value seen on entry, so a guard nested inside another leaves the flag set until
    // the outer guard ends.
    explicit TFlagGuard(bool& flag) : fFlag(flag), fOld(flag) { fFlag = true; }
    ~TFlagGuard() { fFlag = fOld; }
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
    bool& fFlag;
    bool fOld;
};

} // namespace

void TCascade::SetIndex(int aCascadeIndex) {
    CascadeIndex = aCascadeIndex;
    // The index rides on every control of the column, for code that meets only the control.
    for (QObject* control :
         std::initializer_list<QObject*>{LB, Edit, CascadePanel, CascadePanelTop, LabelFilter, ButtonClear})
        if (control)
            control->setProperty("CascadeIndex", aCascadeIndex);
}

bool ExecuteCascadeFilter(const TZpStringList& GlobalKeywordList, TKeywordFilter& KeywordFilter,
                          const TFileSet& FileSet, QWidget* parent, const TKeywordTree* KeywordTree) {
    // The dialog reads the filter's stored picks while it opens; the caller's filter changes only
    // after OK, through WriteResult, while the dialog still holds its selections.
    TfmCascadeFilter dialog(GlobalKeywordList, KeywordFilter, FileSet, parent, KeywordTree);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.WriteResult(KeywordFilter);
    return true;
}

TfmCascadeFilter::TfmCascadeFilter(const TZpStringList& AvailableKeywords,
                                   const TKeywordFilter& aKeywordFilter, const TFileSet& aFileSet,
                                   QWidget* parent, const TKeywordTree* aKeywordTree)
    : QDialog(parent), AvailableKeywordList(AvailableKeywords), KeywordFilter(aKeywordFilter),
      FileSet(aFileSet), KeywordTree(aKeywordTree) {
    setWindowTitle(QStringLiteral("Cascade Filter"));
    resize(937, 573);
    BuildLayout();
    // Each add or remove stores the new column count, and the next opening restores that many
    // columns.
    connect(btAddCascade, &QPushButton::clicked, this, [this] {
        AddCascade();
        Settings().SetCascadeCount(CascadeCount());
    });
    connect(btRemoveCascade, &QPushButton::clicked, this, [this] {
        RemoveCascade();
        Settings().SetCascadeCount(CascadeCount());
    });
    connect(cbAutoFocus, &QCheckBox::clicked, this,
            [](bool checked) { Settings().SetAutoFocusNextCascade(checked); });
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfmCascadeFilter::~TfmCascadeFilter() = default;

void TfmCascadeFilter::BuildLayout() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    PanelTop = new QWidget(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    auto* topLayout = new QHBoxLayout(PanelTop);
    lbInfo = new QLabel(PanelTop);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    lbInfo->setTextFormat(Qt::PlainText);
    lbInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    topLayout->addWidget(lbInfo, 1);
    outer->addWidget(PanelTop);

    // The columns are placed by ArrangeCascades, not by a layout: each gets the same share.
    PanelMain = new QWidget(this);
    PanelMain->setObjectName(QStringLiteral("PanelMain"));
    // PanelMain has no layout, so its resize events are caught here to re-place the columns.
    PanelMain->installEventFilter(this);
    outer->addWidget(PanelMain, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 6, 6, 6);
    btAddCascade = new QPushButton(QStringLiteral("&Add Cascade"), this);
    btAddCascade->setObjectName(QStringLiteral("btAddCascade"));
    btRemoveCascade = new QPushButton(QStringLiteral("&Remove Cascade"), this);
    btRemoveCascade->setObjectName(QStringLiteral("btRemoveCascade"));
    cbAutoFocus = new QCheckBox(QStringLiteral("Auto focus next cascade on click"), this);
    cbAutoFocus->setObjectName(QStringLiteral("cbAutoFocus"));
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    // Enter has no meaning here: no button is pressed by it.
    for (QPushButton* b : {btAddCascade, btRemoveCascade, btOK, btCancel})
        b->setAutoDefault(false);
    bottom->addWidget(btAddCascade);
    bottom->addWidget(btRemoveCascade);
    bottom->addSpacing(12);
    bottom->addWidget(cbAutoFocus);
    bottom->addStretch(1);
    bottom->addWidget(btOK);
    bottom->addWidget(btCancel);
    outer->addLayout(bottom);
    outer->addWidget(new QStatusBar(this));
}

void TfmCascadeFilter::showEvent(QShowEvent* event) {
    // Columns and picks are built on the first show only; showing the dialog again keeps what the
    // user left.
    if (!fShownOnce) {
        fShownOnce = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TfmCascadeFilter::FormShow() {
    cbAutoFocus->setChecked(Settings().AutoFocusNextCascade());

    lbInfo->clear();
    lbInfo->setFont(Settings().KeywordListFont());
    const int h = lbInfo->fontMetrics().height();
    // Margins of half a line and room for two lines: a 16-pixel line gives margins of 8 and a
    // height of 40.
    PanelTop->layout()->setContentsMargins(h / 2, h / 2, h / 2, 0);
    PanelTop->setFixedHeight(h / 2 + 2 * h);

    AddCascade();
    // The tree's groupings with children are offered too: they are not keywords, but they are branches.
    TZpStringList first = AvailableKeywordList;
    if (KeywordTree)
        for (int top : KeywordTree->TopLevel())
            for (int node : KeywordTree->Subtree(top))
                if (!KeywordTree->Node(node).Children.empty())
                    first.Add(KeywordTree->Node(node).Name);
    // Only the first column starts filled; each of the others stays empty until a pick to its left
    // fills it.
    CascadeList.front()->AvailableKeywordList = first.ToStringList();
    ShowCascadeKeywords(0);
    // Starts at 1 because one column already exists, so a stored count of 0 or 1 still leaves one
    // column; AddCascade ignores counts above its maximum.
    for (int i = 1; i < Settings().CascadeCount(); ++i)
        AddCascade();

    PlaceOnScreenShare(this);
    // The keyword index is made while the dialog opens, so that no pick waits for it.
    Index();
    // Replaying the picks needs both the columns and the index, hence this order.
    RestoreCascades();
    CascadeList.front()->Edit->setFocus(Qt::OtherFocusReason);
    UpdateInfo();
}

void TfmCascadeFilter::AddCascade() {
    if (CascadeCount() >= kMaxCascades)
        return;
    // n is the new column's position, which SetIndex records once the column is in the list.
    const int n = CascadeCount();
    auto cascade = std::make_unique<TCascade>();
    TCascade* c = cascade.get();

    c->CascadePanel = new QWidget(PanelMain);
    c->CascadePanel->setObjectName(QStringLiteral("Panel%1").arg(n));
    auto* column = new QVBoxLayout(c->CascadePanel);
    column->setContentsMargins(0, 0, 1, 0);
    column->setSpacing(0);
    c->CascadePanelTop = new QWidget(c->CascadePanel);
    c->CascadePanelTop->setObjectName(QStringLiteral("Panel%1Top").arg(n));
    c->CascadePanelTop->setFixedHeight(kCascadeTopHeight);
    auto* top = new QHBoxLayout(c->CascadePanelTop);
    top->setContentsMargins(8, 4, 4, 4);
    top->setSpacing(4);
    c->LabelFilter = new QLabel(QStringLiteral("Filter"), c->CascadePanelTop);
    c->LabelFilter->setObjectName(QStringLiteral("LabelFilter%1").arg(n));
    c->Edit = new QLineEdit(c->CascadePanelTop);
    c->Edit->setObjectName(QStringLiteral("EditFilter%1").arg(n));
    c->ButtonClear = new QToolButton(c->CascadePanelTop);
    c->ButtonClear->setObjectName(QStringLiteral("ButtonClear%1").arg(n));
    c->ButtonClear->setText(QStringLiteral("x"));
    c->ButtonClear->setAutoRaise(true);
    c->ButtonClear->setFixedSize(22, 24);
    top->addWidget(c->LabelFilter);
    top->addWidget(c->Edit, 1);
    top->addWidget(c->ButtonClear);
    column->addWidget(c->CascadePanelTop);
    c->LB = new QListWidget(c->CascadePanel);
    c->LB->setObjectName(QStringLiteral("LB%1").arg(n));
    c->LB->setSelectionMode(QAbstractItemView::SingleSelection);
    c->LB->setUniformItemSizes(true);
    c->LB->setFont(Settings().KeywordListFont());
    column->addWidget(c->LB, 1);

    connect(c->LB, &QListWidget::itemSelectionChanged, this, [this, c] {
        // Ignored when the selection became empty, as when the list is cleared, and while code is
        // updating.
        if (!fUpdating && !c->LB->selectedItems().isEmpty())
            LBClick(c->CascadeIndex);
    });
    connect(c->Edit, &QLineEdit::textChanged, this, [this, c](const QString& text) {
        if (!fUpdating)
            FilterCascade(c->CascadeIndex, text);
    });
    connect(c->ButtonClear, &QToolButton::clicked, this, [c] {
        // Clearing the text sends textChanged, so the column shows its full list again and the
        // columns after it reset.
        c->Edit->clear();
        c->Edit->setFocus(Qt::OtherFocusReason);
    });

    CascadeList.push_back(std::move(cascade));
    c->CascadePanel->show();
    ArrangeCascades();
    UpdateCascadeButtons();
    c->SetIndex(n);
}

void TfmCascadeFilter::RemoveCascade() {
    if (CascadeCount() <= kMinCascades)
        return;
    // Deleting the panel deletes its widgets, and with them the signal connections that point at
    // this column.
    delete CascadeList.back()->CascadePanel;
    CascadeList.pop_back();
    ArrangeCascades();
    UpdateCascadeButtons();
    // A pick in the removed column no longer belongs to the chain.
    CountFiles();
    UpdateInfo();
}

void TfmCascadeFilter::ArrangeCascades() {
    if (CascadeList.empty())
        return;
    // Equal integer shares: 900 pixels and 4 columns give 225 each, placed at 0, 225, 450 and 675;
    // any remainder stays empty at the right.
    const int w = PanelMain->width() / CascadeCount();
    for (int i = 0; i < CascadeCount(); ++i)
        CascadeList[static_cast<std::size_t>(i)]->CascadePanel->setGeometry(
            i * w, 0, std::max(w, kMinColumnWidth), PanelMain->height());
}

void TfmCascadeFilter::UpdateCascadeButtons() {
    btAddCascade->setEnabled(CascadeCount() < kMaxCascades);
    btRemoveCascade->setEnabled(CascadeCount() > kMinCascades);
}

bool TfmCascadeFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PanelMain && event->type() == QEvent::Resize)
        ArrangeCascades();
    return QDialog::eventFilter(watched, event);
}

const TKeywordIndex& TfmCascadeFilter::Index() {
    // Built once from the file set and reused for every later count and narrowing.
    if (!fIndex)
        fIndex = std::make_unique<TKeywordIndex>(FileSet);
    return *fIndex;
}

QStringList TfmCascadeFilter::PickedKeywords() const {
    // One name per column that has a pick, in column order; a column without a pick leaves no gap,
    // so positions in the list need not match the columns.
    QStringList picked;
    for (const auto& c : CascadeList) {
        const QList<QListWidgetItem*> selected = c->LB->selectedItems();
        if (!selected.isEmpty())
            picked << selected.first()->text();
    }
    return picked;
}

void TfmCascadeFilter::WriteResult(TKeywordFilter& aKeywordFilter) const {
    const TChain chain = Chain();
    // Everything else the filter held is cleared first; ContainCascade keeps the raw picks for the
    // next opening.
    aKeywordFilter.ClearFilter();
    aKeywordFilter.ContainAll.AddStrings(chain.Keywords);
    aKeywordFilter.ContainBranches = chain.Branches;
    aKeywordFilter.ContainCascade = PickedKeywords();
}

std::vector<QStringList> TfmCascadeFilter::TChain::BranchKeywords() const {
    std::vector<QStringList> lists;
    for (const TKeywordBranch& branch : Branches)
        lists.push_back(branch.Keywords.ToStringList());
    return lists;
}

// Walks the columns left to right. Example: picking the branch Animals gives Branches [Animals]
// and the info part "[Animals]". The next column then offers its children, and picking Dogs there
// replaces Animals with Dogs, as a branch if Dogs has children and as a plain keyword otherwise,
// and changes the info part to "[Animals] > [Dogs]".
TfmCascadeFilter::TChain TfmCascadeFilter::Chain() const {
    TChain chain;
    for (const auto& c : CascadeList) {
        const QList<QListWidgetItem*> selected = c->LB->selectedItems();
        if (selected.isEmpty())
            continue;
        const QString name = selected.first()->text();
        // A column that offers a branch's children refines that branch: the child replaces it.
        const bool refines = !c->ParentNodes.empty() && !chain.Branches.empty();
        // Without a keyword tree, nodes stays empty and every pick becomes a plain keyword.
        std::vector<int> nodes;
        if (KeywordTree && refines) {
            for (int parent : c->ParentNodes)
                if (const int child = KeywordTree->FindChild(parent, name); child >= 0)
                    nodes.push_back(child);
        } else if (KeywordTree) {
            nodes = KeywordTree->FindAll(name);
        }
        // The refined branch is dropped even when no child of that name is found; the name then
        // becomes a plain keyword.
        if (refines)
            chain.Branches.pop_back();
        const bool branch = std::any_of(nodes.begin(), nodes.end(),
                                        [this](int n) { return !KeywordTree->Node(n).Children.empty(); });
        if (branch) {
            // One place in the tree is named by its path; a name standing in several is named alone.
            chain.Branches.push_back({nodes.size() == 1 ? KeywordTree->PathText(nodes.front()) : name,
                                      KeywordTree->BranchKeywords(nodes)});
            // Kept so that the next column can offer these nodes' children; a plain keyword clears
            // it.
            chain.LastNodes = nodes;
        } else {
            chain.Keywords << name;
            chain.LastNodes.clear();
        }
        const QString part = QStringLiteral("[%1]").arg(name);
        if (refines && !chain.InfoParts.isEmpty())
            chain.InfoParts.last() += QStringLiteral(" > ") + part;
        else
            chain.InfoParts << part;
    }
    return chain;
}

void TfmCascadeFilter::ShowCascadeKeywords(int i) {
    // Held so that clearing and refilling the list does not reach LBClick.
    const TFlagGuard guard(fUpdating);
    TCascade& c = *CascadeList.at(static_cast<std::size_t>(i));
    const QString text = c.Edit->text();
    QStringList shown;
    // An empty filter shows every offered keyword; any other text keeps the keywords that contain
    // it, case-insensitively.
    if (text.isEmpty()) {
        shown = c.AvailableKeywordList;
    } else {
        for (const QString& keyword : std::as_const(c.AvailableKeywordList))
            if (keyword.contains(text, Qt::CaseInsensitive))
                shown << keyword;
    }
    // Rebuilding the list drops its selection, so this column's pick is lost.
    c.LB->setUpdatesEnabled(false);
    c.LB->clear();
    c.LB->addItems(shown);
    c.LB->setUpdatesEnabled(true);
}

void TfmCascadeFilter::ResetCascade(int i, bool clearText) {
    // Clearing the text under the guard keeps FilterCascade from running for the reset column.
    const TFlagGuard guard(fUpdating);
    TCascade& c = *CascadeList.at(static_cast<std::size_t>(i));
    c.LB->clear();
    c.AvailableKeywordList.clear();
    c.ParentNodes.clear();
    if (clearText)
        c.Edit->clear();
}

void TfmCascadeFilter::LBClick(int k) {
    const bool autoFocus = cbAutoFocus->isChecked();
    // Every column after the clicked one is emptied; their filter text is cleared only when auto
    // focus is on.
    for (int j = k + 1; j < CascadeCount(); ++j)
        ResetCascade(j, autoFocus);

    const TChain chain = Chain();
    const TKeywordIndex::TNarrowing next = Index().Narrow(chain.Keywords, chain.BranchKeywords());
    fFileCount = next.FileCount;
    // The next column is filled only when more than one file still matches and a column follows;
    // with one file or none, the columns to the right stay empty.
    if (fFileCount > 1 && k + 1 < CascadeCount()) {
        TCascade& c = *CascadeList[static_cast<std::size_t>(k) + 1];
        // After a plain keyword, the next column offers what the matching files carry; after a
        // branch, it offers only the branch's children that those files carry.
        if (chain.LastNodes.empty()) {
            c.AvailableKeywordList = next.Keywords;
        } else {
            c.ParentNodes = chain.LastNodes;
            c.AvailableKeywordList = CarriedChildren(chain, next.Keywords);
        }
        if (autoFocus) {
            {
                // The old filter text is cleared without triggering FilterCascade; then the column
                // is shown in full and focused.
                const TFlagGuard guard(fUpdating);
                c.Edit->clear();
            }
            ShowCascadeKeywords(k + 1);
            c.Edit->setFocus(Qt::OtherFocusReason);
        } else {
            ShowCascadeKeywords(k + 1);
        }
    }
    UpdateInfo();
}

void TfmCascadeFilter::FilterCascade(int i, const QString& text) {
    {
        // The edit is written only when the text differs, and silently, so the filtering below
        // runs once per change.
        const TFlagGuard guard(fUpdating);
        TCascade& c = *CascadeList.at(static_cast<std::size_t>(i));
        if (c.Edit->text() != text)
            c.Edit->setText(text);
    }
    ShowCascadeKeywords(i);
    // Refiltering rebuilt this column and lost its pick, so every later column resets and the
    // count covers only the picks to its left.
    for (int j = i + 1; j < CascadeCount(); ++j)
        ResetCascade(j, true);
    CountFiles();
    UpdateInfo();
}

void TfmCascadeFilter::CountFiles() {
    const TChain chain = Chain();
    // No picks give 0; plain keywords alone go through CountFilesWithAll; any branch needs the
    // full Narrow.
    fFileCount = chain.Branches.empty()
                     ? (chain.Keywords.isEmpty() ? 0 : Index().CountFilesWithAll(chain.Keywords))
                     : Index().Narrow(chain.Keywords, chain.BranchKeywords()).FileCount;
}

QStringList TfmCascadeFilter::CarriedChildren(const TChain& chain, const QStringList& carried) const {
    // The keywords the matching files carry: the other ones and those picked alone.
    TZpStringList present(carried);
    present.AddStrings(chain.Keywords);
    TZpStringList children;
    // A child is offered when any keyword that KeywordTree->BranchKeywords gives for that child is
    // among the present keywords; the inner loop stops at the first such keyword.
    for (int parent : chain.LastNodes)
        for (int child : KeywordTree->Children(parent)) {
            for (const QString& keyword : KeywordTree->BranchKeywords(std::vector<int>{child}))
                if (present.ContainsString(keyword)) {
                    children.Add(KeywordTree->Node(child).Name);
                    break;
                }
        }
    return children.ToStringList();
}

void TfmCascadeFilter::UpdateInfo() {
    const QStringList parts = Chain().InfoParts;
    if (parts.isEmpty()) {
        // With no picks, the line shows empty brackets and no count.
        lbInfo->setText(QStringLiteral("Keywords: [  ]"));
        return;
    }
    // The singular is used only for exactly one: "[Sea] + [Boat] = ( 1 file )", but "( 0 files )".
    const QString count = fFileCount == 1 ? QStringLiteral(" = ( %1 file )").arg(fFileCount)
                                          : QStringLiteral(" = ( %1 files )").arg(fFileCount);
    lbInfo->setText(QStringLiteral("Keywords: ") + parts.join(QStringLiteral(" + ")) + count);
}

void TfmCascadeFilter::RestoreCascades() {
    // The picks saved by WriteResult are replayed column by column.
    const QStringList& chain = KeywordFilter.ContainCascade;
    for (int i = 0; i < chain.size() && i < CascadeCount(); ++i) {
        QListWidget* lb = CascadeList[static_cast<std::size_t>(i)]->LB;
        int row = -1;
        // Finds the first row whose text matches the saved name by ZpSameText.
        for (int r = 0; r < lb->count() && row < 0; ++r)
            if (ZpSameText(lb->item(r)->text(), chain[i]))
                row = r;
        if (row < 0)
            break;
        {
            const TFlagGuard guard(fUpdating);
            // The row is selected silently, and LBClick is then called directly, so the next
            // column is filled before its own saved pick is looked up.
            lb->setCurrentRow(row);
        }
        LBClick(i);
    }
}
