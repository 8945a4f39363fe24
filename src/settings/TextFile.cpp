#include "settings/TextFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// Windows-1252 bytes 0x80..0x9F. The five bytes Windows leaves unassigned (81, 8D, 8F, 90, 9D)
// become the C1 control character of the same value, as MultiByteToWideChar does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString DecodeWindows1252(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

bool DecodeWith(QStringConverter::Encoding encoding, const QByteArray& bytes, QString& text) {
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    text = decoder.decode(bytes);
    // The UTF-16 decoders pass unpaired surrogates through, so check the result as well.
    return !decoder.hasError() && text.isValidUtf16();
}

} // namespace

TTextEncoding DetectTextEncoding(const QByteArray& bytes, int* bomLength) {
    int length = 0;
    TTextEncoding encoding = TTextEncoding::Windows1252;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        encoding = TTextEncoding::Utf8;
        length = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        encoding = TTextEncoding::Utf16LE;
        length = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding = TTextEncoding::Utf16BE;
        length = 2;
    }
    if (bomLength)
        *bomLength = length;
    return encoding;
}

bool DecodeText(const QByteArray& bytes, TTextEncoding encoding, QString& text) {
    switch (encoding) {
    case TTextEncoding::Utf8:
        return DecodeWith(QStringConverter::Utf8, bytes, text);
    case TTextEncoding::Utf16LE:
        return DecodeWith(QStringConverter::Utf16LE, bytes, text) && bytes.size() % 2 == 0;
    case TTextEncoding::Utf16BE:
        return DecodeWith(QStringConverter::Utf16BE, bytes, text) && bytes.size() % 2 == 0;
    case TTextEncoding::Windows1252:
        text = DecodeWindows1252(bytes);
        return true;
    }
    return false;
}

bool DecodeUtf8Strict(const QByteArray& bytes, QString& text) {
    const int skip = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    return DecodeWith(QStringConverter::Utf8, bytes.sliced(skip), text);
}

bool ReadWholeFile(const QString& fileName, QByteArray& bytes, QString* error) {
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
        if (file.error() == QFileDevice::NoError)
            return true;
    }
    if (error)
        *error = file.errorString();
    return false;
}

bool WriteWholeFile(const QString& fileName, const QByteArray& bytes, QString* error) {
    QSaveFile file(fileName);
    // Unbuffered, so that a failing write is seen here: QSaveFile does not notice a failure of the
    // buffer flush inside commit() and would rename the truncated file over the old one.
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(bytes) == bytes.size();
    if (ok)
        ok = file.commit();
    // Without commit() the destructor discards the temporary file.
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

bool ConvertFileToUtf8(const QString& fileName) {
    QByteArray bytes;
    if (!ReadWholeFile(fileName, bytes))
        return false;
    int bomLength = 0;
    const TTextEncoding encoding = DetectTextEncoding(bytes, &bomLength);
    QString text;
    if (!DecodeText(bytes.sliced(bomLength), encoding, text))
        return false;
    return WriteWholeFile(fileName, QByteArray("\xEF\xBB\xBF") + text.toUtf8());
}
