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

    TProgressForm* ProgressForm() const { return fProgressForm; }
    // Runs on the UI thread before a background result is shown (the main window repaints).
    std::function<void()> OnBackgroundResult;

private:
    void ReEnableWindows();

    QPointer<TProgressForm> fProgressForm;
    QList<QPointer<QWidget>> fDisabledWindows;
};
