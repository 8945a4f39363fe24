// TFileSet: the JPEG files of the opened folder, with the filtered view and the selection.
//
// fFileListAll owns the records, in load order (paths sorted by the collation); fByPath finds the first
// of them with a path, kept by every change of the list. The filtered view
// holds the records whose InFilter is true, in the order of the last Sort (load order until then),
// numbered from 1; it is rebuilt by ArrangeFilter and is stale between Add and the next rebuild. A
// record added after a Sort stands after the sorted ones until the next Sort. Everything runs on the
// user-interface thread; only the thumbnail workers of a load touch records on other threads, while
// the set is marked as loading. Loading folders and reading and writing files is the service's work
// (service/FileSetService.h).
#pragma once

#include "catalogue/CatalogueTypes.h"
#include "catalogue/FileInfo.h"
#include "catalogue/ZpStringList.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <ranges>
#include <vector>

class TKeywordFilter;

class TFileSet {
public:
    TFileSet() = default;
    ~TFileSet();
    TFileSet(const TFileSet&) = delete;
    TFileSet& operator=(const TFileSet&) = delete;

    // Appends a record for the path; the filtered view is not touched.
    TFileInfo* Add(const QString& JpgFullName);
    // Records for paths that appeared after the load, each at its place in the load order (the collation
    // of the whole path, as a load lists them); returned in the order of paths. They stand after the
    // sorted records until the next Sort, and outside the filtered view until the next rebuild. Refused
    // (nothing added) while a folder loads.
    std::vector<TFileInfo*> Insert(const QStringList& Paths);
    // Frees these records (their files went): references to them held elsewhere become invalid. The
    // filtered view is rebuilt. Refused while a folder loads.
    void Remove(const std::vector<TFileInfo*>& Records);
    // Frees every record: references to them held elsewhere become invalid.
    void Clear();
    // Empties the set as Clear does but hands the records over instead of freeing them: a hundred thousand
    // take a while to free, which their taker may do on a thread of its own once nothing refers to them.
    // Refused (nothing taken, nothing changed) while a folder loads.
    struct TTaken {
        std::vector<std::unique_ptr<TFileInfo>> Records;
        QHash<QString, TFileInfo*> ByPath;
    };
    std::unique_ptr<TTaken> TakeAll();
    // True while the thumbnail workers of a load run; the records must not be read meanwhile, and Add
    // and Clear are refused.
    bool IsLoading() const { return fLoading; }
    void SetLoading(bool Loading) { fLoading = Loading; }

    // The first record (in load order) of the path, or nullptr: the one shown for it.
    TFileInfo* RecordOf(const QString& JpgFullName) const { return fByPath.value(JpgFullName); }

    int CountAll() const { return static_cast<int>(fFileListAll.size()); }
    int CountFiltered() const { return static_cast<int>(fFileListFiltered.size()); }
    // The record at a 0-based index; an index outside the list throws std::out_of_range.
    TFileInfo* GetFilesAll(int Index) const;
    TFileInfo* GetFilesFiltered(int Index) const;
    // Both views for range-for loops.
    auto FilesAll() const {
        return fFileListAll |
               std::views::transform([](const std::unique_ptr<TFileInfo>& p) { return p.get(); });
    }
    const std::vector<TFileInfo*>& FilesFiltered() const { return fFileListFiltered; }

    // Deselects every record, shown or hidden.
    void ClearSelection();
    // Selects the shown records; hidden ones keep their flag.
    void SelectAll();
    // Selects FI alone (hidden records are deselected too); nullptr deselects everything.
    void SelectSingle(const TFileInfo* FI);
    // The one selected shown record, or nullptr when none or several are selected.
    TFileInfo* GetIfSingleSelected() const;
    // Selected records among the shown ones; selected hidden records do not count.
    int SelectedCount() const;
    // The union of the keywords of every record (TKeywordSelection::ksAll, filter ignored) or of the selected
    // shown records (TKeywordSelection::ksSelectedOnly), visited in load order so that the first spelling met
    // wins.
    TZpStringList GetKeywordsList(TKeywordSelection KS) const;

    // Asks whether keywords may be taken from the selected files, as the ConfirmKeywordDel setting
    // requires.
    bool ConfirmDeletion() const;
    // The same with the policy given: 1 always, 2 never, 3 (and any other value) only when two or
    // more files are selected. A replacement takes a keyword away as a deletion does and is asked
    // the same way. The question names the keywords (Keywords: those deleted, or the old and the new
    // one of a replacement; the selected files' own for koDeleteAll) and the number of photos.
    bool ConfirmDeletion(int ConfirmKeywordDel, const QStringList& Keywords = {},
                         TKeywordOperation KO = TKeywordOperation::koDeleteSome) const;

    // Rebuilds the filtered view from the InFilter flags and renumbers it from 1.
    void ArrangeFilter();
    // Every record passes again; the keyword filter object is not touched.
    void ClearFilter();
    // Sets InFilter of every record from the filter's criteria, then ArrangeFilter. Records whose
    // keywords were not read pass only a filter that asks nothing.
    void ApplyFilter(const TKeywordFilter& KeywordFilter);
    // Narrows the current view to its selected records, then ArrangeFilter.
    void ApplyFilterBySelected();

    // Puts every record in the order of Key and Order, then ArrangeFilter; later filters keep the order.
    // Name is the load order (the collation of the whole path); the others are the date taken (see
    // TSortKey), the modification time and the size of the file as last read. Ties stand in name order
    // in both orders, and records whose value is not known (their keywords were not read) come last, in
    // name order. Records, their selection and their keywords stay as they are. The records are not
    // written, so a sort may run while a load's thumbnail workers do.
    void Sort(TSortKey Key, TSortOrder Order);
    TSortKey SortKey() const { return fSortKey; }
    TSortOrder SortOrder() const { return fSortOrder; }

private:
    // Builds fByPath anew from the load order.
    void IndexPaths();

    std::vector<std::unique_ptr<TFileInfo>> fFileListAll;
    std::vector<TFileInfo*> fFileListFiltered; // not owning
    std::vector<TFileInfo*> fFileListSorted;   // every record, in the order of the last Sort; not owning
    QHash<QString, TFileInfo*> fByPath;        // the first record of every path; not owning
    TSortKey fSortKey = TSortKey::skName;
    TSortOrder fSortOrder = TSortOrder::soAscending;
    bool fLoading = false;
};

// Sorts paths by the collation (the keyword lists' one), using sort keys.
void SortPathsByCollation(QStringList& paths);
