/*
 * Watches a folder, and with subFolders its tree, through one non-blocking inotify descriptor that
 * a QSocketNotifier reads on the event loop, keeping each watch descriptor's folder path.
 * ReadEvents empties the descriptor. It queues JPEG paths that came, went or were closed after
 * writing. It holds newly created files in fOpen with a timer. Queue overflow or any folder change
 * sets fRescan. Notify then calls OnEvent once until Take, which settles the held files and hands
 * over the queued paths and the rescan flag. Stop clears everything, and Start and the destructor
 * both call it first.
 */
#include "service/FolderWatch.h"

#include "exiftool/FileAccess.h"

#include <QFile>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file created and not closed counts as written once its size and times have stood still this long.
constexpr qint64 kSettleMs = 1000;

// IN_ONLYDIR makes inotify_add_watch fail on anything but a folder, so AddWatch adds no watch for
// a file.
constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                        IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

TFolderWatch::TFolderWatch() = default;

TFolderWatch::~TFolderWatch() {
    Stop();
}

bool TFolderWatch::IsJpegName(const QByteArray& name) {
    for (const char* extension : {".jpg", ".jpeg", ".jpe"}) {
        const qsizetype length = qsizetype(std::char_traits<char>::length(extension));
        // The name must be longer than the extension, so a bare ".jpg" is not a photo; "IMG.JPEG"
        // (8 > 5) ends in ".JPEG" and matches.
        if (name.size() > length && name.right(length).compare(extension, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool TFolderWatch::IsFolderEntry(const QByteArray& folder, const QByteArray& name, unsigned char typeHint) {
    // readdir may leave d_type unknown, and a link says nothing of its target, so those cases go
    // to stat, which follows links.
    if (typeHint != DT_UNKNOWN && typeHint != DT_LNK)
        return typeHint == DT_DIR;
    struct stat st {};
    return ::stat((folder + name).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool TFolderWatch::Start(const QString& folder, bool subFolders) {
    Stop();
    // Non-blocking, so the read loop in ReadEvents ends once the queue is drained instead of
    // waiting.
    fFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fFd < 0)
        return false;
    fRoot = folder;
    fSubFolders = subFolders;
    AddWatch(folder);
    // The root itself could not be watched: no live changes.
    if (fFolders.isEmpty()) {
        Stop();
        return false;
    }
    fNotifier = std::make_unique<QSocketNotifier>(fFd, QSocketNotifier::Read);
    QObject::connect(fNotifier.get(), &QSocketNotifier::activated, fNotifier.get(), [this] { ReadEvents(); });
    return true;
}

void TFolderWatch::Stop() {
    // The notifier goes before the descriptor is closed, so its lambda never reads a closed or
    // reused descriptor.
    fNotifier.reset();
    if (fFd >= 0)
        ::close(fFd);
    fFd = -1;
    fFolders.clear();
    fPaths.clear();
    fOpen.clear();
    fRescan = false;
    fTold = false;
}

void TFolderWatch::AddWatch(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    // inotify gives the same descriptor for the same folder on one inotify instance, which the
    // check below relies on.
    const int wd = ::inotify_add_watch(fFd, path.constData(), kFolderEvents);
    if (wd < 0)
        return;
    // A folder reached twice (a link back) keeps one watch, under the first name.
    if (fFolders.contains(wd))
        return;
    fFolders.insert(wd, folder);
    if (!fSubFolders)
        return;
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return;
    QStringList subs;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // Also skips "." and "..", which would otherwise recurse forever.
        if (name.startsWith('.'))
            continue;
        if (IsFolderEntry(path, name, entry->d_type))
            subs << folder + QFile::decodeName(name) + QLatin1Char('/');
    }
    ::closedir(dir);
    // Recursing after closedir keeps at most one directory stream open at a time.
    for (const QString& sub : std::as_const(subs))
        AddWatch(sub);
}

void TFolderWatch::ReadEvents() {
    // Aligned so the events can be read in place through the cast below.
    alignas(inotify_event) std::array<char, 64 * 1024> buffer{};
    for (;;) {
        const ssize_t n = ::read(fFd, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            // Advancing before any continue keeps the walk on the next event, whose size is the
            // header plus its name length.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // Overflow events carry no watch descriptor, so they come before the lookup.
            if (event->mask & IN_Q_OVERFLOW) {
                fRescan = true;
                continue;
            }
            const auto folder = fFolders.constFind(event->wd);
            if (folder == fFolders.cend())
                continue;
            // Removing the descriptor stops a reused number from mapping to the old path.
            if (event->mask & IN_IGNORED) { // the folder went
                fFolders.remove(event->wd);
                fRescan = true;
                continue;
            }
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                fRescan = true;
                continue;
            }
            // No name: the event is about the watched folder itself.
            if (event->len == 0)
                continue;
            const QByteArray name(event->name);
            if (event->mask & IN_ISDIR) {
                // A subfolder came or went: its photos come or go with it, and it is watched from now on.
                if (fSubFolders && !name.startsWith('.')) {
                    if (event->mask & (IN_CREATE | IN_MOVED_TO))
                        AddWatch(*folder + QFile::decodeName(name) + QLatin1Char('/'));
                    fRescan = true;
                }
                continue;
            }
            if (!IsJpegName(name))
                continue;
            const QString path = *folder + QFile::decodeName(name);
            if (event->mask & IN_CREATE) {
                // Version is cleared, so Take records the file's real version and starts timing
                // from there.
                TOpenFile& open = fOpen[path];
                open.Since.start();
                open.Version = {};
                continue;
            }
            // Attribute changes leave a held file held; a close, move or delete releases it to
            // fPaths.
            if (event->mask & IN_ATTRIB && fOpen.contains(path))
                continue; // still being written
            fOpen.remove(path);
            fPaths.insert(path);
        }
    }
    Notify();
}

void TFolderWatch::Notify() {
    // Held files alone are reason enough, so that Take gets called to settle them.
    if (fTold || (fPaths.isEmpty() && fOpen.isEmpty() && !fRescan))
        return;
    fTold = true;
    if (OnEvent)
        OnEvent();
}

TFolderWatch::TChanges TFolderWatch::Take() {
    // Files still open: settled once they have stood still long enough, or gone.
    for (auto it = fOpen.begin(); it != fOpen.end();) {
        const TFileVersion now = FileVersionOf(it.key());
        // An unknowable version, as for a deleted file, is passed on at once; otherwise 1000 ms
        // unchanged settles it.
        if (!now.Known() || (now == it->Version && it->Since.elapsed() >= kSettleMs)) {
            fPaths.insert(it.key());
            it = fOpen.erase(it);
            continue;
        }
        // Any change restarts the settle time.
        if (!(now == it->Version)) {
            it->Version = now;
            it->Since.start();
        }
        ++it;
    }
    TChanges changes;
    changes.Paths = std::move(fPaths);
    changes.Rescan = fRescan;
    // Cleared after the move so fPaths is a usable empty set.
    fPaths.clear();
    fRescan = false;
    fTold = false;
    return changes;
}
