#include "exiftool/WriteKeywords.h"

#include "exiftool/ArgumentFile.h"
#include "exiftool/ExifToolReport.h"
#include "exiftool/FileAccess.h"
#include "exiftool/ReadKeywords.h"
#include "exiftool/WriteCheck.h"
#include "util/ZpUserInterface.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

// The argument line that gives a tag assignment (prefix, "-keywords+=" say) the value exactly.
// ExifTool drops one blank after the "=" of an argument-file line, so a value that starts with one gets
// another in front; a value with a line break goes as a C string, which cannot hold "$" or "@" (ExifTool
// keeps the escape in front of them). False when the value cannot be given.
bool ValueLine(const QString& prefix, const QString& value, QString& line) {
    if (!HasLineBreak(value)) {
        line = prefix + (value.startsWith(QLatin1Char(' ')) ? QStringLiteral(" ") : QString()) + value;
        return true;
    }
    if (value.contains(QLatin1Char('$')) || value.contains(QLatin1Char('@')))
        return false;
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '"':
            escaped += QStringLiteral("\\\"");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        default:
            escaped += c;
        }
    }
    line = QStringLiteral("#[CSTR]") + prefix + escaped;
    return true;
}

const QString kXmpSubject = QStringLiteral("XMP-dc:Subject");
const QString kXmpHierarchical = QStringLiteral("XMP-lr:HierarchicalSubject");

// The edit that sets a list to held whatever it holds now.
TKeywordEdit WholeList(const QStringList& held) {
    TKeywordEdit edit;
    edit.Absolute = true;
    edit.Set = held;
    return edit;
}

// The lines before the file names of a block: charset, the lines that say how IPTC text is encoded
// (or, for a block that leaves IPTC alone, how file names are); only the last block of a file gives
// progress.
QStringList BlockHead(const QStringList& charset, const QStringList& editLines, bool preserve, bool inPlace,
                      bool progress) {
    QStringList head;
    if (progress)
        head << QStringLiteral("-progress");
    // A file with several names keeps them all only when ExifTool writes into the file itself instead
    // of replacing it by a new one.
    head << (inPlace ? QStringLiteral("-overwrite_original_in_place")
                     : QStringLiteral("-overwrite_original"));
    if (preserve)
        head << QStringLiteral("-preserve");
    head << charset << editLines;
    return head;
}

// How a write brings a file's two lists in step before its change, from what the file then holds.
enum class TSync {
    None,        // they are in step, or XMP is not written
    XmpFromIptc, // XMP gets the IPTC list (the file has no XMP keywords, or IPTC is the one shown)
    IptcFromXmp, // IPTC gets the XMP list (XMP is the one shown)
    Union,       // both get both (no digest tells which is stale)
};

const QString kIptcKeywords = QStringLiteral("IPTC:Keywords");

// The sync's own lines: one list per block.
std::vector<QStringList> SyncLines(TSync sync) {
    const QString sep = QLatin1String(KeywordSeparator);
    switch (sync) {
    case TSync::None:
        return {};
    case TSync::XmpFromIptc:
        // A file without IPTC keywords then has none in XMP either: the deletion stands when there is
        // nothing to copy.
        return {{QLatin1Char('-') + kXmpSubject + QLatin1Char('='),
                 QLatin1Char('-') + kXmpSubject + QLatin1Char('<') + kIptcKeywords}};
    case TSync::IptcFromXmp:
        return {{QLatin1Char('-') + kIptcKeywords + QLatin1Char('='),
                 QLatin1Char('-') + kIptcKeywords + QLatin1Char('<') + kXmpSubject}};
    case TSync::Union:
        // ExifTool joins list items with the separator and splits them there again; NoDups then drops
        // the keywords both lists held. No value of the photo ever reaches the expression as code.
        return {{QStringLiteral("-sep"), sep,
                 QStringLiteral("-%1<$%1%2$%3").arg(kIptcKeywords, sep, kXmpSubject),
                 QStringLiteral("-%1<$%1%2$%3").arg(kXmpSubject, sep, kIptcKeywords)},
                {QStringLiteral("-sep"), sep, QStringLiteral("-%1<${%1;NoDups(1)}").arg(kIptcKeywords),
                 QStringLiteral("-%1<${%1;NoDups(1)}").arg(kXmpSubject)}};
    }
    return {};
}

} // namespace

QStringList IptcCharsetArguments(TFileInfo& FI) {
    QStringList lines;
    if (FI.IptcText == TIptcText::Latin1) {
        // Legacy text keeps its set: ExifTool decodes the values it compares from Latin-1 and encodes the
        // ones it adds into it, and copies every other field byte for byte. Declaring UTF-8 instead would
        // change the meaning of those fields; so the record stays as it is, missing or not.
        // A character the code page lacks would be written as "?": such a value is not written at all.
        lines << QStringLiteral("-charset") << QStringLiteral("filename=utf8") << QStringLiteral("-charset")
              << QStringLiteral("IPTC=latin1") << QStringLiteral("-api")
              << QStringLiteral("FilterW=my $c = $_; utf8::decode($c); $_ = undef if $c =~ "
                                "/[^\\x00-\\xff\\x{152}\\x{153}\\x{160}\\x{161}\\x{178}\\x{17d}"
                                "\\x{17e}\\x{192}\\x{2c6}\\x{2dc}\\x{2013}\\x{2014}\\x{2018}-\\x{201a}"
                                "\\x{201c}-\\x{201e}\\x{2020}-\\x{2022}\\x{2026}\\x{2030}\\x{2039}"
                                "\\x{203a}\\x{20ac}\\x{2122}]/");
        return lines;
    }
    if (FI.IsEncodeFlagMissing) {
        lines << QStringLiteral("-CodedCharacterSet=UTF8");
        FI.IsEncodeFlagMissing = false;
    }
    lines << QStringLiteral("-charset") << QStringLiteral("filename=utf8") << QStringLiteral("-charset")
          << QStringLiteral("IPTC=utf8");
    return lines;
}

namespace {

// The first keyword Latin-1 text cannot hold, or a null string.
QString FirstNotLatin1(const QStringList& keywords) {
    for (const QString& k : keywords)
        if (!FitsWindowsLatin1(k))
            return k;
    return QString();
}

} // namespace

bool AddKeywordEditArguments(QStringList& Arguments, const TKeywordEdit& Edit, const QString& Tag) {
    QStringList lines;
    QString line;
    const QString set = QLatin1Char('-') + Tag + QLatin1Char('=');
    const QString remove = QLatin1Char('-') + Tag + QStringLiteral("-=");
    const QString add = QLatin1Char('-') + Tag + QStringLiteral("+=");
    if (Edit.Absolute) {
        if (Edit.Set.isEmpty())
            lines << set;
        for (const QString& k : Edit.Set) {
            if (!ValueLine(set, k, line))
                return false;
            lines << line;
        }
    }
    for (const QString& k : Edit.Delete) {
        if (!ValueLine(remove, k, line))
            return false;
        lines << line;
    }
    for (const QString& k : Edit.Add) {
        if (!ValueLine(add, k, line))
            return false;
        lines << line;
    }
    Arguments << lines;
    return true;
}

std::optional<TWriteEntry> WriteEntryOf(TFileInfo& FI, const QString& writePath, const TFileVersion& now,
                                        const TKeywordState& before, const QStringList& held,
                                        const TKeywordEdit& edit, const TKeywordEdit& hierarchicalEdit,
                                        const TKeywordWriteSettings& s, QString& reason) {
    // Both lists get only the change. One that holds other keywords than the file shows is first
    // brought in step, in the same run, from what the file holds then. An empty one (the file has no
    // XMP yet, say) is written whole: copying the other list would cost ExifTool a second reading of
    // every such file, and a file another program changes while the write waits is written from what
    // it then holds anyway (see DivertedWriteLines). A record nobody read is taken to hold what it
    // shows in IPTC.
    const TKeywordSides& sides = before.Sides;
    const bool writeXmp = s.WriteXmp || sides.HasXmp;
    // A file with no IPTC keywords that is to hold none (XMP keywords all deleted) gets no IPTC.
    const bool writeIptc = !(sides.Known && sides.Iptc.isEmpty() && held.isEmpty());
    TSync sync = TSync::None;
    TKeywordEdit iptcEdit = edit;
    TKeywordEdit xmpEdit;
    if (sides.IptcSplit) {
        // Records that differ cannot be changed alike: every record gets the whole list.
        iptcEdit = WholeList(held);
        if (writeXmp)
            xmpEdit = SameKeywords(sides.Xmp, before.Keywords) ? edit : WholeList(held);
    } else if (writeXmp) {
        xmpEdit = edit;
        const bool iptcOk = !sides.Known || SameKeywords(sides.Iptc, before.Keywords);
        const bool xmpOk = sides.Known && SameKeywords(sides.Xmp, before.Keywords);
        if (!xmpOk && (!sides.Known || sides.Xmp.isEmpty()))
            xmpEdit = WholeList(held);
        else if (!iptcOk && sides.Iptc.isEmpty())
            iptcEdit = WholeList(held);
        else if (iptcOk && !xmpOk)
            sync = TSync::XmpFromIptc;
        else if (xmpOk && !iptcOk)
            sync = TSync::IptcFromXmp;
        else if (!iptcOk && !xmpOk)
            sync = TSync::Union;
    }
    if (FI.IptcText == TIptcText::Latin1) {
        // ExifTool would write a character the file's Latin-1 text cannot hold as "?".
        QStringList written = iptcEdit.Absolute ? iptcEdit.Set : iptcEdit.Add;
        if (sync == TSync::IptcFromXmp || sync == TSync::Union)
            written += sides.Xmp;
        const QString misfit = FirstNotLatin1(written);
        if (!misfit.isNull()) {
            reason = QStringLiteral("its IPTC text is Latin-1, which cannot hold \"%1\"").arg(misfit);
            return std::nullopt;
        }
    }
    QStringList editLines;
    if ((writeIptc && !AddKeywordEditArguments(editLines, iptcEdit)) ||
        (writeXmp && (!AddKeywordEditArguments(editLines, xmpEdit, kXmpSubject) ||
                      !AddKeywordEditArguments(editLines, hierarchicalEdit, kXmpHierarchical)))) {
        reason = QStringLiteral("a keyword holds a line break");
        return std::nullopt;
    }
    // The digest of the IPTC as written tells XMP-aware programs that XMP holds the same keywords.
    // ExifTool leaves it out when no IPTC is left.
    if (writeXmp)
        editLines << QStringLiteral("-Photoshop:IPTCDigest=new");
    // A block that leaves IPTC alone adds no character-set record to a file without IPTC.
    const QStringList charset =
        writeIptc ? IptcCharsetArguments(FI)
                  : QStringList{QStringLiteral("-charset"), QStringLiteral("filename=utf8")};
    const bool inPlace = now.Links > 1;
    TWriteEntry entry;
    for (const QStringList& lines : SyncLines(sync))
        entry.Heads.push_back(BlockHead(charset, lines, s.PreserveFileDateTime, inPlace, false));
    entry.Heads.push_back(BlockHead(charset, editLines, s.PreserveFileDateTime, inPlace, true));
    // ExifTool stores the digest of the last IPTC record it wrote and checks it against the first: with
    // records that differ in other fields, the digest that says XMP is current is the first record's.
    if (sides.IptcSplit && writeXmp && writeIptc)
        entry.Heads.push_back(BlockHead(charset, {QStringLiteral("-Photoshop:IPTCDigest<CurrentIPTCDigest")},
                                        s.PreserveFileDateTime, inPlace, false));
    for (const QStringList& head : entry.Heads)
        entry.Group += head.join(QLatin1Char('\n')) + QStringLiteral("\n-execute\n");
    entry.Item.InPlace = inPlace;
    entry.Item.Planned = now;
    entry.Item.Path = FI.JpgFullName;
    entry.Item.WritePath = writePath;
    entry.Item.Before = before;
    entry.Item.Changes = std::make_shared<const TWriteChange>(TWriteChange{
        iptcEdit, writeXmp, xmpEdit, writeXmp ? hierarchicalEdit : TKeywordEdit{}, charset, writeIptc});
    // The head has spent the missing-record flag when the write adds the record.
    entry.Item.Asked = {held, FI.IsEncodeFlagMissing, FI.IptcText, -1, {}, {}};
    entry.Item.Asked.Sides = SidesAfter(sides, held, entry.Item);
    // Lists in step are one list: a hundred thousand files written hold two copies fewer each.
    ShareEqual(entry.Item.Asked.Sides.Iptc, entry.Item.Asked.Keywords);
    ShareEqual(entry.Item.Asked.Sides.Xmp, entry.Item.Asked.Keywords);
    return entry;
}

TWritePlan::TWritePlan(int runs) : Items(static_cast<std::size_t>(std::max(1, runs))) {}

void TWritePlan::Add(TWriteEntry&& entry) {
    Items[Files.size() % Items.size()].push_back(std::move(entry.Item));
    Files.push_back({std::move(entry.Group), std::move(entry.Heads)});
}

void TWritePlan::Reserve(std::size_t count) {
    Files.reserve(count);
    for (std::vector<TWriteItem>& run : Items)
        run.reserve(count / Items.size() + 1);
}

void TWritePlan::Redeal(int runs) {
    TWritePlan dealt(runs);
    dealt.LeftOut = std::move(LeftOut);
    dealt.Reserve(Files.size());
    for (std::size_t i = 0; i < Files.size(); ++i)
        dealt.Add({std::move(Item(i)), std::move(Files[i].Group), std::move(Files[i].Heads)});
    *this = std::move(dealt);
}

std::vector<TWriteRunPlan> DealWritePlan(TWritePlan&& plan) {
    TWriteDealer dealer(std::move(plan));
    dealer.Deal(std::numeric_limits<std::size_t>::max());
    return dealer.TakeRuns();
}

TWriteDealer::TWriteDealer(TWritePlan&& plan) : fFiles(std::move(plan.Files)), fRuns(plan.Items.size()) {
    for (std::size_t r = 0; r < fRuns.size(); ++r)
        fRuns[r].Plan.Items = std::move(plan.Items[r]);
}

namespace {

// Puts items in the order given (the item at order[k] goes to k), in place: a run's fifty thousand items
// are not held twice.
void Reorder(std::vector<TWriteItem>& items, const std::vector<std::size_t>& order) {
    std::vector<bool> placed(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (placed[k] || order[k] == k)
            continue;
        TWriteItem held = std::move(items[k]);
        for (std::size_t j = k;;) {
            placed[j] = true;
            const std::size_t from = order[j];
            if (from == k) {
                items[j] = std::move(held);
                break;
            }
            items[j] = std::move(items[from]);
            j = from;
        }
    }
}

} // namespace

bool TWriteDealer::Deal(std::size_t count) {
    const std::size_t runs = fRuns.size();
    // The groups in the order their first file comes, each file in view order.
    for (; fNext < fFiles.size() && count > 0; ++fNext, --count) {
        TRun& run = fRuns[fNext % runs];
        const QString& group = fFiles[fNext].Group;
        // Files in a row mostly share their group: the one before is looked at first.
        if (run.Groups.empty() || fFiles[run.Groups[run.Last].front()].Group != group) {
            const auto it = run.GroupOf.constFind(group);
            if (it == run.GroupOf.cend()) {
                run.Last = run.Groups.size();
                run.GroupOf.insert(group, run.Last);
                run.Groups.emplace_back();
            } else
                run.Last = *it;
        }
        run.Groups[run.Last].push_back(fNext);
        ++run.Files;
    }
    // Block after block, each over every file of the group: a file's blocks run in order.
    while (fRun < runs && count > 0) {
        TRun& run = fRuns[fRun];
        TWriteRunPlan& plan = run.Plan;
        if (fGroup >= run.Groups.size()) {
            // The run's items, in the order the files were planned, go in block order. Mostly they are.
            std::vector<std::size_t> order;
            order.reserve(plan.Items.size());
            for (const std::vector<std::size_t>& members : run.Groups)
                for (const std::size_t file : members)
                    order.push_back(file / runs);
            Reorder(plan.Items, order);
            count -= std::min(count, order.size() / 8); // a move each, and cheap ones
            ++fRun;
            fGroup = fBlock = fMember = 0;
            continue;
        }
        const std::vector<std::size_t>& members = run.Groups[fGroup];
        const std::vector<QStringList>& heads = fFiles[members.front()].Heads;
        if (fBlock < heads.size()) {
            if (fMember == 0)
                plan.Lines << heads[fBlock];
            for (; fMember < members.size() && count > 0; ++fMember, --count)
                plan.Lines << plan.Items[members[fMember] / runs].WritePath;
            if (fMember < members.size())
                continue;
            plan.Lines << QStringLiteral("-execute") << QString();
            ++fBlock;
            fMember = 0;
            continue;
        }
        // What is no longer needed leaves the file: a hundred thousand files are then let go at once
        // cheaply.
        for (; fMember < members.size() && count > 0; ++fMember, --count) {
            TWritePlan::TBlocks& b = fFiles[members[fMember]];
            b.Group = QString();
            if (fMember > 0) // the group's first keeps the blocks' lines until the group is done
                b.Heads = {};
        }
        if (fMember < members.size())
            continue;
        fFiles[members.front()].Heads = {};
        ++fGroup;
        fBlock = fMember = 0;
    }
    return fNext >= fFiles.size() && fRun >= runs;
}

std::vector<TWriteRunPlan> TWriteDealer::TakeRuns() {
    std::vector<TWriteRunPlan> result;
    for (TRun& run : fRuns)
        if (run.Files > 0)
            result.push_back(std::move(run.Plan));
    fRuns.clear();
    return result;
}

QString WriteReport(const QStringList& leftOut, const std::vector<TWriteFailure>& failures, bool started,
                    const QString& extra) {
    QStringList items = leftOut;
    for (const TWriteFailure& f : failures)
        if (!f.Whole)
            items << f.Path + QStringLiteral(": ") + f.Reason;
    if (items.isEmpty() && started && extra.isEmpty())
        return QString();
    QStringList head;
    if (!started)
        head << ExecuteExifToolFailedText();
    if (!extra.isEmpty())
        head << extra;
    if (!items.isEmpty())
        head << (items.size() == 1
                     ? QStringLiteral("Keywords could not be written to 1 file:")
                     : QStringLiteral("Keywords could not be written to %1 files:").arg(items.size()));
    return FileListMessage(head.join(QLatin1Char('\n')), items);
}

namespace {

QString CodeText(char32_t code) {
    return QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// Whether IPTC text and XML can both carry a code point (a lone surrogate comes as itself): not the C0
// control characters but tab (XML 1.0 has none of them, and a NUL ends the text for many IPTC readers),
// not a surrogate out of its pair (no UTF-8 for it), not a non-character.
bool Carried(char32_t code) {
    const bool control = code < 0x20 && code != '\t';
    const bool nonCharacter = (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE;
    return !control && !QChar::isSurrogate(code) && !nonCharacter;
}

// Calls f with every code point of k and the text that holds it; a surrogate out of its pair is one.
template <typename F> void ForEachCodePoint(const QString& k, F f) {
    for (qsizetype i = 0; i < k.size(); ++i) {
        const char16_t c = k[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < k.size() && QChar::isLowSurrogate(k[i + 1].unicode())) {
            f(QChar::surrogateToUcs4(c, k[i + 1].unicode()), k.mid(i, 2));
            ++i;
        } else {
            f(char32_t(c), QString(k[i]));
        }
    }
}

// The first character of a keyword that IPTC text and XML cannot both carry, named ("the character
// U+0000"), or empty.
QString CharacterNotCarried(const QString& k) {
    QString named;
    ForEachCodePoint(k, [&named](char32_t code, const QString&) {
        if (named.isEmpty() && !Carried(code))
            named = (QChar::isSurrogate(code) ? QStringLiteral("a lone surrogate U+%1")
                                              : QStringLiteral("the character U+%1"))
                        .arg(CodeText(code));
    });
    return named;
}

// A keyword as a message can show it: characters that cannot be carried as their code.
QString ShownKeyword(const QString& k) {
    QString shown;
    ForEachCodePoint(k, [&shown](char32_t code, const QString& text) {
        shown += Carried(code) ? text : QStringLiteral("\\u") + CodeText(code);
    });
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

} // namespace

QStringList RefusedKeywords(const QStringList& change, TKeywordOperation KO) {
    QStringList written;
    if (KO == TKeywordOperation::koAddAppend || KO == TKeywordOperation::koAddOverride)
        written = change;
    else if (KO == TKeywordOperation::koReplace && change.size() >= 2)
        written << change[1];
    QStringList refused;
    for (const QString& k : written) {
        if (HasLineBreak(k)) {
            refused << k + QStringLiteral(": holds a line break");
            continue;
        }
        const QString misfit = CharacterNotCarried(k);
        if (!misfit.isEmpty()) {
            refused << ShownKeyword(k) +
                           QStringLiteral(": holds %1, which IPTC text and XMP cannot carry").arg(misfit);
            continue;
        }
        const qsizetype bytes = k.toUtf8().size();
        if (bytes > kMaxKeywordBytes)
            refused << QStringLiteral("%1: %2 bytes long, IPTC holds at most %3")
                           .arg(k)
                           .arg(bytes)
                           .arg(kMaxKeywordBytes);
    }
    return refused;
}

void AddWriteArguments(QStringList& Arguments, TFileInfo& FI, const QStringList& KeywordsToChangeList,
                       TKeywordOperation KO, bool PreserveFileDateTime, const QString& WritePath) {
    if (!FI.Selected)
        return;
    QStringList held = HeldKeywords(FI);
    const TKeywordEdit edit = KeywordEditOf(held, KeywordsToChangeList, KO);
    QStringList editLines;
    if (edit.IsEmpty() || !AddKeywordEditArguments(editLines, edit))
        return;
    const QString path = WritePath.isEmpty() ? FI.JpgFullName : WritePath;
    Arguments << BlockHead(IptcCharsetArguments(FI), editLines, PreserveFileDateTime,
                           FileVersionOf(path).Links > 1, true)
              << path << QStringLiteral("-execute") << QString();
    SetRecordKeywords(FI, held);
}

QStringList DivertedWriteLines(const TWriteItem& item, bool preserve) {
    const QString digest = QStringLiteral("$Photoshop:IPTCDigest");
    const QString current = QStringLiteral("$File:CurrentIPTCDigest");
    const QString iptc = QLatin1Char('$') + kIptcKeywords;
    const QString xmp = QLatin1Char('$') + kXmpSubject;
    const QString differ = QStringLiteral("(not defined %1 or %1 ne %2)").arg(iptc, xmp);
    // Each block with its condition, as ExifTool finds the file when the block runs. A block that ran
    // leaves the lists in step, so that no later one runs.
    const TWriteChange& c = item.Change();
    std::vector<std::pair<QString, std::vector<QStringList>>> blocks;
    if (c.WriteXmp) {
        // An empty list is filled from the other.
        blocks.push_back(
            {QStringLiteral("not defined %1 and defined %2").arg(xmp, iptc), SyncLines(TSync::XmpFromIptc)});
        if (c.WriteIptc)
            blocks.push_back({QStringLiteral("not defined %1 and defined %2").arg(iptc, xmp),
                              SyncLines(TSync::IptcFromXmp)});
        // A program that knows no XMP changed IPTC: IPTC is what the file shows.
        blocks.push_back(
            {QStringLiteral("%1 and %2 and %1 ne %2 and defined %3 and %4").arg(digest, current, xmp, differ),
             SyncLines(TSync::XmpFromIptc)});
        // The IPTC is as the digest says, XMP was changed: XMP is what the file shows.
        if (c.WriteIptc)
            blocks.push_back({QStringLiteral("%1 and %2 and %1 eq %2 and defined %3 and %4")
                                  .arg(digest, current, xmp, differ),
                              SyncLines(TSync::IptcFromXmp)});
        // Nothing tells which is newer: both get both.
        if (c.WriteIptc)
            blocks.push_back({QStringLiteral("not defined %1 and defined %2 and defined %3 and %2 ne %3")
                                  .arg(digest, iptc, xmp),
                              SyncLines(TSync::Union)});
    }
    QStringList lines;
    for (const auto& [condition, sync] : blocks)
        for (const QStringList& block : sync)
            lines << BlockHead(c.Charset, block, preserve, item.InPlace, false) << QStringLiteral("-if")
                  << condition << item.WritePath << QStringLiteral("-execute") << QString();
    // Then the change alone, to both lists.
    QStringList editLines;
    if (c.WriteIptc && !AddKeywordEditArguments(editLines, c.Edit))
        return {};
    if (c.WriteXmp) {
        if (!AddKeywordEditArguments(editLines, c.WriteIptc ? c.Edit : c.XmpEdit, kXmpSubject) ||
            !AddKeywordEditArguments(editLines, c.HierarchicalEdit, kXmpHierarchical))
            return {};
        editLines << QStringLiteral("-Photoshop:IPTCDigest=new");
    }
    lines << BlockHead(c.Charset, editLines, preserve, item.InPlace, false) << item.WritePath
          << QStringLiteral("-execute") << QString();
    return lines;
}

QStringList WithoutFiles(const QStringList& lines, const QStringList& writePaths) {
    QStringList result;
    QStringList block;
    bool hasFile = false;
    for (const QString& line : lines) {
        // Every other line of a block is an option, a value or a tag assignment: none is a path.
        if (writePaths.contains(line))
            continue;
        block << line;
        hasFile = hasFile || line.startsWith(QLatin1Char('/'));
        if (line == QLatin1String("-execute")) {
            if (hasFile)
                result << block;
            block.clear();
            hasFile = false;
        }
    }
    if (hasFile)
        result << block;
    return result;
}

QStringList WriteCommandLine(const QString& program, const QString& argumentFile) {
    return {program, QStringLiteral("-@"), argumentFile};
}

QString WriteProgressTitle(TKeywordOperation KO) {
    switch (KO) {
    case TKeywordOperation::koDeleteSome:
    case TKeywordOperation::koDeleteAll:
        return QStringLiteral("Delete keywords...");
    case TKeywordOperation::koReplace:
        return QStringLiteral("Replace keywords...");
    default:
        return QStringLiteral("Paste keywords...");
    }
}
