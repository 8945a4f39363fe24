// Recently painted thumbnails kept in memory, so that scrolling and drag feedback do not read
// every bitmap file again. Bounded by bytes; least recently used images leave first.
// A folder load and "Refresh thumbs" clear it, since the files behind the names may change.
#pragma once

#include <QHash>
#include <QImage>
#include <QString>

#include <list>

class TThumbImageCache {
public:
    explicit TThumbImageCache(qint64 maxBytes = 256LL * 1024 * 1024) : fMaxBytes(maxBytes) {}

    // The thumbnail at path turned by quarterTurns clockwise (0 to 3); a null image when the
    // file is missing or unreadable (not remembered, so that a file made later is found).
    QImage Get(const QString& path, int quarterTurns);
    // Drops the thumbnail at path (every turn): its file was made anew.
    void Forget(const QString& path);
    void Clear();
    qint64 Bytes() const { return fBytes; }

private:
    struct TKey {
        QString Path;
        int Turns;
        bool operator==(const TKey& o) const { return Turns == o.Turns && Path == o.Path; }
    };
    friend size_t qHash(const TKey& key, size_t seed) { return qHash(key.Path, seed) ^ size_t(key.Turns); }
    struct TEntry {
        TKey Key;
        QImage Image;
    };

    qint64 fMaxBytes;
    qint64 fBytes = 0;
    std::list<TEntry> fOrder; // most recently used first
    QHash<TKey, std::list<TEntry>::iterator> fIndex;
};
