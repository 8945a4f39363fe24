// TMemIniFile: an INI file held in memory. The whole file is read at Open; reads and writes act
// on memory; UpdateFile writes the whole file at once.
//
// File format: UTF-8 with a byte-order mark; per section a line "[NAME]", then its entries as
// "KEY=VALUE" lines in the order in which they were first added, then one empty line. Sections
// appear in the order in which they were first created. Lines end with LF. Section and key names
// compare without regard to case; the first spelling is kept.
//
// Reading is forgiving, for hand-edited files: blanks around lines, names and values are dropped,
// lines starting with ";" and lines before the first section are skipped, CR LF and CR also end a
// line, a repeated section continues the first one and a repeated key is ignored.
//
// Values that this reading would not give back as written (a folder name with a line break, a
// value starting or ending with a blank) are written in double quotes with backslash escapes:
// \n line feed, \r carriage return, \\ backslash. A value is unquoted on reading only when it is at
// least two characters long and starts and ends with a double quote, so any value of that shape is
// written quoted too. Every other value is written exactly as it is, backslashes included.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class TMemIniFile {
public:
    enum class TOpenResult { Ok, NotUtf8, ReadFailed };

    TMemIniFile() = default; // in memory only, with no file behind it
    // Flushes when auto-save is on and there are unsaved changes.
    ~TMemIniFile();
    TMemIniFile(const TMemIniFile&) = default;
    TMemIniFile& operator=(const TMemIniFile&) = default;

    // Reads the whole file. A missing file gives an empty object (Ok). On NotUtf8 and ReadFailed the
    // object stays empty.
    TOpenResult Open(const QString& fileName);
    const QString& FileName() const { return fFileName; }
    void SetAutoSave(bool on) { fAutoSave = on; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Decimal integer; anything else (also the empty text) gives the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // True exactly for "1"; the default when the key is absent.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    bool ValueExists(const QString& section, const QString& key) const;
    bool SectionExists(const QString& section) const;
    // The keys of a section in file order.
    QStringList ReadSection(const QString& section) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void EraseSection(const QString& section);

    // Replaces the content with the parsed text (no byte-order mark).
    void SetText(QStringView text);
    // The file as UpdateFile writes it.
    QByteArray ToBytes() const;

    // True when the content differs from what was last read from or written to the file.
    bool Modified() const { return ToBytes() != fCleanBytes; }
    // Writes the file when modified, by a temporary file renamed over the old one, so the old file
    // stays whole if writing fails. Returns whether the file is now current. Without a file name
    // there is nothing to write and the content counts as saved.
    bool UpdateFile();
    QString ErrorString() const { return fErrorString; }

private:
    struct TEntry {
        QString Key;
        QString Value;
    };
    struct TSection {
        QString Name;
        std::vector<TEntry> Entries;
    };
    const TSection* FindSection(const QString& name) const;
    TSection* FindSection(const QString& name);
    const TEntry* FindEntry(const QString& section, const QString& key) const;

    QString fFileName;
    std::vector<TSection> fSections;
    QByteArray fCleanBytes; // ToBytes() as last read or written
    bool fAutoSave = false;
    QString fErrorString;
};
