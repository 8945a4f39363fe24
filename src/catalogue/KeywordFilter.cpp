/*
 * Resets and tests a keyword filter, and turns it into a matcher that checks one file's keyword
 * list against the criteria in a fixed order, giving up at the first one that fails. The matcher
 * holds a reference to the filter, so the filter must outlive it. The matcher upper-cases the part
 * texts only when it is built, so any later change to ContainPart is not seen by a matcher that
 * already exists.
 */
#include "catalogue/KeywordFilter.h"

#include <QLocale>

void TKeywordFilter::ClearFilter() {
    UseCount = false;
    CountFrom = -1;
    CountTo = -1;
    ContainCascade.clear();
    ContainAll.Clear();
    ContainSome.Clear();
    ContainNone.Clear();
    ContainPart.Clear();
    ContainBranches.clear();
}

bool TKeywordFilter::IsFilterEmpty() const {
    return ContainAll.IsEmpty() && ContainSome.IsEmpty() && ContainNone.IsEmpty() && ContainPart.IsEmpty() &&
           ContainBranches.empty() && !UseCount;
}

// The part texts are upper-cased here once, so that Passes, which is called for many files, only
// has to upper-case each file's keywords.
TKeywordFilterMatcher::TKeywordFilterMatcher(const TKeywordFilter& filter) : fFilter(filter) {
    const QLocale locale;
    for (const QString& part : filter.ContainPart)
        if (!part.isEmpty()) // an empty text matches no keyword
            fUpperParts.append(locale.toUpper(part));
}

bool TKeywordFilterMatcher::Passes(const TZpStringList& keywords) const {
    for (const QString& k : fFilter.ContainAll)
        if (!keywords.ContainsString(k))
            return false;

    if (!fFilter.ContainSome.IsEmpty()) {
        bool any = false;
        for (const QString& k : fFilter.ContainSome)
            if (keywords.ContainsString(k)) {
                any = true;
                break;
            }
        if (!any)
            return false;
    }

    for (const QString& k : fFilter.ContainNone)
        if (keywords.ContainsString(k))
            return false;

    // When ContainPart holds only empty texts, fUpperParts is empty, no keyword can match, and
    // every file fails this test.
    if (!fFilter.ContainPart.IsEmpty()) {
        const QLocale locale;
        bool any = false;
        for (const QString& k : keywords) {
            // Both sides use the same locale, so "paris" becomes "PARIS" and contains the part
            // "AR".
            const QString upper = locale.toUpper(k);
            for (const QString& part : fUpperParts)
                if (upper.contains(part)) {
                    any = true;
                    break;
                }
            if (any)
                break;
        }
        if (!any)
            return false;
    }

    for (const TKeywordBranch& branch : fFilter.ContainBranches) {
        bool any = false;
        // The smaller list is walked, the larger one searched.
        if (branch.Keywords.Count() <= keywords.Count()) {
            for (const QString& k : branch.Keywords)
                if ((any = keywords.ContainsString(k)))
                    break;
        } else {
            for (const QString& k : keywords)
                if ((any = branch.Keywords.ContainsString(k)))
                    break;
        }
        if (!any)
            return false;
    }

    // Both ends are inclusive: with CountFrom 2 and CountTo 4, a file with 3 keywords passes and
    // one with 5 fails.
    if (fFilter.UseCount) {
        const int n = keywords.Count();
        if (n < fFilter.CountFrom || n > fFilter.CountTo)
            return false;
    }
    return true;
}
