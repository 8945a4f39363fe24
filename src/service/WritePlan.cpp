#include "service/WritePlan.h"

#include "catalogue/FileSet.h"
#include "catalogue/KeywordEdit.h"
#include "exiftool/ArgumentFile.h"
#include "exiftool/FileAccess.h"

#include <limits>
#include <optional>
#include <utility>

namespace {

// Why the file is left out of the write, or empty. writePath receives the path to write.
QString LeaveOutReason(const TFileInfo& FI, QString& writePath) {
    // What such a file holds is not known, so no change can be made to it.
    if (!FI.KeywordsRead)
        return QStringLiteral("its keywords were not read (the load was cancelled); Refresh (F5) reads them");
    if (IsUnsafeArgumentPath(FI.JpgFullName))
        return QStringLiteral("its name holds a line break");
    writePath = WritePathOf(FI.JpgFullName);
    if (IsUnsafeArgumentPath(writePath))
        return QStringLiteral("the name of the file its link points to holds a line break");
    if (!UserMayWrite(writePath))
        return QStringLiteral("no write permission");
    return QString();
}

} // namespace

bool TRecordIndex::Build(std::size_t count) {
    if (!fStarted) {
        fStarted = true;
        fRecords.reserve(static_cast<std::size_t>(Set.CountAll()));
        for (TFileInfo* FI : Set.FilesAll())
            fRecords.push_back(FI);
        RecordsOfFile.reserve(static_cast<qsizetype>(fRecords.size()));
    }
    for (; fNext < fRecords.size() && count > 0; ++fNext, --count) {
        const TFileInfo* FI = fRecords[fNext];
        if (FI->Version.Known())
            RecordsOfFile[{FI->Version.Device, FI->Version.Inode}] << FI->JpgFullName;
    }
    if (fNext < fRecords.size())
        return false;
    fRecords = {};
    return true;
}

TFileInfo* TRecordIndex::ByPath(const QString& path) const {
    return Set.RecordOf(path);
}

namespace {

// Plans the write of edit to the file of FI, which holds before and will hold held, and gives every record
// of the file held. False, with the file named in LeftOut, when the edit cannot be written.
bool PlanFileEdit(TWritePlan& plan, TFileInfo& FI, const QString& writePath, const TFileVersion& now,
                  const TKeywordState& before, const QStringList& held, const TKeywordEdit& edit,
                  const TKeywordEdit& hierarchicalEdit, const TKeywordWriteSettings& s,
                  const TRecordIndex& records, QHash<QString, std::size_t>& groups) {
    QString reason;
    std::optional<TWriteEntry> made =
        WriteEntryOf(FI, writePath, now, before, held, edit, hierarchicalEdit, s, reason);
    if (!made) {
        plan.LeftOut << FI.JpgFullName + QStringLiteral(": ") + reason;
        return false;
    }
    TWriteEntry& entry = *made;
    const std::size_t index = plan.Files.size();
    // Records are matched by the identity last seen, which an inode reused since can share: each one
    // found is looked at again.
    QStringList paths{FI.JpgFullName};
    if (FI.Version.Known())
        for (const QString& other : records.RecordsOfFile.value({FI.Version.Device, FI.Version.Inode}))
            if (!paths.contains(other) && FileVersionOf(WritePathOf(other)).SameFile(now))
                paths << other;
    if (paths.size() > 1)
        entry.Item.Paths = paths;
    for (const QString& path : paths)
        if (TFileInfo* record = records.ByPath(path))
            SetRecordKeywords(*record, held, entry.Item.Asked.Sides);
    if (!records.ByPath(FI.JpgFullName)) // a file outside the set: its scratch record
        SetRecordKeywords(FI, held, entry.Item.Asked.Sides);
    // The files of one group share its arguments: held once, not once a file (a change of a hundred
    // thousand photos held hundreds of megabytes of the same lines).
    if (const auto first = groups.constFind(entry.Group); first != groups.constEnd()) {
        const TWritePlan::TBlocks& shared = plan.Files[first.value()];
        entry.Group = shared.Group;
        entry.Heads = shared.Heads;
        // So does its change, mostly.
        const TWriteItem& sharedItem = plan.Item(first.value());
        if (entry.Item.Changes && sharedItem.Changes && *entry.Item.Changes == *sharedItem.Changes)
            entry.Item.Changes = sharedItem.Changes;
    } else {
        groups.insert(entry.Group, index);
    }
    plan.Add(std::move(entry));
    return true;
}

} // namespace

TWritePlanner::TWritePlanner(TFileSet& set, QStringList change, TKeywordOperation KO, TKeywordWriteSettings s)
    : fRecords(set), fChange(std::move(change)), fKO(KO), fSettings(std::move(s)) {}

void TWritePlanner::Add(TFileInfo& FI) {
    Prepare(std::numeric_limits<std::size_t>::max());
    QString writePath;
    const QString reason = LeaveOutReason(FI, writePath);
    if (!reason.isEmpty()) {
        fPlan.LeftOut << FI.JpgFullName + QStringLiteral(": ") + reason;
        return;
    }
    const TFileVersion now = FileVersionOf(writePath);
    if (now.Known()) {
        const auto it = fPlanned.constFind({now.Device, now.Inode});
        // Another record of the same file is written already: a link, or a second name. A write of
        // ours still running replaces files by new ones, so an inode freed by one file a moment ago
        // may now be another's: the two names are looked at again, side by side, before they count
        // as one file.
        if (it != fPlanned.constEnd() &&
            FileVersionOf(fPlan.Item(it.value()).WritePath).SameFile(FileVersionOf(writePath))) {
            TWriteItem& item = fPlan.Item(it.value());
            if (item.Paths.isEmpty())
                item.Paths << item.Path;
            if (!item.Paths.contains(FI.JpgFullName))
                item.Paths << FI.JpgFullName;
            SetRecordKeywords(FI, item.Asked.Keywords, item.Asked.Sides);
            return;
        }
    }
    QStringList held = HeldKeywords(FI);
    TKeywordState before{held, FI.IsEncodeFlagMissing, FI.IptcText, -1, FI.Version, FI.Sides};
    // The record's lists in step go with it once it shows the change: the state before keeps one.
    ShareEqual(before.Sides.Iptc, before.Keywords);
    ShareEqual(before.Sides.Xmp, before.Keywords);
    const TFileKeywordChange edit =
        KeywordChangeOf(held, FI.Sides.Hierarchical, fChange, fKO, fSettings.Hierarchy);
    if (edit.Keywords.IsEmpty())
        return;
    if (PlanFileEdit(fPlan, FI, writePath, now, before, held, edit.Keywords, edit.Hierarchical, fSettings,
                     fRecords, fGroups) &&
        now.Known())
        fPlanned.insert({now.Device, now.Inode}, fPlan.Files.size() - 1);
}

TFileEditPlanner::TFileEditPlanner(TFileSet& set, TKeywordWriteSettings s)
    : fRecords(set), fSettings(std::move(s)) {}

void TFileEditPlanner::Add(const TFileKeywordEdit& e) {
    Prepare(std::numeric_limits<std::size_t>::max());
    // A file of another folder than the one shown has no record: it is written all the same.
    TFileInfo scratch(e.Path);
    scratch.IptcText = e.IptcText;
    // Our own write left the file so (its version says it is unchanged since): both lists in step.
    scratch.Sides.Known = true;
    scratch.Sides.Iptc = e.From;
    if (e.Xmp)
        scratch.Sides.Xmp = e.From;
    scratch.Sides.HasXmp = e.Xmp;
    scratch.Sides.Hierarchical = e.HierarchicalFrom;
    TFileInfo* record = fRecords.ByPath(e.Path);
    TFileInfo& FI = record ? *record : scratch;
    QString writePath;
    const QString reason = LeaveOutReason(FI, writePath);
    if (!reason.isEmpty()) {
        fPlan.LeftOut << e.Path + QStringLiteral(": ") + reason;
        return;
    }
    const TKeywordEdit edit = KeywordEditBetween(e.From, e.To);
    if (edit.IsEmpty())
        return;
    const TKeywordState before{e.From, FI.IsEncodeFlagMissing, FI.IptcText, -1, FI.Version, FI.Sides};
    PlanFileEdit(fPlan, FI, writePath, FileVersionOf(writePath), before, e.To, edit,
                 KeywordEditBetween(e.HierarchicalFrom, e.HierarchicalTo), fSettings, fRecords, fGroups);
}

void RestoreRecords(TFileSet& set, const std::vector<TWriteItem>& items) {
    for (const TWriteItem& item : items)
        item.ForEachPath([&](const QString& path) {
            if (TFileInfo* FI = set.RecordOf(path)) {
                SetRecordKeywords(*FI, item.Before.Keywords, item.Before.Sides);
                if (path == item.Path) {
                    FI->IsEncodeFlagMissing = item.Before.EncodeFlagMissing;
                    FI->IptcText = item.Before.IptcText;
                }
            }
        });
}
