#include "exiftool/ExifToolRunner.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

void RunExifToolCommandsHere(const TExifToolCommands& commands) {
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < commands.size(); ++i)
        threads.emplace_back([c = commands[i]] { c->Execute(); });
    if (!commands.empty())
        commands.front()->Execute();
    for (std::thread& t : threads)
        t.join();
}

namespace {

// The one queue of ExifTool jobs with its worker thread, started on first use. Its destructor (at
// program exit) lets the jobs already queued finish.
class TExifToolQueue final : public IExifToolQueue {
public:
    void Queue(TExifToolJob job) override {
        std::lock_guard lock(fMutex);
        fJobs.push_back(std::move(job));
        ++fPending;
        if (!fWorker.joinable())
            fWorker = std::thread([this] { Work(); });
        fChanged.notify_all();
    }

    bool Busy() const override {
        std::lock_guard lock(fMutex);
        return fPending > 0;
    }

    ~TExifToolQueue() override {
        {
            std::lock_guard lock(fMutex);
            fStop = true;
            fChanged.notify_all();
        }
        if (fWorker.joinable())
            fWorker.join();
    }

private:
    void Work() {
        std::unique_lock lock(fMutex);
        for (;;) {
            fChanged.wait(lock, [this] { return fStop || !fJobs.empty(); });
            if (fJobs.empty())
                return; // stopping, and nothing left to do
            TExifToolJob job = std::move(fJobs.front());
            fJobs.pop_front();
            lock.unlock();
            RunExifToolCommandsHere(job.Commands);
            if (job.AfterRun)
                job.AfterRun();
            job.AfterRun = nullptr; // free what the job holds before it counts as done
            // The end is told on the thread of the application object; a guard made on that thread
            // tells whether the context still lives when it arrives.
            if (job.WhenDone && job.Context)
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [whenDone = std::move(job.WhenDone), context = job.Context] {
                        if (context)
                            whenDone();
                    },
                    Qt::QueuedConnection);
            job = {};
            lock.lock();
            --fPending;
            fChanged.notify_all();
        }
    }

    mutable std::mutex fMutex;
    std::condition_variable fChanged;
    std::deque<TExifToolJob> fJobs;
    int fPending = 0; // queued or running
    bool fStop = false;
    std::thread fWorker;
};

} // namespace

IExifToolQueue& ProgramExifToolQueue() {
    static TExifToolQueue queue;
    return queue;
}

int ExifToolFilesDone(const TExifToolCommands& commands, int total) {
    int sum = 0;
    for (const auto& c : commands)
        sum += std::max(0, c->Number());
    return std::min(sum, std::max(0, total));
}

bool AllStarted(const TExifToolCommands& commands) {
    return std::all_of(commands.begin(), commands.end(), [](const auto& c) { return c->ExecuteResult; });
}
