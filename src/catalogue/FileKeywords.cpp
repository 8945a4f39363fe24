#include "catalogue/FileKeywords.h"

#include "catalogue/ZpStringList.h"

#include <QByteArray>
#include <QSet>

#include <algorithm>
#include <iterator>

namespace {

// Code page 1252 at 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

bool FitsWindowsLatin1(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
            continue;
        if (std::find(std::begin(kHigh), std::end(kHigh), u) == std::end(kHigh))
            return false;
    }
    return true;
}

QString DecodeWindowsLatin1(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
    }
    return text;
}

bool IptcRecordIsLatin(bool hasSet, bool setShownAsText, QStringView shownSet, bool anyValueNotUtf8) {
    if (!hasSet)
        return anyValueNotUtf8;
    return setShownAsText && shownSet != QLatin1String("UTF8") &&
           !shownSet.startsWith(QLatin1String("ESC %"));
}

QStringList ReconciledKeywords(const QStringList& iptc, const QStringList& xmp, const QString& currentDigest,
                               const QString& storedDigest) {
    if (xmp.isEmpty())
        return iptc;
    if (iptc.isEmpty() || iptc == xmp)
        return xmp;
    // IPTC holds at most 64 bytes of a keyword; XMP may hold it whole.
    constexpr qsizetype kLimit = 64;
    const auto cutOf = [](const QString& keyword, const QString& whole) {
        const QByteArray cut = keyword.toUtf8();
        const QByteArray all = whole.toUtf8();
        return cut.size() == kLimit && all.size() > kLimit && all.startsWith(cut);
    };
    // ExifTool gives a current digest whenever there is IPTC; IPTC keywords without one (output cut or
    // made by hand) count as IPTC without a stored digest.
    if (!currentDigest.isNull() && !storedDigest.isNull()) {
        if (currentDigest == storedDigest)
            return xmp;
        // A program that knows no XMP changed the IPTC since the digest was stored: IPTC is the truth, a
        // cut keyword taken whole from the XMP keyword at the same place.
        QStringList shown = iptc;
        for (qsizetype i = 0; i < shown.size() && i < xmp.size(); ++i)
            if (cutOf(shown[i], xmp[i]))
                shown[i] = xmp[i];
        return shown;
    }
    // Nothing tells which list is out of date: neither hides a keyword of the other.
    QSet<QString> inXmp;
    inXmp.reserve(xmp.size());
    for (const QString& k : xmp)
        inXmp.insert(ZpFoldText(k));
    QStringList shown = xmp;
    for (const QString& k : iptc) {
        if (inXmp.contains(ZpFoldText(k)))
            continue;
        if (std::none_of(xmp.begin(), xmp.end(), [&](const QString& whole) { return cutOf(k, whole); }))
            shown << k;
    }
    return shown;
}
