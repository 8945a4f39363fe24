/*
 * Keeps an INI file in memory as ordered sections of ordered entries, parsed from text by SetText
 * and turned back into bytes by ToBytes. Open reads the whole file and records its bytes after a
 * parse and rewrite as the clean state, and Modified and UpdateFile compare a fresh ToBytes with
 * that state, so only a change in the bytes to be written counts as a change. Quoting on writing
 * (NeedsQuoting, Quote) mirrors unquoting on reading (LooksQuoted, Unquote), so a value reads back
 * as written.
 */
#include "settings/MemIniFile.h"

#include "settings/TextFile.h"

#include <QFile>

namespace {

// Blanks as the reader drops them: every character up to and including the space.
bool IsBlank(QChar c) {
    // Tab, line feed, carriage return and the other control characters count as blanks, as does
    // the space.
    return c.unicode() <= 0x20;
}

QStringView TrimBlanks(QStringView s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && IsBlank(s[begin]))
        ++begin;
    while (end > begin && IsBlank(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin);
}

bool LooksQuoted(QStringView s) {
    return s.size() >= 2 && s.front() == u'"' && s.back() == u'"';
}

// True when the reader would not give the value back unchanged from a plain "KEY=VALUE" line.
bool NeedsQuoting(const QString& value) {
    // An empty value is written as "KEY=" and read back empty, so it needs no quotes.
    if (value.isEmpty())
        return false;
    if (IsBlank(value.front()) || IsBlank(value.back()) || LooksQuoted(value))
        return true;
    return value.contains(u'\n') || value.contains(u'\r');
}

// Only backslashes and line breaks are escaped; double quotes inside stay, as reading looks only
// at the first and last character. Example: blank, x, backslash, y is written as a quote, blank,
// x, two backslashes, y and a quote.
QString Quote(const QString& value) {
    QString out;
    out.reserve(value.size() + 8);
    out += u'"';
    for (QChar c : value) {
        if (c == u'\\')
            out += u"\\\\";
        else if (c == u'\n')
            out += u"\\n";
        else if (c == u'\r')
            out += u"\\r";
        else
            out += c;
    }
    out += u'"';
    return out;
}

QString Unquote(QStringView quoted) {
    const QStringView body = quoted.sliced(1, quoted.size() - 2);
    QString out;
    out.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c == u'\\' && i + 1 < body.size()) {
            const QChar next = body[i + 1];
            if (next == u'\\' || next == u'n' || next == u'r') {
                // Example: backslash then n gives a line feed; two backslashes give one, and the
                // second is not read again as the start of an escape.
                out += next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : QChar(u'\\');
                ++i;
                continue;
            }
        }
        out += c; // an unknown escape stays as it stands
    }
    return out;
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

TMemIniFile::~TMemIniFile() {
    // Writes only when the bytes differ from the clean ones; the result of UpdateFile is not
    // looked at here.
    if (fAutoSave && Modified())
        UpdateFile();
}

TMemIniFile::TOpenResult TMemIniFile::Open(const QString& fileName) {
    fFileName = fileName;
    fSections.clear();
    fErrorString.clear();
    TOpenResult result = TOpenResult::Ok;
    if (QFile::exists(fileName)) {
        QByteArray bytes;
        QString text;
        if (!ReadWholeFile(fileName, bytes, &fErrorString))
            result = TOpenResult::ReadFailed;
        else if (!DecodeUtf8Strict(bytes, text))
            result = TOpenResult::NotUtf8;
        else
            SetText(text);
    }
    // Taken also after a failed read, when no section was parsed, so Modified is false right after
    // any Open.
    fCleanBytes = ToBytes();
    return result;
}

void TMemIniFile::SetText(QStringView text) {
    fSections.clear();
    TSection* current = nullptr;
    qsizetype pos = 0;
    // Less than or equal, so a last line without a line break is still read; after a final line
    // break one more, empty, line is read and skipped.
    while (pos <= text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = TrimBlanks(text.sliced(pos, end - pos));
        // CR LF is stepped over as one break. Example: in "a\r\nb" the first line ends at 1 and
        // the next starts at 3; a lone CR or LF moves on by one.
        pos = end + ((end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n') ? 2 : 1);

        if (line.isEmpty() || line.front() == u';')
            continue;
        if (line.front() == u'[' && line.back() == u']') {
            const QString name = TrimBlanks(line.sliced(1, line.size() - 2)).toString();
            current = FindSection(name);
            if (!current) {
                fSections.push_back(TSection{name, {}});
                current = &fSections.back();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!current || eq < 0)
            continue;
        const QString key = TrimBlanks(line.first(eq)).toString();
        // The first "=" splits the line, so a value may hold "=": "a=b=c" gives key a and value
        // b=c.
        const QStringView raw = TrimBlanks(line.sliced(eq + 1));
        if (key.isEmpty())
            continue;
        bool known = false;
        // Keys compare without regard to case, so Key and KEY in one section are one entry and the
        // first one read wins.
        for (const TEntry& e : current->Entries)
            known = known || SameName(e.Key, key);
        if (!known)
            current->Entries.push_back(TEntry{key, LooksQuoted(raw) ? Unquote(raw) : raw.toString()});
    }
}

QByteArray TMemIniFile::ToBytes() const {
    QString text;
    for (const TSection& section : fSections) {
        text += u'[';
        text += section.Name;
        text += u"]\n";
        for (const TEntry& e : section.Entries) {
            text += e.Key;
            text += u'=';
            text += NeedsQuoting(e.Value) ? Quote(e.Value) : e.Value;
            text += u'\n';
        }
        text += u'\n';
    }
    // The UTF-8 byte-order mark comes first; every section, the last one too, ends with an empty
    // line.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool TMemIniFile::UpdateFile() {
    const QByteArray bytes = ToBytes();
    // Unchanged content is never written, so a missing file is not created until something in it
    // changes.
    if (bytes == fCleanBytes)
        return true;
    // Without a file name the write is skipped, yet the bytes still become the clean ones, so
    // Modified turns false.
    if (!fFileName.isEmpty() && !WriteWholeFile(fFileName, bytes, &fErrorString))
        return false;
    fErrorString.clear();
    fCleanBytes = bytes;
    return true;
}

const TMemIniFile::TSection* TMemIniFile::FindSection(const QString& name) const {
    for (const TSection& s : fSections)
        if (SameName(s.Name, name))
            return &s;
    return nullptr;
}

TMemIniFile::TSection* TMemIniFile::FindSection(const QString& name) {
    return const_cast<TSection*>(std::as_const(*this).FindSection(name));
}

const TMemIniFile::TEntry* TMemIniFile::FindEntry(const QString& section, const QString& key) const {
    if (const TSection* s = FindSection(section))
        for (const TEntry& e : s->Entries)
            if (SameName(e.Key, key))
                return &e;
    return nullptr;
}

QString TMemIniFile::ReadString(const QString& section, const QString& key,
                                const QString& defaultValue) const {
    const TEntry* e = FindEntry(section, key);
    return e ? e->Value : defaultValue;
}

int TMemIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    const TEntry* e = FindEntry(section, key);
    if (!e)
        return defaultValue;
    bool ok = false;
    // Base 10 only, so "0x10" or "1.5" gives the default.
    const int value = e->Value.toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool TMemIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    const TEntry* e = FindEntry(section, key);
    return e ? e->Value == u"1" : defaultValue;
}

bool TMemIniFile::ValueExists(const QString& section, const QString& key) const {
    return FindEntry(section, key) != nullptr;
}

bool TMemIniFile::SectionExists(const QString& section) const {
    return FindSection(section) != nullptr;
}

QStringList TMemIniFile::ReadSection(const QString& section) const {
    QStringList keys;
    if (const TSection* s = FindSection(section))
        for (const TEntry& e : s->Entries)
            keys << e.Key;
    return keys;
}

void TMemIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    // A section or key keeps the spelling of its first writing; a later spelling that differs only
    // in case changes just the value.
    TSection* s = FindSection(section);
    if (!s) {
        fSections.push_back(TSection{section, {}});
        s = &fSections.back();
    }
    for (TEntry& e : s->Entries) {
        if (SameName(e.Key, key)) {
            e.Value = value;
            return;
        }
    }
    s->Entries.push_back(TEntry{key, value});
}

void TMemIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void TMemIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TMemIniFile::EraseSection(const QString& section) {
    // Sections are only added after FindSection finds none, so names are unique without regard to
    // case and the first match is the only one.
    for (auto it = fSections.begin(); it != fSections.end(); ++it) {
        if (SameName(it->Name, section)) {
            fSections.erase(it);
            return;
        }
    }
}
