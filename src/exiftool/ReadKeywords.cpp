#include "exiftool/ReadKeywords.h"

#include "catalogue/CatalogueTypes.h"
#include "exiftool/ArgumentFile.h"
#include "exiftool/ExifToolReport.h"
#include "exiftool/ExifToolRunner.h"
#include "util/ZpUserInterface.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The batch count for n files: one up to 16 files, else one per logical processor.
int BatchCount(qsizetype n) {
    if (n <= 16)
        return 1;
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

namespace {

// The filter the read hands to ExifTool: every text value gets a mark, "#" before valid UTF-8, "!" before
// the hexadecimal bytes of anything else. ExifTool applies it to each list item and not to values asked
// for as numbers ("#" after the tag name).
const QString kValueFilter =
    QStringLiteral("Filter=$_=(Image::ExifTool::IsUTF8(\\$_)<0?\"!\".unpack(\"H*\",$_):\"#\".$_)");

// One text value as the filter marked it.
struct TText {
    QString Text;     // the text, when it is valid UTF-8
    QByteArray Bytes; // the bytes, when it is not
    bool Utf8 = true;

    QByteArray RawBytes() const { return Utf8 ? Text.toUtf8() : Bytes; }
    QString Decoded(bool latin) const {
        if (Utf8 && !latin)
            return Text;
        return DecodeWindowsLatin1(RawBytes());
    }
};

TText MarkedText(const QJsonValue& value) {
    TText t;
    if (!value.isString()) {
        t.Text = value.toVariant().toString(); // not from our filter
        return t;
    }
    const QString s = value.toString();
    if (s.startsWith(QLatin1Char('!'))) {
        t.Utf8 = false;
        t.Bytes = QByteArray::fromHex(QStringView(s).sliced(1).toLatin1());
    } else {
        t.Text = s.startsWith(QLatin1Char('#')) ? s.sliced(1) : s;
    }
    return t;
}

// The marked texts of a value that is one text or a list of them.
std::vector<TText> MarkedTexts(const QJsonValue& value) {
    std::vector<TText> texts;
    if (value.isArray()) {
        const QJsonArray items = value.toArray();
        for (const QJsonValue item : items)
            texts.push_back(MarkedText(item));
    } else if (!value.isUndefined() && !value.isNull()) {
        texts.push_back(MarkedText(value));
    }
    return texts;
}

const QString kSourceFile = QStringLiteral("SourceFile");
const QString kOrientation = QStringLiteral("Orientation");
const QString kKeywords = QStringLiteral("Keywords");
const QString kCodedCharacterSet = QStringLiteral("CodedCharacterSet");
const QString kSubject = QStringLiteral("Subject");
const QString kHierarchicalSubject = QStringLiteral("HierarchicalSubject");
const QString kIptcDigest = QStringLiteral("IPTCDigest");
const QString kCurrentIptcDigest = QStringLiteral("CurrentIPTCDigest");
const QString kXmp = QStringLiteral("XMP");
const QString kDateTimeOriginal = QStringLiteral("DateTimeOriginal");
const QString kCreateDate = QStringLiteral("CreateDate");

// A key of the output as the read asks ExifTool to print it: "Group:Tag" for the instance of a tag that
// ExifTool prints without group names, "Group:CopyN:Tag" for every further instance (a second IPTC
// record, the XMP copy of the orientation). A key without a group is taken as such a first instance.
struct TTagKey {
    QStringView Group; // family 1: "IPTC", "IPTC2", "XMP-dc", "IFD0", ...
    int Copy = 0;      // 0 for the first instance
    QStringView Name;
};

TTagKey SplitKey(const QString& key) {
    TTagKey k;
    const qsizetype last = key.lastIndexOf(QLatin1Char(':'));
    if (last < 0) {
        k.Name = key;
        return k;
    }
    k.Name = QStringView(key).sliced(last + 1);
    const QStringView groups = QStringView(key).first(last);
    const qsizetype first = groups.indexOf(QLatin1Char(':'));
    if (first < 0) {
        k.Group = groups;
        return k;
    }
    k.Group = groups.first(first);
    const QStringView copy = groups.sliced(first + 1);
    bool ok = false;
    const int n = copy.startsWith(QLatin1String("Copy")) ? copy.sliced(4).toInt(&ok) : 0;
    k.Copy = ok && n > 0 ? n : 1; // any other family-4 name still marks a further instance
    return k;
}

// The values that are not IPTC text, printed without a group.
bool IsNotIptcName(QStringView name) {
    return name == kOrientation || name == kSubject || name == kHierarchicalSubject || name == kIptcDigest ||
           name == kCurrentIptcDigest || name == kXmp || name == kDateTimeOriginal || name == kCreateDate;
}

// The IPTC record a value belongs to: 1 for ExifTool's group "IPTC", n for "IPTCn" (a further record); 0
// when the value is not IPTC.
int IptcRecordOf(const TTagKey& k) {
    if (k.Group.isEmpty())
        return IsNotIptcName(k.Name) ? 0 : 1;
    if (!k.Group.startsWith(QLatin1String("IPTC")))
        return 0;
    const QStringView number = k.Group.sliced(4);
    if (number.isEmpty())
        return 1;
    bool ok = false;
    const int n = number.toInt(&ok);
    return ok && n > 1 ? n : 0;
}

// The non-empty texts of an XMP list: XMP is UTF-8 by definition; anything else is shown from Latin-1.
QStringList XmpTexts(const QJsonValue& value) {
    QStringList texts;
    for (const TText& t : MarkedTexts(value)) {
        QString text = t.Decoded(false);
        if (!text.isEmpty())
            texts << text;
    }
    return texts;
}

// A digest as printed (hexadecimal text), or a null string when absent.
QString DigestText(const QJsonValue& value) {
    if (value.isUndefined() || value.isNull())
        return QString();
    const TText t = MarkedText(value);
    return t.Utf8 ? t.Text : QString::fromLatin1(t.Bytes.toHex());
}

// What one IPTC record holds. ExifTool decodes each record by its own coded-character-set record, so
// each record's text is told apart alone.
struct TIptcRecord {
    std::map<int, std::vector<TText>> Keywords; // by instance
    int SetCopy = -1;                           // the instance the set was taken from; -1: no record
    TText Set;
    bool AnyNotUtf8 = false;

    // Whether the record's text is legacy Latin-1 (IptcRecordIsLatin).
    bool Latin() const { return IptcRecordIsLatin(SetCopy >= 0, Set.Utf8, Set.Text, AnyNotUtf8); }
};

bool ParseObject(QByteArrayView json, TFileKeywords& file) {
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray());
    if (!document.isObject())
        return false;
    const QJsonObject object = document.object();
    const QJsonValue source = object.value(kSourceFile);
    if (!source.isString() || source.toString().isEmpty())
        return false;
    file.Path = source.toString();

    // The IPTC values by record; of every other tag, its first instance (what ExifTool prints without
    // group names) and the instance's number.
    std::map<int, TIptcRecord> records;
    QHash<QString, std::pair<int, QJsonValue>> others;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString key = it.key();
        if (key == kSourceFile)
            continue;
        const TTagKey k = SplitKey(key);
        const int number = IptcRecordOf(k);
        if (number == 0) {
            const QString name = k.Name.toString();
            const auto found = others.constFind(name);
            if (found == others.constEnd() || found->first > k.Copy)
                others.insert(name, {k.Copy, it.value()});
            continue;
        }
        TIptcRecord& record = records[number];
        // Every IPTC value takes part in telling the text's encoding, the fields we never touch included.
        std::vector<TText> texts = MarkedTexts(it.value());
        for (const TText& t : texts)
            record.AnyNotUtf8 = record.AnyNotUtf8 || !t.Utf8;
        if (k.Name == kKeywords) {
            record.Keywords[k.Copy] = std::move(texts);
        } else if (k.Name == kCodedCharacterSet && (record.SetCopy < 0 || k.Copy < record.SetCopy)) {
            record.SetCopy = k.Copy;
            record.Set = MarkedText(it.value());
        }
    }
    const auto other = [&](const QString& name) { return others.value(name).second; };

    const QJsonValue orientation = other(kOrientation);
    if (orientation.isDouble()) {
        const double value = orientation.toDouble();
        if (value >= 0 && value <= 65535 && value == static_cast<int>(value))
            file.Orientation = static_cast<int>(value);
    }

    // A date that is no real date ("0000:00:00 00:00:00" of a camera whose clock was never set) gives
    // way to the next.
    for (const QString& name : {kDateTimeOriginal, kCreateDate}) {
        const QJsonValue value = other(name);
        if (value.isUndefined() || value.isNull() || file.DateTaken)
            continue;
        file.DateTaken = ParseExifDateTime(MarkedText(value).Decoded(false));
    }

    // The first record is the file's IPTC; a later record only adds the keywords the first lacks.
    const TIptcRecord* first = records.empty() ? nullptr : &records.begin()->second;
    file.EncodeFlagMissing = !first || first->SetCopy < 0;
    file.IptcText = first && first->Latin() ? TIptcText::Latin1 : TIptcText::Utf8;

    TKeywordSides& sides = file.Sides;
    sides.Known = true;
    sides.IptcSplit = records.size() > 1;
    for (const auto& [number, record] : records) {
        const bool latin = record.Latin();
        const bool later = &record != first;
        for (const auto& [copy, texts] : record.Keywords)
            for (const TText& t : texts) {
                QString keyword = t.Decoded(latin);
                if (!keyword.isEmpty() && !(later && sides.Iptc.contains(keyword)))
                    sides.Iptc << keyword;
            }
    }
    sides.Xmp = XmpTexts(other(kSubject));
    sides.Hierarchical = XmpTexts(other(kHierarchicalSubject));
    sides.HasXmp = others.contains(kXmp) || !sides.Xmp.isEmpty() || !sides.Hierarchical.isEmpty();
    file.Keywords = ReconciledKeywords(sides.Iptc, sides.Xmp, DigestText(other(kCurrentIptcDigest)),
                                       DigestText(other(kIptcDigest)));
    return true;
}

} // namespace

std::vector<TFileKeywords> ParseKeywordsJson(QByteArrayView output) {
    TKeywordsJsonStream stream;
    return stream.Feed(output);
}

// The complete top-level objects, each from its "{" to the matching "}", are found without regard to
// anything outside them. The scan keeps its state from piece to piece, so a cut anywhere (inside a
// string, after a backslash) ends an object exactly where the whole output would.
std::vector<TFileKeywords> TKeywordsJsonStream::Feed(QByteArrayView more) {
    std::vector<TFileKeywords> files;
    qsizetype start = fDepth > 0 ? 0 : -1; // where the open object begins in more; -1: none
    const auto close = [&](qsizetype end) {
        TFileKeywords file;
        bool ok = false;
        if (fOpen.isEmpty()) {
            ok = ParseObject(more.sliced(start, end - start), file);
        } else {
            fOpen.append(more.sliced(start, end - start));
            ok = ParseObject(fOpen, file);
            fOpen.clear();
        }
        if (ok)
            files.push_back(std::move(file));
        start = -1;
    };
    for (qsizetype i = 0; i < more.size(); ++i) {
        const char c = more[i];
        if (fInString) {
            if (fEscaped)
                fEscaped = false;
            else if (c == '\\')
                fEscaped = true;
            else if (c == '"')
                fInString = false;
            continue;
        }
        if (c == '"') {
            fInString = fDepth > 0;
        } else if (c == '{') {
            if (fDepth++ == 0)
                start = i;
        } else if (c == '}' && fDepth > 0) {
            if (--fDepth == 0)
                close(i + 1);
        }
    }
    if (start >= 0)
        fOpen.append(more.sliced(start));
    return files;
}

// JSON output holds every instance of a tag (each IPTC record's, the XMP copy of the orientation) but
// prints only the first unless each has a key of its own: the family-1 group names where it comes from
// ("IPTC", "IPTC2"), the family-4 instance number marks those ExifTool leaves out otherwise ("Copy1").
QStringList ReadCommandLine(const QString& argumentFile, const QString& program) {
    return {
        program, QStringLiteral("-progress"), QStringLiteral("-charset"), QStringLiteral("filename=utf8"),
        QStringLiteral("-charset"), QStringLiteral("IPTC=utf8"), QStringLiteral("-api"), kValueFilter,
        QStringLiteral("-json"),
        QStringLiteral("-G1:4"),  // every instance under a key of its own
        QStringLiteral("-e"),     // no composite tags: none is read, and making them all costs
        QStringLiteral("-fast2"), // no trailers after the image, no maker notes: neither holds what is read
        QStringLiteral("-IPTC:all"), QStringLiteral("-XMP-dc:Subject"),
        QStringLiteral("-XMP-lr:HierarchicalSubject"), QStringLiteral("-Photoshop:IPTCDigest"),
        QStringLiteral("-CurrentIPTCDigest"),
        QStringLiteral("-XMP"), // whether the file has XMP at all: shown as its size, not read out
        QStringLiteral("-Orientation#"),
        // The camera's dates only: the EXIF ones, never those of XMP or QuickTime.
        QStringLiteral("-ExifIFD:DateTimeOriginal"), QStringLiteral("-ExifIFD:CreateDate"),
        QStringLiteral("-@"), argumentFile};
}

TFileKeywordsRead::TFileKeywordsRead(const QString& program, const QStringList& paths) {
    QStringList safe;
    safe.reserve(paths.size());
    for (const QString& p : paths)
        (IsUnsafeArgumentPath(p) ? fUnsafe : safe) << p;
    fTotal = static_cast<int>(safe.size());

    const int batches = BatchCount(safe.size());
    std::vector<QStringList> lists(static_cast<std::size_t>(batches));
    for (qsizetype k = 0; k < safe.size(); ++k)
        lists[static_cast<std::size_t>(k % batches)] << safe[k];

    fFolder = ArgumentFileFolder();
    for (const QStringList& list : lists) {
        const QString file = WriteNewArgumentFile(fFolder, list);
        if (file.isEmpty()) {
            fAllWritten = false;
            continue;
        }
        fArgumentFiles << file;
        fCommands.push_back(std::make_shared<TExifToolCommand>(ReadCommandLine(file, program), file));
    }
    fStreams.resize(fCommands.size());
    fTaken.assign(fCommands.size(), 0);
}

TFileKeywordsRead::~TFileKeywordsRead() {
    for (const QString& file : std::as_const(fArgumentFiles))
        QFile::remove(file);
}

std::vector<TFileKeywords> TFileKeywordsRead::TakeNew() {
    // Each batch's output is parsed as it grows, from where the last look ended.
    std::vector<TFileKeywords> fresh;
    for (std::size_t i = 0; i < fCommands.size(); ++i) {
        const QByteArray more = fCommands[i]->OutputSince(fTaken[i]);
        fTaken[i] += more.size();
        for (TFileKeywords& f : fStreams[i].Feed(more))
            fresh.push_back(std::move(f));
    }
    return fresh;
}

void TFileKeywordsRead::Stop() {
    for (const auto& c : fCommands)
        c->RequestStop();
}

bool TFileKeywordsRead::Stopped() const {
    return std::any_of(fCommands.begin(), fCommands.end(), [](const auto& c) { return c->Stopped; });
}

std::vector<TFileKeywordsRead::TProblem> TFileKeywordsRead::Problems() const {
    std::vector<TProblem> problems;
    if (!AllStarted(fCommands) && !Stopped())
        problems.push_back({ExecuteExifToolFailedText(), {}});
    if (!fAllWritten)
        problems.push_back({ArgumentFileFailedText(fFolder), {}});
    if (!fUnsafe.isEmpty())
        problems.push_back(
            {QStringLiteral("%1 not read for a line break in the name")
                 .arg(fUnsafe.size() == 1 ? QStringLiteral("1 photo")
                                          : QStringLiteral("%1 photos").arg(fUnsafe.size())),
             FileListMessage(
                 QStringLiteral("These files were not read, because their names hold a line break:"),
                 fUnsafe)});
    return problems;
}

void TFileKeywordsRead::TellProblems() const {
    for (const TProblem& p : Problems()) {
        if (p.Details.isEmpty())
            UserInterface().ShowMessage(p.Summary, TMessageKind::Error);
        else
            UserInterface().ShowNotice(p.Summary, p.Details);
    }
}

std::vector<TFileKeywords> ReadFileKeywords(const QString& program, const QStringList& paths) {
    TFileKeywordsRead read(program, paths);
    RunExifToolCommandsHere(read.Commands());
    // Taken once the batches have ended, each batch's files come whole, batch after batch.
    std::vector<TFileKeywords> result = read.TakeNew();
    read.TellProblems();
    return result;
}

TZpStringList GetKeywordsFromFiles(const QString& program, const QStringList& paths) {
    TZpStringList result;
    for (const TFileKeywords& f : ReadFileKeywords(program, paths))
        result.AddStrings(f.Keywords);
    return result;
}
