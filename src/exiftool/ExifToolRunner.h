// Running ExifTool commands. Every ExifTool job of the program goes through one queue and runs on its
// one worker thread, one job after the other in the order the jobs were handed in: keyword writes reach
// the files in the order the user made them, and a read never overlaps a write that came before it.
// The UI thread never blocks on the queue: where it waits, it keeps events running.
#pragma once

#include "exiftool/ExifToolCommand.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Runs the commands in parallel, one process each, as one job of the queue, and waits for the job on
// the calling (UI) thread while events keep running. When the job takes longer than 1500 ms (waiting
// for earlier jobs included) the progress window shows Title and "File %d of %d". afterRun, when given,
// runs on the worker thread once every command has ended, still inside the job. True when every
// process could be started (true for an empty group). The caller keeps the commands.
// stopWhen, when given, is asked on the calling thread while it waits; once it answers true every command
// is asked to stop (RequestStop) and the wait goes on until the job has ended.
// whileWaiting, when given, runs on the calling thread about every 100 ms while the job runs (not after it
// has ended, nor when the call is made on the worker thread itself), so that the caller can take what the
// commands have printed so far (TExifToolCommand::OutputSince).
bool RunExifToolCommands(const std::vector<TExifToolCommand*>& commands, int TotalFiles, const QString& Title,
                         std::function<void()> afterRun = {}, const std::function<bool()>& stopWhen = {},
                         const std::function<void()>& whileWaiting = {});

// Queues one command and returns at once. whenDone, when given, runs on the worker thread after the
// command has ended (it may run further commands there, inside the same job); then the command is freed.
void RunExifToolInBackground(std::unique_ptr<TExifToolCommand> command,
                             std::function<void(TExifToolCommand&)> whenDone = {});

// The two ways of handing work to the queue, as an object: code that queues keyword writes takes one,
// so that tests can hold the jobs back and end them when they choose.
class IExifToolQueue {
public:
    virtual ~IExifToolQueue() = default;
    // As RunExifToolCommands.
    virtual bool RunCommands(const std::vector<TExifToolCommand*>& commands, int TotalFiles,
                             const QString& Title, std::function<void()> afterRun) = 0;
    // As RunExifToolInBackground.
    virtual void RunInBackground(std::unique_ptr<TExifToolCommand> command,
                                 std::function<void(TExifToolCommand&)> whenDone) = 0;
};

// The program's one queue, behind the functions above.
IExifToolQueue& ProgramExifToolQueue();

// True while a job is queued or running.
bool ExifToolBusy();

// Waits until every job queued so far has ended, keeping events running. Returns at once when called on
// the worker thread itself.
void WaitForExifToolIdle();
