/*
 * Keeps one keyword popup for the whole program, held in a function-local QPointer that turns null
 * when the widget is deleted. ShowSelectFromFile creates the popup on first use, then refills,
 * places, shows and focuses it. Its entries can be dragged out, or activated to hand the selection
 * to the handler set by SetSelectFromFileActivateHandler. The shortcut actions and the handler
 * live in statics too, so they can be set before the popup exists and reach it when it is created.
 * The popup hides on Esc, on losing activation and after an activation.
 */
#include "ui/dialogs/SelectFromFile.h"

#include "settings/Settings.h"
#include "widgets/ColumnListBox.h"
#include "widgets/KeywordDragState.h"
#include "widgets/TextDragObject.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// A QPointer, so that after the popup is deleted at quit the other functions see null instead of a
// dangling pointer.
QPointer<TfmSelectFromFile>& Popup() {
    static QPointer<TfmSelectFromFile> popup;
    return popup;
}

// Held as QPointers, so actions deleted elsewhere are skipped instead of being added to the popup.
QList<QPointer<QAction>>& PopupActions() {
    static QList<QPointer<QAction>> actions;
    return actions;
}

std::function<void(const TZpStringList&)>& ActivateHandler() {
    static std::function<void(const TZpStringList&)> handler;
    return handler;
}

void ApplyActions(TfmSelectFromFile& popup) {
    for (const QPointer<QAction>& action : PopupActions())
        if (action)
            popup.addAction(action);
}

} // namespace

TfmSelectFromFile::TfmSelectFromFile(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("fmSelectFromFile"));
    setWindowTitle(QStringLiteral("Select and drag keywords"));
    ListBoxKeywords = new TColumnListBox(this);
    ListBoxKeywords->setObjectName(QStringLiteral("ListBoxKeywords"));
    ListBoxKeywords->setFrameShape(QFrame::NoFrame);
    ListBoxKeywords->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBoxKeywords->setDragEnabled(true);
    ListBoxKeywords->setDragDropMode(QAbstractItemView::DragOnly);
    ListBoxKeywords->OnStartDrag = [this] { ListBoxKeywordsStartDrag(); };
    ListBoxKeywords->OnActivate = [this] {
        const TZpStringList keywords = SelectedKeywords();
        // With nothing selected or no handler set, activation does nothing and the popup stays
        // open.
        if (keywords.IsEmpty() || !ActivateHandler())
            return;
        // Like a drop: the popup has done its job once its keywords reached the photos.
        hide();
        ActivateHandler()(keywords);
    };
    // The filter catches Esc on the list itself, which holds the focus while the popup is open.
    ListBoxKeywords->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ListBoxKeywords);
}

TZpStringList TfmSelectFromFile::SelectedKeywords() const {
    TZpStringList keywords;
    for (const QListWidgetItem* item : ListBoxKeywords->selectedItems())
        keywords.Add(item->text());
    return keywords;
}

TZpStringList TfmSelectFromFile::AllKeywords() const {
    TZpStringList keywords;
    for (int i = 0; i < ListBoxKeywords->count(); ++i)
        keywords.Add(ListBoxKeywords->item(i)->text());
    return keywords;
}

void TfmSelectFromFile::ListBoxKeywordsStartDrag() {
    // One keyword drag at a time, and nothing to drag from an empty list.
    if (KeywordDrag().KeywordDragActive || ListBoxKeywords->count() == 0)
        return;
    TTextDragObject drag(ListBoxKeywords);
    drag.HeaderText = QStringLiteral(" ");
    drag.KeywordList = SelectedKeywords();
    drag.Execute();
}

void TfmSelectFromFile::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Like a menu: once the user turns to another window the popup has done its job.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        hide();
}

bool TfmSelectFromFile::eventFilter(QObject* watched, QEvent* event) {
    // Esc is consumed, so it hides the popup and goes no further.
    if (watched == ListBoxKeywords && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        hide();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ShowSelectFromFile(const TZpStringList& keywords, int left, int top, const QFont& font, int height,
                        int width) {
    QPointer<TfmSelectFromFile>& popup = Popup();
    if (!popup) {
        popup = new TfmSelectFromFile;
        // Closing or hiding this window is not treated as closing the program's last window.
        popup->setAttribute(Qt::WA_QuitOnClose, false);
        // It belongs to no window; it goes when the program's event loop ends.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, popup, [] { delete Popup(); });
        // Actions are added here only on creation. Later changes come through
        // SetSelectFromFileActions.
        ApplyActions(*popup);
    }
    TColumnListBox* list = popup->ListBoxKeywords;
    // Cleared first, so no keywords from the previously shown file remain.
    list->clear();
    list->addItems(keywords.ToStringList());
    popup->setGeometry(left, top, width, height);
    list->setFont(font);
    list->SetColumns(Settings().TEXT_COL_COUNT());
    // Shown, raised and activated before focusing the list, so keys and Esc reach the list at once
    // and changeEvent sees the popup as active.
    popup->show();
    popup->raise();
    popup->activateWindow();
    list->setFocus();
}

bool IsSelectFromFileVisible() {
    return Popup() && Popup()->isVisible();
}

void CloseSelectFromFile() {
    if (Popup())
        Popup()->hide();
}

TfmSelectFromFile* fmSelectFromFile() {
    return Popup();
}

void SetSelectFromFileActivateHandler(std::function<void(const TZpStringList&)> handler) {
    ActivateHandler() = std::move(handler);
}

void SetSelectFromFileActions(const QList<QAction*>& actions) {
    // The old actions are taken off an existing popup before the list is replaced, so their
    // shortcuts no longer fire there; the new ones are then added.
    QList<QPointer<QAction>>& kept = PopupActions();
    if (Popup())
        for (const QPointer<QAction>& action : kept)
            if (action)
                Popup()->removeAction(action);
    kept.clear();
    for (QAction* action : actions)
        kept << action;
    if (Popup())
        ApplyActions(*Popup());
}
