#include "exiftool/ExifToolCommand.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The n of the marker "[n/m]" that ends the line whose LF stands at lf, or false when that line does
// not end with a marker. An empty n gives -1.
bool MarkerBeforeLineEnd(QByteArrayView b, qsizetype lf, int& n) {
    qsizetype r = lf - 1;
    if (r >= 0 && b[r] == '\r')
        --r;
    if (r < 0 || b[r] != ']')
        return false;
    qsizetype p = r - 1;
    while (p >= 0 && IsDigit(b[p])) // m
        --p;
    if (p < 0 || b[p] != '/')
        return false;
    const qsizetype nEnd = p;
    --p;
    while (p >= 0 && IsDigit(b[p]))
        --p;
    if (p < 0 || b[p] != '[')
        return false;
    const qsizetype nBegin = p + 1;
    if (nBegin == nEnd) {
        n = -1;
        return true;
    }
    long long value = 0;
    for (qsizetype i = nBegin; i < nEnd; ++i) {
        value = value * 10 + (b[i] - '0');
        if (value > 1'000'000'000) // a count past any folder we can show; keep it in range
            value = 1'000'000'000;
    }
    n = static_cast<int>(value);
    return true;
}

std::int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reads fd to its end into bytes, following the progress markers into number and noting the time of
// every arrival in last. Appends under guard, so that others may copy what arrived meanwhile.
void Drain(int fd, QByteArray& bytes, std::mutex& guard, std::atomic<int>& number,
           std::atomic<std::int64_t>& last) {
    TProgressFollower follower;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        last.store(SteadyNs(), std::memory_order_relaxed);
        {
            std::lock_guard lock(guard);
            bytes.append(buffer.data(), got);
        }
        follower.Feed(bytes); // only this thread changes bytes
        number.store(follower.Count(), std::memory_order_relaxed);
    }
}

struct TPipe {
    int Read = -1;
    int Write = -1;
    bool Open() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        Read = fds[0];
        Write = fds[1];
        return true;
    }
    static void Close(int& fd) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    ~TPipe() {
        Close(Read);
        Close(Write);
    }
};

} // namespace

int ScanProgress(QByteArrayView bytes, int current) {
    for (qsizetype j = bytes.size() - 1; j >= 0; --j) {
        int n = 0;
        if (bytes[j] == '\n' && MarkerBeforeLineEnd(bytes, j, n))
            return n;
    }
    return current;
}

void TProgressFollower::Feed(QByteArrayView all) {
    for (qsizetype j = fScanned; j < all.size(); ++j) {
        if (all[j] != '\n')
            continue;
        fScanned = j + 1;
        int n = 0;
        if (!MarkerBeforeLineEnd(all, j, n) || n < 0)
            continue; // a marker without a count tells nothing
        if (n <= fLast) {
            fDone += fLast;
            fLast = 0;
        }
        fLast = n;
    }
}

QStringList DecodeOutputLines(const QByteArray& bytes) {
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = view.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = view[i];
        if (c != '\n' && c != '\r')
            continue;
        lines << QString::fromUtf8(view.sliced(start, i - start));
        if (c == '\r' && i + 1 < size && view[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines << QString::fromUtf8(view.sliced(start));
    return lines;
}

TExifToolCommand::TExifToolCommand(QStringList aETcmd, QString aArgumentFile)
    : ETcmd(std::move(aETcmd)), fArgumentFile(std::move(aArgumentFile)) {}

int TExifToolCommand::Number() const {
    // Reading runs report on standard error, writing runs on standard output; follow whichever counts.
    return std::max(fOutputNumber.load(std::memory_order_relaxed),
                    fErrorNumber.load(std::memory_order_relaxed));
}

QByteArray TExifToolCommand::OutputSince(qsizetype offset) const {
    std::lock_guard lock(fOutputMutex);
    if (offset < 0 || offset >= OutputBytes.size())
        return {};
    // A deep copy: a shared one would be detached by the reader's next append on its own thread.
    return QByteArray(OutputBytes.constData() + offset, OutputBytes.size() - offset);
}

void TExifToolCommand::Execute() {
    Run();
    if (!fArgumentFile.isEmpty())
        QFile::remove(fArgumentFile);
}

void TExifToolCommand::Run() {
    if (ETcmd.isEmpty() || ETcmd.first().isEmpty()) {
        StartError = QStringLiteral("no ExifTool program");
        return;
    }
    if (fStopRequested.load()) {
        Stopped = true;
        return;
    }
    for (const QString& file : RemoveBeforeRun)
        QFile::remove(file);
    if (BeforeRun)
        BeforeRun();
    std::vector<QByteArray> encoded;
    encoded.reserve(static_cast<std::size_t>(ETcmd.size()));
    for (const QString& a : ETcmd)
        encoded.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& a : encoded)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // Both pipes are close-on-exec, so a child started at the same time from another thread never
    // inherits them; only the ends duplicated onto 1 and 2 reach our own child.
    TPipe out, err;
    if (!out.Open() || !err.Open()) {
        StartError = QString::fromLocal8Bit(strerror(errno));
        return;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.Write, 1);
    posix_spawn_file_actions_adddup2(&actions, err.Write, 2);
    // Nor does it get any other descriptor the program inherited without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    // A parent that ignores SIGPIPE (or others) would pass that on; the child starts with defaults.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, empty;
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD})
        sigaddset(&defaults, s);
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &empty);
    // A process group of its own, so that a run that hangs can be ended with everything it started
    // (a child still holding the pipes would keep the readers waiting).
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    TPipe::Close(out.Write);
    TPipe::Close(err.Write);
    if (spawned != 0) {
        StartError = QString::fromLocal8Bit(strerror(spawned));
        return;
    }
    ExecuteResult = true;

    // Both streams are drained at once, so ExifTool never stalls on a full pipe. Meanwhile this thread
    // watches for silence: a run that neither writes nor ends within Timeout is killed.
    fLastOutput.store(SteadyNs());
    std::mutex mutex;
    std::condition_variable changed;
    int open = 2;
    auto drain = [&](int fd, QByteArray& bytes, std::atomic<int>& number) {
        Drain(fd, bytes, fOutputMutex, number, fLastOutput);
        std::lock_guard lock(mutex);
        --open;
        changed.notify_all();
    };
    std::thread outputReader([&, fd = out.Read] { drain(fd, OutputBytes, fOutputNumber); });
    std::thread errorReader([&, fd = err.Read] { drain(fd, ErrorBytes, fErrorNumber); });
    {
        const std::int64_t timeout = std::chrono::duration_cast<std::chrono::nanoseconds>(Timeout).count();
        std::unique_lock lock(mutex);
        while (open > 0) {
            const std::int64_t silent = SteadyNs() - fLastOutput.load();
            if (silent >= timeout) {
                TimedOut = true;
                kill(-pid, SIGKILL);
                break;
            }
            if (fStopRequested.load()) {
                Stopped = true;
                kill(-pid, SIGKILL);
                break;
            }
            // A stop is looked for at least every 50 ms.
            changed.wait_for(lock, std::min(std::chrono::nanoseconds(timeout - silent),
                                            std::chrono::nanoseconds(std::chrono::milliseconds(50))));
        }
    }
    outputReader.join();
    errorReader.join();

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ExifToolErrOutput = DecodeOutputLines(ErrorBytes);
}
