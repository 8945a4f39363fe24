/*
 * The progress window: a fixed-size dialog with a task label, a 0–100 progress bar and a Cancel
 * button that stays hidden until ShowCancel gives it a callback. The close box is ignored, so the
 * window's owner decides when it ends.
 */
#include "ui/ProgressForm.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

TProgressForm::TProgressForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Please Wait ..."));
    setFixedSize(362, 117);
    TaskLabel = new QLabel(this);
    TaskLabel->setObjectName(QStringLiteral("TaskLabel"));
    TaskLabel->setGeometry(8, 11, 346, 30);
    TaskLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(8, 46, 343, 19);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(271, 78, 80, 28);
    // The button is not auto-default, so Return pressed in the dialog does not press Cancel.
    CancelButton->setAutoDefault(false);
    CancelButton->hide();
}

void TProgressForm::ShowCancel(std::function<void()> onCancel) {
    fOnCancel = std::move(onCancel);
    // The lambda reads fOnCancel when clicked, so the callback stored just above runs.
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        if (fOnCancel)
            fOnCancel();
    });
    CancelButton->show();
}

void TProgressForm::closeEvent(QCloseEvent* event) {
    // Only CloseProgress ends the window: it deletes it rather than closing it.
    event->ignore();
}
