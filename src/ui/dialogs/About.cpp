/*
 * Builds a fixed-size modal box with an enlarged bold version label, an underlined label showing
 * the homepage address read from the settings, and an OK button that accepts. The homepage label
 * holds plain text. The dialog filters that label's mouse releases and hands them to
 * lbHomepageClick, which opens the address only when IsWebAddress accepts it and shows an error
 * box otherwise. ExecuteAbout creates the dialog on the stack and runs it modally.
 */
#include "ui/dialogs/About.h"

#include "settings/Settings.h"
#include "util/ZpUserInterface.h"
#include "widgets/Styles.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TfmAbout::TfmAbout(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    // A fixed dialog: a title and a close box, nothing to resize or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    lbVesrion = new QLabel(QStringLiteral("Zephlo - version 1.5"), this);
    QFont big = lbVesrion->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    lbVesrion->setFont(big);
    lbVesrion->setAlignment(Qt::AlignCenter);

    const QString page = Settings().HomePage();
    lbHomepage = new QLabel(this);
    // Plain text drawn as a link: the address is opened by our own handler, never by the label.
    lbHomepage->setTextFormat(Qt::PlainText);
    lbHomepage->setText(page);
    lbHomepage->setToolTip(QStringLiteral("Visit program homepage"));
    QFont linkFont = lbHomepage->font();
    linkFont.setUnderline(true);
    lbHomepage->setFont(linkFont);
    // The style's link colour, made readable on the window where a scheme's is not.
    QPalette linkPalette = lbHomepage->palette();
    // ReadableOn receives the palette's link colour and window colour; its result becomes the
    // label's text colour.
    linkPalette.setColor(QPalette::WindowText, ReadableOn(linkPalette.color(QPalette::Link),
                                                          linkPalette.color(QPalette::Window), 4.5));
    lbHomepage->setPalette(linkPalette);
    lbHomepage->setCursor(Qt::PointingHandCursor);
    lbHomepage->setAlignment(Qt::AlignCenter);
    lbHomepage->setWordWrap(true);
    // This filter is how clicks on the plain-text label reach lbHomepageClick.
    lbHomepage->installEventFilter(this);

    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setDefault(true);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* upper = new QFrame(this);
    upper->setFrameShape(QFrame::StyledPanel);
    auto* upperLayout = new QVBoxLayout(upper);
    upperLayout->addStretch(1);
    upperLayout->addWidget(lbVesrion);
    upperLayout->addSpacing(16);
    upperLayout->addWidget(lbHomepage);
    upperLayout->addStretch(1);
    auto* lower = new QHBoxLayout;
    lower->addStretch(1);
    lower->addWidget(btOK);
    lower->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(upper, 1);
    layout->addLayout(lower);
    // The width grows past 274 only when the layout needs more, as with a long homepage; the
    // height stays 244.
    setFixedSize(std::max(274, layout->sizeHint().width()), 244);
}

bool TfmAbout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lbHomepage && event->type() == QEvent::MouseButtonRelease) {
        lbHomepageClick();
        // The release is consumed, so the label itself does not see it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfmAbout::lbHomepageClick() {
    const QString page = lbHomepage->text();
    // An address that fails the check is never passed to openUrl; that case and a refused open
    // both end in the same error box.
    if (!IsWebAddress(page) || !QDesktopServices::openUrl(QUrl(page)))
        UserInterface().ShowMessage(QStringLiteral("Cannot open \"%1\".").arg(page), TMessageKind::Error);
}

bool IsWebAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) &&
           !url.host().isEmpty();
}

void ExecuteAbout(QWidget* parent) {
    TfmAbout dialog(parent);
    dialog.exec();
}
