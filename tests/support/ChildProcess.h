// Running a program from a test: the few QProcess calls the tests use, on posix_spawn, as the program
// itself starts ExifTool. QProcess forks the whole test process, whose worker threads run all the while;
// a spawned child copies nothing of it and takes none of its locks.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>

class TChildProcess {
public:
    enum ExitStatus { NormalExit, CrashExit };

    // Starts program (looked up on PATH when it has no "/") with the arguments; standard input is empty.
    void start(const QString& program, const QStringList& arguments);
    bool waitForStarted() const { return fPid > 0; }
    // The child's process id while it runs (taken before waitForFinished).
    qint64 processId() const { return fPid; }
    // Reads both output streams to their end and waits for the child, at most msecs (it is killed then).
    bool waitForFinished(int msecs = 30000);
    int exitCode() const { return fExitCode; }
    ExitStatus exitStatus() const { return fStatus; }
    QByteArray readAllStandardOutput() { return std::exchange(fOut, {}); }
    QByteArray readAllStandardError() { return std::exchange(fErr, {}); }

private:
    int fPid = -1;
    int fOutFd = -1;
    int fErrFd = -1;
    int fExitCode = -1;
    ExitStatus fStatus = CrashExit;
    QByteArray fOut;
    QByteArray fErr;
};
