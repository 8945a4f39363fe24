#include "exiftool/WriteCheck.h"

#include "exiftool/ArgumentFile.h"
#include "exiftool/ReadKeywords.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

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

// Judges one run from its messages; fills states (one per item).
void JudgeRun(const TExifToolCommand& command, const std::vector<TWriteItem>& items,
              std::vector<TState>& states) {
    states.assign(items.size(), TState{});
    if (!command.ExecuteResult) {
        for (TState& s : states)
            s = {TVerdict::Failed, QStringLiteral("ExifTool did not start")};
        return;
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
              QHash<QString, TKeywordState>& result) {
    const QString file = WriteNewArgumentFile(folder, paths);
    if (file.isEmpty())
        return false;
    TExifToolCommand command(ReadCommandLine(file, program), file);
    command.Execute();
    if (!command.ExecuteResult)
        return false;
    for (TFileKeywords& f : ParseKeywordsJson(command.OutputBytes))
        result.insert(f.Path, TKeywordState{std::move(f.Keywords), f.EncodeFlagMissing});
    return true;
}

} // namespace

bool SameKeywords(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size())
        return false;
    QStringList x = a, y = b;
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    return x == y;
}

std::vector<TWriteFailure> CheckWriteRuns(const std::vector<TWriteRun>& runs, const QString& folder) {
    std::vector<std::vector<TState>> states(runs.size());
    QStringList toRead;
    QString program;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const auto& [command, items] = runs[r];
        JudgeRun(*command, *items, states[r]);
        if (!command->ExecuteResult)
            continue;
        program = command->ETcmd.first();
        for (std::size_t i = 0; i < items->size(); ++i)
            if (states[r][i].Verdict != TVerdict::Written)
                toRead << (*items)[i].Path;
    }

    QHash<QString, TKeywordState> read;
    const bool readOk = !toRead.isEmpty() && ReadBack(toRead, program, folder, read);

    std::vector<TWriteFailure> failures;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::vector<TWriteItem>& items = *runs[r].second;
        const bool started = runs[r].first->ExecuteResult;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const TState& s = states[r][i];
            if (s.Verdict == TVerdict::Written)
                continue;
            TWriteFailure f{items[i].Path, s.Reason, std::nullopt};
            if (started && readOk) {
                const auto it = read.constFind(items[i].Path);
                f.Holds = it != read.constEnd() ? it.value() : TKeywordState{};
            }
            // A warning alone is no failure when the file holds what was asked.
            if (s.Verdict == TVerdict::Suspect && f.Holds &&
                SameKeywords(f.Holds->Keywords, items[i].Asked.Keywords))
                continue;
            failures.push_back(std::move(f));
        }
    }
    return failures;
}
