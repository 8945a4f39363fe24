// The user interface of the tests: records everything the code shows or asks the user, answers the
// questions with Answer, and lets pending events run when asked. It installs itself for its lifetime, so
// one object at a time is the user interface.
#pragma once

#include "util/ZpUserInterface.h"

#include <QMutex>
#include <QStringList>

#include <atomic>

class TRecordingUI : public IZpUserInterface {
public:
    TRecordingUI();
    ~TRecordingUI() override;
    TRecordingUI(const TRecordingUI&) = delete;
    TRecordingUI& operator=(const TRecordingUI&) = delete;

    // The progress window and the questions in the order they came: "show TITLE", "update TEXT POSITION",
    // "close", "ask QUESTION".
    QStringList Calls;
    QStringList Shown;   // progress titles
    QStringList Updates; // "TEXT|POSITION"
    int Closed = 0;
    std::atomic<int> EventRuns{0};
    QStringList Messages; // the message boxes
    QStringList Questions;
    bool Answer = true;

    // The background results; they may come from any thread.
    QStringList Results() const;
    // Everything the user was told, message boxes and background results, in the order it came.
    QStringList Told() const;

    void ShowProgress(const QString& title) override;
    void UpdateProgress(const QString& text, int position) override;
    void CloseProgress() override;
    void ProcessEvents() override;
    void ShowMessage(const QString& text, TMessageKind kind) override;
    bool AskYesNo(const QString& question) override;
    void BackgroundResult(const QString& text) override;
    // Cancellable work: CancelRequested answers Cancel while such work runs.
    bool Cancel = false;
    bool InCancellableWork = false;
    void BeginCancellableWork() override { InCancellableWork = true; }
    bool CancelRequested() override { return InCancellableWork && Cancel; }
    void EndCancellableWork() override { InCancellableWork = false; }

private:
    mutable QMutex fMutex;
    QStringList fResults;
    QStringList fTold;
};
