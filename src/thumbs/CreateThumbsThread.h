// TCreateThumbsThread: one worker of a folder load's thumbnail phase. The folder load creates one
// per logical processor, deals the records round-robin into their FileInfoLists, starts them and
// polls its counter of processed records until every worker has finished.
#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

class TFileInfo;
class TThumbWorkQueue;
struct TThumbLoadContext;

class TCreateThumbsThread {
public:
    // Created suspended: fill FileInfoList and ForceRecreateThumbs, then Start.
    TCreateThumbsThread() = default;
    // Waits for the thread's end.
    ~TCreateThumbsThread();
    TCreateThumbsThread(const TCreateThumbsThread&) = delete;
    TCreateThumbsThread& operator=(const TCreateThumbsThread&) = delete;

    // Make every thumbnail anew even when a cached one exists.
    bool ForceRecreateThumbs = false;
    // The records this worker handles, in order. Not owned; nobody else touches them while it runs.
    std::vector<TFileInfo*> FileInfoList;
    // Instead of FileInfoList: the queue the workers of one load share; the worker takes records from it
    // until none is left or it is stopped, and hands each one back when done.
    std::shared_ptr<TThumbWorkQueue> Queue;
    // The size folder, its listing, the box and the method, shared by the workers of one load. Left
    // empty, the worker takes them from the settings when it starts.
    std::shared_ptr<const TThumbLoadContext> Context;
    // Counts the records this worker has finished; shared by the workers of one load, owned by the load.
    // May be left null.
    std::atomic<int>* Processed = nullptr;

    // Takes the context from the settings unless one was given; call on the user-interface thread.
    void Start();
    bool Finished() const { return fFinished.load(); }
    void WaitFor();
    // The error that ended the work early, if any (the records after it were not handled).
    std::exception_ptr FatalException() const { return fFatalException; }

private:
    void Execute();

    std::thread fThread;
    std::atomic<bool> fFinished{false};
    std::exception_ptr fFatalException;
};

using TCreateThumbsArr = std::vector<std::unique_ptr<TCreateThumbsThread>>;

// Record i goes to worker i mod workerCount; with fewer records than workers some get none.
std::vector<std::vector<TFileInfo*>> DealRoundRobin(const std::vector<TFileInfo*>& records, int workerCount);
