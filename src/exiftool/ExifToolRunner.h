// Running ExifTool commands. Every ExifTool job of the program goes through one queue and runs on its
// one worker thread, one job after the other in the order the jobs were handed in: keyword writes reach
// the files in the order the user made them, and a read never overlaps a write that came before it.
// Nothing here waits: a job is handed in and its end is told on the user-interface thread.
#pragma once

#include "exiftool/ExifToolCommand.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

using TExifToolCommands = std::vector<std::shared_ptr<TExifToolCommand>>;

// What one job does and what follows it.
struct TExifToolJob {
    // Run in parallel, one process each (none: the job only marks its place in the queue).
    TExifToolCommands Commands;
    // Runs on the worker thread once every command has ended, still inside the job (the check of a
    // write, so that the next job sees its outcome).
    std::function<void()> AfterRun;
    // Runs on the user-interface thread after the job has ended, unless Context is gone by then.
    std::function<void()> WhenDone;
    QPointer<QObject> Context;
};

// Where ExifTool work goes: code that queues ExifTool jobs takes one, so that tests can hold the jobs
// back and end them when they choose.
class IExifToolQueue {
public:
    virtual ~IExifToolQueue() = default;
    // Hands the job in and returns at once. Call on the user-interface thread.
    virtual void Queue(TExifToolJob job) = 0;
    // True while a job is queued or running.
    virtual bool Busy() const = 0;
};

// The program's one queue. Jobs still queued when the program ends are run to their end first, so no
// keyword write is dropped.
IExifToolQueue& ProgramExifToolQueue();

// Runs the commands in parallel, one process each, on the calling thread and returns when all have
// ended. Outside the queue: for scripts, tests and the queue's own worker.
void RunExifToolCommandsHere(const TExifToolCommands& commands);
// Sums the files the commands have reported as handled, at most total.
int ExifToolFilesDone(const TExifToolCommands& commands, int total);
// True when every command's process could be started (true for none).
bool AllStarted(const TExifToolCommands& commands);
