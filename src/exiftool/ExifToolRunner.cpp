#include "exiftool/ExifToolRunner.h"

#include "util/ZpLowUtils.h"
#include "util/ZpUserInterface.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Completion of one job that a UI-thread caller waits for.
struct TJobDone {
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Done = false;

    void Set() {
        std::lock_guard lock(Mutex);
        Done = true;
        Changed.notify_all();
    }
    bool WaitFor(std::chrono::milliseconds timeout) {
        std::unique_lock lock(Mutex);
        return Changed.wait_for(lock, timeout, [this] { return Done; });
    }
};

// The one queue of ExifTool jobs with its worker thread, started on first use. Its destructor (at
// program exit) lets the jobs already queued finish, so no keyword write is dropped.
class TExifToolQueue {
public:
    static TExifToolQueue& Instance() {
        static TExifToolQueue queue;
        return queue;
    }

    // done, when given, is set once the job has ended and no longer counts as pending.
    void Post(std::function<void()> job, std::shared_ptr<TJobDone> done = nullptr) {
        std::lock_guard lock(fMutex);
        fJobs.push_back({std::move(job), std::move(done)});
        ++fPending;
        if (!fWorker.joinable())
            fWorker = std::thread([this] { Work(); });
        fChanged.notify_all();
    }

    bool Busy() {
        std::lock_guard lock(fMutex);
        return fPending > 0;
    }

    // Waits at most timeout for the queue to become idle; true when it is.
    bool WaitIdle(std::chrono::milliseconds timeout) {
        std::unique_lock lock(fMutex);
        return fChanged.wait_for(lock, timeout, [this] { return fPending == 0; });
    }

    bool OnWorker() const { return std::this_thread::get_id() == fWorkerId.load(); }

    ~TExifToolQueue() {
        {
            std::lock_guard lock(fMutex);
            fStop = true;
            fChanged.notify_all();
        }
        if (fWorker.joinable())
            fWorker.join();
    }

private:
    TExifToolQueue() = default;

    void Work() {
        fWorkerId.store(std::this_thread::get_id());
        std::unique_lock lock(fMutex);
        for (;;) {
            fChanged.wait(lock, [this] { return fStop || !fJobs.empty(); });
            if (fJobs.empty())
                return; // stopping, and nothing left to do
            TJob job = std::move(fJobs.front());
            fJobs.pop_front();
            lock.unlock();
            job.Run();
            job.Run = nullptr; // free what the job holds before it counts as done
            lock.lock();
            --fPending;
            fChanged.notify_all();
            if (job.Done) {
                lock.unlock();
                job.Done->Set();
                lock.lock();
            }
        }
    }

    std::mutex fMutex;
    std::condition_variable fChanged;
    struct TJob {
        std::function<void()> Run;
        std::shared_ptr<TJobDone> Done;
    };
    std::deque<TJob> fJobs;
    int fPending = 0; // queued or running
    bool fStop = false;
    std::thread fWorker;
    std::atomic<std::thread::id> fWorkerId{};
};

void ExecuteAll(const std::vector<TExifToolCommand*>& commands) {
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < commands.size(); ++i)
        threads.emplace_back([c = commands[i]] { c->Execute(); });
    if (!commands.empty())
        commands.front()->Execute();
    for (std::thread& t : threads)
        t.join();
}

} // namespace

bool RunExifToolCommands(const std::vector<TExifToolCommand*>& commands, int TotalFiles, const QString& Title,
                         std::function<void()> afterRun, const std::function<bool()>& stopWhen,
                         const std::function<void()>& whileWaiting) {
    if (TExifToolQueue::Instance().OnWorker()) { // inside a job already: run in it
        ExecuteAll(commands);
        if (afterRun)
            afterRun();
        return std::all_of(commands.begin(), commands.end(), [](auto* c) { return c->ExecuteResult; });
    }
    auto done = std::make_shared<TJobDone>();
    const Clock::time_point start = Clock::now();
    TExifToolQueue::Instance().Post(
        [commands, afterRun = std::move(afterRun)] {
            ExecuteAll(commands);
            if (afterRun)
                afterRun();
        },
        done);

    IZpUserInterface& ui = UserInterface();
    bool shown = false;
    bool stopping = false;
    for (;;) {
        const bool finished = done->WaitFor(0ms);
        if (!finished && !stopping && stopWhen && stopWhen()) {
            stopping = true;
            for (TExifToolCommand* c : commands)
                c->RequestStop();
        }
        int sum = 0;
        for (const TExifToolCommand* c : commands)
            sum += std::max(0, c->Number());
        sum = std::min(sum, std::max(0, TotalFiles));
        if (!shown && Clock::now() - start > 1500ms) {
            ui.ShowProgress(Title);
            shown = true;
        }
        if (shown)
            ui.UpdateProgress(QString::asprintf("File %d of %d", sum, TotalFiles),
                              PercentHalfEven(sum, TotalFiles));
        if (finished)
            break;
        if (whileWaiting)
            whileWaiting();
        // Wakes at once when the job ends; events run after every 100 ms of waiting.
        if (!done->WaitFor(100ms))
            ui.ProcessEvents();
    }
    if (shown)
        ui.CloseProgress();

    return std::all_of(commands.begin(), commands.end(), [](auto* c) { return c->ExecuteResult; });
}

void RunExifToolInBackground(std::unique_ptr<TExifToolCommand> command,
                             std::function<void(TExifToolCommand&)> whenDone) {
    std::shared_ptr<TExifToolCommand> shared(std::move(command));
    TExifToolQueue::Instance().Post([shared, whenDone = std::move(whenDone)] {
        shared->Execute();
        if (whenDone)
            whenDone(*shared);
    });
}

bool ExifToolBusy() {
    return TExifToolQueue::Instance().Busy();
}

void WaitForExifToolIdle() {
    TExifToolQueue& queue = TExifToolQueue::Instance();
    if (queue.OnWorker())
        return;
    while (!queue.WaitIdle(50ms))
        UserInterface().ProcessEvents();
}

namespace {

class TProgramExifToolQueue final : public IExifToolQueue {
public:
    bool RunCommands(const std::vector<TExifToolCommand*>& commands, int TotalFiles, const QString& Title,
                     std::function<void()> afterRun) override {
        return RunExifToolCommands(commands, TotalFiles, Title, std::move(afterRun));
    }
    void RunInBackground(std::unique_ptr<TExifToolCommand> command,
                         std::function<void(TExifToolCommand&)> whenDone) override {
        RunExifToolInBackground(std::move(command), std::move(whenDone));
    }
};

} // namespace

IExifToolQueue& ProgramExifToolQueue() {
    static TProgramExifToolQueue queue;
    return queue;
}
