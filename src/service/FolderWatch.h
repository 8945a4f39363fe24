// TFolderWatch: what happens on disk in the open folder (and its subfolders when they are shown), through
// inotify, for a folder that stays current while another program copies, changes or removes photos in it.
//
// It gathers the paths of JPEG files that appeared, went or were written and closed, and tells once that
// there is something to take; the service looks at the disk itself, a few times a second, and compares
// what it finds with its records. A file being written (created and not closed yet, as by a copy still
// running) is held back until it is closed, or until its size and times have stood still for a while (a
// file made by a hard link or written through a map is never "closed"). When the kernel's event queue
// overflowed, or a folder came, went or moved, the paths cannot be trusted and the whole folder is to be
// listed again (Rescan).
//
// One watch per folder; the events of a folder cost nothing per file, so a folder of 100,000 photos is
// watched as cheaply as one of ten. User-interface thread.
#pragma once

#include "catalogue/FileInfo.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QSocketNotifier;

class TFolderWatch {
public:
    TFolderWatch();
    ~TFolderWatch();
    TFolderWatch(const TFolderWatch&) = delete;
    TFolderWatch& operator=(const TFolderWatch&) = delete;

    // Watches folder (absolute, with a trailing "/") and, with subFolders, every subfolder whose name
    // does not start with a dot, as a load lists them. False when inotify cannot be had (the load works
    // as before, without live changes).
    bool Start(const QString& folder, bool subFolders);
    void Stop();
    bool Watching() const { return fFd >= 0; }

    // Told (once until the next Take) when something new can be taken.
    std::function<void()> OnEvent;

    struct TChanges {
        QSet<QString> Paths; // JPEG files that may have come, gone or changed
        bool Rescan = false; // list the folder again: the paths do not tell everything
    };
    // What has settled since the last call. Files still being written stay for a later call.
    TChanges Take();
    // Files created and still being written.
    bool HasUnsettled() const { return !fOpen.isEmpty(); }

    // A name a load would list as a photo: .jpg, .jpeg or .jpe in any letter case. The extension is
    // ASCII, so the raw bytes of a name tell it whatever the rest of the name is.
    static bool IsJpegName(const QByteArray& name);
    // Whether the entry name of folder (its path as bytes, with a trailing "/") is a folder, a link to one
    // included; typeHint is the entry's d_type from readdir.
    static bool IsFolderEntry(const QByteArray& folder, const QByteArray& name, unsigned char typeHint);

private:
    void ReadEvents();
    void AddWatch(const QString& folder);
    void Notify();

    struct TOpenFile {
        QElapsedTimer Since; // since its size and times last moved
        TFileVersion Version;
    };

    int fFd = -1;
    std::unique_ptr<QSocketNotifier> fNotifier;
    bool fSubFolders = false;
    QString fRoot;
    QHash<int, QString> fFolders; // by watch descriptor, each with a trailing "/"
    QSet<QString> fPaths;
    QHash<QString, TOpenFile> fOpen;
    bool fRescan = false;
    bool fTold = false;
};
