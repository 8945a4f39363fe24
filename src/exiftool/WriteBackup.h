// The files of one write run as they were when it started, kept so that a file the run did not change
// whole can be put back byte for byte.
//
// ExifTool replaces a photo by a new file (a rename over it), so the photo as it was survives under a
// second name of the same inode: a hard link beside it costs one link and one unlink, whatever the size.
// A photo ExifTool writes into itself (it has several names, and all must stay) is copied instead.
// Putting a linked backup back is one rename, which gives the photo its own inode, bytes and times
// again; a copy is written back into the photo, and its times set as they were.
#pragma once

#include "catalogue/FileInfo.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// One file of a run.
struct TRunFile {
    QString Path; // the record's path
    QString WritePath;
    bool InPlace = false; // ExifTool writes into the file itself
    // The version the write was planned on; a file found other at the start was changed by someone else.
    TFileVersion Planned;
    // Filled when the run starts.
    bool ChangedBefore = false; // the file was other than planned, and not by a write of ours
    TFileVersion AtStart;
    QString Backup;      // the kept copy (empty: none could be made)
    QString BackupError; // why not
};

// The backups of one run. Begin runs on the runner's thread just before ExifTool starts; Finish once the
// run has been judged.
class TRunBackups {
public:
    explicit TRunBackups(std::vector<TRunFile> files) : fFiles(std::move(files)) {}
    TRunBackups(const TRunBackups&) = delete;
    TRunBackups& operator=(const TRunBackups&) = delete;
    // Whatever is left is removed: a run never judged keeps what it wrote.
    ~TRunBackups();

    // The version an earlier write of ours left the file of a record path in, when known: a file found
    // so when the run starts was changed by us, as the plan expected.
    std::function<std::optional<TFileVersion>(const QString& path)> OursAfter;

    // Runs, when given, on the files found changed by someone else (indices into Files), once their
    // backups are taken and before the write starts.
    std::function<void(const std::vector<std::size_t>& changed)> Prelude;

    // Takes the version and a backup of every file, then runs the prelude.
    void Begin();
    bool Begun() const { return fBegun; }
    const std::vector<TRunFile>& Files() const { return fFiles; }
    // Whether the file is as it was when the run started (same inode, size and times).
    bool Untouched(std::size_t i) const;
    // Puts file i back as it was at the start and drops its backup; false (backup kept) when it cannot.
    bool Restore(std::size_t i);
    // Drops the backup of file i: what the run left is kept.
    void Drop(std::size_t i);
    // Drops every backup left and lets go of the files' entries, once the run has been judged.
    void Release();

private:
    std::vector<TRunFile> fFiles;
    bool fBegun = false;
};

// The name of a backup of a photo: hidden, beside it, and not a name a folder load lists as a photo.
QString BackupNameFor(const QString& writePath);
// Whether a file name is one of our backups (a run cut short by a crash can leave one behind).
bool IsBackupName(const QString& fileName);

// Deals with the backups a program that died in a write left in folder (and its subfolders, with
// subFolders); backups of a program still running are left to it. A backup whose photo is gone becomes
// the photo again; one that is still the photo itself (the write never replaced it) is removed. A photo
// replaced since its backup was taken may hold the write whole or in part, or a later change: the
// backup is kept beside it, and the photo's path returned.
QStringList RecoverLeftBackups(const QString& folder, bool subFolders);
