// Reading keywords, orientation and the character set of the IPTC text of JPEG files through ExifTool's
// JSON output.
//
// Every keyword comes back exactly as the file holds it, one keyword per list item whatever it holds (a
// hyphen, commas, leading blanks, our own separator string, digits that look like a number). ExifTool
// prints values that look like numbers or Booleans bare in JSON (and lower-cases "True"), so the read
// asks it to put a mark before every text value: "#" followed by the text when the value is valid UTF-8,
// "!" followed by the hexadecimal bytes when it is not. Bytes that are not UTF-8 are legacy text in
// Windows Latin-1 (code page 1252, what ExifTool calls "Latin").
//
// The keywords shown follow the Metadata Working Group where the file says which list is current: XMP
// dc:subject when the IPTC digest Photoshop stores matches the IPTC data, IPTC Keywords when it no longer
// does (a program that knows no XMP changed the IPTC since). Without a stored digest nothing says which
// list is out of date, and no keyword of either is hidden: the lists differ, both are shown. A file with
// one list shows that list. The choice is made here from the separate lists, so that every value keeps
// its mark and the IPTC text its character set.
//
// Every IPTC record of a file counts: a file may hold two (two APP13 segments, or two IPTC resources in
// one), which ExifTool reads as the groups IPTC and IPTC2, and other programs one or the other.
#pragma once

#include "catalogue/FileInfo.h"
#include "catalogue/FileKeywords.h"
#include "catalogue/ZpStringList.h"
#include "exiftool/ExifToolRunner.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Parses ExifTool's JSON output of the read command line: one entry per complete file object, in output
// order. Objects without a "SourceFile" string are skipped; anything that is not JSON is skipped up to
// the next object, so a run cut off in the middle still gives the files printed before the cut.
//
// The IPTC text of a file is legacy Latin-1 when its coded-character-set record names a set other than
// UTF-8 that ExifTool has no decoder for (ISO 2022 designations of Latin sets, which ExifTool reads with
// its Latin fallback), or when there is no record and any IPTC value is not valid UTF-8; all its text
// values are then decoded from Latin-1. Otherwise values are UTF-8, a single value that is not valid
// UTF-8 being decoded from Latin-1 for display. Each IPTC record is told apart alone, as ExifTool decodes
// each by its own record; EncodeFlagMissing and IptcText are those of the first.
//
// Keys are read as ReadCommandLine has ExifTool print them, "Group:Tag" and "Group:CopyN:Tag"; a key
// without a group is read as the first instance of its tag.
std::vector<TFileKeywords> ParseKeywordsJson(QByteArrayView output);

// ParseKeywordsJson over output that arrives in pieces: each Feed gives the files whose objects the bytes
// so far complete, and no file twice. Fed every byte of an output in any cut, the files together equal
// what ParseKeywordsJson of the whole gives; an object still open at the end gives nothing, as there.
class TKeywordsJsonStream {
public:
    std::vector<TFileKeywords> Feed(QByteArrayView more);

private:
    QByteArray fOpen; // the bytes of the object not yet closed (empty between objects)
    int fDepth = 0;   // of braces, outside strings
    bool fInString = false;
    bool fEscaped = false;
};

// The read command line for an argument file of paths: program and tokens.
QStringList ReadCommandLine(const QString& argumentFile, const QString& program);

// One keyword read of many files through ExifTool: one batch up to 16 files, else one per logical
// processor, dealt round-robin, each batch a command of its own; the commands run as one job of the
// ExifTool queue (or on the caller's thread, see ReadFileKeywords). Paths ExifTool would misread (a line
// break in the name) are left out (Unsafe). The argument files are removed when the read goes.
class TFileKeywordsRead {
public:
    TFileKeywordsRead(const QString& program, const QStringList& paths);
    ~TFileKeywordsRead();
    TFileKeywordsRead(const TFileKeywordsRead&) = delete;
    TFileKeywordsRead& operator=(const TFileKeywordsRead&) = delete;

    const TExifToolCommands& Commands() const { return fCommands; }
    // The files handed to ExifTool.
    int Total() const { return fTotal; }
    // Files ExifTool has handled so far (any time while the commands run).
    int Done() const { return ExifToolFilesDone(fCommands, fTotal); }
    // The files whose objects ExifTool has printed completely since the last call, each file once, in the
    // order of each batch (the batches interleaved). One thread calls it, during the run and after.
    std::vector<TFileKeywords> TakeNew();
    // Ends the ExifTool processes; the files they printed completely stay readable.
    void Stop();
    bool Stopped() const;
    // Files left out for their names.
    const QStringList& Unsafe() const { return fUnsafe; }
    // What went wrong, for the user, once the commands have ended: ExifTool could not be started (not
    // after Stop), an argument file could not be written, names were left out. Each entry is a summary and
    // its details (the details empty for a message box of its own).
    struct TProblem {
        QString Summary;
        QString Details;
    };
    std::vector<TProblem> Problems() const;
    // Tells the user the problems: messages and notices.
    void TellProblems() const;

private:
    TExifToolCommands fCommands;
    std::vector<TKeywordsJsonStream> fStreams;
    std::vector<qsizetype> fTaken;
    QStringList fArgumentFiles;
    QStringList fUnsafe;
    QString fFolder;
    bool fAllWritten = true;
    int fTotal = 0;
};

// Runs a TFileKeywordsRead to its end on the calling thread, outside the queue (scripts, tests and
// benchmarks; the program's window reads through the queue) and returns what it found, batch after batch,
// one entry per file ExifTool could read; the user is told the problems.
std::vector<TFileKeywords> ReadFileKeywords(const QString& program, const QStringList& paths);

// The union of the keywords of all these files.
TZpStringList GetKeywordsFromFiles(const QString& program, const QStringList& paths);
