// ExifTool's JSON output as the keyword reader takes it apart. The output carries whatever other programs
// wrote into the files, and a run may be cut off anywhere, so any bytes must be safe, and the documented
// promises must hold: every file has a path, no keyword is empty, an orientation is a number or -1.
#include "exiftool/ReadKeywords.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView output(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::vector<TFileKeywords> whole = ParseKeywordsJson(output);
    for (const TFileKeywords& file : whole) {
        if (file.Path.isEmpty() || file.Orientation < -1 || file.Orientation > 65535)
            std::abort();
        for (const QString& keyword : file.Keywords)
            if (keyword.isEmpty())
                std::abort();
    }
    // Taken in two pieces, as a load takes output still being printed, the same files come back.
    if (size > 0) {
        const qsizetype cut = static_cast<qsizetype>(data[0]) * output.size() / 256;
        TKeywordsJsonStream stream;
        std::vector<TFileKeywords> pieces = stream.Feed(output.first(cut));
        for (TFileKeywords& f : stream.Feed(output.sliced(cut)))
            pieces.push_back(std::move(f));
        if (pieces.size() != whole.size())
            std::abort();
        for (std::size_t i = 0; i < whole.size(); ++i)
            if (pieces[i].Path != whole[i].Path || pieces[i].Keywords != whole[i].Keywords ||
                pieces[i].Orientation != whole[i].Orientation || !(pieces[i].Sides == whole[i].Sides))
                std::abort();
    }
    // The Latin-1 decoder gives one character per byte, whatever the bytes.
    if (DecodeWindowsLatin1(output).size() != output.size())
        std::abort();
    return 0;
}
