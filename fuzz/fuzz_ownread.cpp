// Our own keyword reader on any bytes: the head of a JPEG file carries whatever other programs wrote into
// its segments, and a file may be cut anywhere. No read may go past the bytes, crash or hang, and what it
// vouches for keeps the record's promises: no keyword is empty, an orientation is a number or -1.
#include "metaread/OwnKeywordRead.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(QByteArrayView head) {
    const TOwnRead read = ReadOwnKeywordsFromBytes(head, QStringLiteral("fuzz.jpg"));
    if (read.Verdict != TOwnReadVerdict::Vouched) {
        if (read.Reason.isEmpty())
            std::abort();
        return;
    }
    const TFileKeywords& k = read.Keywords;
    if (k.Path != QLatin1String("fuzz.jpg") || k.Orientation < -1 || k.Orientation > 65535 || !k.Sides.Known)
        std::abort();
    for (const QStringList* list : {&k.Keywords, &k.Sides.Iptc, &k.Sides.Xmp, &k.Sides.Hierarchical})
        for (const QString& item : *list)
            if (item.isEmpty())
                std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Check(bytes);
    // Random bytes seldom start with SOI: read them as the segments after one too. The copy ends where
    // the bytes end, so that a read past them is caught.
    QByteArray jpeg("\xFF\xD8", 2);
    jpeg.append(bytes);
    Check(jpeg);
    return 0;
}
