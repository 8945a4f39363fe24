// TKeywordUndo: the keyword changes made since the program started, for undo and redo. A change is kept
// as what each file it wrote held before and after it; undoing it writes, file by file, the edit back
// from after to before, and redoing it the edit forward again. Paths are absolute, so the history
// outlives a folder load: a change made in another folder can still be taken back.
#pragma once

#include "catalogue/CatalogueTypes.h"
#include "catalogue/FileInfo.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

// One file of a change: what it held before and after (every spelling, in the file's order).
struct TUndoFile {
    QString Path;
    QStringList Before;
    QStringList After;
    TIptcText IptcText = TIptcText::Utf8;
    bool Xmp = false; // the change gave XMP dc:subject the keywords too
    QStringList HierarchicalBefore{};
    QStringList HierarchicalAfter{};
};

struct TKeywordChange {
    QString Name; // "add "sea" (3 photos)"
    std::vector<TUndoFile> Files;
};

// What a change is called in the Edit menu: the operation, its keywords and how many photos it wrote.
QString KeywordChangeName(const QStringList& KeywordsToChangeList, TKeywordOperation KO, int Files);

class TKeywordUndo {
public:
    // The number of changes kept; older ones are forgotten.
    static constexpr int kDepth = 100;

    // A new change: it can be undone, and nothing can be redone any more.
    void Record(TKeywordChange Change);
    bool CanUndo() const { return !fUndo.empty(); }
    bool CanRedo() const { return !fRedo.empty(); }
    // The name of the change an undo or a redo would take back or make again; empty when none.
    QString UndoName() const { return fUndo.empty() ? QString() : fUndo.back().Name; }
    QString RedoName() const { return fRedo.empty() ? QString() : fRedo.back().Name; }
    // Takes the change to undo (redo); there must be one.
    TKeywordChange TakeUndo();
    TKeywordChange TakeRedo();
    // An undone change becomes the next to redo, a redone one the next to undo; one without files
    // (none could be written) is dropped.
    void Undone(TKeywordChange Change);
    void Redone(TKeywordChange Change);
    // A change taken to undo (redo) that was not written after all goes back where it was.
    void PutBack(bool Undo, TKeywordChange Change);

    // Called whenever what can be undone or redone changes.
    std::function<void()> Changed;

private:
    void Push(std::deque<TKeywordChange>& stack, TKeywordChange&& change);
    void Notify() const;

    std::deque<TKeywordChange> fUndo; // the last is the latest
    std::deque<TKeywordChange> fRedo;
};
