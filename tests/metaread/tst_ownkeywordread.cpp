// The own keyword reader on its own: what it reads from a file on disk, and the forms it must decline
// rather than guess at. Its agreement with ExifTool is held in tst_ownreadheld.
#include "JpegSegments.h"
#include "metaread/OwnKeywordRead.h"
#include "support/FileBytes.h"
#include "support/ScratchFolder.h"

#include <QTest>

using namespace jpegparts;

namespace {

const QByteArray kTea = IptcData({{1, 90, "\x1b%G"}, {2, 25, "tea"}});
const QByteArray kPacket = XmpPacket("<dc:subject><rdf:Bag><rdf:li>tea</rdf:li></rdf:Bag></dc:subject>");

} // namespace

Q_DECLARE_METATYPE(TOwnReadVerdict)

class TestOwnKeywordRead : public QObject {
    Q_OBJECT
private slots:
    // A file whose segments reach past the first read: the reader reads on to the image data, and no
    // further than it.
    void readsTheWholeHeadFromDisk() {
        TScratchFolder dir;
        const QByteArray plain = FixtureBytes(QStringLiteral("exiftool/plain.jpg"));
        // Ten segments of 60 KB of comment before the keywords.
        QByteArray comments;
        for (int i = 0; i < 10; ++i)
            comments += Segment(0xFE, QByteArray(60000, 'c'));
        const QString path = dir.FilePath(QStringLiteral("far.jpg"));
        WriteAll(path, WithSegments(plain, comments + PhotoshopSegment(Resource(0x0404, kTea))));
        const TOwnRead read = ReadOwnKeywords(path);
        QCOMPARE(read.Verdict, TOwnReadVerdict::Vouched);
        QCOMPARE(read.Keywords.Path, path);
        QCOMPARE(read.Keywords.Keywords, QStringList{QStringLiteral("tea")});
        QCOMPARE(read.Keywords.Sides.Iptc, QStringList{QStringLiteral("tea")});
        QVERIFY(!read.Keywords.EncodeFlagMissing);
    }

    void unreadable() {
        TScratchFolder dir;
        QCOMPARE(ReadOwnKeywords(dir.FilePath(QStringLiteral("missing.jpg"))).Verdict,
                 TOwnReadVerdict::Unreadable);
        const QString text = dir.FilePath(QStringLiteral("text.jpg"));
        WriteAll(text, "not a JPEG at all");
        QCOMPARE(ReadOwnKeywords(text).Verdict, TOwnReadVerdict::Unreadable);
        QCOMPARE(ReadOwnKeywordsFromBytes({}).Verdict, TOwnReadVerdict::Unreadable);
    }

    void declines_data() {
        QTest::addColumn<QByteArray>("segments");
        const QByteArray iptc = PhotoshopSegment(Resource(0x0404, kTea));
        QTest::newRow("truncated segment") << XmpSegment(kPacket).chopped(40);
        QTest::newRow("two XMP packets") << XmpSegment(kPacket) + XmpSegment(kPacket);
        QTest::newRow("IPTC in two resources")
            << PhotoshopSegment(Resource(0x0404, kTea) + Resource(0x0404, kTea));
        QTest::newRow("IPTC in two segments") << iptc + iptc;
        QTest::newRow("IPTC field cut short")
            << PhotoshopSegment(Resource(0x0404, kTea.chopped(1) + QByteArray("\x1c\x02\x19\x00\x09x", 6)));
        QTest::newRow("extended IPTC field length")
            << PhotoshopSegment(Resource(0x0404, QByteArray("\x1c\x02\x19\x80\x02\x00\x03tea", 10)));
        QTest::newRow("XMP the parser rejects")
            << XmpSegment(XmpPacket("<dc:subject><rdf:Bag><rdf:li>a</rdf:Bag></dc:subject>"));
        QTest::newRow("keyword list inside a structure") << XmpSegment(
            XmpPacket("<x:s xmlns:x='urn:x' rdf:parseType='Resource'><dc:subject>a</dc:subject></x:s>"));
    }
    void declines() {
        QFETCH(QByteArray, segments);
        const QByteArray plain = FixtureBytes(QStringLiteral("exiftool/plain.jpg"));
        const TOwnRead read = ReadOwnKeywordsFromBytes(WithSegments(plain, segments));
        QCOMPARE(read.Verdict, TOwnReadVerdict::Declined);
        QVERIFY(!read.Reason.isEmpty());
        // The same file without the odd part is vouched for: the decline came from that part.
        QCOMPARE(ReadOwnKeywordsFromBytes(plain).Verdict, TOwnReadVerdict::Vouched);
    }
};

QTEST_GUILESS_MAIN(TestOwnKeywordRead)
#include "tst_ownkeywordread.moc"
