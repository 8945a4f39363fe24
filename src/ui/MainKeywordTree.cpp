// The keyword panel's tree: the vocabulary's hierarchy shown beside the flat list, its edits, and the
// keyword lists in the Lightroom form.
#include "catalogue/FileSet.h"
#include "settings/Settings.h"
#include "ui/KeywordListBox.h"
#include "ui/KeywordTreeView.h"
#include "ui/MainWindow.h"
#include "util/ZpUserInterface.h"
#include "widgets/KeywordDragState.h"
#include "widgets/TextDragObject.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <functional>
#include <utility>

namespace {
// FillKeywordTree stores each entry's name under this role. TreeItemRenamed compares the edited
// text with it, puts it back when a rename is refused, and replaces it once the rename succeeds.
constexpr int kNameRole = Qt::UserRole + 2; // the name an entry showed before an edit

// Calls back whenever the watched widget is resized.
class TResizeWatcher : public QObject {
public:
    // The watcher is a child of the watched widget, so it is deleted along with that widget;
    // nothing else holds it.
    TResizeWatcher(QWidget* watched, std::function<void()> resized)
        : QObject(watched), fResized(std::move(resized)) {
        watched->installEventFilter(this);
    }

protected:
    // The callback runs for every resize, and the event then goes on to the base filter, so the
    // widget still handles it as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            fResized();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> fResized;
};

} // namespace

// If the bottom bar, either layout or cbRecent's place in the bar cannot be found, nothing is
// placed and no watcher is made.
void TfmMain::PlaceKeywordsBarChecks() {
    auto* bar = PanelKeywords->findChild<QWidget*>(QStringLiteral("PanelKeywordsBottom"));
    auto* barLayout = bar ? qobject_cast<QHBoxLayout*>(bar->layout()) : nullptr;
    auto* panelLayout = qobject_cast<QBoxLayout*>(PanelKeywords->layout());
    if (!barLayout || !panelLayout || barLayout->indexOf(cbRecent) < 0)
        return;
    // cbTree goes right after cbRecent, so the two check boxes stay side by side in the bar.
    barLayout->insertWidget(barLayout->indexOf(cbRecent) + 1, cbTree);

    // A narrow panel has no room for the whole bar: rather than squeezing every caption, the two check
    // boxes then move to a row of their own under it.
    auto* row = new QWidget(PanelKeywords);
    row->setObjectName(QStringLiteral("PanelKeywordsBottomChecks"));
    // The overflow row is as tall as the bar's minimum height, so moving the boxes between the two
    // does not change the row height they get.
    row->setFixedHeight(bar->minimumHeight());
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(barLayout->contentsMargins());
    rowLayout->setSpacing(barLayout->spacing());
    rowLayout->addStretch(1);
    row->hide();
    // The overflow row sits directly below the bar in the panel's layout. It starts hidden until
    // arrange finds the panel too narrow.
    panelLayout->insertWidget(panelLayout->indexOf(bar) + 1, row);

    // Width needed: the margins plus each visible child's hint, with one spacing per gap. The
    // start value subtracts one spacing because n widgets have n-1 gaps. For example, margins 4+4,
    // spacing 6 and widgets of 80 and 60 give 8-6+86+66 = 154.
    const auto arrange = [this, bar, barLayout, row, rowLayout] {
        const QMargins m = barLayout->contentsMargins();
        int needed = m.left() + m.right() - barLayout->spacing();
        for (QWidget* w : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->isHidden())
                needed += w->sizeHint().width() + barLayout->spacing();
        // While the boxes are in the row, they are not children of the bar. Their widths and two
        // gaps are added as if they were back, so the test asks whether they would fit.
        if (cbTree->parentWidget() == row)
            needed += cbRecent->sizeHint().width() + cbTree->sizeHint().width() + 2 * barLayout->spacing();
        const bool wide = PanelKeywords->width() >= needed;
        // Nothing moves when the boxes are already where the width says: in the bar when wide, in
        // the row when narrow.
        if (wide == (cbTree->parentWidget() == bar))
            return;
        if (wide) {
            // On the way back, both boxes go right after cbColumnCount, cbRecent first.
            const int at = barLayout->indexOf(cbColumnCount) + 1;
            barLayout->insertWidget(at, cbRecent);
            barLayout->insertWidget(at + 1, cbTree);
            row->hide();
        } else {
            rowLayout->insertWidget(0, cbRecent);
            rowLayout->insertWidget(1, cbTree);
            cbRecent->show();
            cbTree->show();
            row->show();
        }
    };
    // arrange runs only from resize events of PanelKeywords, not here.
    new TResizeWatcher(PanelKeywords, arrange);
}

// The tree takes splitter index 1, beside the flat list, and starts hidden; the Tree check box
// decides which of the two is shown.
void TfmMain::BuildKeywordTree() {
    TreeKeywords = new TKeywordTreeView(SplitterRecent);
    TreeKeywords->setObjectName(QStringLiteral("TreeKeywords"));
    SplitterRecent->insertWidget(1, TreeKeywords);
    SplitterRecent->setStretchFactor(1, 1);
    TreeKeywords->setVisible(false);
    TreeKeywords->setFont(ListBoxKeywords->font());

    cbTree = new QCheckBox(QStringLiteral("Tree"));
    cbTree->setObjectName(QStringLiteral("cbTree"));
    cbTree->setToolTip(QStringLiteral("Show the keywords as a tree of parents and children"));
    PlaceKeywordsBarChecks();

    // Makes a named action owned by the window; the name lets it be found with findChild.
    const auto make = [this](QAction*& action, const char* name, const QString& caption) {
        action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
    };
    make(aImportKeywordTree, "aImportKeywordTree", QStringLiteral("&Import Lightroom keyword list..."));
    make(aExportKeywordTree, "aExportKeywordTree", QStringLiteral("E&xport Lightroom keyword list..."));
    make(aRenameTreeKeyword, "aRenameTreeKeyword", QStringLiteral("&Rename keyword"));
    make(aTreeKeywordNotWritten, "aTreeKeywordNotWritten", QStringLiteral("&Grouping only (not written)"));
    aTreeKeywordNotWritten->setCheckable(true);

    PopupMenuTree = new QMenu(TreeKeywords);
    PopupMenuTree->setObjectName(QStringLiteral("PopupMenuTree"));
    PopupMenuTree->addAction(aAddToSelectedPhotos);
    PopupMenuTree->addSeparator();
    PopupMenuTree->addAction(aRenameTreeKeyword);
    PopupMenuTree->addAction(aTreeKeywordNotWritten);
    PopupMenuTree->addSeparator();
    PopupMenuTree->addAction(aImportKeywordTree);
    PopupMenuTree->addAction(aExportKeywordTree);
    PopupMenuKeywords->addSeparator();
    PopupMenuKeywords->addAction(aImportKeywordTree);
    PopupMenuKeywords->addAction(aExportKeywordTree);

    TreeKeywords->setContextMenuPolicy(Qt::CustomContextMenu);
    // Rename and the grouping toggle need a current entry. An entry with no node yet (a vocabulary
    // keyword outside the tree) shows the toggle unchecked, since only a node can be marked as not
    // written.
    connect(TreeKeywords, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QTreeWidgetItem* current = TreeKeywords->currentItem();
        aRenameTreeKeyword->setEnabled(current != nullptr);
        aTreeKeywordNotWritten->setEnabled(current != nullptr);
        aTreeKeywordNotWritten->setChecked(current && TreeNodeOf(current) >= 0 &&
                                           !fKeywordTree.Node(TreeNodeOf(current)).Written);
        PopupMenuTree->exec(TreeKeywords->viewport()->mapToGlobal(pos));
    });

    // The setting is written only when it differs, so the start-up call below, made from the
    // stored value, changes nothing stored.
    connect(cbTree, &QCheckBox::toggled, this, [this](bool on) {
        if (Settings().ShowKeywordTree() != on)
            Settings().SetShowKeywordTree(on);
        TreeKeywords->setFont(ListBoxKeywords->font());
        // The shown one takes the room of the other in the splitter, whose sizes it would otherwise keep.
        QList<int> sizes = SplitterRecent->sizes();
        // The two panes' combined room goes to the one now shown. For example, sizes [300, 0, 120]
        // with on give [0, 300, 120]; the third pane keeps its size. The minimum of 100 gives the
        // shown pane room even when both were 0.
        const int room = std::max(sizes.value(0) + sizes.value(1), 100);
        ListBoxKeywords->setVisible(!on);
        TreeKeywords->setVisible(on);
        if (sizes.size() == 3) {
            sizes[0] = on ? 0 : room;
            sizes[1] = on ? room : 0;
            SplitterRecent->setSizes(sizes);
        }
        // Refilled so that the pane just shown matches the current keywords and filter.
        FillKeywordListBox();
    });
    // The panel shows what it showed when the program was last used.
    if (Settings().ShowKeywordTree())
        cbTree->setChecked(true);
    // The folder is remembered only after a successful import, stored with a closing slash.
    connect(aImportKeywordTree, &QAction::triggered, this, [this] {
        const QString fileName = QFileDialog::getOpenFileName(
            this, QStringLiteral("Import keyword list"), Settings().LastKeywordsFileFolder(),
            QStringLiteral("Text file (*.txt);;All files (*)"));
        if (!fileName.isEmpty() && ImportKeywordTreeFile(fileName))
            Settings().SetLastKeywordsFileFolder(QFileInfo(fileName).absolutePath() + u'/');
    });
    // A dialog object is used rather than the static call, so that a name typed without an
    // extension gets .txt.
    connect(aExportKeywordTree, &QAction::triggered, this, [this] {
        QFileDialog dialog(this, QStringLiteral("Export keyword list"), Settings().LastKeywordsFileFolder(),
                           QStringLiteral("Text file (*.txt)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        const QString fileName = dialog.selectedFiles().constFirst();
        if (ExportKeywordTreeFile(fileName))
            Settings().SetLastKeywordsFileFolder(QFileInfo(fileName).absolutePath() + u'/');
    });
    // The blocker ends before editItem, so the committed edit's itemChanged does reach
    // TreeItemRenamed, which takes the editable flag off again.
    connect(aRenameTreeKeyword, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem* item = TreeKeywords->currentItem()) {
            {
                // The flag alone is no rename.
                const QSignalBlocker blocker(TreeKeywords);
                item->setFlags(item->flags() | Qt::ItemIsEditable);
            }
            TreeKeywords->editItem(item);
        }
    });
    connect(TreeKeywords, &QTreeWidget::itemChanged, this, &TfmMain::TreeItemRenamed);
    // Each selected entry is first given a node (a vocabulary keyword becomes a top-level node).
    // The refill then redraws groupings in italics.
    connect(aTreeKeywordNotWritten, &QAction::triggered, this, [this](bool notWritten) {
        for (QTreeWidgetItem* item : TreeKeywords->selectedItems())
            fKeywordTree.SetWritten(TreeNodeMade(item), !notWritten);
        FillKeywordTree();
    });

    // No new drag starts while a keyword drag is already active. The header names the photo count
    // only when two or more are selected; otherwise it is a single space.
    TreeKeywords->OnStartDrag = [this] {
        if (KeywordDrag().KeywordDragActive)
            return;
        const int selected = fFileSet->SelectedCount();
        TTextDragObject dragObject(TreeKeywords);
        dragObject.HeaderText =
            selected >= 2 ? QStringLiteral("Drop into (%1) files").arg(selected) : QStringLiteral(" ");
        dragObject.KeywordList = SelectedTreeKeywords();
        dragObject.Execute();
    };
    // Activating an entry adds the selected keywords that are written to the selected photos;
    // groupings are left out.
    TreeKeywords->OnActivate = [this] { AddChosenKeywordsToSelection(SelectedTreeKeywords()); };
    TreeKeywords->OnDropKeywords = [this](QTreeWidgetItem* target, const QStringList& keywords) {
        DropKeywordsInTree(target, keywords);
    };
}

// Returns -1 for a null item and for vocabulary keywords, which FillKeywordTree marks with -1.
int TfmMain::TreeNodeOf(const QTreeWidgetItem* item) const {
    return item ? item->data(0, TKeywordTreeView::NodeRole).toInt() : -1;
}

// The item must not be null. The new node id is stored on the item, so a second call for the same
// item returns that node instead of adding another.
int TfmMain::TreeNodeMade(QTreeWidgetItem* item) {
    int node = TreeNodeOf(item);
    if (node < 0) {
        // A vocabulary keyword outside the tree takes its place at the top level once it is edited.
        node = fKeywordTree.AddChild(-1, item->text(0));
        item->setData(0, TKeywordTreeView::NodeRole, node);
    }
    return node;
}

// Entries with no node are vocabulary keywords and always count as written.
TZpStringList TfmMain::SelectedTreeKeywords() const {
    // A grouping only names a branch: it is not a keyword to give photos.
    QStringList keywords;
    for (const QTreeWidgetItem* item : TreeKeywords->selectedItems()) {
        const int node = TreeNodeOf(item);
        if (node < 0 || fKeywordTree.Node(node).Written)
            keywords.append(item->text(0));
    }
    return TZpStringList(keywords);
}

// The filter is a case-insensitive substring match, done by upper-casing both sides.
void TfmMain::FillKeywordTree() {
    const QString upperFilter = edFilter->text().toUpper();
    // The branches open before stay open.
    QSet<int> expanded;
    // Expanded entries are remembered by node id, because the items themselves are deleted by
    // clear(); the id survives the refill.
    for (QTreeWidgetItemIterator it(TreeKeywords); *it; ++it)
        if ((*it)->isExpanded())
            expanded.insert(TreeNodeOf(*it));
    // Signals are blocked so that clearing and adding items emits no itemChanged, which would
    // otherwise reach TreeItemRenamed.
    TreeKeywords->setUpdatesEnabled(false);
    const QSignalBlocker blocker(TreeKeywords);
    TreeKeywords->clear();
    QFont groupingFont = TreeKeywords->font();
    groupingFont.setItalic(true);
    const QBrush groupingBrush = TreeKeywords->palette().brush(QPalette::Disabled, QPalette::Text);

    // Holds the folded name of every node visited, including ones the filter hides, so that a
    // keyword already in the tree is never listed again at the top level.
    QSet<QString> inTree;
    // Children are built first. A node is kept when there is no filter, when a child was kept, or
    // when its own name matches. For example, with filter "ca" and Animals > Cat, Cat matches and
    // Animals is kept as its parent.
    std::function<QTreeWidgetItem*(int)> make = [&](int node) -> QTreeWidgetItem* {
        const TKeywordTree::TNode& n = fKeywordTree.Node(node);
        inTree.insert(ZpFoldText(n.Name));
        QList<QTreeWidgetItem*> children;
        for (int child : n.Children)
            if (QTreeWidgetItem* item = make(child))
                children.append(item);
        if (!upperFilter.isEmpty() && children.isEmpty() && !n.Name.toUpper().contains(upperFilter))
            return nullptr;
        auto* item = new QTreeWidgetItem(QStringList{n.Name});
        item->setData(0, TKeywordTreeView::NodeRole, node);
        item->setData(0, kNameRole, n.Name);
        if (!n.Written) {
            item->setFont(0, groupingFont);
            item->setForeground(0, groupingBrush);
            item->setToolTip(0, QStringLiteral("A grouping only: not written into photos"));
        }
        item->addChildren(children);
        return item;
    };
    QList<QTreeWidgetItem*> top;
    for (int node : fKeywordTree.TopLevel())
        if (QTreeWidgetItem* item = make(node))
            top.append(item);
    // Vocabulary keywords with no node are listed after the tree's top level, with node -1 and the
    // same filter.
    for (const QString& keyword : fGlobalKeywordList)
        if (!inTree.contains(ZpFoldText(keyword)) &&
            (upperFilter.isEmpty() || keyword.toUpper().contains(upperFilter))) {
            auto* item = new QTreeWidgetItem(QStringList{keyword});
            item->setData(0, TKeywordTreeView::NodeRole, -1);
            item->setData(0, kNameRole, keyword);
            top.append(item);
        }
    TreeKeywords->addTopLevelItems(top);
    // Under a filter every branch is opened, so that matches under collapsed parents can be seen.
    // Otherwise only the remembered nodes reopen; -1 is skipped because every vocabulary entry
    // shares it.
    if (!upperFilter.isEmpty())
        TreeKeywords->expandAll();
    else
        for (QTreeWidgetItemIterator it(TreeKeywords); *it; ++it)
            if (expanded.contains(TreeNodeOf(*it)) && TreeNodeOf(*it) >= 0)
                (*it)->setExpanded(true);
    TreeKeywords->setUpdatesEnabled(true);
}

// A drop on empty space makes the keywords top-level (parent -1). A drop on a vocabulary entry
// first gives that entry a node to hold them.
void TfmMain::DropKeywordsInTree(QTreeWidgetItem* target, const QStringList& keywords) {
    const int parent = target ? TreeNodeMade(target) : -1;
    QStringList refused;
    QStringList placed;
    // Selected entries whose text is among the dropped keywords are the ones dragged from this
    // tree; they are moved instead of added.
    for (QTreeWidgetItem* item : TreeKeywords->selectedItems()) {
        if (!IsTextInList(keywords, item->text(0)))
            continue;
        // Recorded before the skips below, so that entries carried along with a parent, or the
        // target itself, are not added a second time.
        placed.append(item->text(0));
        // An entry whose parent moves too goes with it.
        bool underSelected = false;
        for (const QTreeWidgetItem* up = item->parent(); up && !underSelected; up = up->parent())
            underSelected = up->isSelected();
        if (underSelected || item == target)
            continue;
        // A move to the parent the entry already has is not attempted. A refused move is listed
        // for the warning.
        const int node = TreeNodeMade(item);
        if (fKeywordTree.Node(node).Parent != parent && !fKeywordTree.Move(node, parent))
            refused.append(item->text(0));
    }
    // Keywords that come from elsewhere (the recent list, a photo's popup) take a place there as well.
    for (const QString& keyword : keywords)
        if (!IsTextInList(placed, keyword) && fKeywordTree.AddChild(parent, keyword) >= 0)
            fGlobalKeywordList.Add(keyword);
    // The refill rebuilds every item, so the target is found again by its node id to open it.
    FillKeywordListBox();
    if (target && parent >= 0)
        for (QTreeWidgetItemIterator it(TreeKeywords); *it; ++it)
            if (TreeNodeOf(*it) == parent)
                (*it)->setExpanded(true);
    // A single warning lists every refused keyword, one per line.
    if (!refused.isEmpty())
        UserInterface().ShowMessage(
            QStringLiteral(
                "Not moved, as the place already holds a keyword of that name or lies under it:\n%1")
                .arg(refused.join(u'\n')),
            TMessageKind::Warning);
}

// Reached through itemChanged after an edit. Refills block signals, so they do not arrive here.
void TfmMain::TreeItemRenamed(QTreeWidgetItem* item) {
    const QString before = item->data(0, kNameRole).toString();
    const QString after = item->text(0);
    const QSignalBlocker blocker(TreeKeywords);
    // The flag is taken off under the blocker, so this change does not call the method again.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (after == before)
        return;
    const int node = TreeNodeMade(item);
    // When the rename is refused, the old text is put back, and the vocabulary and the stored name
    // stay as they were.
    if (!fKeywordTree.Rename(node, after)) {
        item->setText(0, before);
        UserInterface().ShowMessage(
            QStringLiteral(
                "\"%1\" cannot be renamed \"%2\": the name is empty, holds |, or a keyword beside it "
                "has it already.")
                .arg(before, after),
            TMessageKind::Warning);
        return;
    }
    // A later rename of the same entry compares with this name.
    item->setData(0, kNameRole, after);
    // The vocabulary follows: the new name is known, the old one only while another entry still has it.
    if (fKeywordTree.FindAll(before).empty())
        fGlobalKeywordList.DeleteString(before);
    if (fKeywordTree.Node(node).Written)
        fGlobalKeywordList.Add(after);
    // Not now: the entry's editor is still closing over the item a refill would delete.
    QTimer::singleShot(0, this, &TfmMain::FillKeywordListBox);
}

// The file is read into a separate tree first, so a failed read leaves the current tree untouched.
bool TfmMain::ImportKeywordTreeFile(const QString& fileName) {
    TKeywordTree imported;
    QString error;
    if (!LoadLightroomKeywordFile(fileName, imported, &error)) {
        UserInterface().ShowMessage(error, TMessageKind::Error);
        return false;
    }
    fKeywordTree.Merge(imported);
    // Only written keywords join the vocabulary; groupings stay in the tree alone.
    fGlobalKeywordList.AddStrings(imported.WrittenKeywords());
    FillKeywordListBox();
    return true;
}

// A copy is saved, so the vocabulary keywords appended for the file never become nodes of
// fKeywordTree.
bool TfmMain::ExportKeywordTreeFile(const QString& fileName) {
    // What the tree shows: its own entries, then the vocabulary keywords that have no place in it yet.
    TKeywordTree shown = fKeywordTree;
    const QSet<QString> inTree = fKeywordTree.FoldedNames();
    for (const QString& keyword : fGlobalKeywordList)
        if (!inTree.contains(ZpFoldText(keyword)))
            shown.AppendChild(-1, keyword);
    QString error;
    if (!SaveLightroomKeywordFile(fileName, shown, &error)) {
        UserInterface().ShowMessage(error, TMessageKind::Error);
        return false;
    }
    return true;
}

// Selected entries count only while the tree is shown; the null test allows calls made before
// cbTree exists. A selected vocabulary keyword adds -1.
TKeywordHierarchy TfmMain::TreeLinksOf(const QStringList& keywords) const {
    std::vector<int> picked;
    if (cbTree && cbTree->isChecked())
        for (const QTreeWidgetItem* item : TreeKeywords->selectedItems())
            picked.push_back(TreeNodeOf(item));
    return fKeywordTree.HierarchyOf(keywords, Settings().WriteParentKeywords(), Settings().WriteSynonyms(),
                                    picked);
}

// Records whose keywords have not been read yet add nothing.
void TfmMain::AddHierarchicalToTree(const std::vector<TFileInfo*>& records) {
    for (const TFileInfo* FI : records)
        if (FI->KeywordsRead)
            for (const QString& entry : FI->Sides.Hierarchical)
                fKeywordTree.AddHierarchical(entry);
}
