// TServiceJob: one piece of long work of the file set's service (a folder load, a keyword read, a
// keyword write, an undo or a redo) as an object. The call that starts it returns at once; the job then
// tells, on the user-interface thread, how far it is, which records it changed and how it ended, and it
// can be asked to stop. The service owns its jobs; a job stays valid until the service goes or, for a
// load, until the next load starts.
#pragma once

#include "catalogue/FileInfo.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class TServiceJob : public QObject {
    Q_OBJECT
public:
    enum class TKind { Load, ReadKeywords, Write, Undo, Redo, Thumbnails };

    TServiceJob(TKind Kind, QString Title, QObject* parent = nullptr);

    TKind Kind() const { return fKind; }
    // What it does, for the user ("Writing keywords").
    const QString& Title() const { return fTitle; }
    // What it is doing now, with its count ("Reading keywords: 120 of 10000").
    const QString& Step() const { return fStep; }
    int Done() const { return fDone; }
    int Total() const { return fTotal; }
    // Set as soon as it has ended; the signal Finished follows from the event loop.
    bool IsFinished() const { return fFinished; }
    // It stopped because it was asked to, before all its work was done.
    bool WasCancelled() const { return fCancelled; }
    // What the user was told when it ended (empty: all went as asked).
    const QString& Outcome() const { return fOutcome; }

    // Asks it to stop; what it has done stays done. Nothing when it has ended or cannot stop.
    void Cancel();
    bool CanCancel() const { return !fFinished && static_cast<bool>(fOnCancel); }

    // For the service: the parts of the work report through these.
    void SetStep(const QString& Step, int Done, int Total);
    void TellRecords(const std::vector<TFileInfo*>& Records);
    void Finish(bool Cancelled = false, const QString& Outcome = QString());
    void SetCancelHandler(std::function<void()> OnCancel) { fOnCancel = std::move(OnCancel); }
    void TellKeywordsDone() { emit KeywordsDone(); }
    void TellThumbsDone() { emit ThumbsDone(); }

signals:
    void ProgressChanged();
    // These records show other keywords or another thumbnail than before: repaint them.
    void RecordsChanged(const std::vector<TFileInfo*>& Records);
    // A load's keyword read has ended (every keyword that could be read is shown), and its thumbnails.
    void KeywordsDone();
    void ThumbsDone();
    // The job has ended (once, never inside the call that started it).
    void Finished();

private:
    TKind fKind;
    QString fTitle;
    QString fStep;
    int fDone = 0;
    int fTotal = 0;
    bool fFinished = false;
    bool fCancelled = false;
    QString fOutcome;
    std::function<void()> fOnCancel;
};

Q_DECLARE_METATYPE(std::vector<TFileInfo*>)
