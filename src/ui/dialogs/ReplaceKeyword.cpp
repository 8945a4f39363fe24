/*
 * Builds the replace-keyword dialog: a pick list of the existing keywords, a box for the new text,
 * and OK and Cancel buttons. ExecuteReplaceKeyword makes the dialog on the stack, centres it, runs
 * it modally, and then reads the outcome through GetResult while the widgets still exist.
 * GetResult fills the outputs only for an accepted, usable pair. When the pick list closes, focus
 * moves to the new-keyword box, so picking and typing follow each other from the keyboard.
 */
#include "ui/dialogs/ReplaceKeyword.h"

#include "ui/dialogs/KeywordDialogsCommon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The base class closes the list first, so the focus move that CloseUp triggers happens after the
// popup is gone. It fires on every close, whether or not an entry was picked.
void TPickComboBox::hidePopup() {
    QComboBox::hidePopup();
    emit CloseUp();
}

TfmReplaceKeyword::TfmReplaceKeyword(const TZpStringList& keywords, const QString& fileName, int fileCount,
                                     QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("fmReplaceKeyword"));
    // One file names it, as in "Replace keyword in a.jpg"; three files give "Replace keyword in 3
    // files".
    setWindowTitle(fileCount == 1 ? QStringLiteral("Replace keyword in %1").arg(fileName)
                                  : QStringLiteral("Replace keyword in %1 files").arg(fileCount));

    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 12, 10, 4);
    row->setSpacing(8);
    lbReplace = new QLabel(QStringLiteral("Replace:"), this);
    cbExistingKeywordList = new TPickComboBox(this);
    cbExistingKeywordList->setObjectName(QStringLiteral("cbExistingKeywordList"));
    cbExistingKeywordList->setFixedWidth(320);
    cbExistingKeywordList->setMaxVisibleItems(24);
    cbExistingKeywordList->addItems(keywords.ToStringList());
    // Nothing is picked at the start. GetResult reads index -1 as no old keyword, so OK without a
    // pick yields false.
    cbExistingKeywordList->setCurrentIndex(-1);
    lbReplace->setBuddy(cbExistingKeywordList);
    lbWith = new QLabel(QStringLiteral("with"), this);
    edNewKeyword = new QLineEdit(this);
    edNewKeyword->setObjectName(QStringLiteral("edNewKeyword"));
    edNewKeyword->setFixedWidth(320);
    lbWith->setBuddy(edNewKeyword);
    row->addWidget(lbReplace);
    row->addWidget(cbExistingKeywordList);
    row->addWidget(lbWith);
    row->addWidget(edNewKeyword);
    row->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 4, 10, 10);
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    // Enter closes with OK only from the new-keyword box; elsewhere it must not end the dialog
    // before the user has typed the replacement.
    btOK->setAutoDefault(false);
    btCancel->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(row);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setFixedSize(766, 105);

    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter here accepts even with nothing picked or an empty box; GetResult then rejects the
    // pair, so the caller sees false.
    connect(edNewKeyword, &QLineEdit::returnPressed, this, &QDialog::accept);
    // After a pick from the list, the user can type the replacement at once.
    connect(cbExistingKeywordList, &TPickComboBox::CloseUp, edNewKeyword,
            [this] { edNewKeyword->setFocus(); });
}

void TfmReplaceKeyword::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focus is set after the base show so the user starts on the pick list rather than on whatever
    // Qt focused first.
    cbExistingKeywordList->setFocus();
}

bool TfmReplaceKeyword::GetResult(QString& oldKeyword, QString& newKeyword) const {
    // Cancel, Esc and the close button all leave the result as rejected, and the outputs stay
    // untouched.
    if (result() != QDialog::Accepted)
        return false;
    const QString oldText =
        cbExistingKeywordList->currentIndex() >= 0 ? cbExistingKeywordList->currentText() : QString();
    const QString newText = edNewKeyword->text().trimmed();
    // The comparison is case-sensitive and uses the trimmed text. "sea" to "Sea" passes, but "sea"
    // to " sea " trims to "sea" and gives false.
    if (oldText.isEmpty() || newText.isEmpty() || oldText == newText)
        return false;
    oldKeyword = oldText;
    newKeyword = newText;
    return true;
}

bool ExecuteReplaceKeyword(const TZpStringList& keywords, QString& oldKeyword, QString& newKeyword,
                           const QString& fileName, int fileCount, QWidget* parent) {
    TfmReplaceKeyword form(keywords, fileName, fileCount, parent);
    CenterOnScreen(form);
    form.exec();
    return form.GetResult(oldKeyword, newKeyword);
}
