/*
 * Keeps two bounded stacks of keyword changes: a new change clears redo, undo and redo take from
 * the back, and the taken change comes back through Undone, Redone or PutBack onto the other or
 * the same stack; every change to a stack calls Changed.
 */
#include "service/KeywordUndo.h"

#include <utility>

namespace {

QString Quoted(const QString& keyword) {
    return QLatin1Char('"') + keyword + QLatin1Char('"');
}

// "sea" for one keyword, "3 keywords" for more.
QString KeywordsText(const QStringList& keywords) {
    // Only a single keyword is named; a list of any other size, zero included, is counted, so an
    // empty list gives "0 keywords".
    return keywords.size() == 1 ? Quoted(keywords.front())
                                : QStringLiteral("%1 keywords").arg(keywords.size());
}

} // namespace

QString KeywordChangeName(const QStringList& KeywordsToChangeList, TKeywordOperation KO, int Files) {
    QString what;
    switch (KO) {
    case TKeywordOperation::koAddAppend:
        what = QStringLiteral("add ") + KeywordsText(KeywordsToChangeList);
        break;
    case TKeywordOperation::koAddOverride:
        what = QStringLiteral("set ") + KeywordsText(KeywordsToChangeList);
        break;
    case TKeywordOperation::koDeleteSome:
        what = QStringLiteral("delete ") + KeywordsText(KeywordsToChangeList);
        break;
    case TKeywordOperation::koDeleteAll:
        what = QStringLiteral("delete all keywords");
        break;
    case TKeywordOperation::koReplace:
        // With fewer than two keywords there is no pair to name.
        what = KeywordsToChangeList.size() >= 2
                   ? QStringLiteral("replace %1 by %2")
                         .arg(Quoted(KeywordsToChangeList[0]), Quoted(KeywordsToChangeList[1]))
                   : QStringLiteral("replace");
        break;
    }
    return what + (Files == 1 ? QStringLiteral(" (1 photo)") : QStringLiteral(" (%1 photos)").arg(Files));
}

void TKeywordUndo::Push(std::deque<TKeywordChange>& stack, TKeywordChange&& change) {
    stack.push_back(std::move(change));
    // The oldest change goes first, so at most kDepth stay.
    while (static_cast<int>(stack.size()) > kDepth)
        stack.pop_front();
}

void TKeywordUndo::Notify() const {
    if (Changed)
        Changed();
}

void TKeywordUndo::Record(TKeywordChange Change) {
    fRedo.clear();
    Push(fUndo, std::move(Change));
    Notify();
}

// The stack must not be empty: back() of an empty deque is undefined.
TKeywordChange TKeywordUndo::TakeUndo() {
    TKeywordChange change = std::move(fUndo.back());
    fUndo.pop_back();
    Notify();
    return change;
}

TKeywordChange TKeywordUndo::TakeRedo() {
    TKeywordChange change = std::move(fRedo.back());
    fRedo.pop_back();
    Notify();
    return change;
}

// A step that wrote no file is dropped rather than kept, and Changed is not called again, since
// TakeUndo or TakeRedo already called it.
void TKeywordUndo::Undone(TKeywordChange Change) {
    if (Change.Files.empty())
        return;
    Push(fRedo, std::move(Change));
    Notify();
}

void TKeywordUndo::Redone(TKeywordChange Change) {
    if (Change.Files.empty())
        return;
    Push(fUndo, std::move(Change));
    Notify();
}

void TKeywordUndo::PutBack(bool Undo, TKeywordChange Change) {
    Push(Undo ? fUndo : fRedo, std::move(Change));
    Notify();
}
