// The keyword cache file as a load reads it back. The file lies in the user's cache folder, where anything
// may have happened to it (a crash while the disk filled up, another program, another version of ours),
// so any bytes must be safe. The input is tried as a whole file and, sealed with a valid frame, as a
// payload, so that the parser behind the checksum is reached too. Whatever is accepted must keep the
// promises of the entries and be exactly what writing it again gives: nothing is read that was not
// written.
#include "service/KeywordCache.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(const QByteArray& bytes) {
    const std::optional<TKeywordCacheContents> contents = DecodeKeywordCache(bytes);
    if (!contents)
        return;
    if (contents->Key.Folder.isEmpty())
        std::abort();
    for (const TKeywordCacheEntry& e : contents->Entries) {
        if (e.Read.Path.isEmpty() || !e.Version.Known() || e.Read.Orientation < -1 ||
            e.Read.Orientation > 65535)
            std::abort();
        for (const QString& keyword : e.Read.Keywords)
            if (keyword.isEmpty())
                std::abort();
    }
    if (EncodeKeywordCache(*contents) != bytes)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Check(input.toByteArray());
    Check(SealKeywordCache(input));
    // Another format is refused, however well it is sealed.
    if (DecodeKeywordCache(SealKeywordCache(input, KeywordCacheFormat + 1)))
        std::abort();
    return 0;
}
