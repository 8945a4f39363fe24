// Our own keyword read held to ExifTool's: both read the same files, and wherever ours vouches for a file
// the two records must be the same. The files are the fixtures, the fuzzers' JPEG corpus, and files made
// here by ExifTool, by exiv2 and segment by segment with the odd forms each reader must agree on. Made
// files named "v-..." must be vouched for, those named "d-..." declined; the rest may go either way.
#include "JpegSegments.h"
#include "exiftool/ExifToolPath.h"
#include "exiftool/ReadKeywords.h"
#include "metaread/OwnKeywordRead.h"
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/ScratchFolder.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QTest>

using namespace jpegparts;

namespace {

// Flattens one record into a single line so a failed comparison shows both sides field by field.
// The first arg call fills %1 to %4 and each later single arg takes the lowest marker left, so
// these calls must stay in the order %5 to %9. The latin field prints whether IptcText is Latin1,
// and an empty DateTaken prints "none" rather than a number.
QString Describe(const TFileKeywords& f) {
    return QStringLiteral("keywords %1 | iptc %2 | xmp %3 | hier %4 | hasXmp %5 | orientation %6 | "
                          "flagMissing %7 | latin %8 | date %9")
        .arg(f.Keywords.join(u','), f.Sides.Iptc.join(u','), f.Sides.Xmp.join(u','),
             f.Sides.Hierarchical.join(u','))
        .arg(f.Sides.HasXmp)
        .arg(f.Orientation)
        .arg(f.EncodeFlagMissing)
        .arg(f.IptcText == TIptcText::Latin1)
        .arg(f.DateTaken ? QString::number(*f.DateTaken) : QStringLiteral("none"));
}

// One data row per source of files. FilesOf turns each value into a list of paths, writing the
// made files first for the last three.
enum class TSet { Fixtures, FuzzCorpus, ExifTool, Exiv2, ByHand };

// Runs a program on the command line and fails the test when it does not end well.
void Run(const QString& program, const QStringList& arguments) {
    TChildProcess p;
    p.start(program, arguments);
    // Allows up to 60 seconds. QVERIFY2 returns only from this helper, so a failure here leaves
    // the test marked failed while the caller carries on; sameAsExifTool checks for that after
    // FilesOf.
    QVERIFY2(p.waitForFinished(60000), qPrintable(program));
    // Standard error is read before the exit code is checked so that the program's own complaint
    // ends up in the failure message.
    const QByteArray err = p.readAllStandardError();
    QVERIFY2(p.exitCode() == 0,
             qPrintable(program + u' ' + arguments.join(u' ') + u'\n' + QString::fromUtf8(err)));
}

} // namespace

// Lets TSet be a column type in the data table of sameAsExifTool.
Q_DECLARE_METATYPE(TSet)

class TestOwnReadHeld : public QObject {
    Q_OBJECT
private:
    // Set in initTestCase; if it is empty, every test function is skipped.
    QString fExifTool;
    // One scratch folder for the life of the test object, so every made file of every row lands in
    // the same place.
    TScratchFolder fDir;
    // The plain fixture's bytes, the starting point of every file made by ExifTool, by exiv2 or by
    // hand.
    QByteArray fPlain;

    // Writes the bytes under the given name and returns the full path. That same string is the key
    // used to find ExifTool's record for the file.
    QString Made(const QString& name, const QByteArray& bytes) {
        const QString path = fDir.FilePath(name);
        WriteAll(path, bytes);
        return path;
    }

    // A copy of the plain fixture changed by ExifTool.
    QString ByExifTool(const QString& name, const QStringList& arguments) {
        const QString path = Made(name, fPlain);
        // -overwrite_original makes ExifTool change the copy in place without leaving a backup
        // beside it, and -q keeps its output quiet.
        Run(fExifTool, QStringList{"-q", "-overwrite_original"} + arguments + QStringList{path});
        return path;
    }

    QString ByExiv2(const QString& name, const QStringList& commands) {
        const QString path = Made(name, fPlain);
        // Each command becomes its own -M argument, so "set Xmp.dc.subject XmpSeq first" is passed
        // as "-Mset Xmp.dc.subject XmpSeq first", and "mo" then applies them to the copy in place.
        QStringList arguments;
        for (const QString& c : commands)
            arguments << QStringLiteral("-M") + c;
        Run(QStringLiteral("exiv2"), arguments + QStringList{QStringLiteral("mo"), path});
        return path;
    }

    // Builds the list of files for one set, writing the made ones as a side effect. A tool that
    // fails leaves the test failed while the paths written so far are still returned.
    QStringList FilesOf(TSet set) {
        QStringList paths;
        switch (set) {
        case TSet::Fixtures: {
            // Only *.jpg files from the two fixture folders, listed by name so the order of reads
            // and of the log stays the same from run to run.
            for (const QString& folder : {QStringLiteral("exiftool"), QStringLiteral("jpeg")}) {
                QDir dir(QStringLiteral(ZEPHLO_TEST_DATA "/") + folder);
                for (const QString& name : dir.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
                    paths << dir.filePath(name);
            }
            break;
        }
        case TSet::FuzzCorpus: {
            QDir dir(QStringLiteral(ZEPHLO_SOURCE_DIR "/fuzz/corpus/jpeg"));
            for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
                // Corpus files have no extension filter; only those that begin with the JPEG
                // start-of-image bytes FF D8 are kept, and the rest are left out of the
                // comparison.
                const QByteArray head = ReadAll(dir.filePath(name)).left(3);
                if (head.startsWith("\xFF\xD8"))
                    paths << dir.filePath(name);
            }
            break;
        }
        case TSet::ExifTool:
            // Files ExifTool writes itself: IPTC in several character-set setups, IPTC only, XMP
            // only, IPTC and XMP agreeing or not with and without a digest, hierarchical subjects,
            // EXIF in both byte orders and a zeroed date. Each is named "v-" and so must be
            // vouched for.
            paths << ByExifTool("v-latin1-no-record.jpg", {"-charset", "iptc=latin1", "-IPTC:Keywords=café",
                                                           "-IPTC:Keywords=Zürich", "-IPTC:City=Málaga"})
                  << ByExifTool("v-latin1-declared.jpg",
                                {"-charset", "iptc=latin1", "-IPTC:CodedCharacterSet=ESC - A",
                                 "-IPTC:Keywords=café", "-IPTC:Keywords=€uro"})
                  << ByExifTool("v-iso2022-latin.jpg",
                                {"-charset", "iptc=latin1", "-IPTC:CodedCharacterSet=ESC . A",
                                 "-IPTC:Keywords=ñandú"})
                  << ByExifTool("v-utf8-declared.jpg",
                                {"-IPTC:CodedCharacterSet=UTF8", "-IPTC:Keywords=été", "-IPTC:Keywords=ねこ"})
                  << ByExifTool("v-iptc-only.jpg", {"-IPTC:Keywords=alpha", "-IPTC:Keywords=beta"})
                  << ByExifTool("v-xmp-only.jpg", {"-XMP-dc:Subject=alpha", "-XMP-dc:Subject=Beta gamma"})
                  << ByExifTool("v-agree-digest.jpg",
                                {"-IPTC:Keywords=cups", "-XMP-dc:Subject=cups", "-Photoshop:IPTCDigest=new"})
                  << ByExifTool("v-disagree-digest.jpg", {"-IPTC:Keywords=cups", "-XMP-dc:Subject=plates",
                                                          "-Photoshop:IPTCDigest=new"})
                  << ByExifTool("v-disagree-nodigest.jpg", {"-IPTC:Keywords=cups", "-IPTC:Keywords=tea",
                                                            "-XMP-dc:Subject=Tea", "-XMP-dc:Subject=plates"})
                  << ByExifTool("v-stale-digest.jpg",
                                {"-IPTC:Keywords=cups", "-XMP-dc:Subject=plates",
                                 "-Photoshop:IPTCDigest=00112233445566778899aabbccddeeff"})
                  << ByExifTool("v-hierarchical.jpg",
                                {"-XMP-dc:Subject=Paris", "-XMP-lr:HierarchicalSubject=Places|Europe|Paris",
                                 "-XMP-lr:HierarchicalSubject=People"})
                  << ByExifTool("v-exif-ii.jpg", {"-exifbyteorder=II-", "-IFD0:Orientation#=6",
                                                  "-ExifIFD:DateTimeOriginal=2021:05:06 07:08:09",
                                                  "-ExifIFD:CreateDate=2020:01:01 00:00:00"})
                  << ByExifTool("v-exif-mm.jpg", {"-exifbyteorder=MM", "-IFD0:Orientation#=8",
                                                  "-ExifIFD:CreateDate=2019:12:31 23:59:58"})
                  << ByExifTool("v-exif-unset-date.jpg",
                                {"-ExifIFD:DateTimeOriginal=0000:00:00 00:00:00",
                                 "-ExifIFD:CreateDate=2018:02:03 04:05:06", "-IFD0:Orientation#=3"})
                  << ByExifTool("v-everything.jpg",
                                {"-IFD0:Orientation#=6", "-ExifIFD:DateTimeOriginal=2022:10:11 12:13:14",
                                 "-IFD0:Make=Camera", "-IPTC:CodedCharacterSet=UTF8", "-IPTC:Keywords=été",
                                 "-XMP-dc:Subject=été", "-XMP-dc:Subject=summer",
                                 "-XMP-lr:HierarchicalSubject=Seasons|summer", "-Photoshop:IPTCDigest=new"});
            {
                // Long keywords spill into extended XMP.
                QStringList arguments;
                // Each argument is about 112 characters ("keyword ", up to three digits, a space,
                // 100 x's). Eight hundred of them come to roughly 90,000 bytes, more than one JPEG
                // segment's 65,533 bytes of payload can carry.
                for (int i = 0; i < 800; ++i)
                    arguments
                        << QStringLiteral("-XMP-dc:Subject=keyword %1 %2").arg(i).arg(QString(100, u'x'));
                // Without a "v-" or "d-" prefix either verdict passes; only a vouched read is
                // compared with ExifTool's.
                paths << ByExifTool("extended.jpg", arguments);
            }
            break;
        case TSet::Exiv2:
            // Files written by exiv2: the subject as Bag, Seq and plain text, a hierarchical
            // subject with an EXIF date, and IPTC keywords with a character-set field set. All
            // must be vouched for.
            paths << ByExiv2("v-exiv2-bag.jpg",
                             {"set Iptc.Application2.Keywords String alpha",
                              "add Iptc.Application2.Keywords String beta", "set Xmp.dc.subject XmpBag alpha",
                              "set Exif.Image.Orientation Short 6"})
                  << ByExiv2("v-exiv2-seq.jpg", {"set Xmp.dc.subject XmpSeq first"})
                  << ByExiv2("v-exiv2-text.jpg", {"set Xmp.dc.subject XmpText single"})
                  << ByExiv2("v-exiv2-hier.jpg",
                             {"set Xmp.lr.hierarchicalSubject XmpBag A|B",
                              "set Exif.Photo.DateTimeOriginal Ascii 2017:01:02 03:04:05"})
                  << ByExiv2("v-exiv2-iptc-utf8.jpg", {"set Iptc.Envelope.CharacterSet String \x1b%G",
                                                       "set Iptc.Application2.Keywords String café"});
            break;
        case TSet::ByHand: {
            // Wraps a body, and any extra attributes handed to XmpPacket, into one XMP segment on
            // the plain fixture, and adds the file to the list.
            const auto xmp = [&](const QString& name, const QByteArray& body,
                                 const QByteArray& attributes = {}) {
                paths << Made(name, WithSegments(fPlain, XmpSegment(XmpPacket(body, attributes))));
            };
            xmp("v-seq.jpg",
                "<dc:subject><rdf:Seq><rdf:li>one</rdf:li><rdf:li>two</rdf:li></rdf:Seq></dc:subject>");
            xmp("v-alt.jpg", "<dc:subject><rdf:Alt><rdf:li>one</rdf:li></rdf:Alt></dc:subject>");
            xmp("v-lang.jpg", "<dc:subject><rdf:Bag><rdf:li xml:lang='fr'>chat</rdf:li>"
                              "<rdf:li xml:lang='x-default'>cat</rdf:li></rdf:Bag></dc:subject>");
            // The keyword is given as an attribute and the body is empty, so the reader must take
            // dc:subject from the attribute form.
            xmp("v-attribute.jpg", "", "dc:subject='solo'");
            // An empty Bag and an empty item are edge cases that must still be vouched for and
            // read the same as ExifTool reads them.
            xmp("v-empty-bag.jpg", "<dc:subject><rdf:Bag/></dc:subject>");
            xmp("v-empty-item.jpg",
                "<dc:subject><rdf:Bag><rdf:li/><rdf:li>x</rdf:li></rdf:Bag></dc:subject>");
            // Leading and trailing spaces, a named entity, decimal and hex character references
            // and an encoded line break inside items; the reader's unescaping and trimming must
            // match ExifTool's exactly.
            xmp("v-spaces-entities.jpg",
                "<dc:subject><rdf:Bag><rdf:li>  a &amp; b  </rdf:li><rdf:li>&#233;t&#xE9;"
                "</rdf:li><rdf:li>line&#10;break</rdf:li></rdf:Bag></dc:subject>");
            xmp("v-simple-text.jpg", "<dc:subject>plain</dc:subject>");
            xmp("v-hier-seq.jpg", "<lr:hierarchicalSubject><rdf:Seq><rdf:li>A|B</rdf:li></rdf:Seq>"
                                  "</lr:hierarchicalSubject>");
            // From here the "d-" files must be declined: dc bound to another namespace URI, the
            // right URI under another prefix, a resource item, a comment inside an item, the
            // property given twice, orientation in XMP, and a list nested in a list.
            xmp("d-wrong-uri.jpg",
                "<dc:subject xmlns:dc='http://purl.org/dc/elements/1.0/'><rdf:Bag><rdf:li>x"
                "</rdf:li></rdf:Bag></dc:subject>");
            xmp("d-other-prefix.jpg",
                "<d:subject xmlns:d='http://purl.org/dc/elements/1.1/'><rdf:Bag><rdf:li>x"
                "</rdf:li></rdf:Bag></d:subject>");
            xmp("d-resource.jpg", "<dc:subject><rdf:Bag><rdf:li rdf:resource='x'/></rdf:Bag></dc:subject>");
            xmp("d-comment.jpg", "<dc:subject><rdf:Bag><rdf:li>a<!-- b --></rdf:li></rdf:Bag></dc:subject>");
            xmp("d-twice.jpg", "<dc:subject><rdf:Bag><rdf:li>a</rdf:li></rdf:Bag></dc:subject>",
                "dc:subject='b'");
            xmp("d-xmp-orientation.jpg", "<tiff:Orientation>6</tiff:Orientation>");
            xmp("d-nested-list.jpg",
                "<dc:subject><rdf:Bag><rdf:li><rdf:Bag><rdf:li>a</rdf:li></rdf:Bag></rdf:li>"
                "</rdf:Bag></dc:subject>");
            // Two identical packets in two segments must also be declined.
            const QByteArray packet =
                XmpPacket("<dc:subject><rdf:Bag><rdf:li>a</rdf:li></rdf:Bag></dc:subject>");
            paths << Made("d-two-packets.jpg", WithSegments(fPlain, XmpSegment(packet) + XmpSegment(packet)));
            // IPTC in Photoshop resources made byte for byte.
            const QByteArray iptc = IptcData({{1, 90, "\x1b%G"}, {2, 25, "tea"}, {2, 25, "caf\xC3\xA9"}});
            const QByteArray digest = QByteArray::fromHex("00112233445566778899aabbccddeeff");
            // Vouched for: the plain resource, a digest resource ahead of the IPTC resource with a
            // matching XMP subject, three zero bytes padding the data, and a stray non-UTF-8
            // field. Declined: two IPTC resources in one segment, IPTC and digest in two segments,
            // and the extended field length bytes that tst_ownkeywordread also uses.
            paths << Made("v-resources.jpg", WithSegments(fPlain, PhotoshopSegment(Resource(0x0404, iptc))))
                  << Made("v-resources-digest.jpg",
                          WithSegments(fPlain,
                                       PhotoshopSegment(Resource(0x0425, digest) + Resource(0x0404, iptc)) +
                                           XmpSegment(XmpPacket("<dc:subject><rdf:Bag><rdf:li>tea</rdf:li>"
                                                                "</rdf:Bag></dc:subject>"))))
                  << Made(
                         "v-padded-iptc.jpg",
                         WithSegments(fPlain, PhotoshopSegment(Resource(0x0404, iptc + QByteArray(3, '\0')))))
                  << Made("v-latin-stray.jpg",
                          WithSegments(fPlain, PhotoshopSegment(Resource(
                                                   0x0404, IptcData({{2, 25, "ok"}, {2, 120, "caf\xE9"}})))))
                  << Made("d-two-iptc.jpg", WithSegments(fPlain, PhotoshopSegment(Resource(0x0404, iptc) +
                                                                                  Resource(0x0404, iptc))))
                  << Made("d-two-app13.jpg",
                          WithSegments(fPlain, PhotoshopSegment(Resource(0x0404, iptc)) +
                                                   PhotoshopSegment(Resource(0x0425, digest))))
                  << Made("d-extended-field.jpg",
                          WithSegments(fPlain,
                                       PhotoshopSegment(Resource(
                                           0x0404, QByteArray("\x1c\x02\x19\x80\x02\x00\x03tea", 10)))));
            break;
        }
        }
        return paths;
    }

private slots:
    // A QSKIP in initTestCase skips every test function, so a machine without ExifTool runs none
    // of the comparisons and fPlain is never loaded.
    void initTestCase() {
        fExifTool = FindExifTool();
        if (fExifTool.isEmpty())
            QSKIP("ExifTool is not installed");
        fPlain = FixtureBytes(QStringLiteral("exiftool/plain.jpg"));
    }

    void sameAsExifTool_data() {
        QTest::addColumn<TSet>("set");
        QTest::newRow("fixtures") << TSet::Fixtures;
        QTest::newRow("fuzz corpus") << TSet::FuzzCorpus;
        QTest::newRow("made by ExifTool") << TSet::ExifTool;
        QTest::newRow("made by exiv2") << TSet::Exiv2;
        QTest::newRow("made by hand") << TSet::ByHand;
    }
    void sameAsExifTool() {
        QFETCH(TSet, set);
        // A QSKIP in a data-driven test skips only the current row, so the other four sets still
        // run without exiv2.
        if (set == TSet::Exiv2 && QStandardPaths::findExecutable(QStringLiteral("exiv2")).isEmpty())
            QSKIP("exiv2 is not installed");
        const QStringList paths = FilesOf(set);
        // Run's QVERIFY2 returns only from Run, so a tool failure is caught here rather than
        // comparing an incomplete set.
        if (QTest::currentTestFailed())
            return;
        // An empty list would pass every check below without reading anything.
        QVERIFY(!paths.isEmpty());
        QHash<QString, TFileKeywords> theirs;
        // ExifTool's records are keyed by the Path they carry, which has to equal the string
        // passed in for the lookups below to find them.
        for (TFileKeywords& f : ReadFileKeywords(fExifTool, paths))
            theirs.insert(f.Path, std::move(f));
        int vouched = 0;
        QStringList declined;
        for (const QString& path : paths) {
            const TOwnRead own = ReadOwnKeywords(path);
            const QString name = QFileInfo(path).fileName();
            // A decline is recorded with its reason and not compared. A "v-" file failing here
            // stops the row, and a declined file's ExifTool record is never checked.
            if (own.Verdict != TOwnReadVerdict::Vouched) {
                declined << name + QStringLiteral(": ") + own.Reason;
                QVERIFY2(!name.startsWith(QLatin1String("v-")), qPrintable(name + u' ' + own.Reason));
                continue;
            }
            ++vouched;
            // Vouching for a "d-" file is a failure even if the two records would have matched.
            QVERIFY2(!name.startsWith(QLatin1String("d-")), qPrintable(name));
            // Checked first, so a file ExifTool gave no record for fails with that message instead
            // of being compared with an empty default record.
            QVERIFY2(theirs.contains(path), qPrintable(name + QStringLiteral(": ExifTool gave nothing")));
            // The whole record must be equal, paths, sides, orientation, flags and date alike. On
            // a mismatch both sides are printed through Describe.
            QVERIFY2(own.Keywords == theirs.value(path),
                     qPrintable(name + QStringLiteral("\n  ours:     ") + Describe(own.Keywords) +
                                QStringLiteral("\n  ExifTool: ") + Describe(theirs.value(path))));
        }
        // A summary line such as "40 files: 35 vouched, 5 declined", followed by each declined
        // file with its reason, so what the reader leaves to ExifTool shows up in the log.
        qDebug().noquote() << QStringLiteral("%1 files: %2 vouched, %3 declined")
                                  .arg(paths.size())
                                  .arg(vouched)
                                  .arg(declined.size());
        // std::as_const keeps the range loop from detaching the implicitly shared list.
        for (const QString& d : std::as_const(declined))
            qDebug().noquote() << "  declined" << d;
    }
};

QTEST_GUILESS_MAIN(TestOwnReadHeld)
#include "tst_ownreadheld.moc"
