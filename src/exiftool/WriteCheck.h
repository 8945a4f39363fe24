// Checking a finished keyword write: which files did not get what was asked, and what they hold now.
//
// ExifTool names every file it fails on in an "Error: ... - FILE" line on standard error, and every
// file it changed other than asked (a keyword longer than IPTC's 64 bytes is cut) in a "Warning: ... -
// FILE" line. Those files, and all files of a run that ended without explaining itself, are read back
// with one more ExifTool run; a file whose keywords differ from what was asked did not get them.
// Successful files cost nothing beyond scanning the messages.
//
// A write is whole or nothing: a file that did not get everything asked (IPTC, XMP, the digest) is put
// back byte for byte as it was when the run started, from the run's backups, and named with the reason.
#pragma once

#include "catalogue/FileInfo.h"
#include "catalogue/KeywordEdit.h"
#include "exiftool/ExifToolCommand.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A file's keywords (as the file holds them, in any order), whether it lacks a coded-character-set record,
// and, when known, its orientation and its version as it was when these were read or written.
struct TKeywordState {
    QStringList Keywords;
    bool EncodeFlagMissing = false;
    TIptcText IptcText = TIptcText::Utf8;
    int Orientation = -1;
    TFileVersion Version;
    TKeywordSides Sides{}; // the IPTC and XMP lists apart; Keywords is what XMP-aware programs show
    // The date taken (TFileKeywords::DateTaken), when DateTakenKnown: states read from the file know it;
    // those a write plans do not (keyword writes leave it alone).
    std::optional<std::int64_t> DateTaken{};
    bool DateTakenKnown = false;
};

// What a file holding held holds after ExifTool made the edit: every keyword equal to a deleted one
// (letter case counts) gone, the added ones appended; or the set list.
QStringList AppliedEdit(const QStringList& held, const TKeywordEdit& edit);

// The lists of a file whose lists were before, once the write of item made the keywords of the file
// keywords: IPTC holds them, XMP too when the write gave it them, and the hierarchical entries changed
// by the item's change to them.
struct TWriteItem;
TKeywordSides SidesAfter(const TKeywordSides& before, const QStringList& keywords, const TWriteItem& item);

// Whether a file read back holds what the item asked: the keywords shown, IPTC, and XMP when written.
bool HoldsAsked(const TKeywordState& holds, const TWriteItem& item);

// What a write changes in a file. The files of a group get the same change: they share one.
struct TWriteChange {
    // What the file holds after a write that went well is this change made to what it held: an earlier
    // write of ours that failed may have left it other than its record said. Empty: the file holds what
    // was asked. Edit is the change to IPTC Keywords, which hold the shown keywords once it is made.
    TKeywordEdit Edit;
    // Whether the write gives XMP dc:subject the same keywords, by XmpEdit, and the IPTC digest the
    // value that says both lists agree.
    bool WriteXmp = false;
    TKeywordEdit XmpEdit;
    TKeywordEdit HierarchicalEdit; // the entries of XMP lr:HierarchicalSubject removed and added
    QStringList Charset;           // the lines of its blocks that say how text is encoded
    bool WriteIptc = true;         // the write changes IPTC (not when the file has none and is to hold none)

    bool operator==(const TWriteChange&) const = default;
};

// One file of a write run. A hundred thousand files are written at once: what they share is held once.
struct TWriteItem {
    QString Path;         // the record's path
    QString WritePath;    // the path the argument block names (a link's target)
    TKeywordState Asked;  // what the file is to hold, as the record showed it
    TKeywordState Before; // what the record held before the change
    // The paths of every record of the same file (links, hard links), Path first: all of them show
    // what the file holds once the write has ended. Empty when Path is its only record (mostly: a
    // hundred thousand lists of one path are not held for nothing).
    QStringList Paths;
    bool InPlace = false; // ExifTool writes into the file itself (it has several names)
    TFileVersion Planned; // the version of WritePath the write was planned on
    // What the write changes (none when null).
    std::shared_ptr<const TWriteChange> Changes;

    const TWriteChange& Change() const {
        static const TWriteChange none;
        return Changes ? *Changes : none;
    }
    // Calls f with the path of every record of the file.
    template <class F> void ForEachPath(F&& f) const {
        if (Paths.isEmpty())
            f(Path);
        else
            for (const QString& path : Paths)
                f(path);
    }
};

struct TWriteFailure {
    QString Path;
    QString Reason;
    std::optional<TKeywordState> Holds; // what the file holds now, when it could be read
    // The run changed the file and it could not be put back as it was: it holds Holds (or, unread,
    // something between what it held and what was asked).
    bool Altered = false;
    // No failure after all: the file got the change whole, on top of another program's change made
    // while the write waited; it holds Holds, which differs from what was asked.
    bool Whole = false;
};

class TRunBackups;

// One finished run: its command, its files in block order, and what was kept of them (none: the files
// cannot be put back).
struct TWriteRun {
    const TExifToolCommand* Command = nullptr;
    const std::vector<TWriteItem>* Items = nullptr;
    TRunBackups* Backups = nullptr;
};

// The files of the finished runs that did not get what was asked, in run and item order; each is put
// back as it was when its run started, when it can be. Reads files back on the calling thread with the
// program of the runs, the argument file going into folder. Drops every backup.
std::vector<TWriteFailure> CheckWriteRuns(const std::vector<TWriteRun>& runs, const QString& folder);

// Whether a file read back holds the item's change whole, whatever else it holds: on IPTC, and on XMP
// when it was written (both then holding the same keywords), and on the hierarchical entries.
bool HoldsChange(const TKeywordState& holds, const TWriteItem& item);

// Reading what files hold, for the write side: the files read back after a write, and the files found
// changed before one. One ExifTool run over the paths; the version of every file is taken just before
// it starts, so that a change made while it reads shows as a newer version later.
class TKeywordStateRead {
public:
    // The argument file goes into folder.
    TKeywordStateRead(const QString& program, const QStringList& paths, const QString& folder);
    TKeywordStateRead(const TKeywordStateRead&) = delete;
    TKeywordStateRead& operator=(const TKeywordStateRead&) = delete;

    // The command to run; null when its argument file could not be written.
    TExifToolCommand* Command() const { return fCommand.get(); }
    const std::shared_ptr<TExifToolCommand>& SharedCommand() const { return fCommand; }
    // What the finished run found, by path; a file without a row is missing.
    QHash<QString, TKeywordState> States() const;

private:
    QStringList fPaths;
    std::vector<TFileVersion> fVersions;
    std::shared_ptr<TExifToolCommand> fCommand;
};
