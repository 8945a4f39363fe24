/*
 * A test user interface that installs itself while it lives and records each call in lists and
 * counters instead of showing anything; AskYesNo returns the preset Answer. fResults and fTold are
 * read and written under fMutex, the other records without it.
 */
#include "support/RecordingUI.h"

#include <QCoreApplication>
#include <QMutexLocker>

TRecordingUI::TRecordingUI() {
    SetUserInterface(this);
}

TRecordingUI::~TRecordingUI() {
    // A newer one may have taken over; it stays.
    if (&UserInterface() == this)
        SetUserInterface(nullptr);
}

QStringList TRecordingUI::Results() const {
    QMutexLocker lock(&fMutex);
    return fResults;
}

QStringList TRecordingUI::Told() const {
    QMutexLocker lock(&fMutex);
    return fTold;
}

void TRecordingUI::ShowProgress(const QString& title) {
    Calls << QStringLiteral("show ") + title;
    Shown << title;
}

void TRecordingUI::UpdateProgress(const QString& text, int position) {
    Calls << QStringLiteral("update %1 %2").arg(text).arg(position);
    Updates << text + QLatin1Char('|') + QString::number(position);
}

void TRecordingUI::CloseProgress() {
    Calls << QStringLiteral("close");
    ++Closed;
}

void TRecordingUI::ProcessEvents() {
    ++EventRuns;
    // Each run is counted, and the event loop still runs so queued events are handled.
    QCoreApplication::processEvents();
}

void TRecordingUI::ShowMessage(const QString& text, TMessageKind) {
    Messages << text;
    QMutexLocker lock(&fMutex);
    // Messages and background results both go into fTold in the order they arrive.
    fTold << text;
}

bool TRecordingUI::AskYesNo(const QString& question) {
    Calls << QStringLiteral("ask ") + question;
    Questions << question;
    return Answer;
}

void TRecordingUI::BackgroundResult(const QString& text) {
    QMutexLocker lock(&fMutex);
    fResults << text;
    fTold << text;
}
