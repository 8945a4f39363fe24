/*
 * Reads keyword metadata from the head of a JPEG file, from SOI up to SOS, and vouches for the
 * result only when every segment is one whose content ExifTool reads the same way. ReadOwnKeywords
 * reads the file head, growing its buffer as HeadEnd asks, then hands the bytes to TOwnReader.
 * TOwnReader::Read walks the segments first, collecting EXIF orientation and dates, the IPTC
 * resource and its stored digest, and the XMP packet with any extended chunks. Finish then decodes
 * IPTC and XMP and reconciles the keyword lists. Any unexpected structure stops the walk through
 * Decline, which keeps the first reason given.
 */
#include "metaread/OwnKeywordRead.h"

#include "catalogue/CatalogueTypes.h"
#include "metaread/XmpLists.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using TBytes = QByteArrayView;

// Reads the byte as unsigned, so 0x80 to 0xFF give 128 to 255 rather than negative values; the
// caller keeps i inside b.
std::uint32_t Byte(TBytes b, qsizetype i) {
    return static_cast<unsigned char>(b[i]);
}
// Big-endian: bytes 0x01 0x02 give 0x0102, which is 258.
std::uint32_t Big16(TBytes b, qsizetype i) {
    return Byte(b, i) << 8 | Byte(b, i + 1);
}
std::uint32_t Big32(TBytes b, qsizetype i) {
    return Big16(b, i) << 16 | Big16(b, i + 2);
}

// ExifTool's test of UTF-8 (Image::ExifTool::IsUTF8): -1 for bytes that are not UTF-8 (overlong forms,
// surrogates, U+FFFE and U+FFFF, past U+10FFFF), 0 for ASCII, above 0 for UTF-8 with other characters.
// ExifTool's read marks text it finds not UTF-8 as legacy bytes.
int Utf8Kind(TBytes b) {
    // kind only rises: 1 once a two- or three-byte sequence is seen, 2 once a four-byte one is.
    int kind = 0;
    for (qsizetype i = 0; i < b.size();) {
        const std::uint32_t c = Byte(b, i);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // 0x80 to 0xBF are continuation bytes and 0xC0, 0xC1 only start overlong forms; 0xF8 and
        // above start no sequence.
        if (c < 0xC2 || c >= 0xF8)
            return -1;
        // The count of continuation bytes: C2 to DF take one, E0 to EF two, F0 to F7 three.
        const int n = c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        // The last continuation byte is at i + n, so it must be below the size; a sequence cut at
        // the end is refused.
        if (i + n >= b.size())
            return -1;
        for (int k = 1; k <= n; ++k)
            if ((Byte(b, i + k) & 0xC0) != 0x80)
                return -1;
        const std::uint32_t c1 = Byte(b, i + 1);
        if (n == 2) {
            // E0 with a second byte of 80 to 9F is overlong, ED with A0 to BF encodes a surrogate,
            // and EF BF BE or EF BF BF is U+FFFE or U+FFFF.
            if ((c == 0xE0 && (c1 & 0xE0) == 0x80) || (c == 0xED && (c1 & 0xE0) == 0xA0) ||
                (c == 0xEF && c1 == 0xBF && (Byte(b, i + 2) & 0xFE) == 0xBE))
                return -1;
        } else if (n == 3) {
            // F0 with 80 to 8F is overlong, while F4 above 8F and any lead byte F5 to F7 go past
            // U+10FFFF.
            if ((c == 0xF0 && (c1 & 0xF0) == 0x80) || (c == 0xF4 && c1 > 0x8F) || c > 0xF4)
                return -1;
        }
        // For example C3 A9 gives 1, and a four-byte sequence such as F0 9F 98 80 gives 2.
        kind = std::max(kind, n == 3 ? 2 : 1);
        i += n + 1;
    }
    return kind;
}

// Text ExifTool marks as UTF-8 or as legacy bytes, decoded as the JSON read decodes it.
QString DecodedText(TBytes b, bool latin) {
    // When latin is false, ASCII (kind 0) and UTF-8 both decode as UTF-8; only bytes that fail the
    // test fall back to Windows Latin-1.
    if (!latin && Utf8Kind(b) >= 0)
        return QString::fromUtf8(b);
    return DecodeWindowsLatin1(b);
}

// "abc\0\0" becomes "abc"; a value of NULs alone becomes empty.
TBytes WithoutTrailingNuls(TBytes b) {
    while (!b.isEmpty() && b.back() == '\0')
        b.chop(1);
    return b;
}

// The IPTC fields of the application and envelope records that ExifTool reads as plain text with no
// conversion: their bytes decide whether the IPTC text is UTF-8. Any other field that is not UTF-8 is
// shown through a conversion we do not repeat.
bool IsPlainTextField(std::uint32_t record, std::uint32_t tag) {
    // Both lists are searched linearly with std::find.
    static constexpr std::uint8_t kApplication[] = {3,   4,   5,   7,   12,  15,  20,  22,  25,  26,  27,
                                                    40,  45,  65,  70,  80,  85,  90,  92,  95,  100, 101,
                                                    103, 105, 110, 115, 116, 118, 120, 121, 122, 130, 135,
                                                    154, 184, 185, 186, 187, 188, 225, 228, 230, 232, 255};
    static constexpr std::uint8_t kEnvelope[] = {5, 30, 50, 100};
    // Record 2 is the application record and record 1 the envelope; any other record gives false.
    if (record == 2)
        return std::find(std::begin(kApplication), std::end(kApplication), tag) != std::end(kApplication);
    return record == 1 && std::find(std::begin(kEnvelope), std::end(kEnvelope), tag) != std::end(kEnvelope);
}

// The coded character set as ExifTool shows it: "UTF8" for ESC % G, else each byte after a space with
// the escapes as ", ESC" ("ESC - A").
QString ShownCodedCharacterSet(TBytes raw) {
    // Only the exact three bytes ESC % G count as UTF8.
    if (raw == TBytes("\x1b%G"))
        return QStringLiteral("UTF8");
    QString shown;
    // Traced for ESC - A: ESC adds ", ESC", then '-' and 'A' each add a space and the byte, giving
    // ", ESC - A".
    for (const char c : raw) {
        if (c == '\x1b') {
            shown += QStringLiteral(", ESC");
        } else {
            shown += QLatin1Char(' ');
            shown += QLatin1Char(c);
        }
    }
    // The leading separator is stripped, so ", ESC - A" becomes "ESC - A" and " A B" becomes "A
    // B".
    if (shown.startsWith(QLatin1String(", ")))
        shown.remove(0, 2);
    else if (shown.startsWith(QLatin1Char(' ')))
        shown.remove(0, 1);
    return shown;
}

// Holds views into the head it is given, so the head's bytes must outlive the reader. Segments
// fills the fields and Finish consumes them, in that order.
class TOwnReader {
public:
    explicit TOwnReader(TBytes head) : fHead(head) {}

    // Finish runs only when Segments succeeds, because of the short-circuit; path is stored only
    // in a vouched result.
    TOwnRead Read(const QString& path) {
        TOwnRead result;
        // The third byte must be 0xFF, the prefix of the first segment's marker.
        if (fHead.size() < 3 || Byte(fHead, 0) != 0xFF || Byte(fHead, 1) != 0xD8 || Byte(fHead, 2) != 0xFF) {
            result.Verdict = TOwnReadVerdict::Unreadable;
            result.Reason = QStringLiteral("not a JPEG file");
            return result;
        }
        // fReason is the first reason any step declined with.
        if (!Segments() || !Finish(result.Keywords)) {
            result.Reason = fReason;
            return result;
        }
        result.Verdict = TOwnReadVerdict::Vouched;
        result.Keywords.Path = path;
        return result;
    }

private:
    // Keeping only the first reason reports the earliest cause; it returns false so callers can
    // write return Decline(...).
    bool Decline(const QString& reason) {
        if (fReason.isEmpty())
            fReason = reason;
        return false;
    }

    // The segments from SOI to SOS, each handed on by kind. Only the segments whose content ExifTool
    // reads the same way (or reads nothing we need from) are let through.
    bool Segments() {
        // Starts after the two SOI bytes; each pass handles one marker and its length-prefixed
        // content.
        qsizetype pos = 2;
        for (;;) {
            // The two marker bytes must be present.
            if (pos + 2 > fHead.size())
                return Decline(QStringLiteral("cut before the image data"));
            if (Byte(fHead, pos) != 0xFF)
                return Decline(QStringLiteral("bytes between segments"));
            const std::uint32_t marker = Byte(fHead, pos + 1);
            // SOS ends the walk; its header and the scan data are never read.
            if (marker == 0xDA)
                return true;
            // Fill bytes, SOI, EOI, TEM, RSTn and codes below 0xC0 have no length field, or have
            // no place here.
            if (marker == 0xFF || marker == 0xD8 || marker == 0xD9 || marker == 0x01 ||
                (marker >= 0xD0 && marker <= 0xD7) || marker < 0xC0)
                return Decline(QStringLiteral("an odd marker before the image data"));
            if (pos + 4 > fHead.size())
                return Decline(QStringLiteral("cut before the image data"));
            // The length counts its own two bytes: at pos 2 a length of 16 gives 14 content bytes
            // at 6 to 19, and the next marker is at 20.
            const qsizetype length = Big16(fHead, pos + 2);
            if (length < 2 || pos + 2 + length > fHead.size())
                return Decline(QStringLiteral("a truncated segment"));
            // The content view excludes the marker and the length field.
            const TBytes data = fHead.sliced(pos + 4, length - 2);
            if (!Segment(marker, data))
                return false;
            pos += 2 + length;
        }
    }

    bool Segment(std::uint32_t marker, TBytes data) {
        // Checks the size first, so a short segment never compares past its end; the n bytes
        // include any terminating NUL.
        const auto starts = [&](const char* id, qsizetype n) {
            return data.size() >= n && std::memcmp(data.data(), id, n) == 0;
        };
        switch (marker) {
        // JFIF and JFXX are accepted without reading their content.
        case 0xE0:
            if (starts("JFIF\0", 5) || starts("JFXX\0", 5))
                return true;
            return Decline(QStringLiteral("an unknown APP0 segment"));
        case 0xE1:
            // The TIFF header follows the six-byte identifier; a second EXIF segment is declined.
            if (starts("Exif\0\0", 6)) {
                if (fExifSeen)
                    return Decline(QStringLiteral("more than one EXIF segment"));
                fExifSeen = true;
                return Exif(data.sliced(6));
            }
            // The namespace and its NUL take 29 bytes; the packet is only kept here and parsed in
            // Finish.
            if (starts("http://ns.adobe.com/xap/1.0/\0", 29)) {
                if (fXmpSeen)
                    return Decline(QStringLiteral("more than one XMP packet"));
                fXmpSeen = true;
                fXmp = data.sliced(29);
                return true;
            }
            // Each extended chunk is collected for joining later.
            if (starts("http://ns.adobe.com/xmp/extension/\0", 35))
                return Extension(data);
            return Decline(QStringLiteral("an unknown APP1 segment"));
        case 0xE2:
            // These APP2 kinds are accepted unread.
            if (starts("ICC_PROFILE\0", 12) || starts("MPF\0", 4) || starts("FPXR\0", 5))
                return true;
            return Decline(QStringLiteral("an unknown APP2 segment"));
        case 0xEC:
            if (starts("Ducky", 5))
                return true;
            return Decline(QStringLiteral("an unknown APP12 segment"));
        case 0xED:
            // The resources start after the 14-byte identifier; only one Photoshop segment is
            // taken.
            if (starts("Photoshop 3.0\0", 14)) {
                if (fPhotoshopSeen)
                    return Decline(QStringLiteral("Photoshop resources in more than one segment"));
                fPhotoshopSeen = true;
                return Photoshop(data.sliced(14));
            }
            // The older Photoshop form is declined outright.
            if (starts("Adobe_Photoshop2.5:", 19))
                return Decline(QStringLiteral("old Photoshop resources"));
            return true; // Adobe_CM and the like hold nothing ExifTool reads as keywords
        case 0xEE:
            if (starts("Adobe", 5))
                return true;
            return Decline(QStringLiteral("an unknown APP14 segment"));
        case 0xFE: // comment
            return true;
        default:
            // Any other APPn is declined with its number, for example APP5 for 0xE5.
            if (marker >= 0xE0 && marker <= 0xEF)
                return Decline(QStringLiteral("an APP%1 segment").arg(marker - 0xE0));
            // Frames, tables, restart interval.
            if ((marker >= 0xC0 && marker <= 0xCF) || marker == 0xDB || marker == 0xDD)
                return true;
            // DNL, DHP, EXP, the JPEG extension markers 0xF0 to 0xFD and the remaining codes end
            // here.
            return Decline(QStringLiteral("an odd marker before the image data"));
        }
    }

    // ---- EXIF ----

    struct TIfd {
        // Start is the offset in fTiff of the first 12-byte entry; Count is the number of entries.
        qsizetype Start = 0;
        std::uint32_t Count = 0;
    };

    // Offsets are relative to the TIFF header; fLittle is chosen in Exif before any call.
    std::uint32_t Tiff16(qsizetype i) const {
        return fLittle ? Byte(fTiff, i) | Byte(fTiff, i + 1) << 8 : Big16(fTiff, i);
    }
    std::uint32_t Tiff32(qsizetype i) const {
        return fLittle ? Tiff16(i) | Tiff16(i + 2) << 16 : Big32(fTiff, i);
    }

    // An offset below 8 would point into the TIFF header itself.
    bool Ifd(std::uint32_t offset, TIfd& ifd) {
        if (offset < 8 || static_cast<qsizetype>(offset) + 2 > fTiff.size())
            return Decline(QStringLiteral("an EXIF directory outside its segment"));
        ifd.Start = offset + 2;
        ifd.Count = Tiff16(offset);
        // The entries plus the four-byte next-directory offset must fit: offset 8 with 3 entries
        // needs 10 + 36 + 4 = 50 bytes.
        if (ifd.Start + 12 * static_cast<qsizetype>(ifd.Count) + 4 > fTiff.size())
            return Decline(QStringLiteral("an EXIF directory outside its segment"));
        return true;
    }

    // The bytes of an entry's value, or false when they lie outside the segment.
    bool EntryValue(qsizetype entry, std::uint32_t size, TBytes& value) {
        // Values of up to four bytes sit inline in the entry's value field at entry + 8; entry
        // must lie inside a directory checked by Ifd.
        if (size <= 4) {
            value = fTiff.sliced(entry + 8, size);
            return true;
        }
        const std::uint32_t offset = Tiff32(entry + 8);
        // Comparing size against the bytes left after offset avoids the overflow that offset +
        // size could cause.
        if (offset > static_cast<std::uint64_t>(fTiff.size()) || size > fTiff.size() - offset)
            return Decline(QStringLiteral("an EXIF value outside its segment"));
        value = fTiff.sliced(offset, size);
        return true;
    }

    // fTiff is set before any check so that Tiff16, Tiff32 and Ifd read this segment.
    bool Exif(TBytes tiff) {
        fTiff = tiff;
        if (tiff.size() < 8)
            return Decline(QStringLiteral("a cut EXIF segment"));
        // "II" selects little-endian and "MM" big-endian.
        if (tiff.startsWith("II*\0"))
            fLittle = true;
        else if (!tiff.startsWith(TBytes("MM\0*", 4)))
            return Decline(QStringLiteral("EXIF of an unknown byte order"));
        TIfd ifd0;
        // The first directory's offset is at bytes 4 to 7.
        if (!Ifd(Tiff32(4), ifd0))
            return false;
        std::optional<std::uint32_t> exifIfd;
        for (std::uint32_t k = 0; k < ifd0.Count; ++k) {
            const qsizetype e = ifd0.Start + 12 * k;
            const std::uint32_t tag = Tiff16(e), type = Tiff16(e + 2), count = Tiff32(e + 4);
            switch (tag) {
            // Orientation must be a single SHORT (type 3), read from the first two bytes of the
            // value field; a second one is declined.
            case 0x0112:
                if (fOrientation >= 0 || type != 3 || count != 1)
                    return Decline(QStringLiteral("an odd EXIF orientation"));
                fOrientation = static_cast<int>(Tiff16(e + 8));
                break;
            // The EXIF sub-directory pointer must be one LONG (type 4) or IFD (type 13) value, and
            // appear once.
            case 0x8769:
                if (exifIfd || (type != 4 && type != 13) || count != 1)
                    return Decline(QStringLiteral("an odd EXIF sub-directory"));
                exifIfd = Tiff32(e + 8);
                break;
            case 0x02BC: // XMP
            case 0x83BB: // IPTC
            case 0x8649: // Photoshop resources
            case 0x014A: // sub-images
                // Metadata embedded in EXIF would be read by ExifTool, so its presence stops the
                // read.
                return Decline(QStringLiteral("metadata inside EXIF"));
            default:
                break;
            }
        }
        // The thumbnail's directory: an orientation there counts for ExifTool when the image has none.
        if (const std::uint32_t next = Tiff32(ifd0.Start + 12 * ifd0.Count); next != 0) {
            TIfd ifd1;
            if (!Ifd(next, ifd1))
                return false;
            for (std::uint32_t k = 0; k < ifd1.Count; ++k)
                if (Tiff16(ifd1.Start + 12 * k) == 0x0112)
                    return Decline(QStringLiteral("an orientation in the thumbnail's directory"));
        }
        // Without the sub-directory there are no dates to read.
        if (!exifIfd)
            return true;
        TIfd sub;
        if (!Ifd(*exifIfd, sub))
            return false;
        for (std::uint32_t k = 0; k < sub.Count; ++k) {
            const qsizetype e = sub.Start + 12 * k;
            const std::uint32_t tag = Tiff16(e), type = Tiff16(e + 2), count = Tiff32(e + 4);
            // An orientation here is declined in the same way as one in the thumbnail's directory.
            if (tag == 0x0112)
                return Decline(QStringLiteral("an orientation in the EXIF sub-directory"));
            // Only the two date tags 0x9003 and 0x9004 are read; the other entries are passed
            // over.
            if (tag != 0x9003 && tag != 0x9004)
                continue;
            // 0x9003 fills fDateOriginal and 0x9004 fills fDateCreated; a repeat of either tag is
            // declined.
            std::optional<QString>& date = tag == 0x9003 ? fDateOriginal : fDateCreated;
            // A date must be ASCII (type 2) and hold at least one byte.
            if (date || type != 2 || count == 0)
                return Decline(QStringLiteral("an odd EXIF date"));
            TBytes value;
            if (!EntryValue(e, count, value))
                return false;
            // The value ends at its first NUL, so a padded "2020:01:01 10:00:00\0" keeps 19 bytes.
            if (const qsizetype nul = value.indexOf('\0'); nul >= 0)
                value = value.first(nul);
            for (const char c : value)
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                    return Decline(QStringLiteral("an EXIF date with control characters"));
            // Decoded as UTF-8 when valid, else as Windows Latin-1.
            date = DecodedText(value, false);
        }
        return true;
    }

    // ---- Photoshop resources and IPTC ----

    bool Photoshop(TBytes d) {
        // Each resource is "8BIM", a two-byte id, a Pascal name padded to even length, a four-byte
        // size and the data padded to even length.
        qsizetype pos = 0;
        // The walk goes on while more than 8 bytes remain; a shorter tail is not examined.
        while (pos + 8 < d.size()) {
            if (!d.sliced(pos).startsWith("8BIM"))
                return Decline(QStringLiteral("an odd Photoshop resource"));
            const std::uint32_t id = Big16(d, pos + 4);
            pos += 6;
            const std::uint32_t nameLength = Byte(d, pos);
            // The count byte and the name together are padded to even: a length of 0 takes 2 bytes
            // and a length of 3 takes 4.
            pos += 1 + nameLength + ((nameLength & 1) ? 0 : 1);
            if (pos + 4 > d.size())
                return Decline(QStringLiteral("a cut Photoshop resource"));
            const std::uint32_t size = Big32(d, pos);
            pos += 4;
            // The size is compared with the remaining bytes as 64-bit, so a huge size cannot wrap.
            if (size > static_cast<std::uint64_t>(d.size() - pos))
                return Decline(QStringLiteral("a cut Photoshop resource"));
            const TBytes data = d.sliced(pos, size);
            switch (id) {
            // Resource 0x0404 holds the IPTC record; only one is accepted.
            case 0x0404:
                if (fIptc)
                    return Decline(QStringLiteral("IPTC in more than one resource"));
                fIptc = data;
                break;
            case 0x0425:
                // Resource 0x0425 holds the 16-byte IPTC digest, stored as lowercase hex for
                // comparison in Finish.
                if (!fStoredDigest.isNull() || size != 16)
                    return Decline(QStringLiteral("an odd IPTC digest"));
                fStoredDigest = QString::fromLatin1(data.toByteArray().toHex());
                break;
            case 0x0422: // EXIF
            case 0x0424: // XMP
                return Decline(QStringLiteral("EXIF or XMP among the Photoshop resources"));
            default:
                break;
            }
            // The data is padded to even: a size of 5 advances 6 bytes; a pad past the end just
            // ends the loop.
            pos += size + (size & 1);
        }
        return true;
    }

    // Called only when fIptc holds a value. Each field is 0x1C, record, dataset, a two-byte length
    // and the value.
    bool Iptc(TFileKeywords& file) {
        const TBytes d = *fIptc;
        if (d.isEmpty() || Byte(d, 0) != 0x1C)
            return Decline(QStringLiteral("IPTC data of an odd form"));
        bool anyNotUtf8 = false;
        std::optional<TBytes> set;
        std::vector<TBytes> keywords;
        qsizetype pos = 0;
        // Five bytes are needed for a field header; fewer remaining ends the walk.
        while (pos + 5 <= d.size()) {
            if (Byte(d, pos) != 0x1C) {
                // Some programs pad the record with zeros.
                if (std::all_of(d.begin() + pos, d.end(), [](char c) { return c == '\0'; }))
                    break;
                return Decline(QStringLiteral("IPTC data of an odd form"));
            }
            const std::uint32_t record = Byte(d, pos + 1), tag = Byte(d, pos + 2), length = Big16(d, pos + 3);
            // A set high bit marks the extended length form, which is declined.
            if (length & 0x8000)
                return Decline(QStringLiteral("an extended IPTC field"));
            pos += 5;
            if (pos + length > d.size())
                return Decline(QStringLiteral("a cut IPTC field"));
            // Only records 1 and 2 are accepted.
            if (record != 1 && record != 2)
                return Decline(QStringLiteral("an IPTC record other than envelope and application"));
            const TBytes value = d.sliced(pos, length);
            pos += length;
            // Field 1:90 is the coded character set; it must be ASCII, is kept for the Latin
            // decision and is left out of the UTF-8 test.
            if (record == 1 && tag == 90) {
                if (set)
                    return Decline(QStringLiteral("two coded character sets"));
                set = WithoutTrailingNuls(value);
                for (const char c : *set)
                    if (static_cast<unsigned char>(c) >= 0x80)
                        return Decline(QStringLiteral("an odd coded character set"));
                continue;
            }
            // Legacy bytes are tolerated only in plain-text fields, and then count toward a Latin
            // record.
            if (Utf8Kind(value) < 0) {
                if (!IsPlainTextField(record, tag))
                    return Decline(
                        QStringLiteral("an IPTC field %1:%2 of legacy bytes").arg(record).arg(tag));
                anyNotUtf8 = true;
            }
            // Field 2:25 is a keyword; its trailing NULs are dropped before the inner-NUL check.
            if (record == 2 && tag == 25) {
                const TBytes keyword = WithoutTrailingNuls(value);
                // ExifTool's JSON drops NULs inside a text.
                if (keyword.contains('\0'))
                    return Decline(QStringLiteral("an IPTC keyword holding NUL"));
                keywords.push_back(keyword);
            }
        }
        // IptcRecordIsLatin decides from whether a set was given, its shown form and whether any
        // field failed the UTF-8 test.
        const bool latin = IptcRecordIsLatin(set.has_value(), true,
                                             set ? ShownCodedCharacterSet(*set) : QString(), anyNotUtf8);
        // EncodeFlagMissing is true only when there was no 1:90 field.
        file.EncodeFlagMissing = !set;
        file.IptcText = latin ? TIptcText::Latin1 : TIptcText::Utf8;
        for (const TBytes k : keywords) {
            QString keyword = DecodedText(k, latin);
            // Keywords that decode to empty text are dropped.
            if (!keyword.isEmpty())
                file.Sides.Iptc << keyword;
        }
        return true;
    }

    // ---- XMP ----

    bool Extension(TBytes data) {
        // The 35-byte signature, 32-byte GUID, full size at 67 and chunk offset at 71 take 75
        // bytes, so at least one data byte must follow.
        if (data.size() <= 75)
            return Decline(QStringLiteral("a cut extended XMP segment"));
        const TBytes guid = data.sliced(35, 32);
        // The first chunk fixes the GUID and the full size; every later chunk must repeat both.
        if (!fExtensionGuid.isEmpty() && guid != TBytes(fExtensionGuid))
            return Decline(QStringLiteral("extended XMP of more than one GUID"));
        const std::uint32_t size = Big32(data, 67), offset = Big32(data, 71);
        if (!fExtensionGuid.isEmpty() && size != fExtensionSize)
            return Decline(QStringLiteral("extended XMP of inconsistent sizes"));
        fExtensionGuid = guid.toByteArray();
        fExtensionSize = size;
        // The chunk is kept as a view into the head together with its offset.
        fExtensionChunks.push_back({offset, data.sliced(75)});
        return true;
    }

    // The main packet is read first because it names the GUID the extended chunks must carry.
    bool Xmp(TXmpLists& lists) {
        QString reason;
        if (!ReadXmpLists(fXmp, lists, reason))
            return Decline(reason);
        if (fExtensionChunks.empty())
            return true;
        if (lists.ExtendedGuid.toLatin1() != fExtensionGuid)
            return Decline(QStringLiteral("extended XMP the packet does not name"));
        // ExifTool joins the chunks by offset and takes them only when they cover the whole.
        std::sort(fExtensionChunks.begin(), fExtensionChunks.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        QByteArray whole;
        for (const auto& [offset, chunk] : fExtensionChunks) {
            // Sorted chunks must tile from 0 with no gap or overlap: offsets 0 (100 bytes) and 100
            // (50 bytes) join into 150.
            if (offset != static_cast<std::uint64_t>(whole.size()))
                return Decline(QStringLiteral("extended XMP with gaps or overlaps"));
            whole.append(chunk);
        }
        if (static_cast<std::uint64_t>(whole.size()) != fExtensionSize)
            return Decline(QStringLiteral("incomplete extended XMP"));
        // The GUID is cleared before the second read so that any GUID the extended part names
        // shows up, then restored.
        const QString guid = lists.ExtendedGuid;
        lists.ExtendedGuid.clear();
        // The same lists object is passed to the second read of the joined extension.
        if (!ReadXmpLists(whole, lists, reason))
            return Decline(reason);
        if (!lists.ExtendedGuid.isEmpty())
            return Decline(QStringLiteral("extended XMP naming further XMP"));
        lists.ExtendedGuid = guid;
        return true;
    }

    // ---- the record ----

    bool Finish(TFileKeywords& file) {
        // Chunks seen without a main packet are declined.
        if (!fExtensionChunks.empty() && !fXmpSeen)
            return Decline(QStringLiteral("extended XMP without its packet"));
        file.Sides.Known = true;
        // Defaults to true; Iptc sets it from the coded character set.
        file.EncodeFlagMissing = true;
        QString currentDigest;
        if (fIptc) {
            if (!Iptc(file))
                return false;
            // The MD5 of the IPTC bytes, as hex, is compared with the stored 0x0425 digest by
            // ReconciledKeywords; it stays empty without IPTC.
            currentDigest =
                QString::fromLatin1(QCryptographicHash::hash(*fIptc, QCryptographicHash::Md5).toHex());
        }
        if (fXmpSeen) {
            TXmpLists lists;
            if (!Xmp(lists))
                return false;
            // Declined when a keyword list appears more than once in XMP.
            if (lists.SubjectPlaces > 1 || lists.HierarchicalPlaces > 1)
                return Decline(QStringLiteral("a keyword list named more than once in XMP"));
            // An orientation in XMP counts only when EXIF also gives one.
            if (lists.HasOrientation && fOrientation < 0)
                return Decline(QStringLiteral("an orientation in XMP only"));
            for (const QString& s : std::as_const(lists.Subject))
                if (!s.isEmpty())
                    file.Sides.Xmp << s;
            for (const QString& s : std::as_const(lists.Hierarchical))
                if (!s.isEmpty())
                    file.Sides.Hierarchical << s;
            file.Sides.HasXmp = true;
        }
        // -1 when EXIF gave no orientation.
        file.Orientation = fOrientation;
        // The original date is tried first; the created date is used only while DateTaken is still
        // empty.
        for (const std::optional<QString>* date : {&fDateOriginal, &fDateCreated})
            if (*date && !file.DateTaken)
                file.DateTaken = ParseExifDateTime(**date);
        file.Keywords = ReconciledKeywords(file.Sides.Iptc, file.Sides.Xmp, currentDigest, fStoredDigest);
        return true;
    }

    // A view of the bytes passed to the constructor, not a copy.
    TBytes fHead;
    QString fReason;
    // EXIF
    bool fExifSeen = false;
    TBytes fTiff;
    bool fLittle = false;
    // -1 means no orientation has been read yet; 0x0112 fills it once.
    int fOrientation = -1;
    std::optional<QString> fDateOriginal;
    std::optional<QString> fDateCreated;
    // Photoshop and IPTC
    bool fPhotoshopSeen = false;
    // Empty optional means no IPTC resource; a present but empty view is declined by Iptc.
    std::optional<TBytes> fIptc;
    QString fStoredDigest; // null when none
    // XMP
    bool fXmpSeen = false;
    TBytes fXmp;
    QByteArray fExtensionGuid;
    std::uint32_t fExtensionSize = 0;
    // Pairs of chunk offset and chunk data, in the order the segments appeared.
    std::vector<std::pair<std::uint32_t, TBytes>> fExtensionChunks;
};

// How far the head must reach: the end of the SOS marker when the segments before it are all there,
// else at least the bytes the next segment needs (more than have); 0 when the walk cannot go on (the
// reader then tells why).
qsizetype HeadEnd(TBytes b) {
    // Below 4 bytes: fewer than 2 ask for 4, an SOI start asks for 4 and anything else gives 0.
    if (b.size() < 4)
        return b.size() < 2 ? 4 : (Byte(b, 0) == 0xFF && Byte(b, 1) == 0xD8 ? 4 : 0);
    if (Byte(b, 0) != 0xFF || Byte(b, 1) != 0xD8)
        return 0;
    qsizetype pos = 2;
    for (;;) {
        // The marker and length of the next segment need four bytes from pos.
        if (pos + 4 > b.size())
            return pos + 4;
        if (Byte(b, pos) != 0xFF)
            return 0;
        const std::uint32_t marker = Byte(b, pos + 1);
        // Returns the end of the SOS marker, which is where Segments stops.
        if (marker == 0xDA)
            return pos + 2;
        if (marker == 0xFF || marker == 0xD8 || marker == 0xD9 || marker < 0xC0 ||
            (marker >= 0xD0 && marker <= 0xD7))
            return 0;
        const qsizetype length = Big16(b, pos + 2);
        if (length < 2)
            return 0;
        // The segment is skipped without checking that it fits; the next pass then asks for pos +
        // 4, for example 70006 after a 10000-byte segment at 60000.
        pos += 2 + length;
    }
}

} // namespace

TOwnRead ReadOwnKeywordsFromBytes(QByteArrayView jpegHead, const QString& path) {
    // The reader views jpegHead, which stays alive for the whole call.
    TOwnReader reader(jpegHead);
    return reader.Read(path);
}

TOwnRead ReadOwnKeywords(const QString& path) {
    TOwnRead result;
    result.Verdict = TOwnReadVerdict::Unreadable;
    const QByteArray name = QFile::encodeName(path);
    // O_CLOEXEC keeps the descriptor from leaking into child processes.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.Reason =
            QStringLiteral("cannot be opened: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return result;
    }
    // Camera files keep their segments in the first few tens of kilobytes; a head that needs more is read
    // on, never further than the segments reach.
    QByteArray head(64 * 1024, Qt::Uninitialized);
    qsizetype have = 0;
    for (;;) {
        bool end = false;
        // Fills the buffer until it is full or read stops; EINTR retries, and an error or end of
        // file ends the filling.
        while (have < head.size()) {
            const ssize_t n = ::read(fd, head.data() + have, static_cast<size_t>(head.size() - have));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                end = true;
                break;
            }
            have += n;
        }
        // Only the bytes actually read are passed to HeadEnd.
        const qsizetype need = HeadEnd(TBytes(head.constData(), have));
        // Stops at end of file, when the walk cannot go on, or when the head already reaches SOS.
        if (end || need == 0 || need <= have)
            break;
        // Grows to at least what HeadEnd asked, doubling at least: a need of 70006 from 65536
        // bytes gives 131072.
        head.resize(std::max(need, head.size() * 2));
    }
    ::close(fd);
    // A head cut short by end of file is passed on as it is, and the reader declines it with its
    // own reason.
    return ReadOwnKeywordsFromBytes(TBytes(head.constData(), have), path);
}
