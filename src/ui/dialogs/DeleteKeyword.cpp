/*
 * Builds the delete-keyword dialog: a check list of the offered keywords, a chooser for its number
 * of columns, and buttons to delete the checked keywords, delete all of them, or cancel. Every
 * path that deletes ends in accept(). Delete All first checks every entry. A double-click records
 * that one keyword and sets the single-deletion flag. ResultList reads the outcome from the
 * dialog's result and the list's check marks, so it is meaningful only after exec has returned;
 * ExecuteDeleteKeyword keeps that order: build, center, run, read.
 */
#include "ui/dialogs/DeleteKeyword.h"

#include "ui/dialogs/KeywordDialogsCommon.h"
#include "widgets/ColumnListBox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Checked entries are written in red, selected or not, so that what is about to be deleted
// stands out; the check box itself is drawn as usual.
class TCheckedInRedDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base call fills the option first, so only the colours of checked entries are overridden;
    // an entry in any other check state keeps the style's colours.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(Qt::CheckStateRole).toInt() != Qt::Checked)
            return;
        option->palette.setColor(QPalette::Text, Qt::red);
        option->palette.setColor(QPalette::HighlightedText, Qt::red);
        // Red on a strong selection colour is hard to read: a checked entry is selected in a
        // light tint of it instead.
        const QColor highlight = option->palette.color(QPalette::Highlight);
        const QColor base = option->palette.color(QPalette::Base);
        // Each channel is 30% of the selection colour and 70% of the background; for example a
        // pure blue highlight (0, 0, 1) on a white base (1, 1, 1) becomes (0.7, 0.7, 1.0).
        option->palette.setColor(QPalette::Highlight,
                                 QColor::fromRgbF(0.3f * highlight.redF() + 0.7f * base.redF(),
                                                  0.3f * highlight.greenF() + 0.7f * base.greenF(),
                                                  0.3f * highlight.blueF() + 0.7f * base.blueF()));
    }
};

} // namespace

TfmDeleteKeyword::TfmDeleteKeyword(const TZpStringList& keywords, int fileCount, const QString& fileName,
                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("fmDeleteKeyword"));
    // Only a count of exactly one uses the file name; any other count, zero included, uses the
    // count form.
    setWindowTitle(fileCount == 1 ? QStringLiteral("Delete keywords from %1").arg(fileName)
                                  : QStringLiteral("Delete keywords from %1 files").arg(fileCount));

    CheckListBox = new TColumnListBox(this);
    CheckListBox->setObjectName(QStringLiteral("CheckListBox"));
    // The delegate is parented to the list, so it is deleted with it.
    CheckListBox->setItemDelegate(new TCheckedInRedDelegate(CheckListBox));
    CheckListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const QString& keyword : keywords) {
        auto* item = new QListWidgetItem(keyword, CheckListBox);
        // The entries can be checked and selected but not edited, so the keyword texts that
        // ResultList returns are the ones passed in.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PanelBottom"));
    auto* bottom = new QHBoxLayout(panel);
    bottom->setContentsMargins(8, 6, 8, 6);
    lbColumns = new QLabel(QStringLiteral("Columns:"), panel);
    cbColumnCount = new QComboBox(panel);
    cbColumnCount->setObjectName(QStringLiteral("cbColumnCount"));
    // The items are 1 to 20 in order, so an item's index is one less than its column count;
    // cbColumnCountChange relies on this.
    for (int n = 1; n <= 20; ++n)
        cbColumnCount->addItem(QString::number(n));
    cbColumnCount->setMaxVisibleItems(24);
    lbColumns->setBuddy(cbColumnCount);
    btDeleteAll = new QPushButton(QStringLiteral("Delete &All"), panel);
    btDeleteAll->setObjectName(QStringLiteral("btDeleteAll"));
    btDeleteAll->setAutoDefault(false);
    btDelete = new QPushButton(QStringLiteral("&Delete Selected"), panel);
    btDelete->setObjectName(QStringLiteral("btDelete"));
    // Enter presses Delete Selected; the other buttons are not auto-default, so focusing them does
    // not take over Enter.
    btDelete->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Cancel"), panel);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setAutoDefault(false);
    bottom->addWidget(lbColumns);
    bottom->addWidget(cbColumnCount);
    bottom->addStretch(1);
    bottom->addWidget(btDeleteAll);
    bottom->addWidget(btDelete);
    bottom->addWidget(btCancel);

    StatusBar = new QStatusBar(this);
    StatusBar->addWidget(
        new QLabel(QStringLiteral("Double click to instantly delete one keyword"), StatusBar), 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CheckListBox, 1);
    layout->addWidget(panel);
    layout->addWidget(StatusBar);
    resize(852, 620);

    connect(btDelete, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btDeleteAll, &QPushButton::clicked, this, &TfmDeleteKeyword::btDeleteAllClick);
    connect(CheckListBox, &QListWidget::itemDoubleClicked, this, &TfmDeleteKeyword::CheckListBoxDblClick);
    // activated is emitted only on a choice by the user, so setting the combo box from code does
    // not change the columns.
    connect(cbColumnCount, &QComboBox::activated, this, &TfmDeleteKeyword::cbColumnCountChange);
}

void TfmDeleteKeyword::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CheckListBox->setFocus();
}

void TfmDeleteKeyword::btDeleteAllClick() {
    for (int i = 0; i < CheckListBox->count(); ++i)
        CheckListBox->item(i)->setCheckState(Qt::Checked);
    // IsSingleKeywordDeletion stays false here, so ResultList returns every entry through the
    // checked-entry loop.
    accept();
}

// The entry under the pointer, not merely the current one: a double-click on empty space below
// the entries must not delete a keyword the user did not point at.
void TfmDeleteKeyword::CheckListBoxDblClick(QListWidgetItem* item) {
    // An entry without text is ignored, so an empty keyword is never returned as the one to
    // delete.
    if (!item || item->text().isEmpty())
        return;
    SingleKeywordToDelete = item->text();
    IsSingleKeywordDeletion = true;
    accept();
}

void TfmDeleteKeyword::cbColumnCountChange(int index) {
    // Item index 0 stands for one column.
    CheckListBox->SetColumns(index + 1);
}

TZpStringList TfmDeleteKeyword::ResultList() const {
    TZpStringList result;
    // Cancel, the close button and Escape all leave the result at something other than Accepted,
    // so no keyword is returned.
    if (this->result() != QDialog::Accepted)
        return result;
    // A double-click wins over the check marks: entries checked before it are not returned.
    if (IsSingleKeywordDeletion) {
        result.Add(SingleKeywordToDelete);
        return result;
    }
    for (int i = 0; i < CheckListBox->count(); ++i)
        if (CheckListBox->item(i)->checkState() == Qt::Checked)
            result.Add(CheckListBox->item(i)->text());
    return result;
}

TZpStringList ExecuteDeleteKeyword(const TZpStringList& keywords, int fileCount, const QString& fileName,
                                   QWidget* parent) {
    TfmDeleteKeyword form(keywords, fileCount, fileName, parent);
    CenterOnScreen(form);
    // exec runs the dialog modally; ResultList is read only after it has closed.
    form.exec();
    return form.ResultList();
}
