#include "metaread/XmpLists.h"

#include <QByteArray>
#include <QXmlStreamReader>

namespace {

const QString kRdf = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QString kXmpMeta = QStringLiteral("adobe:ns:meta/");
const QString kDc = QStringLiteral("http://purl.org/dc/elements/1.1/");
const QString kLr = QStringLiteral("http://ns.adobe.com/lightroom/1.0/");
const QString kXmpNote = QStringLiteral("http://ns.adobe.com/xmp/note/");
const QString kXml = QStringLiteral("http://www.w3.org/XML/1998/namespace");

// ExifTool lists no more items than this of one property unless told to.
constexpr int kMaxItems = 1000;

enum class TList { None, Subject, Hierarchical };

// ExifTool finds XMP properties by their prefix through its own table of namespaces (and forgives some
// wrong URIs), where a namespace-aware parser goes by the URI. The two agree on a keyword list only when
// it is written with its usual prefix and URI; any other spelling of a name like it is left to ExifTool.
bool LooksLike(QStringView local, QLatin1String name) {
    return local.compare(name, Qt::CaseInsensitive) == 0;
}

class TXmpScan {
public:
    TXmpScan(QByteArrayView packet, TXmpLists& lists, QString& reason)
        : fXml(QByteArray::fromRawData(packet.data(), packet.size())), fLists(lists), fReason(reason) {}

    bool Run() {
        int depth = 0;
        int rdfDepth = 0;         // depth of rdf:RDF, 0 when not open
        int descriptionDepth = 0; // depth of a top-level rdf:Description, 0 when not open
        while (!fXml.atEnd()) {
            switch (fXml.readNext()) {
            case QXmlStreamReader::StartElement: {
                ++depth;
                if (!Namespaces())
                    return false;
                const QStringView uri = fXml.namespaceUri();
                const QStringView local = fXml.name();
                const bool isRdf = uri == kRdf;
                if (depth == 1 && !(isRdf && local == QLatin1String("RDF")) &&
                    !(uri == kXmpMeta && local == QLatin1String("xmpmeta")))
                    return Decline(QStringLiteral("XMP without rdf:RDF at its root"));
                if (isRdf && local == QLatin1String("RDF") && rdfDepth == 0 && depth <= 2)
                    rdfDepth = depth;
                const bool topDescription =
                    isRdf && local == QLatin1String("Description") && rdfDepth > 0 && depth == rdfDepth + 1;
                if (topDescription)
                    descriptionDepth = depth;
                if (!Attributes(topDescription))
                    return false;
                const TList list = ListOf(uri, local, fXml.prefix());
                if (list == TList::None && (LooksLike(local, QLatin1String("subject")) ||
                                            LooksLike(local, QLatin1String("hierarchicalSubject"))))
                    return Decline(QStringLiteral("a keyword list under another name or namespace"));
                if (LooksLike(local, QLatin1String("orientation")))
                    fLists.HasOrientation = true;
                if (uri == kXmpNote && local == QLatin1String("HasExtendedXMP")) {
                    if (descriptionDepth == 0 || depth != descriptionDepth + 1 ||
                        !fXml.attributes().isEmpty())
                        return Decline(QStringLiteral("extended XMP named in an odd place"));
                    fLists.ExtendedGuid = fXml.readElementText();
                    if (fXml.hasError())
                        return Decline(QStringLiteral("extended XMP named in an odd place"));
                    --depth;
                    continue;
                }
                if (list != TList::None) {
                    if (descriptionDepth == 0 || depth != descriptionDepth + 1)
                        return Decline(QStringLiteral("a keyword list inside a structure"));
                    if (!ReadList(list))
                        return false;
                    --depth;
                }
                break;
            }
            case QXmlStreamReader::EndElement:
                if (depth == descriptionDepth)
                    descriptionDepth = 0;
                if (depth == rdfDepth)
                    rdfDepth = 0;
                --depth;
                break;
            case QXmlStreamReader::Characters:
                if (fXml.isCDATA())
                    return Decline(QStringLiteral("XMP with CDATA"));
                break;
            case QXmlStreamReader::ProcessingInstruction:
                if (depth > 0 || fXml.processingInstructionTarget() != QLatin1String("xpacket"))
                    return Decline(QStringLiteral("XMP with a processing instruction"));
                break;
            case QXmlStreamReader::StartDocument:
                if (!fXml.documentEncoding().isEmpty() &&
                    fXml.documentEncoding().compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
                    return Decline(QStringLiteral("XMP not in UTF-8"));
                break;
            case QXmlStreamReader::EndDocument:
            case QXmlStreamReader::NoToken:
                break;
            case QXmlStreamReader::Comment:
                return Decline(QStringLiteral("XMP with a comment"));
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::EntityReference:
                return Decline(QStringLiteral("XMP with a DTD or entity"));
            case QXmlStreamReader::Invalid:
                break;
            }
        }
        if (fXml.hasError())
            return Decline(QStringLiteral("XMP the parser rejects: %1").arg(fXml.errorString()));
        return true;
    }

private:
    bool Decline(const QString& reason) {
        fReason = reason;
        return false;
    }

    static TList ListOf(QStringView uri, QStringView local, QStringView prefix) {
        if (uri == kDc && local == QLatin1String("subject") && prefix == QLatin1String("dc"))
            return TList::Subject;
        if (uri == kLr && local == QLatin1String("hierarchicalSubject") && prefix == QLatin1String("lr"))
            return TList::Hierarchical;
        return TList::None;
    }

    // A prefix ExifTool knows bound to a URI other than its own (or the reverse) names other properties
    // for ExifTool than for the parser.
    bool Namespaces() {
        for (const QXmlStreamNamespaceDeclaration& d : fXml.namespaceDeclarations()) {
            const bool dc = d.prefix() == QLatin1String("dc");
            const bool lr = d.prefix() == QLatin1String("lr");
            if (dc != (d.namespaceUri() == kDc) || lr != (d.namespaceUri() == kLr))
                return Decline(QStringLiteral("a keyword namespace under an odd prefix or URI"));
        }
        return true;
    }

    QStringList& Items(TList list) { return list == TList::Subject ? fLists.Subject : fLists.Hierarchical; }
    void Count(TList list) { ++(list == TList::Subject ? fLists.SubjectPlaces : fLists.HierarchicalPlaces); }

    // The attributes of an element. A keyword list as an attribute (one value) is read on a top-level
    // rdf:Description only, and only when the value holds no white space: the parser turns a line break
    // in an attribute into a space, ExifTool keeps it.
    bool Attributes(bool topDescription) {
        for (const QXmlStreamAttribute& a : fXml.attributes()) {
            const QStringView value = a.value();
            // ExifTool's scanner ends an element at the first ">", inside a quoted value too.
            if (value.contains(QLatin1Char('>')))
                return Decline(QStringLiteral("an XMP attribute holding \">\""));
            const QStringView local = a.name();
            if (LooksLike(local, QLatin1String("orientation")))
                fLists.HasOrientation = true;
            if (a.namespaceUri() == kXmpNote && local == QLatin1String("HasExtendedXMP"))
                fLists.ExtendedGuid = value.toString();
            const TList list = ListOf(a.namespaceUri(), local, a.prefix());
            if (list == TList::None) {
                if (LooksLike(local, QLatin1String("subject")) ||
                    LooksLike(local, QLatin1String("hierarchicalSubject")))
                    return Decline(QStringLiteral("a keyword list under another name or namespace"));
                continue;
            }
            if (!topDescription)
                return Decline(QStringLiteral("a keyword list attribute inside a structure"));
            for (const QChar c : value)
                if (c.isSpace())
                    return Decline(QStringLiteral("a keyword list attribute holding white space"));
            Count(list);
            Items(list) << value.toString();
        }
        return true;
    }

    // The items of a keyword list element, from its start to its end: a Bag, Seq or Alt of plain rdf:li
    // items (xml:lang allowed, as ExifTool ignores it outside language alternatives), or one plain text.
    bool ReadList(TList list) {
        if (!fXml.attributes().isEmpty())
            return Decline(QStringLiteral("a keyword list with attributes"));
        Count(list);
        QString text;
        bool container = false;
        QStringList items;
        for (;;) {
            switch (fXml.readNext()) {
            case QXmlStreamReader::Characters:
                if (fXml.isCDATA())
                    return Decline(QStringLiteral("XMP with CDATA"));
                text += fXml.text();
                break;
            case QXmlStreamReader::StartElement: {
                if (container || !Namespaces() || fXml.namespaceUri() != kRdf || !fXml.attributes().isEmpty())
                    return Decline(QStringLiteral("a keyword list of an unknown form"));
                const QStringView kind = fXml.name();
                if (kind != QLatin1String("Bag") && kind != QLatin1String("Seq") &&
                    kind != QLatin1String("Alt"))
                    return Decline(QStringLiteral("a keyword list of an unknown form"));
                container = true;
                if (!ReadItems(items))
                    return false;
                break;
            }
            case QXmlStreamReader::EndElement: {
                if (container) {
                    if (!IsBlank(text))
                        return Decline(QStringLiteral("a keyword list with text beside its items"));
                    Items(list) << items;
                    return true;
                }
                // A plain value is one item; ExifTool keeps white space that a parser might not.
                if (!text.isEmpty() && IsBlank(text))
                    return Decline(QStringLiteral("a keyword list of white space"));
                Items(list) << text;
                return true;
            }
            case QXmlStreamReader::Comment:
                return Decline(QStringLiteral("XMP with a comment"));
            default:
                return Decline(fXml.hasError()
                                   ? QStringLiteral("XMP the parser rejects: %1").arg(fXml.errorString())
                                   : QStringLiteral("a keyword list of an unknown form"));
            }
        }
    }

    // The rdf:li items of an open container, to its end.
    bool ReadItems(QStringList& items) {
        for (;;) {
            switch (fXml.readNext()) {
            case QXmlStreamReader::Characters:
                if (!fXml.isWhitespace())
                    return Decline(QStringLiteral("a keyword list with text beside its items"));
                break;
            case QXmlStreamReader::EndElement:
                return true;
            case QXmlStreamReader::StartElement: {
                if (!Namespaces() || fXml.namespaceUri() != kRdf || fXml.name() != QLatin1String("li"))
                    return Decline(QStringLiteral("a keyword list of an unknown form"));
                for (const QXmlStreamAttribute& a : fXml.attributes())
                    if (a.namespaceUri() != kXml || a.name() != QLatin1String("lang"))
                        return Decline(QStringLiteral("a keyword list item with attributes"));
                if (items.size() + 1 >= kMaxItems)
                    return Decline(QStringLiteral("a keyword list of %1 items or more").arg(kMaxItems));
                QString item;
                for (bool done = false; !done;) {
                    switch (fXml.readNext()) {
                    case QXmlStreamReader::Characters:
                        if (fXml.isCDATA())
                            return Decline(QStringLiteral("XMP with CDATA"));
                        item += fXml.text();
                        break;
                    case QXmlStreamReader::EndElement:
                        done = true;
                        break;
                    default:
                        return Decline(
                            fXml.hasError()
                                ? QStringLiteral("XMP the parser rejects: %1").arg(fXml.errorString())
                                : QStringLiteral("a keyword list item of an unknown form"));
                    }
                }
                items << item;
                break;
            }
            case QXmlStreamReader::Comment:
                return Decline(QStringLiteral("XMP with a comment"));
            default:
                return Decline(fXml.hasError()
                                   ? QStringLiteral("XMP the parser rejects: %1").arg(fXml.errorString())
                                   : QStringLiteral("a keyword list of an unknown form"));
            }
        }
    }

    static bool IsBlank(const QString& text) {
        for (const QChar c : text)
            if (!c.isSpace())
                return false;
        return true;
    }

    QXmlStreamReader fXml;
    TXmpLists& fLists;
    QString& fReason;
};

} // namespace

bool ReadXmpLists(QByteArrayView packet, TXmpLists& lists, QString& reason) {
    // A parser turns a carriage return into a line feed where ExifTool keeps it; a NUL or a byte-order
    // mark of UTF-16 means a packet ExifTool decodes its own way.
    if (packet.isEmpty())
        return reason = QStringLiteral("an empty XMP packet"), false;
    for (const char c : packet)
        if (c == '\r' || c == '\0')
            return reason = QStringLiteral("XMP with a carriage return or NUL"), false;
    TXmpScan scan(packet, lists, reason);
    return scan.Run();
}
