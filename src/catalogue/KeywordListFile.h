// Keyword list files: a vocabulary kept apart from the pictures as plain text, one keyword a line.
//
// Written as UTF-8 with a byte-order mark, every line (the last one too) ended by CR LF, in the list's
// own order. Read by the byte-order mark: UTF-8, UTF-16 little- or big-endian. A file without one is
// taken as UTF-8 when its bytes are valid UTF-8 (what Linux editors write) and as Windows-1252 (the
// legacy code page of the Windows machines older files come from) otherwise. Lines end at CR, LF or CR LF; a
// final line break adds no empty line; lines are taken as they stand (no trimming, an empty line is an empty
// entry), and an entry equal to an earlier one ignoring case is dropped, the first spelling read winning.
#pragma once

#include "catalogue/ZpStringList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The bytes of a file holding the keywords.
QByteArray EncodeKeywordListFile(const TZpStringList& Keywords);

// The lines of a text, as a keyword list file holds them.
QStringList SplitKeywordLines(const QString& Text);

// Decodes the bytes of a file into its lines. False, with a message in Error, when the bytes are not
// valid in the encoding their byte-order mark names: such a file is refused rather than read with
// replacement characters that would later be written into photographs.
bool DecodeKeywordListFile(const QByteArray& Bytes, QStringList& Lines, QString* Error = nullptr);

// Replaces the file (atomically: a failed write leaves an old file whole). False, with the message
// for the user in Error, when it cannot be written.
bool SaveKeywordListFile(const QString& FileName, const TZpStringList& Keywords, QString* Error = nullptr);

// Reads the entries of the file into Keywords (which is cleared first). False, with the message for
// the user in Error and Keywords empty, when the file cannot be opened, read or decoded.
bool LoadKeywordListFile(const QString& FileName, TZpStringList& Keywords, QString* Error = nullptr);
