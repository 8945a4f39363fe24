#include "ui/WidgetUserInterface.h"

#include "ui/ProgressForm.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>

TWidgetUserInterface::TWidgetUserInterface() = default;

TWidgetUserInterface::~TWidgetUserInterface() {
    CloseProgress();
}

namespace {
QWidget* ActiveParent() {
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    if (QWidget* w = QApplication::activeWindow())
        return w;
    return nullptr;
}
} // namespace

void TWidgetUserInterface::ShowProgress(const QString& title) {
    if (fProgressForm) {
        ReEnableWindows();
        delete fProgressForm;
    }
    auto* form = new TProgressForm(nullptr);
    form->setWindowTitle(title.isEmpty() ? QStringLiteral("Please Wait ...") : title);
    form->TaskLabel->clear();
    form->ProgressBar->setRange(0, 100);
    form->ProgressBar->setValue(0);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        form->move(screen->geometry().center() - QPoint(form->width() / 2, form->height() / 2));

    // Every other window of the program stays disabled while the operation runs, but keeps repainting.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != form && w->isVisible() && w->isEnabled()) {
            w->setEnabled(false);
            fDisabledWindows.append(w);
        }
    }
    fProgressForm = form;
    form->show();
    form->raise();
    ProcessEvents();
}

void TWidgetUserInterface::UpdateProgress(const QString& text, int position) {
    if (!fProgressForm)
        return;
    fProgressForm->TaskLabel->setText(text);
    if (position >= 0)
        fProgressForm->ProgressBar->setValue(position);
    ProcessEvents();
}

void TWidgetUserInterface::ReEnableWindows() {
    for (const QPointer<QWidget>& w : fDisabledWindows)
        if (w)
            w->setEnabled(true);
    fDisabledWindows.clear();
}

void TWidgetUserInterface::CloseProgress() {
    if (!fProgressForm)
        return;
    ReEnableWindows();
    delete fProgressForm;
    fProgressForm = nullptr;
}

void TWidgetUserInterface::ProcessEvents() {
    // Repaints and timers run while an operation waits, but the user's clicks and keys wait for
    // it to end: a command must not start inside another (a folder load inside a keyword read).
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TWidgetUserInterface::ShowMessage(const QString& text, TMessageKind kind) {
    QWidget* parent = ActiveParent();
    switch (kind) {
    case TMessageKind::Information:
        QMessageBox::information(parent, QApplication::applicationDisplayName(), text);
        break;
    case TMessageKind::Warning:
        QMessageBox::warning(parent, QApplication::applicationDisplayName(), text);
        break;
    case TMessageKind::Error:
        QMessageBox::critical(parent, QApplication::applicationDisplayName(), text);
        break;
    }
}

bool TWidgetUserInterface::AskYesNo(const QString& question) {
    return QMessageBox::question(ActiveParent(), QApplication::applicationDisplayName(), question,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void TWidgetUserInterface::BackgroundResult(const QString& text) {
    // Background work reports from its own thread; the box is shown by the UI thread.
    // The records of the files concerned were set back just before this call: show them first.
    QMetaObject::invokeMethod(
        this,
        [this, text] {
            if (OnBackgroundResult)
                OnBackgroundResult();
            ShowMessage(text, TMessageKind::Warning);
        },
        Qt::QueuedConnection);
}
