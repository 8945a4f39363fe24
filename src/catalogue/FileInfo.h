// TFileInfo: the record of one JPEG file of the opened folder.
#pragma once

#include "catalogue/ZpStringList.h"
#include "util/RotateAngle.h"

#include <QString>

#include <cstdint>

// How a file's IPTC text is encoded. UTF-8: declared so, or undeclared and valid UTF-8 (a write then adds
// the record that declares it). Latin1: Windows Latin-1, as older programs wrote it without a record, or
// under a record naming another set; writes keep that set, so every field keeps its text.
enum class TIptcText { Utf8, Latin1 };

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
    // The file's IPTC keywords as last read or written.
    TZpStringList KeywordList;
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
};
