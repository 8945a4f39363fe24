// TFileInfo: the record of one JPEG file of the opened folder.
#pragma once

#include "catalogue/ZpStringList.h"
#include "util/RotateAngle.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <optional>

// How a file's IPTC text is encoded. UTF-8: declared so, or undeclared and valid UTF-8 (a write then adds
// the record that declares it). Latin1: Windows Latin-1, as older programs wrote it without a record, or
// under a record naming another set; writes keep that set, so every field keeps its text.
enum class TIptcText : std::uint8_t { Utf8, Latin1 };

// The version of a file as it was when we last read or wrote it: which file (device and inode) and its
// state (size, modification and change times in nanoseconds). Any write to the file, ours or another
// program's, gives a different version; an unknown version (the file was never looked at, or could not
// be) is never equal to a known one.
struct TFileVersion {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = -1; // -1: unknown
    std::int64_t ModifiedNs = 0;
    std::int64_t ChangedNs = 0;
    std::uint64_t Links = 0; // the number of names the file has (hard links)

    bool Known() const { return Size >= 0; }
    // The same file, whatever its state (a link and its target, hard links).
    bool SameFile(const TFileVersion& o) const {
        return Known() && o.Known() && Device == o.Device && Inode == o.Inode;
    }
    bool operator==(const TFileVersion& o) const = default;
};

// Where a file keeps its keywords: IPTC Keywords, XMP dc:subject, and the hierarchical entries
// ("Places|Europe|Paris") Lightroom and digiKam keep in XMP lr:HierarchicalSubject. Other programs read
// XMP first, so a write keeps both lists in step; a list that does not hold what the file shows is
// written whole at the next change, one that does is only changed. Plain values, so that they can be
// stored and compared as they are.
struct TKeywordSides {
    // IPTC Keywords, each as the file holds it, in the file's order. A file may hold more than one IPTC
    // record (two APP13 segments, or two IPTC resources in one): the first record's keywords, then those
    // of later records not already there (same spelling).
    QStringList Iptc;
    QStringList Xmp;          // XMP dc:subject, likewise
    QStringList Hierarchical; // XMP lr:HierarchicalSubject entries, levels joined by "|"
    bool Known = false;       // read from the file (records filled otherwise take IPTC as what they show)
    bool HasXmp = false;      // the file holds XMP data of any kind
    // The file holds more than one IPTC record. Other readers take one record or another (exiv2 reads
    // only the first APP13 segment), so every record must hold the same list.
    bool IptcSplit = false;

    bool operator==(const TKeywordSides&) const = default;
};

class TFileInfo {
public:
    explicit TFileInfo(const QString& aJpgFullName) : JpgFullName(aJpgFullName) {}
    // Records are referred to by address from the views, the workers and the grid.
    TFileInfo(const TFileInfo&) = delete;
    TFileInfo& operator=(const TFileInfo&) = delete;

    // 1-based position in the filtered view, set when the view is rebuilt; a record outside the
    // filter keeps its last number.
    std::int32_t Number = 0;
    // The turn that shows the image upright, from the file's EXIF orientation.
    TRotateAngle RotateAngle = TRotateAngle::rotNone;
    // The file's keywords as last read or written: what XMP-aware programs show (see Sides).
    TZpStringList KeywordList;
    // The same keywords as the file holds them: every spelling, in the file's order. KeywordList shows
    // one entry per keyword; a deletion names each spelling the file holds.
    QStringList FileKeywords;
    // The file's version when KeywordList was last read from it or written to it.
    TFileVersion Version;
    // The path exactly as the folder enumeration formed it; matched exactly, letter case included.
    QString JpgFullName;
    // The cached thumbnail bitmap; set by the thumbnail workers (it may name a missing file).
    QString BmpThumbFullName;
    bool Selected = false;
    bool InFilter = true;
    // The IPTC data lacks a coded-character-set record; the next keyword write adds one, unless the
    // text is Latin-1 and stays so.
    bool IsEncodeFlagMissing = false;
    // Why the thumbnail workers could not make the thumbnail, as a short text for the cell and the
    // preview ("damaged data", "not a JPEG file", ...); empty when the record has its picture.
    QString ThumbFault;
    // How the IPTC text is encoded, as last read.
    TIptcText IptcText = TIptcText::Utf8;
    // Whether KeywordList holds what the file holds. A folder load clears it for every record and sets it
    // when the record's keywords are read; a load cancelled before that leaves it clear. Such a record
    // takes part in no keyword filter (not even as untagged) and no edit writes to it until it is read.
    bool KeywordsRead = true;
    // Set by the thumbnail worker (release) once it has left the record for good during a load: from then
    // on the user-interface thread may read BmpThumbFullName and ThumbFault while the load goes on.
    std::atomic<bool> ThumbReady{false};
    // The file's IPTC and XMP keyword lists as last read or written; FileKeywords is what an XMP-aware
    // program shows of them.
    TKeywordSides Sides;
    // When the photo was taken, read with the keywords: EXIF DateTimeOriginal, else EXIF CreateDate, on the
    // camera's clock (see ParseExifDateTime); none when the file holds neither, or they were not read.
    std::optional<std::int64_t> DateTaken;
};
