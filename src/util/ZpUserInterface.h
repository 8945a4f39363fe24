// The only way the core reaches the user. The UI installs its implementation at start-up;
// tests install a recording one. The default implementation does nothing and answers "No".
#pragma once

#include <QString>

#include <functional>

enum class TMessageKind { Information, Warning, Error };

class IZpUserInterface {
public:
    virtual ~IZpUserInterface() = default;

    // The progress window: at most one exists; showing a new one replaces the old.
    virtual void ShowProgress(const QString& title) { (void)title; }
    // A negative position changes only the text.
    virtual void UpdateProgress(const QString& text, int position) {
        (void)text;
        (void)position;
    }
    virtual void CloseProgress() {}
    // Lets pending user-interface events run (repaints, timers).
    virtual void ProcessEvents() {}
    // Work the user may stop (a folder load). From Begin to End the window keeps painting and answers
    // the progress window's Cancel button and Esc; every other click and key waits, so that no command
    // starts inside the work. ShowProgress then shows a Cancel button. CancelRequested tells whether the
    // user asked to stop since Begin.
    virtual void BeginCancellableWork() {}
    virtual bool CancelRequested() { return false; }
    virtual void EndCancellableWork() {}
    // A modal message box.
    virtual void ShowMessage(const QString& text, TMessageKind kind = TMessageKind::Information) {
        (void)text;
        (void)kind;
    }
    // A note that asks nothing and should not stop the user at every folder opened (photos left out
    // for their names): shown by the notice handler when one is installed (the main window's status
    // bar, the details a click away), else as a warning message box with the details.
    virtual void ShowNotice(const QString& summary, const QString& details);
    // A modal Yes/No question with No as the default button; true only for Yes.
    virtual bool AskYesNo(const QString& question) {
        (void)question;
        return false;
    }
    // The outcome of background work (for example a keyword write that failed), told once.
    // May be called from any thread; implementations must hand it to the UI thread.
    virtual void BackgroundResult(const QString& text) { (void)text; }
};

// The handler of notices (user-interface thread only); an empty one restores the message box.
using TNoticeHandler = std::function<void(const QString& summary, const QString& details)>;
void SetNoticeHandler(TNoticeHandler handler);

// Installs the implementation (not owned; nullptr restores the default one).
void SetUserInterface(IZpUserInterface* ui);
IZpUserInterface& UserInterface();
