// What the benchmarks of the service's jobs share: waiting for a job's end (or one of its signals) with
// the event loop running, as the window does, and a probe of how late the event loop answers.
#pragma once

#include "service/ServiceJob.h"
#include "settings/Settings.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>

// Runs the event loop until the job has ended (at once for none: the call had nothing to do).
inline void AwaitJob(TServiceJob* job) {
    if (!job || job->IsFinished())
        return;
    QPointer<TServiceJob> guard(job);
    QEventLoop loop;
    QObject::connect(job, &TServiceJob::Finished, &loop, &QEventLoop::quit);
    QObject::connect(job, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (guard && !guard->IsFinished())
        loop.exec();
}

// Runs the event loop until done() holds; it is asked after every signal of the job that is given and at
// least every millisecond.
inline void AwaitCondition(const std::function<bool()>& done) {
    if (done())
        return;
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start();
    loop.exec();
}

// A timer every 10 ms on the user-interface thread; the worst lateness of its ticks tells the longest the
// event loop did not answer while it ran.
class TLatenessProbe : public QObject {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kInterval{10};

    TLatenessProbe() {
        fTimer.setTimerType(Qt::PreciseTimer);
        fTimer.setInterval(kInterval);
        QObject::connect(&fTimer, &QTimer::timeout, this, [this] {
            const auto now = Clock::now();
            fWorst = std::max(fWorst, now - fLast - kInterval);
            fLast = now;
        });
    }
    void Start() {
        fWorst = Clock::duration::zero();
        fLast = Clock::now();
        fTimer.start();
    }
    // The worst lateness since Start, in milliseconds, the time since the last tick included.
    double Stop() {
        fTimer.stop();
        fWorst = std::max(fWorst, Clock::now() - fLast - kInterval);
        return WorstMs();
    }
    double WorstMs() const { return std::chrono::duration<double, std::milli>(fWorst).count(); }

private:
    QTimer fTimer;
    Clock::time_point fLast;
    Clock::duration fWorst = Clock::duration::zero();
};

// A field of /proc/self/status in kilobytes (VmRSS, VmHWM), 0 when not found.
inline long long ProcStatusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Starts the peak of the resident memory (VmHWM) again from what is resident now.
inline bool ResetMemoryPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// The run's own settings, keyword cache and thumbnails under root (empty caches): the user's stay as they
// are. Before the application object is made.
inline void UseScratchPlaces(const QString& root) {
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
    QDir().mkpath(root + QStringLiteral("/settings"));
    OpenSettings(root + QStringLiteral("/settings"));
    Settings().SetUseSystemCacheFolder(false);
    Settings().SetFolderThumbsRootPlace(root + QStringLiteral("/thumbs"));
    QDir().mkpath(root + QStringLiteral("/thumbs"));
}
