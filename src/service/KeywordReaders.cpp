/*
 * Reads the keywords of many files: our own reader runs over every path on several threads, then
 * ExifTool reads, in one call, only the files ours did not vouch for, and the two are joined in
 * the order of paths.
 */
#include "service/KeywordReaders.h"

#include "exiftool/ReadKeywords.h"
#include "metaread/OwnKeywordRead.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

std::vector<TReadResult> ReadKeywordsBothWays(const QString& program, const QStringList& paths) {
    std::vector<TOwnRead> own(static_cast<std::size_t>(paths.size()));
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        for (qsizetype i; (i = next.fetch_add(1)) < paths.size();)
            own[static_cast<std::size_t>(i)] = ReadOwnKeywords(paths[i]);
    };
    // Hardware concurrency may be 0, and more threads than paths would idle: 8 processors and 3
    // paths give 3 threads, the caller being one of them; no paths give 1.
    const unsigned threads = std::clamp<unsigned>(
        std::thread::hardware_concurrency(), 1, static_cast<unsigned>(std::max<qsizetype>(paths.size(), 1)));
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    for (std::thread& w : workers)
        w.join();

    QStringList rest;
    for (qsizetype i = 0; i < paths.size(); ++i)
        if (own[static_cast<std::size_t>(i)].Verdict != TOwnReadVerdict::Vouched)
            rest << paths[i];
    QHash<QString, TFileKeywords> theirs;
    if (!rest.isEmpty())
        for (TFileKeywords& f : ReadFileKeywords(program, rest))
            theirs.insert(f.Path, std::move(f));

    std::vector<TReadResult> results;
    results.reserve(own.size());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        TOwnRead& o = own[static_cast<std::size_t>(i)];
        if (o.Verdict == TOwnReadVerdict::Vouched) {
            results.push_back({std::move(o.Keywords), true, {}});
            continue;
        }
        const auto found = theirs.find(paths[i]);
        if (found == theirs.end())
            continue;
        // The reason our reader gave is passed on only when it could not read the file at all.
        results.push_back(
            {std::move(*found), false, o.Verdict == TOwnReadVerdict::Unreadable ? o.Reason : QString()});
    }
    return results;
}
