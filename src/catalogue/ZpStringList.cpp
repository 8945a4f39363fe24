#include "catalogue/ZpStringList.h"

#include <QLocale>

#include <unicode/ucol.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// The collation runs on ICU directly: Qt's own collator offers no access to the bytes of its sort
// keys, and a key per entry with an inline prefix makes sorting and lookups several times faster.
// The collator is set up as Qt sets up QCollator for the same locale with Qt::CaseInsensitive.
class TCollator {
public:
    TCollator() {
        QLocale locale;
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English, QLocale::UnitedStates);
        const QByteArray name = locale.bcp47Name().replace(QLatin1Char('-'), QLatin1Char('_')).toLatin1();
        UErrorCode status = U_ZERO_ERROR;
        fCollator = ucol_open(name.constData(), &status);
        if (U_FAILURE(status) || !fCollator) {
            status = U_ZERO_ERROR;
            fCollator = ucol_open("", &status); // the root collation
        }
        if (!fCollator)
            throw std::runtime_error("no collator available");
        ucol_setAttribute(fCollator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        // Secondary strength: accents count, letter case does not.
        ucol_setAttribute(fCollator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
        ucol_setAttribute(fCollator, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
        ucol_setAttribute(fCollator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    }
    ~TCollator() { ucol_close(fCollator); }
    TCollator(const TCollator&) = delete;
    TCollator& operator=(const TCollator&) = delete;
    const UCollator* Get() const { return fCollator; }

private:
    UCollator* fCollator = nullptr;
};

// One collator per thread: worker threads compare paths too, and nothing is shared between them.
const UCollator* ThreadCollator() {
    thread_local TCollator collator;
    return collator.Get();
}

const UChar* Chars(const QString& s) {
    return reinterpret_cast<const UChar*>(s.utf16());
}

// The canonical decomposition of s.
QString Nfd(const QString& s) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status))
        return s;
    const auto length = static_cast<int32_t>(s.size());
    if (unorm2_isNormalized(nfd, Chars(s), length, &status) && U_SUCCESS(status))
        return s;
    status = U_ZERO_ERROR;
    QString out(s.size() * 3 + 8, Qt::Uninitialized);
    int32_t n = unorm2_normalize(nfd, Chars(s), length, reinterpret_cast<UChar*>(out.data()),
                                 static_cast<int32_t>(out.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        out.resize(n);
        n = unorm2_normalize(nfd, Chars(s), length, reinterpret_cast<UChar*>(out.data()), n, &status);
    }
    if (U_FAILURE(status))
        return s;
    out.truncate(n);
    return out;
}

// The full Unicode case folding of s ("Straße" and "STRASSE" fold alike).
QString FoldCase(const QString& s) {
    UErrorCode status = U_ZERO_ERROR;
    const auto length = static_cast<int32_t>(s.size());
    QString out(s.size() * 3 + 8, Qt::Uninitialized);
    int32_t n = u_strFoldCase(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                              Chars(s), length, U_FOLD_CASE_DEFAULT, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        out.resize(n);
        n = u_strFoldCase(reinterpret_cast<UChar*>(out.data()), n, Chars(s), length, U_FOLD_CASE_DEFAULT,
                          &status);
    }
    if (U_FAILURE(status))
        return s;
    out.truncate(n);
    return out;
}

// Merges a handful of pending entries one by one; larger batches are sorted and merged in one pass.
constexpr std::size_t kSmallBatch = 8;

void CheckIndex(int index, std::size_t size) {
    if (index < 0 || static_cast<std::size_t>(index) >= size)
        throw std::out_of_range("TZpStringList: list index out of bounds (" + std::to_string(index) + ")");
}

} // namespace

QString ZpFoldText(const QString& s) {
    bool ascii = true;
    for (const QChar c : s)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return s.toLower();
    return Nfd(FoldCase(Nfd(s)));
}

int ZpCompareText(const QString& a, const QString& b) {
    const QString fa = ZpFoldText(a);
    const QString fb = ZpFoldText(b);
    const int c = ucol_strcoll(ThreadCollator(), Chars(fa), static_cast<int32_t>(fa.size()), Chars(fb),
                               static_cast<int32_t>(fb.size()));
    if (c != UCOL_EQUAL)
        return c;
    return fa.compare(fb); // code-unit order of the folded texts: equal only for the same keyword
}

bool ZpSameText(const QString& a, const QString& b) {
    return ZpFoldText(a) == ZpFoldText(b);
}

TZpSortKey ZpSortKey(const QString& s) {
    TZpSortKey key;
    const QString folded = ZpFoldText(s);
    const auto length = static_cast<int32_t>(folded.size());
    // Room for most keys at the first try: about one primary and one secondary byte per character, and
    // the folded text behind them.
    key.fBytes.resize(4 * folded.size() + 16);
    int32_t size = ucol_getSortKey(ThreadCollator(), Chars(folded), length,
                                   reinterpret_cast<uint8_t*>(key.fBytes.data()),
                                   static_cast<int32_t>(key.fBytes.size()));
    if (size > key.fBytes.size()) {
        key.fBytes.resize(size);
        size = ucol_getSortKey(ThreadCollator(), Chars(folded), length,
                               reinterpret_cast<uint8_t*>(key.fBytes.data()), size);
    }
    // The collation key ends with a zero byte and holds no other, so it decides wherever it differs. Behind
    // it the folded text's code units, big-endian, break the ties the collation leaves (width, kana kind,
    // ignorable characters) in code-unit order; keys are equal only for the same keyword.
    key.fBytes.truncate(size);
    key.fBytes.reserve(size + 2 * folded.size());
    for (const QChar c : folded) {
        key.fBytes.append(static_cast<char>(c.unicode() >> 8));
        key.fBytes.append(static_cast<char>(c.unicode() & 0xFF));
    }
    size = static_cast<int32_t>(key.fBytes.size());
    for (int i = 0; i < 8; ++i)
        key.fPrefix = (key.fPrefix << 8) | (i < size ? static_cast<uint8_t>(key.fBytes[i]) : 0u);
    return key;
}

int TZpSortKey::CompareBytes(const TZpSortKey& other) const {
    const qsizetype n = std::min(fBytes.size(), other.fBytes.size());
    if (const int c = std::memcmp(fBytes.constData(), other.fBytes.constData(), static_cast<std::size_t>(n)))
        return c;
    return fBytes.size() < other.fBytes.size() ? -1 : fBytes.size() > other.fBytes.size() ? 1 : 0;
}

TZpStringList::TZpStringList(std::initializer_list<QString> items) {
    for (const QString& s : items)
        Add(s);
}

TZpStringList::TZpStringList(const QStringList& items) {
    AddStrings(items);
}

int TZpStringList::Count() const {
    Flush();
    return static_cast<int>(fEntries.size());
}

const QString& TZpStringList::Strings(int index) const {
    Flush();
    CheckIndex(index, fEntries.size());
    return fEntries.at(static_cast<std::size_t>(index)).Text;
}

void TZpStringList::Add(const QString& s) {
    fPending.push_back(TEntry{s, ZpSortKey(s)});
}

void TZpStringList::AddStrings(const TZpStringList& list) {
    list.Flush();
    fPending.insert(fPending.end(), list.fEntries.begin(), list.fEntries.end());
}

void TZpStringList::AddStrings(const QStringList& list) {
    fPending.reserve(fPending.size() + static_cast<std::size_t>(list.size()));
    for (const QString& s : list)
        Add(s);
}

int TZpStringList::LowerBound(const TZpSortKey& key) const {
    auto it = std::lower_bound(fEntries.begin(), fEntries.end(), key,
                               [](const TEntry& e, const TZpSortKey& k) { return e.Key.compare(k) < 0; });
    return static_cast<int>(it - fEntries.begin());
}

int TZpStringList::IndexOf(const QString& s) const {
    Flush();
    if (fEntries.empty())
        return -1;
    const TZpSortKey key = ZpSortKey(s);
    const int i = LowerBound(key);
    if (i < static_cast<int>(fEntries.size()) && fEntries[static_cast<std::size_t>(i)].Key.compare(key) == 0)
        return i;
    return -1;
}

void TZpStringList::Delete(int index) {
    Flush();
    CheckIndex(index, fEntries.size());
    fEntries.erase(fEntries.begin() + index);
}

void TZpStringList::Clear() {
    fEntries.clear();
    fPending.clear();
    fPendingChecked = 0;
}

bool TZpStringList::DeleteString(const QString& s) {
    const int i = IndexOf(s);
    if (i < 0)
        return false;
    Delete(i);
    return true;
}

void TZpStringList::DeleteStrings(const TZpStringList& list) {
    if (&list == this) { // iterating over the list being emptied would skip entries
        Clear();
        return;
    }
    for (const QString& s : list)
        DeleteString(s);
}

bool TZpStringList::ContainsStrings(const TZpStringList& list) const {
    if (list.IsEmpty())
        return false;
    for (const QString& s : list)
        if (!ContainsString(s))
            return false;
    return true;
}

QStringList TZpStringList::ToStringList() const {
    Flush();
    QStringList out;
    out.reserve(static_cast<qsizetype>(fEntries.size()));
    for (const TEntry& e : fEntries)
        out.append(e.Text);
    return out;
}

bool TZpStringList::Holds(const TZpSortKey& key) const {
    const int i = LowerBound(key);
    return i < static_cast<int>(fEntries.size()) &&
           fEntries[static_cast<std::size_t>(i)].Key.compare(key) == 0;
}

bool TZpStringList::AddedNew() const {
    // The entries present already are dropped, as Flush does; those looked at before stay looked at.
    const auto present = [this](const TEntry& e) { return Holds(e.Key); };
    const auto from = fPending.begin() + static_cast<std::ptrdiff_t>(fPendingChecked);
    fPending.erase(std::remove_if(from, fPending.end(), present), fPending.end());
    fPendingChecked = fPending.size();
    return !fPending.empty();
}

void TZpStringList::Flush() const {
    fPendingChecked = 0;
    if (fPending.empty())
        return;
    auto less = [](const TEntry& a, const TEntry& b) { return a.Key.compare(b.Key) < 0; };
    // Entries present already are dropped first (the earlier spelling stays): a batch that brings little
    // new to a long list, such as the keywords of photos seen before, costs a search an entry instead of
    // a merge of the whole list.
    if (fPending.size() > kSmallBatch && !fEntries.empty())
        std::erase_if(fPending, [this](const TEntry& e) { return Holds(e.Key); });
    if (fPending.size() <= kSmallBatch) {
        for (TEntry& e : fPending) {
            const int i = LowerBound(e.Key);
            if (i < static_cast<int>(fEntries.size()) &&
                fEntries[static_cast<std::size_t>(i)].Key.compare(e.Key) == 0)
                continue; // present already: the earlier spelling stays
            fEntries.insert(fEntries.begin() + i, std::move(e));
        }
        fPending.clear();
        return;
    }
    // Stable sort keeps the earlier of two equal pending entries first; std::merge takes equal
    // elements from the first range (the present entries) first. Dropping later repeats then
    // keeps the spelling that was added first.
    std::stable_sort(fPending.begin(), fPending.end(), less);
    std::vector<TEntry> merged;
    merged.reserve(fEntries.size() + fPending.size());
    std::merge(std::make_move_iterator(fEntries.begin()), std::make_move_iterator(fEntries.end()),
               std::make_move_iterator(fPending.begin()), std::make_move_iterator(fPending.end()),
               std::back_inserter(merged), less);
    auto last = std::unique(merged.begin(), merged.end(),
                            [](const TEntry& a, const TEntry& b) { return a.Key.compare(b.Key) == 0; });
    merged.erase(last, merged.end());
    fEntries = std::move(merged);
    fPending.clear();
}

namespace {

bool IsAscii(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

int IndexOfTextInList(const QStringList& list, const QString& text) {
    // Called for every keyword of every photo a change plans: the text is folded once, and two ASCII
    // texts (most keywords) are compared without folding either. An entry outside ASCII may still fold
    // to an ASCII text (the Kelvin sign to "k"), so it is folded.
    const bool asciiText = IsAscii(text);
    QString folded;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString& entry = list.at(i);
        if (asciiText && IsAscii(entry)) {
            if (entry.compare(text, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
            continue;
        }
        if (folded.isNull())
            folded = ZpFoldText(text);
        if (ZpFoldText(entry) == folded)
            return static_cast<int>(i);
    }
    return -1;
}

bool IsTextInList(const QStringList& list, const QString& text) {
    return IndexOfTextInList(list, text) >= 0;
}
