// One piece of work at a time on a thread of its own, for work the window should not wait for (writing a
// file of thousands of entries). A new piece waits for the one before; the owner's end waits for the last.
#pragma once

#include <atomic>
#include <functional>
#include <system_error>
#include <thread>

class TBackgroundTask {
public:
    TBackgroundTask() = default;
    TBackgroundTask(const TBackgroundTask&) = delete;
    TBackgroundTask& operator=(const TBackgroundTask&) = delete;
    ~TBackgroundTask() { Wait(); }

    void Run(std::function<void()> work) {
        Wait();
        fBusy.store(true);
        auto task = [this, work = std::move(work)] {
            work();
            fBusy.store(false);
        };
        try {
            fThread = std::thread(task);
        } catch (const std::system_error&) {
            task(); // no thread to be had: done here rather than not at all
        }
    }
    // Waits until the work given has been done.
    void Wait() {
        if (fThread.joinable())
            fThread.join();
    }
    bool Busy() const { return fBusy.load(); }

private:
    std::thread fThread;
    std::atomic<bool> fBusy{false};
};
