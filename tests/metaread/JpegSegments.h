// Small JPEG files put together segment by segment, to show the keyword reader forms no program writes
// on request: XMP packets of every RDF form, Photoshop resources and IPTC records byte for byte.
#pragma once

#include <QByteArray>
#include <QList>

#include <utility>

namespace jpegparts {

// A marker segment: FF, the marker, the length, the payload.
inline QByteArray Segment(unsigned char marker, const QByteArray& payload) {
    const qsizetype length = payload.size() + 2;
    QByteArray s;
    s += char(0xFF);
    s += char(marker);
    s += char(length >> 8);
    s += char(length & 0xFF);
    return s + payload;
}

// A JPEG with these segments put right after its SOI.
inline QByteArray WithSegments(const QByteArray& jpeg, const QByteArray& segments) {
    return jpeg.left(2) + segments + jpeg.mid(2);
}

inline QByteArray XmpSegment(const QByteArray& packet) {
    return Segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/", 29) + packet);
}

// An XMP packet whose one rdf:Description holds these attributes and this body, with dc, lr and tiff
// bound to their URIs.
inline QByteArray XmpPacket(const QByteArray& body, const QByteArray& attributes = {}) {
    return "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
           "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
           " <rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
           "  <rdf:Description rdf:about=''\n"
           "    xmlns:dc='http://purl.org/dc/elements/1.1/'\n"
           "    xmlns:lr='http://ns.adobe.com/lightroom/1.0/'\n"
           "    xmlns:tiff='http://ns.adobe.com/tiff/1.0/' " +
           attributes + ">\n" + body +
           "\n  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>";
}

struct TIptcField {
    int Record;
    int Tag;
    QByteArray Value;
};

inline QByteArray IptcData(const QList<TIptcField>& fields) {
    QByteArray d;
    for (const TIptcField& f : fields) {
        d += char(0x1C);
        d += char(f.Record);
        d += char(f.Tag);
        d += char(f.Value.size() >> 8);
        d += char(f.Value.size() & 0xFF);
        d += f.Value;
    }
    return d;
}

// One 8BIM resource, its data padded to an even length.
inline QByteArray Resource(int id, const QByteArray& data) {
    QByteArray r("8BIM");
    r += char(id >> 8);
    r += char(id & 0xFF);
    r += QByteArray(2, '\0'); // empty name, padded
    const qsizetype n = data.size();
    r += char(n >> 24);
    r += char((n >> 16) & 0xFF);
    r += char((n >> 8) & 0xFF);
    r += char(n & 0xFF);
    r += data;
    if (n & 1)
        r += '\0';
    return r;
}

inline QByteArray PhotoshopSegment(const QByteArray& resources) {
    return Segment(0xED, QByteArray("Photoshop 3.0", 14) + resources);
}

} // namespace jpegparts
