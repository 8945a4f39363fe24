// TKeywordFilter: the criteria that decide which files the grid shows.
#pragma once

#include "catalogue/ZpStringList.h"

#include <QStringList>

#include <cstdint>
#include <vector>

// A branch of the keyword tree a filter asks for: a file qualifies with any of its keywords.
struct TKeywordBranch {
    QString Caption;        // as the user chose it: "Places > France"
    TZpStringList Keywords; // the branch's keyword and every written keyword under it
    bool operator==(const TKeywordBranch&) const = default;
};

class TKeywordFilter {
public:
    // The keyword-count range applies.
    bool UseCount = false;
    // Allowed number of keywords of a file, both ends inclusive.
    std::int32_t CountFrom = -1;
    std::int32_t CountTo = -1;
    // The keywords picked in the cascade dialog, in the order of its columns. Kept only so the
    // dialogs can show the chain again; filtering reads ContainAll, which holds the same keywords.
    QStringList ContainCascade;
    // A file must have every one of these keywords ...
    TZpStringList ContainAll;
    // ... at least one of these ...
    TZpStringList ContainSome;
    // ... none of these ...
    TZpStringList ContainNone;
    // ... and a keyword that contains one of these texts (letter case ignored).
    TZpStringList ContainPart;
    // ... and, for each of these branches, a keyword of the branch.
    std::vector<TKeywordBranch> ContainBranches;

    // Back to the state after construction: no criteria, counts -1, ContainCascade empty too.
    void ClearFilter();
    // No criterion that filtering reads (ContainCascade and the counts alone do not count).
    bool IsFilterEmpty() const;
};

// A filter prepared for testing many keyword lists: the part texts are upper-cased once.
class TKeywordFilterMatcher {
public:
    explicit TKeywordFilterMatcher(const TKeywordFilter& filter);
    // Tests all, some, none, part, branches and count in this order; an empty list imposes no condition.
    bool Passes(const TZpStringList& keywords) const;

private:
    const TKeywordFilter& fFilter;
    QStringList fUpperParts; // non-empty entries of ContainPart, upper-cased by the user's locale
};
