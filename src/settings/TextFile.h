// Reading and writing whole files.
//
// Text files are decoded as UTF-8, UTF-16 little- or big-endian when they start with the matching
// byte-order mark, and as Windows-1252 (the legacy code page of the Windows machines such files
// come from) when they start with none.
#pragma once

#include <QByteArray>
#include <QString>

enum class TTextEncoding { Utf8, Utf16LE, Utf16BE, Windows1252 };

// The encoding named by the byte-order mark at the start of bytes (Windows1252 when there is none)
// and the length of that mark.
TTextEncoding DetectTextEncoding(const QByteArray& bytes, int* bomLength);

// Decodes bytes (after any byte-order mark) in the given encoding. Returns false when they are not
// valid in it (for UTF-16 also an odd byte count); text then holds a lossy decoding. Windows-1252 never
// fails: its five unassigned bytes map to the control characters of the same number, as Windows itself maps
// them.
bool DecodeText(const QByteArray& bytes, TTextEncoding encoding, QString& text);

// Reads the whole file; false when it cannot be opened or read.
bool ReadWholeFile(const QString& fileName, QByteArray& bytes, QString* error = nullptr);

// Writes the whole file through a temporary file in the same folder that is renamed over the old
// one, so the old file stays whole when the write fails (a full disk, a crash). False on failure.
bool WriteWholeFile(const QString& fileName, const QByteArray& bytes, QString* error = nullptr);

// Strict UTF-8 (an optional byte-order mark is skipped). False for malformed bytes.
bool DecodeUtf8Strict(const QByteArray& bytes, QString& text);

// Rewrites an existing file as UTF-8 with a byte-order mark, decoding it by its own byte-order mark
// or, without one, as Windows-1252. The file is replaced atomically, so a failure leaves it as it
// was. Returns false (file untouched) when it is missing, unreadable, not decodable or not writable.
bool ConvertFileToUtf8(const QString& fileName);
