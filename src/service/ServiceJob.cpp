#include "service/ServiceJob.h"

#include <QMetaObject>

TServiceJob::TServiceJob(TKind Kind, QString Title, QObject* parent)
    : QObject(parent), fKind(Kind), fTitle(std::move(Title)) {}

void TServiceJob::Cancel() {
    if (fFinished || !fOnCancel)
        return;
    fOnCancel();
}

void TServiceJob::SetStep(const QString& Step, int Done, int Total) {
    if (fFinished || (Step == fStep && Done == fDone && Total == fTotal))
        return;
    fStep = Step;
    fDone = Done;
    fTotal = Total;
    emit ProgressChanged();
}

void TServiceJob::TellRecords(const std::vector<TFileInfo*>& Records) {
    if (!Records.empty())
        emit RecordsChanged(Records);
}

void TServiceJob::Finish(bool Cancelled, const QString& Outcome) {
    if (fFinished)
        return;
    fFinished = true;
    fCancelled = Cancelled;
    fOutcome = Outcome;
    fOnCancel = nullptr;
    // Told from the event loop: never inside the call that started the job, so that its caller, which
    // connects after the call, hears it.
    QMetaObject::invokeMethod(
        this, [this] { emit Finished(); }, Qt::QueuedConnection);
}
