// A folder that takes no new files for the life of the object, for root too: root ignores the mode, so
// it gets the immutable attribute instead. Ok() is false where neither works (the test then skips).
#pragma once

#include <QByteArray>
#include <QString>

class TReadOnlyFolder {
public:
    explicit TReadOnlyFolder(const QString& folder);
    ~TReadOnlyFolder();
    TReadOnlyFolder(const TReadOnlyFolder&) = delete;
    TReadOnlyFolder& operator=(const TReadOnlyFolder&) = delete;

    bool Ok() const { return fOk; }

private:
    bool SetImmutable(bool on);

    QByteArray fName;
    bool fOk = false;
};
