// TZpStringList: the keyword list type used everywhere.
//
// Entries are kept sorted by ZpCompareText; adding an entry that is the same keyword as one already
// present (equal ignoring letter case) does nothing, so the spelling met first wins.
//
// Adds are cheap: new entries wait in a pending buffer and are merged in (sorted, repeats dropped
// in favour of the earlier entry) at the next read. Reads are therefore logically const but may
// reorganise the list; one list must not be read from two threads at once while it has pending adds.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <vector>

// A text's sort key under the collation: comparing two keys orders their texts as ZpCompareText
// does, but costs a byte comparison instead of a collation run. Worth it when one text takes part
// in many comparisons (sorting, binary search).
class TZpSortKey {
public:
    // Negative, zero or positive as the first text sorts before, equal to or after the second.
    int compare(const TZpSortKey& other) const {
        if (fPrefix != other.fPrefix)
            return fPrefix < other.fPrefix ? -1 : 1;
        return CompareBytes(other);
    }
    bool operator<(const TZpSortKey& other) const { return compare(other) < 0; }
    bool operator==(const TZpSortKey& other) const { return compare(other) == 0; }

private:
    friend TZpSortKey ZpSortKey(const QString& s);
    int CompareBytes(const TZpSortKey& other) const;

    // The first eight key bytes as a big-endian number: most comparisons end here, without
    // touching the heap.
    std::uint64_t fPrefix = 0;
    QByteArray fBytes;
};

// A text's identity as a keyword: its Unicode case folding (full folding, on the canonical
// decomposition). Two keywords are the same keyword exactly when their folded texts are equal: letter case
// does not count; width, kana kind, accents and invisible characters do ("ABC" and "ＡＢＣ", "ねこ" and
// "ネコ", "ab" and "a<zero width space>b" are two keywords each).
QString ZpFoldText(const QString& s);
// The order of keywords and paths: the user locale's collation, ignoring letter case but not accents,
// of the folded texts; texts the collation cannot tell apart (width, kana kind, invisible characters)
// follow the code-unit order of their folded texts. Zero exactly for the same keyword. Under the
// "C"/"POSIX" locale (containers, CI) English (United States) stands in, so that results do not depend
// on how the machine was set up. Safe to call from any thread.
int ZpCompareText(const QString& a, const QString& b);
// The same keyword: equal folded texts.
bool ZpSameText(const QString& a, const QString& b);
TZpSortKey ZpSortKey(const QString& s);

class TZpStringList {
public:
    TZpStringList() = default;
    TZpStringList(std::initializer_list<QString> items);
    explicit TZpStringList(const QStringList& items);

    int Count() const;
    bool IsEmpty() const { return Count() == 0; }
    // An index outside 0..Count()-1 throws std::out_of_range (here and in Delete).
    const QString& Strings(int index) const;
    const QString& operator[](int index) const { return Strings(index); }

    // Adds s at its sorted place unless the same keyword (equal ignoring letter case) is present.
    void Add(const QString& s);
    void AddStrings(const TZpStringList& list);
    void AddStrings(const QStringList& list);
    // Whether strings added since the list was last read bring an entry it lacks. Unlike Count, this
    // does not sort them in: a list of tens of thousands that takes batch after batch is sorted once,
    // when it is next read, not once a batch.
    bool AddedNew() const;
    // Index of the entry equal to s ignoring case, or -1.
    int IndexOf(const QString& s) const;
    void Delete(int index);
    void Clear();

    // Deletes the entry equal to s ignoring case; returns whether there was one.
    bool DeleteString(const QString& s);
    void DeleteStrings(const TZpStringList& list);
    bool ContainsString(const QString& s) const { return IndexOf(s) >= 0; }
    // False for an empty list; otherwise true when every entry of list is present.
    bool ContainsStrings(const TZpStringList& list) const;

    QStringList ToStringList() const;
    bool operator==(const TZpStringList& other) const { return ToStringList() == other.ToStringList(); }

    class const_iterator {
    public:
        using value_type = QString;
        using difference_type = std::ptrdiff_t;
        const_iterator(const TZpStringList* list, int index) : fList(list), fIndex(index) {}
        const QString& operator*() const { return fList->Strings(fIndex); }
        const QString* operator->() const { return &fList->Strings(fIndex); }
        const_iterator& operator++() {
            ++fIndex;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return fIndex == o.fIndex; }
        bool operator!=(const const_iterator& o) const { return fIndex != o.fIndex; }

    private:
        const TZpStringList* fList;
        int fIndex;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, Count()); }

private:
    struct TEntry {
        QString Text;
        TZpSortKey Key;
    };
    void Flush() const;
    // Position of the first entry whose key is not less than key, in the flushed list.
    int LowerBound(const TZpSortKey& key) const;
    // Whether the flushed list holds an entry with this key.
    bool Holds(const TZpSortKey& key) const;

    mutable std::vector<TEntry> fEntries;    // sorted, no two equal
    mutable std::vector<TEntry> fPending;    // added since the last read, in order of adding
    mutable std::size_t fPendingChecked = 0; // AddedNew has dropped those present from the first ones
};

// Linear scans from the first entry that work on unsorted lists too: the index of the first entry that
// is the same keyword as text (ZpSameText), or -1.
int IndexOfTextInList(const QStringList& list, const QString& text);
bool IsTextInList(const QStringList& list, const QString& text);
