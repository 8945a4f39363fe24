// The user-interface side of the core's interface: progress window, message boxes, questions.
#pragma once

#include "util/ZpUserInterface.h"

#include <QObject>

#include "ui/ProgressForm.h"
#include <QList>
#include <QPointer>

#include <functional>

class QWidget;

class TWidgetUserInterface : public QObject, public IZpUserInterface {
    Q_OBJECT
public:
    TWidgetUserInterface();
    ~TWidgetUserInterface() override;

    void ShowProgress(const QString& title) override;
    void UpdateProgress(const QString& text, int position) override;
    void CloseProgress() override;
    void ProcessEvents() override;
    void ShowMessage(const QString& text, TMessageKind kind) override;
    bool AskYesNo(const QString& question) override;
    void BackgroundResult(const QString& text) override;
    void BeginCancellableWork() override;
    bool CancelRequested() override { return fCancelRequested; }
    void EndCancellableWork() override;
    // Asks the cancellable work running now to stop (the Cancel button, Esc).
    void RequestCancel();
    bool InCancellableWork() const { return fCancellable; }

    TProgressForm* ProgressForm() const { return fProgressForm; }
    // Runs on the UI thread before a background result is shown (the main window repaints).
    std::function<void()> OnBackgroundResult;

protected:
    // While cancellable work runs: Esc cancels, the progress window, modal boxes and scrolling take input,
    // every other click and key waits; closing a window (not a popup) cancels, and it closes when the work
    // has ended.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReEnableWindows();
    bool fCancellable = false;
    bool fCancelRequested = false;

    QPointer<TProgressForm> fProgressForm;
    QList<QPointer<QWidget>> fDisabledWindows;
    QPointer<QWidget> fActiveBefore;   // the active window when the progress window came
    QPointer<QWidget> fCloseAfterWork; // a window the user closed during cancellable work
};
