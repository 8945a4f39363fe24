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

struct TWriteItem;

// What a run found of one of its files when it started. A hundred thousand files are written at once: the
// file's names are its item's, and its backup's name is made from them again when needed.
struct TRunFile {
    bool ChangedBefore = false; // the file was other than planned, and not by a write of ours
    bool Kept = false;          // a backup of it is kept (TRunBackups::BackupOf)
    TFileVersion AtStart;
    QString BackupError; // why none could be kept
};

// The backups of one run. Begin runs on the runner's thread just before ExifTool starts; Finish once the
// run has been judged.
class TRunBackups {
public:
    // The run's files, by their items (which must outlive the backups).
    explicit TRunBackups(const std::vector<TWriteItem>& items) : fItems(items) {}
    TRunBackups(const TRunBackups&) = delete;
    TRunBackups& operator=(const TRunBackups&) = delete;
    // Whatever is left is removed: a run never judged keeps what it wrote.
    ~TRunBackups();

    // The version an earlier write of ours left the file of a record path in, when known: a file found
    // so when the run starts was changed by us, as the plan expected.
    std::function<std::optional<TFileVersion>(const QString& path)> OursAfter;

    // Runs, when given, on the files found changed by someone else (indices into the items), once their
    // backups are taken and before the write starts.
    std::function<void(const std::vector<std::size_t>& changed)> Prelude;

    // Takes the version and a backup of every file, then runs the prelude.
    void Begin();
    bool Begun() const { return fBegun; }
    // What Begin found of each item's file; empty before it.
    const std::vector<TRunFile>& Files() const { return fFiles; }
    // The name of the backup of file i, when one is kept.
    QString BackupOf(std::size_t i) const;
    // Whether the file is as it was when the run started (same inode, size and times).
    bool Untouched(std::size_t i) const;
    // Puts file i back as it was at the start and drops its backup; false (backup kept) when it cannot.
    bool Restore(std::size_t i);
    // Drops the backup of file i: what the run left is kept.
    void Drop(std::size_t i);
    // Drops every backup left and lets go of the files' entries, once the run has been judged.
    void Release();

private:
    const std::vector<TWriteItem>& fItems;
    std::vector<TRunFile> fFiles;
    unsigned fFirstNumber = 0; // the number in the name of the first file's backup
    bool fBegun = false;
};

// The name of backup number of a photo: hidden, beside it, and not a name a folder load lists as a photo.
QString BackupNameFor(const QString& writePath, unsigned number);
// Whether a file name is one of our backups (a run cut short by a crash can leave one behind).
bool IsBackupName(const QString& fileName);

// Deals with the backups a program that died in a write left in folder (and its subfolders, with
// subFolders); backups of a program still running are left to it. A backup whose photo is gone becomes
// the photo again; one that is still the photo itself (the write never replaced it) is removed. A photo
// replaced since its backup was taken may hold the write whole or in part, or a later change: the
// backup is kept beside it, and the photo's path returned.
QStringList RecoverLeftBackups(const QString& folder, bool subFolders);
