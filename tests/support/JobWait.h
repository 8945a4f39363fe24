// Waiting for the service's jobs the way Qt tests wait: the event loop runs (the jobs' ends are told
// through it) until the job says it has ended or the time is up. Only tests wait.
#pragma once

#include "exiftool/ExifToolRunner.h"
#include "service/FileSetService.h"
#include "service/ServiceJob.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

// True when the job has ended (at once for none: the call had nothing to do).
inline bool AwaitJob(TServiceJob* job, int timeoutMs = 180'000) {
    if (!job || job->IsFinished())
        return true;
    QPointer<TServiceJob> guard(job);
    QSignalSpy finished(job, &TServiceJob::Finished);
    return finished.wait(timeoutMs) || !guard || guard->IsFinished();
}

// Until nothing of the service's is queued or running, the program's ExifTool queue is idle and every
// end has been told.
inline bool AwaitIdle(const TFileSetService& service, int timeoutMs = 180'000) {
    const bool idle = QTest::qWaitFor(
        [&] { return !service.WritesPending() && !ProgramExifToolQueue().Busy(); }, timeoutMs);
    QCoreApplication::processEvents();
    return idle && !service.WritesPending();
}

// Until the program's ExifTool queue is idle and the ends of its jobs have been told.
inline bool AwaitExifToolIdle(int timeoutMs = 180'000) {
    const bool idle = QTest::qWaitFor([] { return !ProgramExifToolQueue().Busy(); }, timeoutMs);
    QCoreApplication::processEvents();
    return idle;
}

// A job was started and has ended (false for none: the call had nothing to do, or the wait timed out).
inline bool Ran(TServiceJob* job, int timeoutMs = 180'000) {
    return job != nullptr && AwaitJob(job, timeoutMs);
}
