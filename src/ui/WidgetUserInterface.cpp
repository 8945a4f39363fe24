#include "ui/WidgetUserInterface.h"

#include "ui/ProgressForm.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

TWidgetUserInterface::TWidgetUserInterface() = default;

TWidgetUserInterface::~TWidgetUserInterface() {
    if (fCancellable)
        qApp->removeEventFilter(this);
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
    if (!fProgressForm)
        fActiveBefore = QApplication::activeWindow();
    auto* form = new TProgressForm(nullptr);
    form->setWindowTitle(title.isEmpty() ? QStringLiteral("Please Wait ...") : title);
    form->TaskLabel->clear();
    form->ProgressBar->setRange(0, 100);
    form->ProgressBar->setValue(0);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        form->move(screen->geometry().center() - QPoint(form->width() / 2, form->height() / 2));

    // Every other window of the program stays disabled while the operation runs, but keeps repainting.
    // Work the user may cancel leaves them as they are (the grid fills in under the window): the input
    // filter holds their clicks and keys back instead.
    if (fCancellable) {
        form->ShowCancel([this] { RequestCancel(); });
        if (fCancelRequested)
            form->CancelButton->setEnabled(false);
    } else {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w != form && w->isVisible() && w->isEnabled()) {
                w->setEnabled(false);
                fDisabledWindows.append(w);
            }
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
    // The keys go back to the window that had them, so that its shortcuts work again at once.
    if (fActiveBefore && fActiveBefore->isVisible())
        fActiveBefore->activateWindow();
    fActiveBefore = nullptr;
}

void TWidgetUserInterface::ProcessEvents() {
    // Repaints and timers run while an operation waits, but the user's clicks and keys wait for
    // it to end: a command must not start inside another (a folder load inside a keyword read).
    // Cancellable work lets them in, through the input filter, so that Cancel and Esc are heard.
    QCoreApplication::processEvents(fCancellable ? QEventLoop::AllEvents
                                                 : QEventLoop::ExcludeUserInputEvents);
}

void TWidgetUserInterface::BeginCancellableWork() {
    fCancellable = true;
    fCancelRequested = false;
    qApp->installEventFilter(this);
}

void TWidgetUserInterface::EndCancellableWork() {
    qApp->removeEventFilter(this);
    fCancellable = false;
    fCancelRequested = false;
    if (fCloseAfterWork) {
        // After the caller of the work has finished with the window.
        QTimer::singleShot(0, fCloseAfterWork, [w = fCloseAfterWork] {
            if (w)
                w->close();
        });
        fCloseAfterWork = nullptr;
    }
}

void TWidgetUserInterface::RequestCancel() {
    if (!fCancellable || fCancelRequested)
        return;
    fCancelRequested = true;
    if (fProgressForm) {
        fProgressForm->CancelButton->setEnabled(false);
        fProgressForm->TaskLabel->setText(QStringLiteral("Stopping..."));
    }
}

namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// Scrolling shows other photos and starts nothing.
bool IsScrolling(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (qobject_cast<QScrollBar*>(w) || qobject_cast<QAbstractScrollArea*>(w))
            return true;
    return false;
}

} // namespace

bool TWidgetUserInterface::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!fCancellable || !widget || !IsUserInput(type))
        return false;
    QWidget* window = widget->window();
    // A message box shown during the work must be answerable.
    if (QApplication::activeModalWidget() && window == QApplication::activeModalWidget())
        return false;
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        RequestCancel();
        return true;
    }
    if (type == QEvent::Close) {
        // Popups (menus, the folder box's completion list, tooltips) are closed by Qt itself, for one when
        // the progress window appears: no user closed them, and the work goes on.
        const Qt::WindowType kind = widget->windowType();
        if (widget->isWindow() && (kind == Qt::Popup || kind == Qt::ToolTip))
            return false;
        // The progress window is closed by the work alone. Closing another window stops the work, and
        // the window closes once the work has ended.
        event->ignore();
        if (window != fProgressForm && widget->isWindow()) {
            fCloseAfterWork = widget;
            RequestCancel();
        }
        return true;
    }
    if (fProgressForm && window == fProgressForm)
        return false; // its Cancel button works
    if (type == QEvent::Wheel || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
        type == QEvent::MouseButtonDblClick)
        if (IsScrolling(widget) && (type == QEvent::Wheel || qobject_cast<QScrollBar*>(widget)))
            return false;
    // Held back: accepted, so that no shortcut acts on it either.
    event->accept();
    return true;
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
