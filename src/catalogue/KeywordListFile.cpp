/*
 * Reads and writes a plain keyword list file, one keyword per line. Saving encodes the list to
 * bytes and hands them to WriteWholeFile. Loading reads the whole file, picks the encoding from
 * the bytes, splits the text into lines and adds them to the list. Each public call turns a
 * low-level reason into a message for the user that names the file.
 */
#include "catalogue/KeywordListFile.h"

#include "settings/TextFile.h"

#include <QDir>

// The three-byte UTF-8 mark comes first, and every keyword, the last one included, is followed by
// CR LF. An empty list gives the mark alone.
QByteArray EncodeKeywordListFile(const TZpStringList& Keywords) {
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& keyword : Keywords) {
        bytes += keyword.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

// A line ends at CR, at LF, or at a CR LF pair. For example, "a\r\nb\n" gives "a" and "b", while
// "a\r\r" gives "a" and an empty line.
QStringList SplitKeywordLines(const QString& Text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(Text.mid(start, i - start));
        // A CR followed by LF is a single break, so the LF is skipped rather than ending an empty
        // line.
        if (c == u'\r' && i + 1 < n && Text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last break is a line of its own; a text that ends with a break adds nothing
    // here.
    if (start < n)
        lines.append(Text.mid(start));
    return lines;
}

bool DecodeKeywordListFile(const QByteArray& Bytes, QStringList& Lines, QString* Error) {
    int bomLength = 0;
    const TTextEncoding encoding = DetectTextEncoding(Bytes, &bomLength);
    QString text;
    // Text without a mark that is valid UTF-8 is UTF-8: legacy 8-bit text almost never forms valid
    // multi-byte sequences, while UTF-8 read as Windows-1252 would turn every accent into two letters.
    if (encoding == TTextEncoding::Windows1252 && DecodeUtf8Strict(Bytes, text)) {
        Lines = SplitKeywordLines(text);
        return true;
    }
    // The byte-order mark is cut off before decoding, so it never shows up in the first keyword.
    if (!DecodeText(Bytes.sliced(bomLength), encoding, text)) {
        if (Error)
            *Error = encoding == TTextEncoding::Utf8 ? QStringLiteral("The file is not valid UTF-8 text.")
                                                     : QStringLiteral("The file is not valid UTF-16 text.");
        // Lines is emptied on failure, so the caller never works with part of a file.
        Lines.clear();
        return false;
    }
    Lines = SplitKeywordLines(text);
    return true;
}

bool SaveKeywordListFile(const QString& FileName, const TZpStringList& Keywords, QString* Error) {
    QString reason;
    if (WriteWholeFile(FileName, EncodeKeywordListFile(Keywords), &reason))
        return true;
    if (Error)
        *Error =
            QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(FileName), reason);
    return false;
}

bool LoadKeywordListFile(const QString& FileName, TZpStringList& Keywords, QString* Error) {
    // The list is cleared before anything is read, so every failure path returns it empty.
    Keywords.Clear();
    QByteArray bytes;
    QString reason;
    if (!ReadWholeFile(FileName, bytes, &reason)) {
        if (Error)
            *Error =
                QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(FileName), reason);
        return false;
    }
    QStringList lines;
    if (!DecodeKeywordListFile(bytes, lines, &reason)) {
        if (Error)
            *Error =
                QStringLiteral("Cannot read file \"%1\". %2").arg(QDir::toNativeSeparators(FileName), reason);
        return false;
    }
    Keywords.AddStrings(lines);
    return true;
}
