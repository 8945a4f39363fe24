// One ExifTool run: a child process started from an argument vector (never through a shell), with
// standard input on /dev/null and both output streams captured completely on their own threads.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

// The first number n of the last complete progress marker "[n/m]" in bytes, or current when there is
// none. A marker closes a line: "]" followed by LF or CR LF. A line whose bracket holds something else
// (a warning tag, say) is passed over; an empty n gives -1.
int ScanProgress(QByteArrayView bytes, int current);

// Follows the progress markers of one output stream as it grows and counts the files ExifTool has
// handled. A run of several commands (-execute) numbers the files of each command from 1 again, so a
// marker that does not go forward starts a new command and the count carries on from the previous one.
class TProgressFollower {
public:
    // Scans the complete lines of all that arrived since the last call; all must grow by appending.
    void Feed(QByteArrayView all);
    int Count() const { return fDone + fLast; }

private:
    qsizetype fScanned = 0; // all lines before this position are scanned
    int fDone = 0;          // files of the commands already finished
    int fLast = 0;          // n of the last marker of the current command
};

// Text lines of captured output: UTF-8, a leading byte-order mark skipped, lines ended by CR LF, a lone
// CR or a lone LF; a last line without an end is kept; empty output gives no lines.
QStringList DecodeOutputLines(const QByteArray& bytes);

class TExifToolCommand {
public:
    // aETcmd: the program path followed by its arguments. aArgumentFile: deleted when the run ends
    // (empty: nothing to delete).
    TExifToolCommand(QStringList aETcmd, QString aArgumentFile);
    TExifToolCommand(const TExifToolCommand&) = delete;
    TExifToolCommand& operator=(const TExifToolCommand&) = delete;

    // Runs the process to its end; blocks. Called once, on a worker thread.
    void Execute();

    // Files ExifTool has reported as handled so far; may be read from any thread during Execute.
    int Number() const;
    // Asks the run to end: a process not yet started is not started, a running one is killed with
    // everything it started. What it printed before stays in the output. May be called from any thread.
    void RequestStop() { fStopRequested.store(true); }

    // A copy of the standard output printed from offset on (empty when nothing new). Safe from any thread
    // while Execute runs: a caller that keeps the offset it has taken gets every byte exactly once.
    QByteArray OutputSince(qsizetype offset) const;

    const QStringList ETcmd;
    const QString& ArgumentFile() const { return fArgumentFile; }

    // A run that writes nothing to either stream for this long is taken to hang and is ended (with every
    // process it started). Set before Execute.
    std::chrono::milliseconds Timeout{60'000};
    // Files removed just before the process starts (ExifTool's leftover temporary files).
    QStringList RemoveBeforeRun;
    // Runs on the running thread just before the process starts, when given.
    std::function<void()> BeforeRun;

    // Filled by Execute.
    bool ExecuteResult = false;    // the process was started
    int ExitCode = -1;             // its exit status; -1 when it did not start or was killed by a signal
    bool TimedOut = false;         // it was ended for giving no sign of life within Timeout
    bool Stopped = false;          // RequestStop ended it or kept it from starting
    QString StartError;            // why it could not start
    QByteArray OutputBytes;        // standard output, every byte in order (during Execute: OutputSince)
    QByteArray ErrorBytes;         // standard error
    QStringList ExifToolErrOutput; // the same as text lines
    // Standard output as text lines, made when asked: a write's progress is a line a file, and ten
    // megabytes as text for fifty thousand files.
    QStringList OutputLines() const { return DecodeOutputLines(OutputBytes); }

private:
    void Run();

    QString fArgumentFile;
    std::atomic<std::int64_t> fLastOutput{0}; // steady-clock nanoseconds of the last bytes read
    std::atomic<int> fOutputNumber{0};
    std::atomic<int> fErrorNumber{0};
    std::atomic<bool> fStopRequested{false};
    // Guards OutputBytes and ErrorBytes while the readers append to them.
    mutable std::mutex fOutputMutex;
};
