// The small window that long operations show while worker threads run. At most one exists.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class TProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* parent = nullptr);

    QLabel* TaskLabel;
    QProgressBar* ProgressBar;
    // Shown only for work the user may stop.
    QPushButton* CancelButton;
    // Shows the Cancel button; a click or Esc calls onCancel.
    void ShowCancel(std::function<void()> onCancel);

protected:
    // The operation behind the window decides when it closes; the close box does nothing, Esc cancels
    // work that may be cancelled.
    void reject() override {
        if (fOnCancel)
            fOnCancel();
    }
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> fOnCancel;
};
