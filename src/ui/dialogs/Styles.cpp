/*
 * Runs the Styles dialog. It lists the style names sorted with ZpCompareText, marks the active
 * one, and applies a style as soon as its entry is clicked or reached with the keys. The stored
 * style name in the settings changes only on OK. On any other close, done re-applies the stored
 * style when the live one differs. The two buttons select fixed names in the list and apply them
 * the same way.
 */
#include "ui/dialogs/Styles.h"

#include "catalogue/ZpStringList.h"
#include "settings/Settings.h"
#include "widgets/Styles.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TfmStyles::TfmStyles(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Styles"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint);

    lbStyles = new QListWidget(this);
    btDefaultProgramStyle = new QPushButton(QStringLiteral("&Default program style"), this);
    btDefaultWindowsStyle = new QPushButton(QStringLiteral("&No style (system default)"), this);
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    for (QPushButton* button : {btDefaultProgramStyle, btDefaultWindowsStyle, btOK})
        button->setAutoDefault(false);
    // Enter anywhere in the window cancels.
    btCancel->setDefault(true);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btDefaultProgramStyle);
    bottom->addWidget(btDefaultWindowsStyle);
    bottom->addStretch(1);
    bottom->addWidget(btOK);
    bottom->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbStyles, 1);
    layout->addLayout(bottom);

    FillStyles();
    // The width is at least 440, or the layout's wider hint; the height is fixed.
    setFixedSize(std::max(440, layout->sizeHint().width()), 571);

    connect(lbStyles, &QListWidget::itemClicked, this, &TfmStyles::lbStylesClick);
    // The focus test keeps programmatic row changes from applying. SelectAndApply runs while its
    // button has the focus and calls lbStylesClick itself, so the style is applied once, not
    // twice.
    connect(lbStyles, &QListWidget::currentRowChanged, this, [this] {
        // Moving through the list with the keys previews as clicking does.
        if (lbStyles->hasFocus())
            lbStylesClick();
    });
    connect(btDefaultProgramStyle, &QPushButton::clicked, this, [this] { SelectAndApply(DefaultStyleName); });
    connect(btDefaultWindowsStyle, &QPushButton::clicked, this, [this] { SelectAndApply(SystemStyleName); });
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmStyles::FillStyles() {
    QStringList names = StyleNames();
    // Stable, so names that compare equal keep the order StyleNames gave them.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return ZpCompareText(a, b) < 0; });
    lbStyles->addItems(names);
    const QString active = ActiveStyleName();
    // There is no break, so with duplicate names the last match is current. With no match, no row
    // is current.
    for (int i = 0; i < lbStyles->count(); ++i)
        if (lbStyles->item(i)->text() == active)
            lbStyles->setCurrentRow(i);
}

void TfmStyles::lbStylesClick() {
    // Nothing happens without a current entry, or when that style is already active.
    if (QListWidgetItem* item = lbStyles->currentItem())
        if (item->text() != ActiveStyleName())
            TrySetStyle(item->text());
}

void TfmStyles::SelectAndApply(const QString& name) {
    for (int i = 0; i < lbStyles->count(); ++i) {
        // The match is exact and case-sensitive. An absent name leaves the list and the style
        // unchanged.
        if (lbStyles->item(i)->text() == name) {
            lbStyles->setCurrentRow(i);
            lbStylesClick();
            return;
        }
    }
}

void TfmStyles::done(int result) {
    if (result == QDialog::Accepted) {
        // OK without a current entry stores nothing.
        if (QListWidgetItem* item = lbStyles->currentItem())
            Settings().SetStyleName(item->text());
    } else if (ActiveStyleName() != Settings().StyleName()) {
        TrySetStyle(Settings().StyleName());
    }
    QDialog::done(result);
}

void ExecuteStyles(QWidget* parent) {
    TfmStyles dialog(parent);
    dialog.exec();
}
