// The grid's order: the sort menu, the sort controls of the folder row, and a sort that keeps the user's
// place.
#include "catalogue/FileSet.h"
#include "settings/Settings.h"
#include "ui/MainWindow.h"
#include "ui/ThumbGrid.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QMenu>
#include <QToolButton>

namespace {

// The settings hold the key as the int that SetSort stores.
TSortKey StoredSortKey() {
    return static_cast<TSortKey>(Settings().SortKey());
}

TSortOrder StoredSortOrder() {
    return Settings().SortDescending() ? TSortOrder::soDescending : TSortOrder::soAscending;
}

// What each order puts first, for the order button's tooltip.
QString OrderText(TSortKey key, TSortOrder order) {
    // Date taken and modification time share their wording. An unknown key gives empty text, which
    // leaves that part of the tooltip blank.
    const bool up = order == TSortOrder::soAscending;
    switch (key) {
    case TSortKey::skName:
        return up ? QStringLiteral("A to Z") : QStringLiteral("Z to A");
    case TSortKey::skDateTaken:
    case TSortKey::skModified:
        return up ? QStringLiteral("oldest first") : QStringLiteral("newest first");
    case TSortKey::skSize:
        return up ? QStringLiteral("smallest first") : QStringLiteral("largest first");
    }
    return {};
}

} // namespace

// Keys and orders are two exclusive groups in one menu. A key action keeps the stored order and an
// order action keeps the stored key; SetSort stores the pair and sorts.
void TfmMain::BuildSortActions(QMenu* view) {
    MenuSortBy = view->addMenu(QStringLiteral("Sor&t by"));
    MenuSortBy->setObjectName(QStringLiteral("MenuSortBy"));
    auto* keys = new QActionGroup(this);
    auto* orders = new QActionGroup(this);
    const auto make = [this](QActionGroup* group, QAction*& action, const char* name,
                             const QString& caption) {
        action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        group->addAction(action);
        MenuSortBy->addAction(action);
    };
    make(keys, aSortByName, "aSortByName", QStringLiteral("&Name"));
    make(keys, aSortByDateTaken, "aSortByDateTaken", QStringLiteral("&Date taken"));
    make(keys, aSortByModified, "aSortByModified", QStringLiteral("Modification &time"));
    make(keys, aSortBySize, "aSortBySize", QStringLiteral("File si&ze"));
    MenuSortBy->addSeparator();
    make(orders, aSortAscending, "aSortAscending", QStringLiteral("&Ascending"));
    make(orders, aSortDescending, "aSortDescending", QStringLiteral("D&escending"));

    const std::pair<QAction*, TSortKey> keyActions[] = {{aSortByName, TSortKey::skName},
                                                        {aSortByDateTaken, TSortKey::skDateTaken},
                                                        {aSortByModified, TSortKey::skModified},
                                                        {aSortBySize, TSortKey::skSize}};
    for (const auto& [action, key] : keyActions)
        connect(action, &QAction::triggered, this, [this, key] { SetSort(key, StoredSortOrder()); });
    connect(aSortAscending, &QAction::triggered, this,
            [this] { SetSort(StoredSortKey(), TSortOrder::soAscending); });
    connect(aSortDescending, &QAction::triggered, this,
            [this] { SetSort(StoredSortKey(), TSortOrder::soDescending); });

    // The controls of the folder row; the grid gets the keys back once a choice is made, so that the
    // arrow keys move through the photos and not through the orders.
    for (const auto& [action, key] : keyActions)
        cbSort->addItem(QString(action->text()).remove(QLatin1Char('&')), static_cast<int>(key));
    // Each item's data is the key's int, so the key is read from the data rather than inferred
    // from the index.
    connect(cbSort, &QComboBox::activated, this, [this](int index) {
        SetSort(static_cast<TSortKey>(cbSort->itemData(index).toInt()), StoredSortOrder());
        DrawGrid->setFocus();
    });
    // The button reverses the stored order and keeps the key.
    connect(btSortOrder, &QToolButton::clicked, this, [this] {
        SetSort(StoredSortKey(), StoredSortOrder() == TSortOrder::soAscending ? TSortOrder::soDescending
                                                                              : TSortOrder::soAscending);
    });
}

// Every control is set from the settings rather than from the action triggered, so the menu, the
// combo box and the button all show the same choice.
void TfmMain::ShowSortChoice() {
    const TSortKey key = StoredSortKey();
    const TSortOrder order = StoredSortOrder();
    for (QAction* action : MenuSortBy->actions())
        if (action->isCheckable())
            action->setChecked(false);
    switch (key) {
    case TSortKey::skName:
        aSortByName->setChecked(true);
        break;
    case TSortKey::skDateTaken:
        aSortByDateTaken->setChecked(true);
        break;
    case TSortKey::skModified:
        aSortByModified->setChecked(true);
        break;
    case TSortKey::skSize:
        aSortBySize->setChecked(true);
        break;
    }
    (order == TSortOrder::soAscending ? aSortAscending : aSortDescending)->setChecked(true);
    // findData gives -1 for a key with no item, which leaves the combo box showing nothing.
    cbSort->setCurrentIndex(cbSort->findData(static_cast<int>(key)));
    btSortOrder->setArrowType(order == TSortOrder::soAscending ? Qt::UpArrow : Qt::DownArrow);
    const TSortOrder other =
        order == TSortOrder::soAscending ? TSortOrder::soDescending : TSortOrder::soAscending;
    // For example, name ascending reads "Ascending: A to Z. Click for Z to A."
    btSortOrder->setToolTip(QStringLiteral("%1: %2. Click for %3.")
                                .arg(order == TSortOrder::soAscending ? QStringLiteral("Ascending")
                                                                      : QStringLiteral("Descending"),
                                     OrderText(key, order), OrderText(key, other)));
}

// The settings are written first, because ApplySort reads the key and order back from them.
void TfmMain::SetSort(TSortKey key, TSortOrder order) {
    Settings().SetSortKey(static_cast<int>(key));
    Settings().SetSortDescending(order == TSortOrder::soDescending);
    ApplySort();
}

// The records at the current cell, the Shift anchor and the last selection are taken before the
// sort, by position, because their positions change with it.
void TfmMain::ApplySort() {
    TThumbGrid* grid = DrawGrid;
    const auto& shown = fFileSet->FilesFiltered();
    const auto recordAt = [&shown](int position) -> const TFileInfo* {
        return position >= 0 && position < static_cast<int>(shown.size())
                   ? shown[static_cast<std::size_t>(position)]
                   : nullptr;
    };
    const TFileInfo* current = grid->FileAtCell(grid->Col(), grid->Row());
    const TFileInfo* shiftStart = recordAt(grid->IndexShiftStart);
    const TFileInfo* lastSelected = recordAt(grid->IndexLastSelected);

    fFileSet->Sort(StoredSortKey(), StoredSortOrder());

    // The filtered view holds the same records, renumbered in the new order.
    const auto positionOf = [](const TFileInfo* FI, int otherwise) {
        return FI ? FI->Number - 1 : otherwise;
    };
    grid->IndexShiftStart = positionOf(shiftStart, grid->IndexShiftStart);
    grid->IndexLastSelected = positionOf(lastSelected, grid->IndexLastSelected);
    // The current cell always follows its photo to the new position; only an unselected one gets
    // its old top row back.
    if (current) {
        // A photo that is not selected is not followed: the view stays where the user left it.
        const int top = grid->TopRow();
        grid->MoveCurrentCellTo(positionOf(current, 0));
        if (!current->Selected)
            grid->SetTopRow(top);
    }
    grid->Invalidate();
    ShowSortChoice();
}
