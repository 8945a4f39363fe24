#include "exiftool/WriteCheck.h"

#include "exiftool/ArgumentFile.h"
#include "exiftool/FileAccess.h"
#include "exiftool/ReadKeywords.h"
#include "exiftool/WriteBackup.h"

#include <QHash>
#include <QRegularExpression>

namespace {

const QString kErrorPrefix = QStringLiteral("Error: ");
const QString kWarningPrefix = QStringLiteral("Warning: ");

enum class TVerdict { Written, Suspect, Failed };

struct TState {
    TVerdict Verdict = TVerdict::Written;
    QString Reason;
};

// "[minor] IPTC:Keywords exceeds length limit (truncated)" reads better without the level.
QString CleanMessage(QString message) {
    static const QRegularExpression level(QStringLiteral("^\\[[A-Za-z]+\\]\\s*"));
    message.remove(level);
    return message.trimmed();
}

// The item a message line names at its end (" - FILE"), or -1. The file name may itself hold " - ", so
// every such position is tried, the longest name first.
qsizetype NamedItem(const QString& line, const QHash<QString, qsizetype>& byWritePath, QString& message) {
    for (qsizetype pos = line.indexOf(QLatin1String(" - ")); pos >= 0;
         pos = line.indexOf(QLatin1String(" - "), pos + 1)) {
        const auto it = byWritePath.constFind(line.mid(pos + 3));
        if (it != byWritePath.constEnd()) {
            message = line.left(pos);
            return it.value();
        }
    }
    return -1;
}

// Whether a warning says ExifTool rewrote (or skipped) the file's XMP without some of what it held: it
// writes on past these, dropping the flawed part, or leaves XMP alone while IPTC changes. The file is
// then put back as it was. Warnings about flaws it repairs without loss (an empty list dropped, a
// namespace URI or a list type corrected, a Boolean's letter case) are not among them: such files are
// read back and kept when they hold what was asked.
bool LosesXmp(const QString& message) {
    static const QRegularExpression loss(
        QStringLiteral(
            "^(XMP format error|Improperly enclosed XMP property|Duplicate XMP property|Error parsing XMP|"
            "Improperly structured XMP|XMP namespace .* is used out of scope|Malformed UTF-8 character)"),
        QRegularExpression::CaseInsensitiveOption);
    return loss.match(message).hasMatch();
}

// Judges one run from its messages; fills states (one per item).
void JudgeRun(const TExifToolCommand& command, const std::vector<TWriteItem>& items,
              std::vector<TState>& states) {
    states.assign(items.size(), TState{});
    if (!command.ExecuteResult) {
        for (TState& s : states)
            s = {TVerdict::Failed, QStringLiteral("ExifTool did not start")};
        return;
    }
    if (command.TimedOut) { // whatever it said before it hung, every file of the run is in doubt
        const QString reason = QStringLiteral("ExifTool gave no sign of life for %1 s and was stopped")
                                   .arg(static_cast<double>(command.Timeout.count()) / 1000.0);
        for (TState& s : states)
            s = {TVerdict::Suspect, reason};
    }
    QHash<QString, qsizetype> byWritePath;
    for (std::size_t i = 0; i < items.size(); ++i)
        byWritePath.insert(items[i].WritePath, static_cast<qsizetype>(i));

    bool unexplainedError = false;
    bool namedError = false;
    for (const QString& line : command.ExifToolErrOutput) {
        const bool error = line.startsWith(kErrorPrefix);
        if (!error && !line.startsWith(kWarningPrefix))
            continue;
        QString message;
        const qsizetype item = NamedItem(line, byWritePath, message);
        if (item < 0) {
            unexplainedError = unexplainedError || error;
            continue;
        }
        message = CleanMessage(message.mid(error ? kErrorPrefix.size() : kWarningPrefix.size()));
        TState& s = states[static_cast<std::size_t>(item)];
        if (error) {
            namedError = true;
            s = {TVerdict::Failed, message};
        } else if (LosesXmp(message)) {
            s = {TVerdict::Failed,
                 message +
                     QStringLiteral(" (ExifTool cannot rewrite this file's XMP without losing part of it)")};
        } else if (s.Verdict == TVerdict::Written) {
            s = {TVerdict::Suspect, message};
        }
    }
    // A failing exit is explained by the errors it named; an error naming no file of ours, a failing
    // exit without any, or a killed process puts every file of the run in doubt.
    const bool doubt = unexplainedError || command.ExitCode < 0 || (command.ExitCode != 0 && !namedError);
    if (doubt)
        for (TState& s : states)
            if (s.Verdict == TVerdict::Written)
                s = {TVerdict::Suspect, QStringLiteral("ExifTool ended with an error")};
}

// Reads the files back with one ExifTool run of program; a file without a row maps to nothing.
bool ReadBack(const QStringList& paths, const QString& program, const QString& folder,
              std::chrono::milliseconds timeout, QHash<QString, TKeywordState>& result) {
    TKeywordStateRead read(program, paths, folder);
    if (!read.Command())
        return false;
    read.Command()->Timeout = timeout;
    read.Command()->Execute();
    if (!read.Command()->ExecuteResult || read.Command()->TimedOut)
        return false;
    result = read.States();
    return true;
}

} // namespace

QStringList AppliedEdit(const QStringList& held, const TKeywordEdit& edit) {
    if (edit.Absolute)
        return edit.Set;
    QStringList result;
    for (const QString& k : held)
        if (!edit.Delete.contains(k))
            result << k;
    return result + edit.Add;
}

TKeywordSides SidesAfter(const TKeywordSides& before, const QStringList& keywords, const TWriteItem& item) {
    TKeywordSides after = before;
    after.Known = true;
    after.Iptc = keywords;
    if (item.Change().WriteXmp) {
        after.Xmp = keywords;
        after.HasXmp = after.HasXmp || !keywords.isEmpty();
        after.Hierarchical = AppliedEdit(before.Hierarchical, item.Change().HierarchicalEdit);
    }
    return after;
}

bool HoldsAsked(const TKeywordState& holds, const TWriteItem& item) {
    const TKeywordState& asked = item.Asked;
    if (!SameKeywords(holds.Keywords, asked.Keywords))
        return false;
    if (!asked.Sides.Known) // a record nobody read: its IPTC keywords are what it shows
        return true;
    return SameKeywords(holds.Sides.Iptc, asked.Sides.Iptc) &&
           (!item.Change().WriteXmp || (SameKeywords(holds.Sides.Xmp, asked.Sides.Xmp) &&
                                        SameKeywords(holds.Sides.Hierarchical, asked.Sides.Hierarchical)));
}

namespace {

// Whether a list holds an edit: a set list exactly, else no deleted spelling and every added keyword (a
// spelling of it the list held already counts).
bool SideHolds(const QStringList& side, const TKeywordEdit& edit) {
    if (edit.Absolute)
        return SameKeywords(side, edit.Set);
    for (const QString& k : edit.Delete)
        if (side.contains(k))
            return false;
    for (const QString& k : edit.Add)
        if (!IsTextInList(side, k))
            return false;
    return true;
}

// The same keywords, letter case ignored.
bool SameKeywordsIgnoringCase(const QStringList& a, const QStringList& b) {
    for (const QString& k : a)
        if (!IsTextInList(b, k))
            return false;
    for (const QString& k : b)
        if (!IsTextInList(a, k))
            return false;
    return true;
}

} // namespace

bool HoldsChange(const TKeywordState& holds, const TWriteItem& item) {
    // The change itself: a list the plan would have written whole gets it too, from what the file held.
    const TWriteChange& c = item.Change();
    const TKeywordEdit& change = c.WriteIptc ? c.Edit : c.XmpEdit;
    if (!holds.Sides.Known)
        return SideHolds(holds.Keywords, change);
    if (c.WriteIptc && !SideHolds(holds.Sides.Iptc, change))
        return false;
    if (!c.WriteXmp)
        return true;
    return SideHolds(holds.Sides.Xmp, change) &&
           (!c.WriteIptc || SameKeywordsIgnoringCase(holds.Sides.Iptc, holds.Sides.Xmp)) &&
           SideHolds(holds.Sides.Hierarchical, c.HierarchicalEdit);
}

std::vector<TWriteFailure> CheckWriteRuns(const std::vector<TWriteRun>& runs, const QString& folder) {
    std::vector<std::vector<TState>> states(runs.size());
    QStringList toRead;
    QString program;
    std::chrono::milliseconds timeout{60'000};
    // Whether item i of run r was changed by someone else while the write waited; such a file is read
    // back and judged on whether it holds the change, not on what the plan expected.
    const auto changedBefore = [&runs](std::size_t r, std::size_t i) {
        const TRunBackups* b = runs[r].Backups;
        return b && b->Begun() && b->Files()[i].ChangedBefore;
    };
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const TWriteRun& run = runs[r];
        JudgeRun(*run.Command, *run.Items, states[r]);
        if (!run.Command->ExecuteResult)
            continue;
        program = run.Command->ETcmd.first();
        timeout = run.Command->Timeout;
        for (std::size_t i = 0; i < run.Items->size(); ++i) {
            TState& s = states[r][i];
            if (s.Verdict == TVerdict::Written && changedBefore(r, i))
                s = {TVerdict::Suspect,
                     QStringLiteral("it was changed by another program while the write waited")};
            if (s.Verdict != TVerdict::Written)
                toRead << (*run.Items)[i].Path;
        }
    }

    QHash<QString, TKeywordState> read;
    const bool readOk = !toRead.isEmpty() && ReadBack(toRead, program, folder, timeout, read);

    std::vector<TWriteFailure> failures;
    QStringList readAgain; // files put back that were changed by another program before: unknown now
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::vector<TWriteItem>& items = *runs[r].Items;
        TRunBackups* backups = runs[r].Backups;
        const bool kept = backups && backups->Begun();
        const bool started = runs[r].Command->ExecuteResult;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const TWriteItem& item = items[i];
            const TState& s = states[r][i];
            if (s.Verdict == TVerdict::Written) {
                if (kept)
                    backups->Drop(i);
                continue;
            }
            TWriteFailure f{item.Path, s.Reason, std::nullopt};
            if (started && readOk) {
                const auto it = read.constFind(item.Path);
                f.Holds = it != read.constEnd() ? it.value() : TKeywordState{};
            }
            const bool changed = changedBefore(r, i);
            // A warning alone is no failure when the file holds what was asked.
            if (s.Verdict == TVerdict::Suspect && f.Holds &&
                (changed ? HoldsChange(*f.Holds, item) : HoldsAsked(*f.Holds, item))) {
                if (kept) {
                    backups->Drop(i);
                    f.Holds->Version = FileVersionOf(item.Path);
                }
                if (changed) {
                    f.Whole = true;
                    failures.push_back(std::move(f));
                }
                continue;
            }
            if (kept && backups->Files()[i].Kept && !FileVersionOf(item.WritePath).Known()) {
                // ExifTool replaces a photo, it never takes one away: a photo there when the run started
                // and gone now was removed by another program meanwhile, and putting it back would bring
                // back what was removed.
                backups->Drop(i);
                f.Reason += QStringLiteral("; the photo was removed meanwhile");
            } else if (kept) {
                if (backups->Untouched(i)) {
                    backups->Drop(i); // which the file's change time shows
                    if (f.Holds && f.Holds->Version.Known())
                        f.Holds->Version = FileVersionOf(item.Path);
                } else if (backups->Restore(i)) {
                    f.Reason += QStringLiteral("; the file was left as it was");
                    if (changed) {
                        f.Holds.reset();
                        readAgain << item.Path;
                    } else {
                        f.Holds = item.Before;
                        f.Holds->Version = FileVersionOf(item.Path);
                    }
                } else {
                    const QString why = backups->Files()[i].BackupError;
                    f.Reason += why.isEmpty()
                                    ? QStringLiteral("; it could not be put back as it was")
                                    : QStringLiteral("; it could not be put back as it was (%1)").arg(why);
                    f.Altered = true;
                }
            } else if (f.Holds && !(f.Holds->Version == item.Before.Version)) {
                f.Altered = true;
            }
            failures.push_back(std::move(f));
        }
    }
    QHash<QString, TKeywordState> again;
    if (!readAgain.isEmpty() && ReadBack(readAgain, program, folder, timeout, again))
        for (TWriteFailure& f : failures) {
            const auto it = again.constFind(f.Path);
            if (readAgain.contains(f.Path) && it != again.constEnd())
                f.Holds = it.value();
        }
    return failures;
}

TKeywordStateRead::TKeywordStateRead(const QString& program, const QStringList& paths, const QString& folder)
    : fPaths(paths) {
    const QString file = WriteNewArgumentFile(folder, paths);
    if (file.isEmpty())
        return;
    fCommand = std::make_shared<TExifToolCommand>(ReadCommandLine(file, program), file);
    fCommand->BeforeRun = [this] {
        fVersions.clear();
        fVersions.reserve(static_cast<std::size_t>(fPaths.size()));
        for (const QString& path : fPaths)
            fVersions.push_back(FileVersionOf(path));
    };
}

// The one place that turns ExifTool's output into what a file holds.
QHash<QString, TKeywordState> TKeywordStateRead::States() const {
    QHash<QString, TKeywordState> result;
    if (!fCommand)
        return result;
    QHash<QString, TFileVersion> versions;
    for (std::size_t i = 0; i < fVersions.size(); ++i)
        versions.insert(fPaths[static_cast<qsizetype>(i)], fVersions[i]);
    for (TFileKeywords& f : ParseKeywordsJson(fCommand->OutputBytes)) {
        TKeywordState state;
        state.Keywords = std::move(f.Keywords);
        state.EncodeFlagMissing = f.EncodeFlagMissing;
        state.IptcText = f.IptcText;
        state.Orientation = f.Orientation;
        state.Version = versions.value(f.Path);
        state.Sides = std::move(f.Sides);
        state.DateTaken = f.DateTaken;
        state.DateTakenKnown = true;
        result.insert(f.Path, std::move(state));
    }
    return result;
}
