// One piece of work at a time on a thread of its own, for work the window should not wait for (writing a
// file of thousands of entries, letting go of a hundred thousand entries). A new piece waits for the one
// before; the owner's end waits for the last.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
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
        // What the work holds goes with it, on the thread that ran it (a piece may be memory to let go).
        auto box = std::make_shared<std::function<void()>>(std::move(work));
        auto task = [this, box] {
            (*box)();
            *box = nullptr;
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
