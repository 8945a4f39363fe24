// ExifTool's JSON output as the keyword reader takes it apart. The output carries whatever other programs
// wrote into the files, and a run may be cut off anywhere, so any bytes must be safe, and the documented
// promises must hold: every file has a path, no keyword is empty, an orientation is a number or -1.
#include "exiftool/ReadKeywords.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView output(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const TFileKeywords& file : ParseKeywordsJson(output)) {
        if (file.Path.isEmpty() || file.Orientation < -1 || file.Orientation > 65535)
            std::abort();
        for (const QString& keyword : file.Keywords)
            if (keyword.isEmpty())
                std::abort();
    }
    // The Latin-1 decoder gives one character per byte, whatever the bytes.
    if (DecodeWindowsLatin1(output).size() != output.size())
        std::abort();
    return 0;
}
