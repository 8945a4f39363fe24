// Shared set-up of the widget tests: a private data folder and cache, a recording user interface,
// and folders of small JPEG files.
#pragma once

#include "util/ZpUserInterface.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

class TRecordingUserInterface : public IZpUserInterface {
public:
    QStringList Messages;
    QStringList Questions;
    bool Answer = true;
    void ShowMessage(const QString& text, TMessageKind) override { Messages << text; }
    bool AskYesNo(const QString& question) override {
        Questions << question;
        return Answer;
    }
    void BackgroundResult(const QString& text) override { Messages << text; }
};

// Points the settings and the thumbnail cache at a temporary folder for the life of the object.
class TUiTestEnvironment {
public:
    TUiTestEnvironment();
    ~TUiTestEnvironment();
    QString Root() const { return fRoot.path() + QLatin1Char('/'); }
    // A folder under the root holding count small JPEG files named img01.jpg, img02.jpg, ...
    QString MakePhotoFolder(const QString& name, int count);
    TRecordingUserInterface UI;

private:
    QTemporaryDir fRoot;
    QByteArray fOldCacheHome;
};
