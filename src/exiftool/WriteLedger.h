// Bookkeeping of keyword writes between the UI thread, which changes the records at once, and the
// ExifTool queue, which finds out later whether the files followed.
//
// For every file with a write in the queue the ledger counts the pending writes and remembers what the
// file holds after the last finished one. A write that fails leaves a fix: the record is to show what the
// file holds. A fix is applied on the UI thread, and only when no later write of that file is pending
// (the later write, built on the record as the user saw it, decides). Fixes belong to one file set; a file
// set that is destroyed takes its fixes with it.
#pragma once

#include "exiftool/WriteCheck.h"

#include <QString>

#include <cstdint>
#include <vector>

class TFileSet;

// The set's current registration (registers it on first use). UI thread.
std::uint64_t WriteLedgerRegister(const TFileSet* set);
// Drops the set and its fixes; called when the set is destroyed. UI thread.
void WriteLedgerForget(const TFileSet* set);

// A write of these items has been queued. UI thread.
void WriteLedgerBegin(const std::vector<TWriteItem>& items);
// The write has ended with these failures (any thread). A failure whose file could not be read back is
// taken to hold what the file held before the write.
void WriteLedgerEnd(const TFileSet* set, std::uint64_t registration, const std::vector<TWriteItem>& items,
                    const std::vector<TWriteFailure>& failures);

// Applies the set's fixes to its records; returns how many records changed. UI thread.
int ApplyWriteFixes(TFileSet& set);
// Forgets the set's fixes (a fresh read of the files supersedes them). UI thread.
void DropWriteFixes(const TFileSet* set);

// Hands the outcome of a background write to the UI thread: the set's fixes are applied, then the user
// is told text (when not empty) through the user interface. Any thread.
void DeliverBackgroundResult(const TFileSet* set, std::uint64_t registration, const QString& text);
