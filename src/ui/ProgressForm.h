// The small window that long operations show while worker threads run. At most one exists.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

class TProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* parent = nullptr);

    QLabel* TaskLabel;
    QProgressBar* ProgressBar;

protected:
    // The operation behind the window decides when it closes; Esc and the close box do nothing.
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;
};
