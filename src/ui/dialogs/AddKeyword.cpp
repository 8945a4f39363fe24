/*
 * Builds a dialog with a fixed-height top panel and a lower panel. The top panel holds a label, an
 * edit, OK, Cancel and a "Show similar keywords" box; the lower panel lists known keywords that
 * contain the typed text. The checkbox shows or hides the lower panel and resizes the window to
 * match, using the panel height measured on the first show. Typing refills the list while the box
 * is checked, and clicking an entry copies it into the edit. done() keeps the trimmed text only on
 * acceptance, and ExecuteAddKeyword turns that into its result.
 */
#include "ui/dialogs/AddKeyword.h"

#include "settings/Settings.h"
#include "ui/dialogs/KeywordDialogsCommon.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The top panel's fixed height; the window height is this panel's height plus, while similar
// keywords show, the stored lower-panel height.
constexpr int kPanelTopHeight = 88;
} // namespace

TfmAddKeyword::TfmAddKeyword(const TZpStringList& globalKeywordList, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      GlobalKeywordList(globalKeywordList) {
    setObjectName(QStringLiteral("fmAddKeyword"));
    setWindowTitle(QStringLiteral("Add new keyword to the list"));

    PanelTop = new QWidget(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    PanelTop->setFixedHeight(kPanelTopHeight);
    auto* top = new QGridLayout(PanelTop);
    top->setContentsMargins(8, 6, 8, 6);
    lbKeyword = new QLabel(QStringLiteral("Keyword:"), PanelTop);
    edKeyword = new QLineEdit(PanelTop);
    edKeyword->setObjectName(QStringLiteral("edKeyword"));
    lbKeyword->setBuddy(edKeyword);
    btOK = new QPushButton(QStringLiteral("OK"), PanelTop);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Cancel"), PanelTop);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setAutoDefault(false);
    cbShowSimilar = new QCheckBox(QStringLiteral("Show similar keywords"), PanelTop);
    cbShowSimilar->setObjectName(QStringLiteral("cbShowSimilar"));
    top->addWidget(lbKeyword, 0, 0, 1, 3);
    top->addWidget(edKeyword, 1, 0);
    top->addWidget(btOK, 1, 1);
    top->addWidget(btCancel, 1, 2);
    top->addWidget(cbShowSimilar, 2, 0, 1, 3);
    top->setColumnStretch(0, 1);

    PanelBottom = new QWidget(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    auto* bottom = new QVBoxLayout(PanelBottom);
    bottom->setContentsMargins(8, 0, 8, 8);
    ListBoxKeywords = new QListWidget(PanelBottom);
    ListBoxKeywords->setObjectName(QStringLiteral("ListBoxKeywords"));
    ListBoxKeywords->setSelectionMode(QAbstractItemView::SingleSelection);
    bottom->addWidget(ListBoxKeywords);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelTop);
    layout->addWidget(PanelBottom, 1);
    resize(451, 292);

    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the edit accepts directly, as OK does.
    connect(edKeyword, &QLineEdit::returnPressed, this, &QDialog::accept);
    connect(cbShowSimilar, &QCheckBox::clicked, this, &TfmAddKeyword::cbShowSimilarClick);
    connect(edKeyword, &QLineEdit::textChanged, this, &TfmAddKeyword::edKeywordChange);
    connect(ListBoxKeywords, &QListWidget::itemClicked, this, &TfmAddKeyword::ListBoxKeywordsClick);
}

void TfmAddKeyword::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The lower panel's height as laid out, so that unchecking and checking again restores it.
    if (OrigPanelBottomHeight == 0) {
        layout()->activate();
        OrigPanelBottomHeight = PanelBottom->height();
    }
    // Every opening starts from the stored choice; clicks on the box are not written back.
    cbShowSimilar->setChecked(Settings().ShowSimilarKeywordsOnAdd());
    // Applies the restored state by hand, since setChecked does not emit clicked.
    cbShowSimilarClick();
}

void TfmAddKeyword::cbShowSimilarClick() {
    const bool checked = cbShowSimilar->isChecked();
    PanelBottom->setVisible(checked);
    layout()->activate(); // the window's minimum height must follow the panel at once
    // Example: a top panel 88 high and a stored lower height of 204 give a window height of 292
    // when checked and 88 when unchecked.
    resize(width(), PanelTop->height() + (checked ? OrigPanelBottomHeight : 0));
    edKeyword->setFocus();
}

void TfmAddKeyword::edKeywordChange() {
    if (!cbShowSimilar->isChecked())
        return;
    ListBoxKeywords->clear();
    const QString text = edKeyword->text();
    if (text.isEmpty())
        return;
    // Case-insensitive substring match: typing "ea" keeps "Sea" and "Beach".
    const QString upperText = text.toUpper();
    QStringList similar;
    for (const QString& keyword : GlobalKeywordList)
        if (keyword.toUpper().contains(upperText))
            similar << keyword;
    ListBoxKeywords->addItems(similar);
}

void TfmAddKeyword::ListBoxKeywordsClick(QListWidgetItem* item) {
    if (!item)
        return;
    edKeyword->setText(item->text());
    edKeyword->setFocus();
    // The cursor goes after the copied text with nothing selected, so further typing extends it.
    edKeyword->end(false);
}

void TfmAddKeyword::done(int result) {
    // Cancel, Esc and the close box all give an empty keyword; OK and Enter give the text with the
    // blanks at both ends trimmed.
    NewKeyword = result == QDialog::Accepted ? edKeyword->text().trimmed() : QString();
    QDialog::done(result);
}

bool ExecuteAddKeyword(QString& keyword, const TZpStringList& globalKeywordList, QWidget* parent) {
    TfmAddKeyword form(globalKeywordList, parent);
    CenterOnScreen(form);
    form.exec();
    keyword = form.Keyword();
    // Example: "  sea " returns true with keyword "sea"; a blank entry or a cancel returns false
    // with keyword empty.
    return !keyword.trimmed().isEmpty();
}
