/*
 * Spawns a program with posix_spawnp, with its standard input on /dev/null and its standard output
 * and error on pipes, then drains both pipes with poll until each reaches end of file or the time
 * runs out, and reaps the child with waitpid. waitForFinished does nothing unless start set fPid;
 * afterwards fPid is -1 again, while the collected bytes, exit code and status stay for the
 * accessors.
 */
#include "support/ChildProcess.h"

#include <QElapsedTimer>
#include <QFile>

#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

void TChildProcess::start(const QString& program, const QStringList& arguments) {
    int out[2], err[2];
    // Both pipes are close-on-exec so no other child inherits them; the dup2 onto 1 and 2 clears
    // that flag for the copies the child keeps.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return;
    }
    // The byte arrays own the strings that argv points into, so they must outlive the spawn call.
    std::vector<QByteArray> bytes{QFile::encodeName(program)};
    for (const QString& a : arguments)
        bytes.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // The parent's write ends are already closed, so the reads below see end of file once the
    // child exits; on failure the read ends are closed too and fPid stays -1.
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        return;
    }
    fPid = pid;
    fOutFd = out[0];
    fErrFd = err[0];
}

bool TChildProcess::waitForFinished(int msecs) {
    if (fPid < 0)
        return false;
    QElapsedTimer clock;
    clock.start();
    char buffer[65536];
    while (fOutFd >= 0 || fErrFd >= 0) {
        pollfd fds[2] = {{fOutFd, POLLIN, 0}, {fErrFd, POLLIN, 0}};
        // With no limit (msecs < 0) each poll waits up to a second; otherwise left is what
        // remains, e.g. msecs 30000 with 29500 elapsed gives 500.
        const int left = msecs < 0 ? 1000 : static_cast<int>(std::max<qint64>(0, msecs - clock.elapsed()));
        if (msecs >= 0 && left == 0)
            break;
        if (::poll(fds, 2, std::min(left, 1000)) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            // A reference, so closing here sets the member to -1, which poll ignores and which
            // ends the loop once both are closed.
            int& fd = i == 0 ? fOutFd : fErrFd;
            if (fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            // Zero (end of file) and an error both close the stream.
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? fOut : fErr).append(buffer, n);
            } else {
                ::close(fd);
                fd = -1;
            }
        }
    }
    // Streams still open mean the time ran out or poll failed; the kill keeps waitpid from
    // blocking.
    if (fOutFd >= 0 || fErrFd >= 0) { // out of time
        ::kill(fPid, SIGKILL);
        for (int* fd : {&fOutFd, &fErrFd})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
    }
    int status = 0;
    const bool reaped = ::waitpid(fPid, &status, 0) == fPid;
    fPid = -1;
    // A killed child is not WIFEXITED, so it reports CrashExit with exit code -1.
    if (!reaped || !WIFEXITED(status)) {
        fStatus = CrashExit;
        fExitCode = -1;
        return false;
    }
    fStatus = NormalExit;
    fExitCode = WEXITSTATUS(status);
    return true;
}
