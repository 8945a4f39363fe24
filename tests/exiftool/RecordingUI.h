// A user interface for the ExifTool tests: records what the core shows and lets events run.
#pragma once

#include "util/ZpUserInterface.h"

#include <QCoreApplication>
#include <QMutex>
#include <QStringList>

#include <atomic>

// Installs itself as the program's user interface when built and clears it when destroyed, so a
// test makes one on the stack for its whole body and then reads what the core showed from the
// public lists.
class TRecordingUI : public IZpUserInterface {
public:
    QStringList Shown;   // progress titles
    QStringList Updates; // "text|position"
    int Closed = 0;
    std::atomic<int> EventRuns{0};
    QStringList Messages;
    QStringList Questions;
    // The reply every AskYesNo gives; each question is still recorded in Questions first.
    bool Answer = true;

    TRecordingUI() { SetUserInterface(this); }
    ~TRecordingUI() override { SetUserInterface(nullptr); }

    void ShowProgress(const QString& title) override { Shown << title; }
    void UpdateProgress(const QString& text, int position) override {
        Updates << text + QLatin1Char('|') + QString::number(position);
    }
    void CloseProgress() override { ++Closed; }
    void ProcessEvents() override {
        ++EventRuns;
        QCoreApplication::processEvents();
    }
    void ShowMessage(const QString& text, TMessageKind) override { Messages << text; }
    bool AskYesNo(const QString& question) override {
        Questions << question;
        return Answer;
    }
    // Unlike the other recorders, this one appends under fMutex, and Results copies the list under
    // the same lock, so the two never touch fResults at once.
    void BackgroundResult(const QString& text) override {
        QMutexLocker lock(&fMutex);
        fResults << text;
    }
    QStringList Results() {
        QMutexLocker lock(&fMutex);
        return fResults;
    }

private:
    QMutex fMutex;
    QStringList fResults;
};
