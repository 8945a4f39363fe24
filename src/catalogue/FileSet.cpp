/*
 * Keeps the records of a folder's JPEG files and the views built over them. fFileListAll owns the
 * records in load order. fFileListSorted points to them in the order of the last Sort.
 * fFileListFiltered keeps the sorted records whose InFilter is set, and ArrangeFilter rebuilds it.
 * fByPath maps each path to its first record in load order, and every change of the list keeps it
 * that way. Add, Insert, Remove, Clear and TakeAll change nothing while fLoading is set.
 */
#include "catalogue/FileSet.h"

#include "catalogue/KeywordFilter.h"
#include "settings/Settings.h"
#include "util/ZpUserInterface.h"

#include <QtGlobal>

#include <algorithm>
#include <unordered_set>

TFileSet::~TFileSet() = default;

TFileInfo* TFileSet::Add(const QString& JpgFullName) {
    if (fLoading) { // the workers hold the records; changing the list now would pull it from under them
        qWarning("TFileSet::Add ignored while a folder is loading");
        return nullptr;
    }
    // The new record goes at the end of both the load order and the sorted order, and stays
    // outside the filtered view until ArrangeFilter runs.
    fFileListAll.push_back(std::make_unique<TFileInfo>(JpgFullName));
    TFileInfo* FI = fFileListAll.back().get();
    fFileListSorted.push_back(FI);
    // Only the first record of a path is indexed, so a later duplicate leaves the lookup as it
    // was.
    if (!fByPath.contains(JpgFullName)) // a record before it names the same path
        fByPath.insert(JpgFullName, FI);
    return FI;
}

std::vector<TFileInfo*> TFileSet::Insert(const QStringList& Paths) {
    if (fLoading) {
        qWarning("TFileSet::Insert ignored while a folder is loading");
        return {};
    }
    std::vector<TFileInfo*> added;
    added.reserve(static_cast<std::size_t>(Paths.size()));
    for (const QString& path : Paths) {
        // Ownership moves to fresh a few lines down. Until then each record is held only by added
        // and fFileListSorted, at the end of the sorted order.
        added.push_back(new TFileInfo(path));
        fFileListSorted.push_back(added.back());
    }
    // The new records merge into the load order by the same comparison the listing sorts with.
    std::vector<std::unique_ptr<TFileInfo>> fresh;
    fresh.reserve(added.size());
    for (TFileInfo* FI : added)
        fresh.emplace_back(FI);
    const auto keyOf = [](const TFileInfo* FI) { return ZpSortKey(FI->JpgFullName); };
    const auto less = [](const TZpSortKey& ka, const QString& a, const TZpSortKey& kb, const QString& b) {
        const int c = ka.compare(kb);
        return c != 0 ? c < 0 : a < b;
    };
    std::vector<TZpSortKey> freshKeys;
    freshKeys.reserve(fresh.size());
    for (const auto& FI : fresh)
        freshKeys.push_back(keyOf(FI.get()));
    // Sorting indices instead of the records keeps freshKeys and fresh aligned, and computes each
    // new record's collation key only once.
    std::vector<std::size_t> order(fresh.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return less(freshKeys[a], fresh[a]->JpgFullName, freshKeys[b], fresh[b]->JpgFullName);
    });
    // Where each goes among the old records, found by halving (a few collation keys each, not one per
    // record of a big folder).
    std::vector<std::size_t> places(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::size_t f = order[i];
        // upper_bound puts a new record after every old one that compares equal. Because order is
        // sorted by the same comparison, places never decreases, which the single-pass merge below
        // relies on.
        const auto at = std::upper_bound(fFileListAll.begin(), fFileListAll.end(), f,
                                         [&](std::size_t n, const std::unique_ptr<TFileInfo>& old) {
                                             return less(freshKeys[n], fresh[n]->JpgFullName,
                                                         keyOf(old.get()), old->JpgFullName);
                                         });
        // For example, with old records [a, c] and new [b, d], places is [1, 2]. The merge pushes
        // a, then b before c, and d after the loop ends.
        places[i] = static_cast<std::size_t>(at - fFileListAll.begin());
    }
    std::vector<std::unique_ptr<TFileInfo>> merged;
    merged.reserve(fFileListAll.size() + fresh.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < fFileListAll.size(); ++i) {
        // All new records whose place is i go in before the old record at i, in their sorted
        // order.
        while (k < order.size() && places[k] == i)
            merged.push_back(std::move(fresh[order[k++]]));
        merged.push_back(std::move(fFileListAll[i]));
    }
    // New records whose place is past the last old record go at the end.
    while (k < order.size())
        merged.push_back(std::move(fresh[order[k++]]));
    fFileListAll = std::move(merged);
    // A path that had a record already may now come first under its new one: looked up again.
    bool named = false;
    for (TFileInfo* FI : added)
        if (!fByPath.contains(FI->JpgFullName))
            fByPath.insert(FI->JpgFullName, FI);
        else
            named = true;
    // A full rebuild from the load order makes the lookup name the first record of every
    // duplicated path.
    if (named)
        IndexPaths();
    return added;
}

void TFileSet::Remove(const std::vector<TFileInfo*>& Records) {
    if (fLoading) {
        qWarning("TFileSet::Remove ignored while a folder is loading");
        return;
    }
    if (Records.empty())
        return;
    // A hash set makes each membership test constant-time, so the three erase passes stay linear
    // in the list sizes.
    const std::unordered_set<const TFileInfo*> gone(Records.begin(), Records.end());
    const auto isGone = [&gone](const TFileInfo* FI) { return gone.contains(FI); };
    // The lookup lets go of the records first: their paths go with them.
    bool indexed = false;
    for (const TFileInfo* FI : Records)
        if (const auto it = fByPath.constFind(FI->JpgFullName);
            it != fByPath.constEnd() && it.value() == FI) {
            fByPath.erase(it);
            indexed = true;
        }
    std::erase_if(fFileListSorted, isGone);
    std::erase_if(fFileListFiltered, isGone);
    // The owning list is erased last, because the non-owning lists and the lookup must stop
    // pointing at these records before they are freed.
    std::erase_if(fFileListAll, [&isGone](const std::unique_ptr<TFileInfo>& FI) { return isGone(FI.get()); });
    // A path whose first record went may have another one left.
    if (indexed)
        for (const std::unique_ptr<TFileInfo>& FI : fFileListAll)
            if (!fByPath.contains(FI->JpgFullName))
                fByPath.insert(FI->JpgFullName, FI.get());
    ArrangeFilter();
}

void TFileSet::Clear() {
    if (fLoading) {
        qWarning("TFileSet::Clear ignored while a folder is loading");
        return;
    }
    // The non-owning lists and the lookup are emptied before fFileListAll frees the records they
    // point to.
    fFileListFiltered.clear();
    fFileListSorted.clear();
    fByPath.clear();
    fFileListAll.clear();
}

std::unique_ptr<TFileSet::TTaken> TFileSet::TakeAll() {
    if (fLoading) {
        qWarning("TFileSet::TakeAll ignored while a folder is loading");
        return nullptr;
    }
    auto taken = std::make_unique<TTaken>();
    // The two views are emptied because they point to records that now belong to the taker.
    fFileListFiltered.clear();
    fFileListSorted.clear();
    taken->ByPath.swap(fByPath);
    taken->Records.swap(fFileListAll);
    return taken;
}

void TFileSet::IndexPaths() {
    fByPath.clear();
    fByPath.reserve(static_cast<qsizetype>(fFileListAll.size()));
    for (const std::unique_ptr<TFileInfo>& FI : fFileListAll)
        if (!fByPath.contains(FI->JpgFullName))
            fByPath.insert(FI->JpgFullName, FI.get());
}

TFileInfo* TFileSet::GetFilesAll(int Index) const {
    // A negative index is mapped to size(), so at() throws std::out_of_range for it as well as for
    // an index past the end.
    return fFileListAll.at(static_cast<std::size_t>(Index < 0 ? fFileListAll.size() : Index)).get();
}

TFileInfo* TFileSet::GetFilesFiltered(int Index) const {
    // Same mapping as GetFilesAll, applied to the filtered view.
    return fFileListFiltered.at(static_cast<std::size_t>(Index < 0 ? fFileListFiltered.size() : Index));
}

void SortPathsByCollation(QStringList& paths) {
    // One sort key per path makes each comparison a byte comparison instead of a collation run.
    struct TItem {
        TZpSortKey Key;
        qsizetype Index;
    };
    std::vector<TItem> items;
    items.reserve(static_cast<std::size_t>(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i)
        items.push_back(TItem{ZpSortKey(paths.at(i)), i});
    // Ties on the collation key fall back to plain QString ordering, so paths that collate equally
    // still get a fixed order.
    std::sort(items.begin(), items.end(), [&paths](const TItem& a, const TItem& b) {
        const int c = a.Key.compare(b.Key);
        return c != 0 ? c < 0 : paths.at(a.Index) < paths.at(b.Index);
    });
    QStringList sorted;
    sorted.reserve(paths.size());
    for (const TItem& item : items)
        sorted.append(paths.at(item.Index));
    paths = std::move(sorted);
}

void TFileSet::ClearSelection() {
    for (const auto& FI : fFileListAll)
        FI->Selected = false;
}

void TFileSet::SelectAll() {
    // Only shown records are set. Hidden records keep whatever flag they had.
    for (TFileInfo* FI : fFileListFiltered)
        FI->Selected = true;
}

void TFileSet::SelectSingle(const TFileInfo* FI) {
    for (const auto& record : fFileListAll)
        record->Selected = record.get() == FI;
}

TFileInfo* TFileSet::GetIfSingleSelected() const {
    TFileInfo* found = nullptr;
    for (TFileInfo* FI : fFileListFiltered)
        if (FI->Selected) {
            // A second selected record ends the scan at once with nullptr.
            if (found)
                return nullptr;
            found = FI;
        }
    return found;
}

int TFileSet::SelectedCount() const {
    return static_cast<int>(std::count_if(fFileListFiltered.begin(), fFileListFiltered.end(),
                                          [](TFileInfo* FI) { return FI->Selected; }));
}

TZpStringList TFileSet::GetKeywordsList(TKeywordSelection KS) const {
    TZpStringList result;
    for (const auto& FI : fFileListAll)
        if (KS == TKeywordSelection::ksAll || (FI->Selected && FI->InFilter))
            result.AddStrings(FI->KeywordList);
    return result;
}

bool TFileSet::ConfirmDeletion() const {
    return ConfirmDeletion(Settings().ConfirmKeywordDel());
}

namespace {

// "sea", or "sea", "sky" and "surf"; a long list ends with how many more there are.
QString NamedKeywords(const QStringList& keywords) {
    // For example, 12 keywords give the first 10 quoted and joined by ", ", then " and 2 more".
    // Three give "sea", "sky" and "surf".
    constexpr int kNamed = 10;
    QStringList named;
    for (const QString& k : keywords.mid(0, kNamed))
        named << QLatin1Char('"') + k + QLatin1Char('"');
    if (keywords.size() > kNamed)
        return named.join(QStringLiteral(", ")) +
               QStringLiteral(" and %1 more").arg(keywords.size() - kNamed);
    if (named.size() == 1)
        return named.front();
    return QStringList(named.mid(0, named.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           named.back();
}

} // namespace

bool TFileSet::ConfirmDeletion(int ConfirmKeywordDel, const QStringList& Keywords,
                               TKeywordOperation KO) const {
    const int selected = SelectedCount();
    // The user is not asked, and the answer is yes, when the policy is cdNever, or when it is
    // anything but cdAlways and fewer than two shown records are selected.
    if (ConfirmKeywordDel == cdNever || (ConfirmKeywordDel != cdAlways && selected < 2))
        return true;
    // For example, 3 selected gives "the 3 selected photos".
    const QString photos = selected == 1   ? QStringLiteral("the selected photo")
                           : selected == 0 ? QStringLiteral("the selected photos")
                                           : QStringLiteral("the %1 selected photos").arg(selected);
    QString question;
    // A replacement is described only when both the old and the new keyword are given. Otherwise
    // it falls through to the generic wording.
    if (KO == TKeywordOperation::koReplace && Keywords.size() >= 2) {
        question = QStringLiteral("Replace \"%1\" by \"%2\" in %3?").arg(Keywords[0], Keywords[1], photos);
    } else if (KO == TKeywordOperation::koDeleteAll) {
        // For koDeleteAll the question lists the keywords the selected shown records actually
        // hold, not the Keywords argument.
        const QStringList own = GetKeywordsList(TKeywordSelection::ksSelectedOnly).ToStringList();
        question = own.isEmpty()
                       ? QStringLiteral("Delete all keywords from %1?").arg(photos)
                       : QStringLiteral("Delete all keywords (%1) from %2?").arg(NamedKeywords(own), photos);
    } else if (!Keywords.isEmpty()) {
        question = QStringLiteral("Delete %1 from %2?").arg(NamedKeywords(Keywords), photos);
    } else {
        question = QStringLiteral("Delete keywords from %1?").arg(photos);
    }
    return UserInterface().AskYesNo(question);
}

void TFileSet::ArrangeFilter() {
    fFileListFiltered.clear();
    // Numbers follow the sorted order and count only records that pass the filter, so they always
    // run 1, 2, 3 with no gaps.
    std::int32_t number = 1;
    for (TFileInfo* FI : fFileListSorted)
        if (FI->InFilter) {
            FI->Number = number++;
            fFileListFiltered.push_back(FI);
        }
}

namespace {

// A record's place under a sort key: known values first, ordered by (Major, Minor), then the load index.
struct TSortItem {
    bool Known = false;
    std::int64_t Major = 0;
    std::int64_t Minor = 0;
    std::size_t Index = 0;
    TFileInfo* Record = nullptr;
};

TSortItem SortItemOf(TFileInfo* FI, std::size_t index, TSortKey key) {
    TSortItem item;
    item.Index = index;
    item.Record = FI;
    const TFileVersion& v = FI->Version;
    constexpr std::int64_t kNs = 1'000'000'000;
    switch (key) {
    case TSortKey::skName:
        item.Known = true;
        // Sorting by name uses the load index as the value, which reproduces the load order.
        item.Major = static_cast<std::int64_t>(index);
        break;
    case TSortKey::skDateTaken:
        // A photo without a date taken stands at its file's time, as the local clock showed it then, so
        // that it falls among the photos a camera set to that clock took.
        if (FI->DateTaken) {
            item.Known = true;
            item.Major = *FI->DateTaken;
        } else if (v.Known()) {
            item.Known = true;
            // This is floor division, so a negative time rounds down. For example, -1,500,000,000
            // ns gives seconds -2 and Minor 500,000,000, instead of truncating to -1.
            const std::int64_t seconds = v.ModifiedNs / kNs - (v.ModifiedNs % kNs < 0 ? 1 : 0);
            item.Major = LocalClockSeconds(seconds);
            // Minor keeps the sub-second part, always from 0 to kNs - 1, so photos within the same
            // second still order by file time.
            item.Minor = v.ModifiedNs - seconds * kNs;
        }
        break;
    case TSortKey::skModified:
        item.Known = v.Known();
        item.Major = v.ModifiedNs;
        break;
    case TSortKey::skSize:
        item.Known = v.Known();
        item.Major = v.Size;
        break;
    }
    return item;
}

} // namespace

void TFileSet::Sort(TSortKey Key, TSortOrder Order) {
    fSortKey = Key;
    fSortOrder = Order;
    std::vector<TSortItem> items;
    items.reserve(fFileListAll.size());
    for (std::size_t i = 0; i < fFileListAll.size(); ++i)
        items.push_back(SortItemOf(fFileListAll[i].get(), i, Key));
    const bool descending = Order == TSortOrder::soDescending;
    // Known values come before unknown ones in either order. Only a real difference in (Major,
    // Minor) is inverted for descending, and ties or unknowns fall to the ascending load index,
    // which keeps the comparison a strict weak ordering.
    std::sort(items.begin(), items.end(), [descending](const TSortItem& a, const TSortItem& b) {
        if (a.Known != b.Known)
            return a.Known;
        if (a.Known && (a.Major != b.Major || a.Minor != b.Minor)) {
            const bool less = a.Major != b.Major ? a.Major < b.Major : a.Minor < b.Minor;
            return descending ? !less : less;
        }
        return a.Index < b.Index;
    });
    fFileListSorted.clear();
    for (const TSortItem& item : items)
        fFileListSorted.push_back(item.Record);
    ArrangeFilter();
}

void TFileSet::ClearFilter() {
    for (const auto& FI : fFileListAll)
        FI->InFilter = true;
    ArrangeFilter();
}

void TFileSet::ApplyFilter(const TKeywordFilter& KeywordFilter) {
    const TKeywordFilterMatcher matcher(KeywordFilter);
    // A photo whose keywords were not read is not known to be untagged, nor to hold any keyword: a
    // keyword filter leaves it out, whatever it asks. A filter that asks nothing shows every photo.
    const bool empty = KeywordFilter.IsFilterEmpty();
    for (const auto& FI : fFileListAll)
        FI->InFilter = (empty || FI->KeywordsRead) && matcher.Passes(FI->KeywordList);
    ArrangeFilter();
}

void TFileSet::ApplyFilterBySelected() {
    // Only the records in the current view are updated. Records outside it keep their InFilter
    // flag.
    for (TFileInfo* FI : fFileListFiltered)
        FI->InFilter = FI->Selected;
    ArrangeFilter();
}
